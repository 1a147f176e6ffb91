#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "server/board_store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace server {

// The boards in one SQLite database: boards(private_code, public_code) and entries(board, name,
// level, updated, skeleton), one entry per name and per skeleton and board; a file of an older
// service is given the skeletons as it is opened (not one that may only be read). The first
// verified board adds its level table to boards and the table players(board, key_hash, issued,
// name, level, reached, played, replay), one row per key; a file that never held a verified board
// keeps the shape older services wrote. Write-ahead log with full sync: a write that returned
// survives a crash of the process or the machine. Other processes may use the same file at the same
// time (an operator's command while the service runs).
class LeaderboardStore : public BoardStore {
  public:
    // Opens the database at `file`, creating it (mode 0600, not its folder) when missing. Before
    // anything is written it checks the file: BoardFileError, naming the file, when it is no
    // database, holds tables that are not a board's or fails SQLite's quick check. Throws
    // std::runtime_error naming the file when it cannot be opened at all. A file that may only
    // be read is served read-only (see ReadOnly). A board file of this user's, or its log or
    // index, that others may use loses their access (0644 becomes 0600), said on stderr.
    explicit LeaderboardStore(const std::filesystem::path& file);
    ~LeaderboardStore() override;
    LeaderboardStore(const LeaderboardStore&) = delete;
    LeaderboardStore& operator=(const LeaderboardStore&) = delete;

    std::string Where() const override { return file_.string(); }
    bool ReadOnly() const override { return readOnly_; }
    // Nothing: every commit is synced before it returns.
    std::optional<std::string> CrashLoss() const override { return std::nullopt; }

    std::vector<StoredBoard> Boards() const override;
    // Throws when a code is taken already.
    StoredBoard AddBoard(const std::string& privateCode, const std::string& publicCode,
                         const std::optional<std::string>& levelTable = std::nullopt) override;
    bool ReplaceCodes(std::int64_t board, const std::string& privateCode,
                      const std::string& publicCode) override;

    // Returns once the upload is on disk. Uploads that arrive while a commit is under way are
    // written together in the next one. Throws when the write failed; then nothing of this
    // upload, nor of those that shared its commit, is stored.
    UploadOutcome AddUpload(const Upload& upload, std::string_view privateCode) override;
    // In one transaction, all or nothing.
    void AddUploads(std::span<const Upload> uploads) override;
    bool DeleteEntry(std::int64_t board, const std::string& name) override;

    // Each write is one transaction of the writer; FindPlayer and ReplayOf read on a pooled reader.
    KeyOutcome AddPlayer(std::int64_t board, std::string_view privateCode,
                         const std::string& keyHash, std::int64_t issuedMs) override;
    KeyResult FindPlayer(std::int64_t board, std::string_view privateCode,
                         const std::string& keyHash) const override;
    KeyResult AttachName(std::int64_t board, std::string_view privateCode,
                         const std::string& keyHash, const std::string& name) override;
    KeyResult RaiseLevel(const LevelRaise& raise, std::string_view privateCode) override;
    std::optional<std::string> ReplayOf(std::int64_t board, std::string_view publicCode,
                                        const std::string& name) const override;

    // A count of the changes the store's readers saw, to any board, by the service's own writes
    // or another process's: a download's reader that finds the file changed since it last looked
    // counts one more, after the change, so a reply built before a change never carries the
    // version read after it.
    std::optional<std::string> BoardVersion(std::int64_t board,
                                            std::string_view publicCode) const override;
    std::optional<std::vector<StoredEntry>> BestEntries(std::int64_t board,
                                                        std::string_view publicCode,
                                                        int limit) const override;

  private:
    // An upload waiting for the commit that carries it; with the code it came with, or none
    // when it is loaded without one.
    struct PendingUpload {
        const Upload* upload = nullptr;
        std::optional<std::string_view> privateCode{};
        std::string skeleton{};
        UploadOutcome outcome = UploadOutcome::Done;
        bool done = false;
        std::exception_ptr failure{};
    };

    // A connection for reads with its prepared queries; readers are pooled so that downloads run
    // side by side and never wait for a commit.
    struct Reader {
        sqlite3* db = nullptr;
        sqlite3_stmt* publicCodeMatches = nullptr;
        sqlite3_stmt* bestEntries = nullptr;
        sqlite3_stmt* boardVersion = nullptr;
        // SQLite's count of commits by other connections when this reader last read a version;
        // such counts compare only on the connection that counted them.
        std::optional<std::int64_t> seenCommits{};
    };

    Reader TakeReader() const;
    void ReturnReader(Reader reader) const;
    // Waits, briefly, until as many uploads are queued as went together into the last commit.
    void GatherCompanions(std::unique_lock<std::mutex>& lock);
    void CommitPending(std::vector<PendingUpload*>& batch);
    void WriteUploads(std::span<PendingUpload* const> uploads);
    // Within a write transaction: writes one upload, or says why not in its outcome.
    void WriteUpload(PendingUpload& pending);
    // Within a write transaction: whether the board holds kMaxEntries entries, with those the
    // transaction's uploads added so far.
    bool BoardFull(std::int64_t board);
    // Within a write transaction: the entry `name` would be, its own or the one holding its
    // skeleton; nothing when there is neither.
    std::optional<std::string> ListedLike(std::int64_t board, std::string_view name,
                                          std::string_view skeleton);
    // Runs one statement of the writer with its text arguments; returns how many rows changed.
    int WriteOne(const char* sql, std::int64_t board, std::span<const std::string> texts,
                 const char* doing);
    // Runs `body` in one write transaction of the writer, rolled back when it throws.
    template <class Body>
    auto InTransaction(Body&& body);
    // Within a write transaction: runs one statement with the board as ?1, then `texts`, then
    // `numbers`; returns how many rows changed.
    int Change(const char* sql, std::int64_t board, std::span<const std::string_view> texts,
               std::span<const std::int64_t> numbers, const char* doing);
    // Within a write transaction: the key's entry, if any.
    std::optional<PlayerEntry> WrittenPlayer(std::int64_t board, std::string_view keyHash);

    std::filesystem::path file_;
    bool readOnly_ = false;
    std::mutex writerMutex_;
    sqlite3* writer_ = nullptr;
    sqlite3_stmt* privateCodeMatches_ = nullptr;
    sqlite3_stmt* upsertEntry_ = nullptr;
    sqlite3_stmt* listedLike_ = nullptr;
    // Prepared once: an upload's commit should not parse its own BEGIN and COMMIT.
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;

    // The writer's: each board's count of entries as committed, read once (a count costs a walk
    // of the board) and kept up by the uploads' commits while no other connection commits
    // (SQLite's data_version on the writer, `countsSeen_`, stays); any other write of entries
    // forgets its board's. The entries the current transaction's uploads added, by board.
    std::map<std::int64_t, std::int64_t> entryCounts_;
    std::int64_t countsSeen_ = -1;
    std::map<std::int64_t, std::int64_t> addedEntries_;

    mutable std::atomic<std::uint64_t> changesSeen_ = 0;

    mutable std::mutex readersMutex_;
    mutable std::vector<Reader> idleReaders_;

    std::mutex queueMutex_;
    std::condition_variable commitDone_;
    std::condition_variable uploadQueued_;
    std::vector<PendingUpload*> queue_;
    bool committing_ = false;
    // How many uploads were in flight together around the last commit.
    std::size_t companions_ = 1;
};

}  // namespace server
