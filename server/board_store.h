#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace server {

// A board as stored: its number and its two access codes.
struct StoredBoard {
    std::int64_t id = 0;
    std::string privateCode;
    std::string publicCode;
};

// One row of a board.
struct StoredEntry {
    std::string name;
    std::int32_t level = 0;
    // Unix time in milliseconds at which the stored level was reached.
    std::int64_t updatedMs = 0;
};

// One accepted upload. It changes the board only when the name is new or the level is higher
// than the stored one.
struct Upload {
    std::int64_t board = 0;
    std::string name;
    std::int32_t level = 0;
    std::int64_t updatedMs = 0;
};

// Where the service keeps its boards: one name per board with its best level, and the boards'
// codes. Every store lists a board in one order: highest level first, then the earliest to reach
// it, then by name, byte for byte. Every write that returned was acknowledged by the store's
// disk or server. Methods throw StoreUnavailable while the store cannot be reached, and
// std::runtime_error naming the store for other failures. All methods are thread-safe.
class BoardStore {
  public:
    // The SQLite file `db` when `url` is empty, else the Redis server at `url`
    // ("redis://HOST[:PORT][/DB]"). Throws what the store's constructor throws, and
    // std::invalid_argument naming the address when it is not one.
    static std::unique_ptr<BoardStore> Open(const std::filesystem::path& db,
                                            const std::string& url);

    virtual ~BoardStore() = default;

    // The file or the address, for messages; it holds no secret.
    virtual std::string Where() const = 0;
    // True when the store may only be read: downloads work, every write throws.
    virtual bool ReadOnly() const = 0;

    // Every board, oldest first.
    virtual std::vector<StoredBoard> Boards() const = 0;
    // Stores a new board with these codes and returns it.
    virtual StoredBoard AddBoard(const std::string& privateCode, const std::string& publicCode) = 0;
    // Gives the board new codes; from the moment this returns the old ones are refused. False
    // when there is no such board.
    virtual bool ReplaceCodes(std::int64_t board, const std::string& privateCode,
                              const std::string& publicCode) = 0;

    // Writes the upload when `privateCode` is still the board's (a board's codes may change
    // while the service runs) and returns once it is stored; false, writing nothing, when the
    // code is not the board's.
    virtual bool AddUpload(const Upload& upload, std::string_view privateCode) = 0;
    // Writes the uploads together, without looking at codes; for loading many rows at once.
    virtual void AddUploads(std::span<const Upload> uploads) = 0;
    // Removes the board's entry of `name`; false when it has none.
    virtual bool DeleteEntry(std::int64_t board, const std::string& name) = 0;

    // A token of the board's state, for keeping its replies: it changes with every change of the
    // board's entries or codes, through this store or any other (another process or service on
    // the same store), and it may change more often. Nothing when `publicCode` is not the
    // board's.
    virtual std::optional<std::string> BoardVersion(std::int64_t board,
                                                    std::string_view publicCode) const = 0;
    // The board's best `limit` entries in the board's order; nothing when `publicCode` is not
    // the board's.
    virtual std::optional<std::vector<StoredEntry>> BestEntries(std::int64_t board,
                                                                std::string_view publicCode,
                                                                int limit) const = 0;
};

}  // namespace server
