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

// A board as stored: its number, its two access codes and, for a verified board, the level table
// its replays are played on.
struct StoredBoard {
    std::int64_t id = 0;
    std::string privateCode;
    std::string publicCode;
    // The verifier's identity of the table (16 hex digits) when the board was made verified;
    // nothing for a classic board, whose levels anyone may upload.
    std::optional<std::string> levelTable{};

    bool Verified() const { return levelTable.has_value(); }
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

// A player key's entry on a verified board. The key itself is never stored, only its hash.
struct PlayerEntry {
    // Empty until a name is attached.
    std::string name;
    std::int32_t level = 1;
    // Unix times in milliseconds: the key's issue, and when the entry reached its level.
    std::int64_t issuedMs = 0;
    std::int64_t reachedMs = 0;
    // The playing time of the replays that raised the entry, in milliseconds.
    std::int64_t playedMs = 0;
};

// What a request about a player key came to.
enum class KeyOutcome {
    Done,
    // The board's private code is no longer the one the request came with.
    NotTheBoardsCode,
    UnknownKey,
    // Attaching a name: another entry holds it, or the key's entry holds another.
    NameTaken,
    OtherName,
    // Attaching a name: another entry's name looks like it (the same skeleton).
    NameLookalike,
    // Raising a level: the entry is no longer at the level the replay plays.
    LevelMoved,
    // Raising a level: the playing time does not fit in the time since the key was issued yet.
    TooSoon,
    // Attaching a name: the board holds BoardStore::kMaxEntries names already.
    BoardFull,
};

// What an upload came to.
enum class UploadOutcome {
    // Stored, or the board keeps the entry's higher level.
    Done,
    // The board's private code is no longer the one the upload came with.
    NotTheBoardsCode,
    // Another entry's name looks like the upload's (the same skeleton); nothing is written.
    NameLookalike,
    // The name is new and the board holds BoardStore::kMaxEntries names already; nothing is
    // written.
    BoardFull,
};

struct KeyResult {
    KeyOutcome outcome = KeyOutcome::Done;
    // The entry after the request (Done), or as it stands (NameTaken, OtherName, LevelMoved,
    // TooSoon).
    PlayerEntry entry{};
    // TooSoon: the milliseconds until the playing time fits.
    std::int64_t waitMs = 0;
};

// A verified replay that raises a key's entry from `fromLevel` to the next.
struct LevelRaise {
    std::int64_t board = 0;
    // PlayerKeys::Hash of the key.
    std::string keyHash;
    std::int32_t fromLevel = 1;
    // The replay's playing time, which must fit, with what the entry played before, in the time
    // since the key was issued.
    std::int64_t playedMs = 0;
    std::int64_t nowMs = 0;
    // The replay's text form, kept as the proof of the new level.
    std::string replay;
};

// Where the service keeps its boards: one name per board with its best level, and the boards'
// codes. On a verified board each entry belongs to a player key, and its level rises one at a
// time, each rise with the replay that proved it. Every store lists a board in one order: highest
// level first, then the earliest to reach it, then by name, byte for byte. Each entry's name has
// its skeleton (NameForms::Skeleton) stored beside it, so a new name that looks like an entry's is
// found without reading the board; entries from before skeletons that share one are all kept,
// the first of them holding it. A name is an entry's own when it is the entry's name in NFC (the
// service stores names in NFC; older entries may be in another form). Every write that
// returned was acknowledged by the store's disk or server. Methods throw StoreUnavailable while the
// store cannot be reached, and std::runtime_error naming the store for other failures. All methods
// are thread-safe.
class BoardStore {
  public:
    // The most names a board holds: past it an upload of a new name, or a name attached to a
    // key, is refused (BoardFull), so that no flood of names makes a board grow without end; the
    // names on it still rise. Loading rows (AddUploads) does not look.
    static constexpr int kMaxEntries = 100'000;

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
    // How a crash (of the service, of the store's server or of its machine) could lose writes the
    // store acknowledged, said for the operator; nothing when none could be lost.
    virtual std::optional<std::string> CrashLoss() const = 0;

    // Every board, oldest first.
    virtual std::vector<StoredBoard> Boards() const = 0;
    // Stores a new board with these codes and returns it; verified, on `levelTable`, when one is
    // given.
    virtual StoredBoard AddBoard(const std::string& privateCode, const std::string& publicCode,
                                 const std::optional<std::string>& levelTable = std::nullopt) = 0;
    // Gives the board new codes; from the moment this returns the old ones are refused. False
    // when there is no such board.
    virtual bool ReplaceCodes(std::int64_t board, const std::string& privateCode,
                              const std::string& publicCode) = 0;

    // Writes the upload when `privateCode` is still the board's (a board's codes may change
    // while the service runs) and no other entry's name looks like its name (NFC), and returns
    // once it is stored. An upload of an entry's own name in another form raises that entry.
    virtual UploadOutcome AddUpload(const Upload& upload, std::string_view privateCode) = 0;
    // Writes the uploads together, without looking at codes or lookalikes (one that looks like
    // an entry is kept as an older entry is); for loading many rows at once.
    virtual void AddUploads(std::span<const Upload> uploads) = 0;
    // Removes the board's entry of `name` (on a verified board with its key, which is then
    // unknown); false when it has none.
    virtual bool DeleteEntry(std::int64_t board, const std::string& name) = 0;

    // Verified boards. Every call checks `privateCode` again and answers NotTheBoardsCode, changing
    // nothing, when it is no longer the board's. Each is atomic on the store, also against other
    // services on it.

    // Adds a key (by its hash) issued at `issuedMs`: a nameless entry at level 1.
    virtual KeyOutcome AddPlayer(std::int64_t board, std::string_view privateCode,
                                 const std::string& keyHash, std::int64_t issuedMs) = 0;
    // The key's entry.
    virtual KeyResult FindPlayer(std::int64_t board, std::string_view privateCode,
                                 const std::string& keyHash) const = 0;
    // Attaches `name` (NFC) to the key's entry, which then shows on the board; Done also when the
    // entry holds that name already, NameLookalike when another entry's name looks like it.
    virtual KeyResult AttachName(std::int64_t board, std::string_view privateCode,
                                 const std::string& keyHash, const std::string& name) = 0;
    // Raises the entry by one level, with its reached time, its playing time and its replay, all
    // at once, when it is still at `raise.fromLevel` and the playing time fits.
    virtual KeyResult RaiseLevel(const LevelRaise& raise, std::string_view privateCode) = 0;
    // The replay that verified the level of the entry named `name`; nothing when it has none,
    // there is no such name or `publicCode` is not the board's.
    virtual std::optional<std::string> ReplayOf(std::int64_t board, std::string_view publicCode,
                                                const std::string& name) const = 0;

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
