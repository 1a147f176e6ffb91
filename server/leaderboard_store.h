#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <mutex>
#include <span>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace server {

// A board as stored: its row id and its two access codes.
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

// The service's SQLite database: boards(private_code, public_code) and entries(board, name,
// level, updated), one entry per name and board. Write-ahead log with full sync: a write that
// returned survives a crash of the process or the machine. All methods are thread-safe.
class LeaderboardStore {
  public:
    // Opens the database at `file`, creating it (mode 0600, not its folder) when missing. Before
    // anything is written it checks the file: BoardFileError, naming the file, when it is no
    // database, holds tables that are not a board's or fails SQLite's quick check. Throws
    // std::runtime_error naming the file when it cannot be opened at all. A file that may only
    // be read is served read-only (see ReadOnly).
    explicit LeaderboardStore(const std::filesystem::path& file);
    ~LeaderboardStore();
    LeaderboardStore(const LeaderboardStore&) = delete;
    LeaderboardStore& operator=(const LeaderboardStore&) = delete;

    // True when the file may only be read: downloads work, every write throws.
    bool ReadOnly() const { return readOnly; }

    // Every board, oldest first.
    std::vector<StoredBoard> Boards() const;
    // Stores a new board with these codes and returns it. Throws when a code is taken already.
    StoredBoard AddBoard(const std::string& privateCode, const std::string& publicCode);

    // Writes the upload and returns once it is on disk. Uploads that arrive while a commit is
    // under way are written together in the next one. Throws when the write failed; then nothing
    // of this upload, nor of those that shared its commit, is stored.
    void AddUpload(const Upload& upload);
    // Writes all the uploads in one transaction, all or nothing; for loading many rows at once.
    void AddUploads(std::span<const Upload> uploads);

    // The board's best `limit` entries: highest level first, then the earliest to reach it.
    std::vector<StoredEntry> BestEntries(std::int64_t board, int limit) const;

  private:
    // An upload waiting in AddUpload for the commit that carries it.
    struct PendingUpload {
        const Upload* upload;
        bool done = false;
        std::exception_ptr failure;
    };

    // A connection for reads with its prepared query; readers are pooled so that downloads run
    // side by side and never wait for a commit.
    struct Reader {
        sqlite3* db = nullptr;
        sqlite3_stmt* bestEntries = nullptr;
    };

    Reader TakeReader() const;
    void ReturnReader(Reader reader) const;
    // Waits, briefly, until as many uploads are queued as went together into the last commit.
    void GatherCompanions(std::unique_lock<std::mutex>& lock);
    void CommitPending(std::vector<PendingUpload*>& batch);
    void WriteUploads(std::span<const Upload* const> uploads);

    std::filesystem::path file;
    bool readOnly = false;
    std::mutex writerMutex;
    sqlite3* writer = nullptr;
    sqlite3_stmt* upsertEntry = nullptr;

    mutable std::mutex readersMutex;
    mutable std::vector<Reader> idleReaders;

    std::mutex queueMutex;
    std::condition_variable commitDone;
    std::condition_variable uploadQueued;
    std::vector<PendingUpload*> queue;
    bool committing = false;
    // How many uploads were in flight together around the last commit.
    std::size_t companions = 1;
};

}  // namespace server
