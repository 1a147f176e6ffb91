#include "server/leaderboard_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <utility>

namespace server {

namespace {

constexpr int kBusyTimeoutMs = 5000;
// How long the leader of a commit waits for uploads expected to join it, and for how many.
constexpr auto kGatherWindow = std::chrono::microseconds(200);
constexpr std::size_t kMostCompanions = 64;

constexpr const char* kSchema =
    "BEGIN IMMEDIATE;"
    "CREATE TABLE IF NOT EXISTS boards ("
    " id INTEGER PRIMARY KEY,"
    " private_code TEXT NOT NULL UNIQUE,"
    " public_code TEXT NOT NULL UNIQUE) STRICT;"
    "CREATE TABLE IF NOT EXISTS entries ("
    " board INTEGER NOT NULL REFERENCES boards (id),"
    " name TEXT NOT NULL,"
    " level INTEGER NOT NULL,"
    " updated INTEGER NOT NULL,"
    " PRIMARY KEY (board, name)) STRICT, WITHOUT ROWID;"
    "CREATE INDEX IF NOT EXISTS entries_by_rank ON entries (board, level DESC, updated);"
    "COMMIT;";

// A name keeps its level unless the new one is higher; `updated` says when the kept level was
// first reached, which orders equal levels.
constexpr const char* kUpsertEntrySql =
    "INSERT INTO entries (board, name, level, updated) VALUES (?1, ?2, ?3, ?4) "
    "ON CONFLICT (board, name) DO UPDATE SET level = excluded.level, updated = excluded.updated "
    "WHERE excluded.level > entries.level";
constexpr const char* kBestEntriesSql =
    "SELECT name, level, updated FROM entries WHERE board = ?1 "
    "ORDER BY level DESC, updated, name LIMIT ?2";
constexpr const char* kBoardsSql = "SELECT id, private_code, public_code FROM boards ORDER BY id";
constexpr const char* kAddBoardSql =
    "INSERT INTO boards (private_code, public_code) VALUES (?1, ?2)";

// Puts a statement back to its unbound, unstepped state when it leaves scope, so no read
// transaction stays open.
class StatementReset {
  public:
    explicit StatementReset(sqlite3_stmt* statement) : statement(statement) {}
    ~StatementReset() {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }
    StatementReset(const StatementReset&) = delete;
    StatementReset& operator=(const StatementReset&) = delete;

  private:
    sqlite3_stmt* statement;
};

int BindText(sqlite3_stmt* statement, int index, const std::string& text) {
    return sqlite3_bind_text64(statement, index, text.c_str(), text.size(), SQLITE_STATIC,
                               SQLITE_UTF8);
}

std::string ColumnText(sqlite3_stmt* row, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
    return text != nullptr ? std::string(text, sqlite3_column_bytes(row, column)) : "";
}

bool Execute(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The message names the file and what SQLite said; SQLite never puts bound values into it, so
// no access code can end up there.
std::runtime_error Failure(const std::filesystem::path& file, sqlite3* db,
                           const std::string& doing) {
    const char* reason = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
    return std::runtime_error("leaderboard database " + file.string() + ": " + doing + ": " +
                              reason);
}

sqlite3* OpenConnection(const std::filesystem::path& file, int flags) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        std::runtime_error failure = Failure(file, db, "cannot open");
        sqlite3_close(db);
        throw failure;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    return db;
}

}  // namespace

LeaderboardStore::LeaderboardStore(const std::filesystem::path& file) : file(file) {
    writer = OpenConnection(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    const bool ready = Execute(writer, "PRAGMA journal_mode = WAL") &&
                       Execute(writer, "PRAGMA synchronous = FULL") &&
                       Execute(writer, "PRAGMA foreign_keys = ON") && Execute(writer, kSchema) &&
                       sqlite3_prepare_v3(writer, kUpsertEntrySql, -1, SQLITE_PREPARE_PERSISTENT,
                                          &upsertEntry, nullptr) == SQLITE_OK;
    if (!ready) {
        std::runtime_error failure = Failure(file, writer, "cannot set up");
        Execute(writer, "ROLLBACK");
        sqlite3_finalize(upsertEntry);
        sqlite3_close(writer);
        throw failure;
    }
}

LeaderboardStore::~LeaderboardStore() {
    for (const Reader& reader : idleReaders) {
        sqlite3_finalize(reader.bestEntries);
        sqlite3_close(reader.db);
    }
    sqlite3_finalize(upsertEntry);
    sqlite3_close(writer);
}

LeaderboardStore::Reader LeaderboardStore::TakeReader() const {
    {
        std::lock_guard lock(readersMutex);
        if (!idleReaders.empty()) {
            Reader reader = idleReaders.back();
            idleReaders.pop_back();
            return reader;
        }
    }
    Reader reader;
    reader.db = OpenConnection(file, SQLITE_OPEN_READWRITE);
    if (sqlite3_prepare_v3(reader.db, kBestEntriesSql, -1, SQLITE_PREPARE_PERSISTENT,
                           &reader.bestEntries, nullptr) != SQLITE_OK) {
        std::runtime_error failure = Failure(file, reader.db, "cannot prepare a read");
        sqlite3_close(reader.db);
        throw failure;
    }
    return reader;
}

void LeaderboardStore::ReturnReader(Reader reader) const {
    std::lock_guard lock(readersMutex);
    idleReaders.push_back(reader);
}

std::vector<StoredBoard> LeaderboardStore::Boards() const {
    Reader reader = TakeReader();
    sqlite3_stmt* query = nullptr;
    std::vector<StoredBoard> boards;
    int code = sqlite3_prepare_v2(reader.db, kBoardsSql, -1, &query, nullptr);
    while (code == SQLITE_OK && (code = sqlite3_step(query)) == SQLITE_ROW) {
        boards.push_back(
            {sqlite3_column_int64(query, 0), ColumnText(query, 1), ColumnText(query, 2)});
        code = SQLITE_OK;
    }
    sqlite3_finalize(query);
    if (code != SQLITE_DONE) {
        std::runtime_error failure = Failure(file, reader.db, "cannot read the boards");
        ReturnReader(reader);
        throw failure;
    }
    ReturnReader(reader);
    return boards;
}

StoredBoard LeaderboardStore::AddBoard(const std::string& privateCode,
                                       const std::string& publicCode) {
    std::lock_guard lock(writerMutex);
    sqlite3_stmt* insert = nullptr;
    int code = sqlite3_prepare_v2(writer, kAddBoardSql, -1, &insert, nullptr);
    if (code == SQLITE_OK) {
        BindText(insert, 1, privateCode);
        BindText(insert, 2, publicCode);
        code = sqlite3_step(insert);
    }
    sqlite3_finalize(insert);
    if (code != SQLITE_DONE) {
        throw Failure(file, writer, "cannot add a board");
    }
    return {sqlite3_last_insert_rowid(writer), privateCode, publicCode};
}

void LeaderboardStore::AddUpload(const Upload& upload) {
    PendingUpload pending{&upload, false, nullptr};
    std::unique_lock lock(queueMutex);
    queue.push_back(&pending);
    uploadQueued.notify_one();
    // Whoever finds no commit under way leads the next one, which carries everything queued by
    // then, its own upload included; the others wait for it or lead the one after.
    while (!pending.done) {
        if (committing) {
            commitDone.wait(lock);
            continue;
        }
        committing = true;
        GatherCompanions(lock);
        std::vector<PendingUpload*> batch;
        batch.swap(queue);
        lock.unlock();
        CommitPending(batch);
        lock.lock();
        committing = false;
        // Uploads that queued up during this commit were in flight together with it.
        companions = std::min(batch.size() + queue.size(), kMostCompanions);
        for (PendingUpload* member : batch) {
            member->done = true;
        }
        commitDone.notify_all();
    }
    if (pending.failure) {
        std::rethrow_exception(pending.failure);
    }
}

void LeaderboardStore::GatherCompanions(std::unique_lock<std::mutex>& lock) {
    // Clients that uploaded together last time are likely to do so again, each just after its
    // answer: waiting a moment for them lets one sync carry them all instead of one each. A lone
    // client never waits, and a client that went away costs one short wait.
    const auto deadline = std::chrono::steady_clock::now() + kGatherWindow;
    while (queue.size() < companions &&
           uploadQueued.wait_until(lock, deadline) != std::cv_status::timeout) {
    }
}

void LeaderboardStore::CommitPending(std::vector<PendingUpload*>& batch) {
    std::vector<const Upload*> uploads;
    uploads.reserve(batch.size());
    for (const PendingUpload* member : batch) {
        uploads.push_back(member->upload);
    }
    try {
        WriteUploads(uploads);
    } catch (...) {
        for (PendingUpload* member : batch) {
            member->failure = std::current_exception();
        }
    }
}

void LeaderboardStore::AddUploads(std::span<const Upload> uploads) {
    std::vector<const Upload*> pointers;
    pointers.reserve(uploads.size());
    for (const Upload& upload : uploads) {
        pointers.push_back(&upload);
    }
    WriteUploads(pointers);
}

void LeaderboardStore::WriteUploads(std::span<const Upload* const> uploads) {
    std::lock_guard lock(writerMutex);
    if (!Execute(writer, "BEGIN IMMEDIATE")) {
        throw Failure(file, writer, "cannot start a write");
    }
    for (const Upload* upload : uploads) {
        StatementReset reset(upsertEntry);
        sqlite3_bind_int64(upsertEntry, 1, upload->board);
        BindText(upsertEntry, 2, upload->name);
        sqlite3_bind_int(upsertEntry, 3, upload->level);
        sqlite3_bind_int64(upsertEntry, 4, upload->updatedMs);
        if (sqlite3_step(upsertEntry) != SQLITE_DONE) {
            std::runtime_error failure = Failure(file, writer, "cannot store an entry");
            Execute(writer, "ROLLBACK");
            throw failure;
        }
    }
    if (!Execute(writer, "COMMIT")) {
        std::runtime_error failure = Failure(file, writer, "cannot commit");
        Execute(writer, "ROLLBACK");
        throw failure;
    }
}

std::vector<StoredEntry> LeaderboardStore::BestEntries(std::int64_t board, int limit) const {
    Reader reader = TakeReader();
    std::vector<StoredEntry> entries;
    int code = SQLITE_ROW;
    {
        StatementReset reset(reader.bestEntries);
        sqlite3_bind_int64(reader.bestEntries, 1, board);
        sqlite3_bind_int(reader.bestEntries, 2, limit);
        while ((code = sqlite3_step(reader.bestEntries)) == SQLITE_ROW) {
            entries.push_back({ColumnText(reader.bestEntries, 0),
                               sqlite3_column_int(reader.bestEntries, 1),
                               sqlite3_column_int64(reader.bestEntries, 2)});
        }
    }
    if (code != SQLITE_DONE) {
        std::runtime_error failure = Failure(file, reader.db, "cannot read a board");
        ReturnReader(reader);
        throw failure;
    }
    ReturnReader(reader);
    return entries;
}

}  // namespace server
