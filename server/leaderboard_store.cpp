#include "server/leaderboard_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <utility>

#include "server/board_file_error.h"
#include "server/name_forms.h"
#include "sqlite/statement_reset.h"

namespace server {

namespace {

constexpr int kBusyTimeoutMs = 5000;
// How long the leader of a commit waits for uploads expected to join it, and for how many.
constexpr auto kGatherWindow = std::chrono::microseconds(200);
constexpr std::size_t kMostCompanions = 64;

// What a board file holds besides SQLite's own objects; anything else belongs to another program.
constexpr const char* kShapeSql =
    "SELECT name FROM sqlite_schema WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
    "AND name NOT IN ('boards', 'entries', 'entries_by_rank', 'entries_by_skeleton', 'players', "
    "'players_by_name') "
    "LIMIT 1";
constexpr const char* kColumnsSql =
    "SELECT (SELECT count(*) FROM sqlite_schema), "
    "(SELECT group_concat(name) FROM pragma_table_info('boards')), "
    "(SELECT group_concat(name) FROM pragma_table_info('entries')), "
    "(SELECT group_concat(name) FROM pragma_table_info('players'))";
constexpr const char* kClassicBoardColumns = "id,private_code,public_code";
constexpr const char* kVerifiedBoardColumns = "id,private_code,public_code,level_table";
constexpr const char* kPlayerColumns = "board,key_hash,issued,name,level,reached,played,replay";
constexpr const char* kEntryColumns = "board,name,level,updated";
constexpr const char* kSkeletonEntryColumns = "board,name,level,updated,skeleton";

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

// Each entry's skeleton (NameForms::Skeleton), one entry per skeleton and board, added to the
// files of older services as they are opened. An entry without one is from before, or from an
// older service on the same file, and gets it at the next open, unless another entry holds it.
constexpr const char* kHasSkeletonsSql =
    "SELECT count(*) FROM pragma_table_info('entries') WHERE name = 'skeleton'";
constexpr const char* kSkeletonSchema =
    "ALTER TABLE entries ADD COLUMN skeleton TEXT;"
    "CREATE UNIQUE INDEX entries_by_skeleton ON entries (board, skeleton);";
constexpr const char* kWithoutSkeletonSql =
    "SELECT board, name FROM entries WHERE skeleton IS NULL";
constexpr const char* kAdoptSkeletonSql =
    "UPDATE OR IGNORE entries SET skeleton = ?3 WHERE board = ?1 AND name = ?2";
// The entry a name would be on the board: its own, else the one holding its skeleton.
constexpr const char* kListedLikeSql =
    "SELECT name FROM entries WHERE board = ?1 AND (name = ?2 OR skeleton = ?3) "
    "ORDER BY name = ?2 DESC LIMIT 1";

// What verified boards add, made by the first of them so that a file that never holds one stays
// as older services wrote it: the level table of each board (NULL for a classic one) and the
// player keys' entries. A named entry is also in `entries`, so downloads and the taken-name rule
// are those of every board.
constexpr const char* kVerifiedSchema =
    "ALTER TABLE boards ADD COLUMN level_table TEXT;"
    "CREATE TABLE players ("
    " board INTEGER NOT NULL REFERENCES boards (id),"
    " key_hash TEXT NOT NULL,"
    " issued INTEGER NOT NULL,"
    " name TEXT,"
    " level INTEGER NOT NULL,"
    " reached INTEGER NOT NULL,"
    " played INTEGER NOT NULL,"
    " replay TEXT,"
    " PRIMARY KEY (board, key_hash)) STRICT;"
    "CREATE UNIQUE INDEX players_by_name ON players (board, name);";
constexpr const char* kHasVerifiedSchemaSql =
    "SELECT count(*) FROM pragma_table_info('boards') WHERE name = 'level_table'";

// A name keeps its level unless the new one is higher; `updated` says when the kept level was
// first reached, which orders equal levels.
constexpr const char* kUpsertEntrySql =
    "INSERT INTO entries (board, name, level, updated, skeleton) VALUES (?1, ?2, ?3, ?4, ?5) "
    "ON CONFLICT (board, name) DO UPDATE SET level = excluded.level, updated = excluded.updated "
    "WHERE excluded.level > entries.level";
// Names compare byte for byte (SQLite's BINARY collation), as a Redis store orders them.
constexpr const char* kBestEntriesSql =
    "SELECT name, level, updated FROM entries WHERE board = ?1 "
    "ORDER BY level DESC, updated, name LIMIT ?2";
// A board's codes may be replaced while the service runs, so every request's code is checked
// again where its board is read or written.
constexpr const char* kPrivateCodeMatchesSql =
    "SELECT 1 FROM boards WHERE id = ?1 AND private_code = ?2";
constexpr const char* kPublicCodeMatchesSql =
    "SELECT 1 FROM boards WHERE id = ?1 AND public_code = ?2";
// Whether the code is the board's, and the count of commits by other connections, read in one
// transaction.
constexpr const char* kBoardVersionSql =
    "SELECT EXISTS (SELECT 1 FROM boards WHERE id = ?1 AND public_code = ?2), data_version "
    "FROM pragma_data_version";
constexpr const char* kBoardsSql =
    "SELECT id, private_code, public_code, NULL FROM boards ORDER BY id";
constexpr const char* kVerifiedBoardsSql =
    "SELECT id, private_code, public_code, level_table FROM boards ORDER BY id";
constexpr const char* kAddBoardSql =
    "INSERT INTO boards (private_code, public_code) VALUES (?1, ?2)";
constexpr const char* kAddVerifiedBoardSql =
    "INSERT INTO boards (private_code, public_code, level_table) VALUES (?1, ?2, ?3)";
constexpr const char* kReplaceCodesSql =
    "UPDATE boards SET private_code = ?2, public_code = ?3 WHERE id = ?1";
constexpr const char* kDeleteEntrySql = "DELETE FROM entries WHERE board = ?1 AND name = ?2";
constexpr const char* kCountEntriesSql = "SELECT count(*) FROM entries WHERE board = ?1";
constexpr const char* kDeletePlayerSql = "DELETE FROM players WHERE board = ?1 AND name = ?2";

// A read of a key's entry always has one row: whether the code is the board's, then the entry's
// columns, NULL when the key is unknown.
constexpr const char* kFindPlayerSql =
    "SELECT EXISTS (SELECT 1 FROM boards WHERE id = ?1 AND private_code = ?3), "
    "p.name, p.level, p.issued, p.reached, p.played "
    "FROM (SELECT 1) LEFT JOIN players p ON p.board = ?1 AND p.key_hash = ?2";
constexpr const char* kPlayerSql =
    "SELECT name, level, issued, reached, played FROM players WHERE board = ?1 AND key_hash = ?2";
constexpr const char* kAddPlayerSql =
    "INSERT INTO players (board, key_hash, issued, name, level, reached, played, replay) "
    "VALUES (?1, ?2, ?3, NULL, 1, ?3, 0, NULL)";
constexpr const char* kNamePlayerSql =
    "UPDATE players SET name = ?3 WHERE board = ?1 AND key_hash = ?2";
// The name's row on the board, with its skeleton.
constexpr const char* kAddNamedEntrySql =
    "INSERT INTO entries (board, name, skeleton, level, updated) VALUES (?1, ?2, ?3, ?4, ?5)";
constexpr const char* kRaisePlayerSql =
    "UPDATE players SET replay = ?3, level = ?4, reached = ?5, played = ?6 "
    "WHERE board = ?1 AND key_hash = ?2";
constexpr const char* kRaiseNamedEntrySql =
    "UPDATE entries SET level = ?3, updated = ?4 WHERE board = ?1 AND name = ?2";
constexpr const char* kReplayOfSql =
    "SELECT replay FROM players WHERE board = ?1 AND name = ?2 AND replay IS NOT NULL "
    "AND EXISTS (SELECT 1 FROM boards WHERE id = ?1 AND public_code = ?3)";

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

// Runs a query whose first row says something about the file; nothing when it has no row.
// Throws what SQLite said when the query fails: BoardFileError when the file is no database or
// is damaged, std::runtime_error otherwise.
std::optional<std::vector<std::string>> FirstRow(const std::filesystem::path& file, sqlite3* db,
                                                 const char* sql) {
    sqlite3_stmt* query = nullptr;
    int code = sqlite3_prepare_v2(db, sql, -1, &query, nullptr);
    std::optional<std::vector<std::string>> row;
    if (code == SQLITE_OK && (code = sqlite3_step(query)) == SQLITE_ROW) {
        row.emplace();
        for (int column = 0; column < sqlite3_column_count(query); ++column) {
            row->push_back(sqlite::ColumnText(query, column));
        }
    }
    sqlite3_finalize(query);
    if (code == SQLITE_ROW || code == SQLITE_DONE) {
        return row;
    }
    const int primary = code & 0xff;
    if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT) {
        throw BoardFileError(Failure(file, db, "not a usable database").what());
    }
    if (primary == SQLITE_READONLY) {
        // Reading a board needs the log's index (-shm) beside it, which SQLite must be able to
        // make when there is none.
        throw Failure(file, db, "may only be read, and neither may its folder be written");
    }
    throw Failure(file, db, "cannot check it");
}

// Refuses a file that is no board of ours before anything writes to it, so a mistyped --db never
// adds our tables to another program's database and a damaged board is not written on.
// True when the file holds no tables yet.
bool CheckBoardFile(const std::filesystem::path& file, sqlite3* db) {
    const auto check = FirstRow(file, db, "PRAGMA quick_check(1)");
    if (!check || check->at(0) != "ok") {
        throw BoardFileError("leaderboard database " + file.string() + ": damaged (" +
                             (check ? check->at(0) : std::string("no answer")) +
                             "); restore it from a backup");
    }
    if (const auto foreign = FirstRow(file, db, kShapeSql)) {
        throw BoardFileError("leaderboard database " + file.string() +
                             ": not a leaderboard database (it holds \"" + foreign->at(0) +
                             "\", which is no table of ours); give the service a file of its own");
    }
    const auto columns = FirstRow(file, db, kColumnsSql);
    const bool empty = columns->at(0) == "0";
    const bool classic = columns->at(1) == kClassicBoardColumns && columns->at(3).empty();
    const bool verified =
        columns->at(1) == kVerifiedBoardColumns && columns->at(3) == kPlayerColumns;
    const bool ours = (classic || verified) &&
                      (columns->at(2) == kEntryColumns || columns->at(2) == kSkeletonEntryColumns);
    if (!empty && !ours) {
        throw BoardFileError("leaderboard database " + file.string() +
                             ": not a leaderboard database (its tables have other columns)");
    }
    return empty;
}

// A new board file is made private before SQLite writes to it: it holds the access codes.
// SQLite gives its log and index the same mode.
void CreatePrivateFile(const std::filesystem::path& file) {
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        close(fd);
    }
}

// A board file left open to others (by an older service, a copy, a umask) is made its owner's
// alone, with its log and index, once it is known to be a board: it holds the access codes. Only
// what this user owns is changed.
void TakeAwayOthersAccess(const std::filesystem::path& file) {
    constexpr mode_t kGroupAndOther = S_IRWXG | S_IRWXO;
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const std::string path = file.string() + suffix;
        struct stat info {};
        if (stat(path.c_str(), &info) != 0 || info.st_uid != geteuid() ||
            (info.st_mode & kGroupAndOther) == 0) {
            continue;
        }
        const mode_t mode = info.st_mode & 07777;
        if (chmod(path.c_str(), mode & ~kGroupAndOther) == 0) {
            std::fprintf(stderr, "leaderboard: %s was open to other users (mode %04o); now %04o\n",
                         path.c_str(), static_cast<unsigned>(mode),
                         static_cast<unsigned>(mode & ~kGroupAndOther));
        }
    }
}

// Runs a statement without results and resets it; true when it succeeded.
bool StepOnce(sqlite3_stmt* statement) {
    sqlite::StatementReset reset(statement);
    return sqlite3_step(statement) == SQLITE_DONE;
}

sqlite3_stmt* Prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    return statement;
}

// True when the query finds a row for the board and the code; throws when it cannot run.
bool CodeMatches(const std::filesystem::path& file, sqlite3* db, sqlite3_stmt* query,
                 std::int64_t board, std::string_view code) {
    sqlite::StatementReset reset(query);
    sqlite3_bind_int64(query, 1, board);
    sqlite::BindText(query, 2, code);
    const int step = sqlite3_step(query);
    if (step != SQLITE_ROW && step != SQLITE_DONE) {
        throw Failure(file, db, "cannot check a code");
    }
    return step == SQLITE_ROW;
}

// A statement prepared for one call and finalized when it leaves scope.
class Prepared {
  public:
    Prepared(sqlite3* db, const char* sql) {
        code_ = sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr);
    }
    ~Prepared() { sqlite3_finalize(statement_); }
    Prepared(const Prepared&) = delete;
    Prepared& operator=(const Prepared&) = delete;

    bool Ok() const { return code_ == SQLITE_OK; }
    sqlite3_stmt* get() const { return statement_; }

  private:
    sqlite3_stmt* statement_ = nullptr;
    int code_ = SQLITE_OK;
};

// Binds the board's number as ?1 and `texts` from ?2 on, then `numbers` after them.
void BindAll(sqlite3_stmt* statement, std::int64_t board, std::span<const std::string_view> texts,
             std::span<const std::int64_t> numbers = {}) {
    sqlite3_bind_int64(statement, 1, board);
    int index = 2;
    for (const std::string_view text : texts) {
        sqlite::BindText(statement, index++, text);
    }
    for (const std::int64_t number : numbers) {
        sqlite3_bind_int64(statement, index++, number);
    }
}

bool HasVerifiedSchema(const std::filesystem::path& file, sqlite3* db) {
    const auto row = FirstRow(file, db, kHasVerifiedSchemaSql);
    return row && row->at(0) == "1";
}

// The entry in the current row, its columns from `first` on: name, level, issued, reached,
// played.
PlayerEntry ReadPlayer(sqlite3_stmt* row, int first) {
    return {sqlite::ColumnText(row, first), sqlite3_column_int(row, first + 1),
            sqlite3_column_int64(row, first + 2), sqlite3_column_int64(row, first + 3),
            sqlite3_column_int64(row, first + 4)};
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

// Within a write transaction: gives the entries their skeletons' column when they have none, and
// each entry without a skeleton its own, unless another entry holds it. False when SQLite failed.
bool AdoptSkeletons(sqlite3* db) {
    bool hasColumn = false;
    {
        const Prepared has(db, kHasSkeletonsSql);
        if (!has.Ok() || sqlite3_step(has.get()) != SQLITE_ROW) {
            return false;
        }
        hasColumn = sqlite3_column_int(has.get(), 0) != 0;
    }
    if (!hasColumn && !Execute(db, kSkeletonSchema)) {
        return false;
    }
    // Read first, then written: the rows a query visits are not to change under it.
    std::vector<std::pair<std::int64_t, std::string>> rows;
    {
        const Prepared query(db, kWithoutSkeletonSql);
        int step = SQLITE_ERROR;
        while (query.Ok() && (step = sqlite3_step(query.get())) == SQLITE_ROW) {
            rows.emplace_back(sqlite3_column_int64(query.get(), 0),
                              sqlite::ColumnText(query.get(), 1));
        }
        if (step != SQLITE_DONE) {
            return false;
        }
    }
    const Prepared adopt(db, kAdoptSkeletonSql);
    if (!adopt.Ok()) {
        return false;
    }
    for (const auto& [board, name] : rows) {
        const std::string skeleton = NameForms::Skeleton(name);
        sqlite::StatementReset reset(adopt.get());
        BindAll(adopt.get(), board, std::array<std::string_view, 2>{name, skeleton});
        if (sqlite3_step(adopt.get()) != SQLITE_DONE) {
            return false;
        }
    }
    return true;
}

// In a transaction of its own, rolled back when it fails or throws.
bool AddSkeletons(sqlite3* db) {
    if (!Execute(db, "BEGIN IMMEDIATE")) {
        return false;
    }
    bool done = false;
    try {
        done = AdoptSkeletons(db) && Execute(db, "COMMIT");
    } catch (...) {
        Execute(db, "ROLLBACK");
        throw;
    }
    if (!done) {
        Execute(db, "ROLLBACK");
    }
    return done;
}

}  // namespace

LeaderboardStore::LeaderboardStore(const std::filesystem::path& file) : file_(file) {
    CreatePrivateFile(file);
    writer_ = OpenConnection(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    readOnly_ = sqlite3_db_readonly(writer_, "main") == 1;
    try {
        if (CheckBoardFile(file, writer_) && readOnly_) {
            throw BoardFileError("leaderboard database " + file.string() +
                                 ": holds no board and cannot be written");
        }
    } catch (...) {
        sqlite3_close(writer_);
        throw;
    }
    TakeAwayOthersAccess(file);
    const auto release = [this] {
        Execute(writer_, "ROLLBACK");
        sqlite3_finalize(upsertEntry_);
        sqlite3_finalize(listedLike_);
        sqlite3_finalize(privateCodeMatches_);
        sqlite3_finalize(begin_);
        sqlite3_finalize(commit_);
        sqlite3_close(writer_);
    };
    bool ready = false;
    try {
        // A file that may only be read is never written (ListedLike refuses it first), so it
        // needs no write statements, which in an older file would name no skeletons.
        ready = (readOnly_ || (Execute(writer_, "PRAGMA journal_mode = WAL") &&
                               Execute(writer_, "PRAGMA synchronous = FULL") &&
                               Execute(writer_, "PRAGMA foreign_keys = ON") &&
                               Execute(writer_, kSchema) && AddSkeletons(writer_) &&
                               (upsertEntry_ = Prepare(writer_, kUpsertEntrySql)) != nullptr &&
                               (listedLike_ = Prepare(writer_, kListedLikeSql)) != nullptr)) &&
                (privateCodeMatches_ = Prepare(writer_, kPrivateCodeMatchesSql)) != nullptr &&
                (begin_ = Prepare(writer_, "BEGIN IMMEDIATE")) != nullptr &&
                (commit_ = Prepare(writer_, "COMMIT")) != nullptr;
    } catch (...) {
        release();
        throw;
    }
    if (!ready) {
        std::runtime_error failure = Failure(file, writer_, "cannot set up");
        release();
        throw failure;
    }
}

LeaderboardStore::~LeaderboardStore() {
    for (const Reader& reader : idleReaders_) {
        sqlite3_finalize(reader.publicCodeMatches);
        sqlite3_finalize(reader.bestEntries);
        sqlite3_finalize(reader.boardVersion);
        sqlite3_close(reader.db);
    }
    sqlite3_finalize(upsertEntry_);
    sqlite3_finalize(listedLike_);
    sqlite3_finalize(privateCodeMatches_);
    sqlite3_finalize(begin_);
    sqlite3_finalize(commit_);
    sqlite3_close(writer_);
}

LeaderboardStore::Reader LeaderboardStore::TakeReader() const {
    {
        std::lock_guard lock(readersMutex_);
        if (!idleReaders_.empty()) {
            Reader reader = idleReaders_.back();
            idleReaders_.pop_back();
            return reader;
        }
    }
    Reader reader;
    reader.db = OpenConnection(file_, SQLITE_OPEN_READWRITE);
    reader.bestEntries = Prepare(reader.db, kBestEntriesSql);
    reader.publicCodeMatches = Prepare(reader.db, kPublicCodeMatchesSql);
    reader.boardVersion = Prepare(reader.db, kBoardVersionSql);
    if (reader.bestEntries == nullptr || reader.publicCodeMatches == nullptr ||
        reader.boardVersion == nullptr) {
        std::runtime_error failure = Failure(file_, reader.db, "cannot prepare a read");
        sqlite3_finalize(reader.bestEntries);
        sqlite3_finalize(reader.publicCodeMatches);
        sqlite3_finalize(reader.boardVersion);
        sqlite3_close(reader.db);
        throw failure;
    }
    return reader;
}

void LeaderboardStore::ReturnReader(Reader reader) const {
    std::lock_guard lock(readersMutex_);
    idleReaders_.push_back(reader);
}

std::vector<StoredBoard> LeaderboardStore::Boards() const {
    Reader reader = TakeReader();
    sqlite3_stmt* query = nullptr;
    std::vector<StoredBoard> boards;
    int code = SQLITE_ERROR;
    // Another process may make the first verified board at any time: the shape and the rows are
    // read in one transaction, so a verified board is never read without its table.
    if (!Execute(reader.db, "BEGIN")) {
        std::runtime_error failure = Failure(file_, reader.db, "cannot read the boards");
        ReturnReader(reader);
        throw failure;
    }
    try {
        const char* sql = HasVerifiedSchema(file_, reader.db) ? kVerifiedBoardsSql : kBoardsSql;
        code = sqlite3_prepare_v2(reader.db, sql, -1, &query, nullptr);
    } catch (...) {
        Execute(reader.db, "ROLLBACK");
        ReturnReader(reader);
        throw;
    }
    while (code == SQLITE_OK && (code = sqlite3_step(query)) == SQLITE_ROW) {
        StoredBoard& board = boards.emplace_back(StoredBoard{sqlite3_column_int64(query, 0),
                                                             sqlite::ColumnText(query, 1),
                                                             sqlite::ColumnText(query, 2)});
        if (sqlite3_column_type(query, 3) != SQLITE_NULL) {
            board.levelTable = sqlite::ColumnText(query, 3);
        }
        code = SQLITE_OK;
    }
    sqlite3_finalize(query);
    if (code != SQLITE_DONE) {
        std::runtime_error failure = Failure(file_, reader.db, "cannot read the boards");
        Execute(reader.db, "ROLLBACK");
        ReturnReader(reader);
        throw failure;
    }
    Execute(reader.db, "COMMIT");
    ReturnReader(reader);
    return boards;
}

template <class Body>
auto LeaderboardStore::InTransaction(Body&& body) {
    std::lock_guard lock(writerMutex_);
    if (!StepOnce(begin_)) {
        throw Failure(file_, writer_, "cannot start a write");
    }
    try {
        auto result = body();
        if (!StepOnce(commit_)) {
            throw Failure(file_, writer_, "cannot commit");
        }
        return result;
    } catch (...) {
        Execute(writer_, "ROLLBACK");
        throw;
    }
}

StoredBoard LeaderboardStore::AddBoard(const std::string& privateCode,
                                       const std::string& publicCode,
                                       const std::optional<std::string>& levelTable) {
    return InTransaction([&] {
        if (levelTable && !HasVerifiedSchema(file_, writer_) &&
            !Execute(writer_, kVerifiedSchema)) {
            throw Failure(file_, writer_, "cannot add the tables of verified boards");
        }
        const Prepared insert(writer_, levelTable ? kAddVerifiedBoardSql : kAddBoardSql);
        if (insert.Ok()) {
            sqlite::BindText(insert.get(), 1, privateCode);
            sqlite::BindText(insert.get(), 2, publicCode);
            if (levelTable) {
                sqlite::BindText(insert.get(), 3, *levelTable);
            }
        }
        if (!insert.Ok() || sqlite3_step(insert.get()) != SQLITE_DONE) {
            throw Failure(file_, writer_, "cannot add a board");
        }
        return StoredBoard{sqlite3_last_insert_rowid(writer_), privateCode, publicCode, levelTable};
    });
}

int LeaderboardStore::Change(const char* sql, std::int64_t board,
                             std::span<const std::string_view> texts,
                             std::span<const std::int64_t> numbers, const char* doing) {
    const Prepared statement(writer_, sql);
    if (statement.Ok()) {
        BindAll(statement.get(), board, texts, numbers);
    }
    if (!statement.Ok() || sqlite3_step(statement.get()) != SQLITE_DONE) {
        throw Failure(file_, writer_, doing);
    }
    return sqlite3_changes(writer_);
}

std::optional<PlayerEntry> LeaderboardStore::WrittenPlayer(std::int64_t board,
                                                           std::string_view keyHash) {
    const Prepared query(writer_, kPlayerSql);
    int step = SQLITE_ERROR;
    if (query.Ok()) {
        BindAll(query.get(), board, std::array{keyHash});
        step = sqlite3_step(query.get());
    }
    if (step == SQLITE_ROW) {
        return ReadPlayer(query.get(), 0);
    }
    if (step != SQLITE_DONE) {
        throw Failure(file_, writer_, "cannot read a player's entry");
    }
    return std::nullopt;
}

int LeaderboardStore::WriteOne(const char* sql, std::int64_t board,
                               std::span<const std::string> texts, const char* doing) {
    std::lock_guard lock(writerMutex_);
    sqlite3_stmt* statement = nullptr;
    int code = sqlite3_prepare_v2(writer_, sql, -1, &statement, nullptr);
    if (code == SQLITE_OK) {
        sqlite3_bind_int64(statement, 1, board);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            sqlite::BindText(statement, static_cast<int>(i) + 2, texts[i]);
        }
        code = sqlite3_step(statement);
    }
    sqlite3_finalize(statement);
    if (code != SQLITE_DONE) {
        throw Failure(file_, writer_, doing);
    }
    return sqlite3_changes(writer_);
}

bool LeaderboardStore::ReplaceCodes(std::int64_t board, const std::string& privateCode,
                                    const std::string& publicCode) {
    const std::string codes[] = {privateCode, publicCode};
    return WriteOne(kReplaceCodesSql, board, codes, "cannot replace a board's codes") == 1;
}

bool LeaderboardStore::DeleteEntry(std::int64_t board, const std::string& name) {
    return InTransaction([&] {
        const std::array<std::string_view, 1> names = {name};
        entryCounts_.erase(board);
        const bool listed = Change(kDeleteEntrySql, board, names, {}, "cannot delete an entry") > 0;
        const bool keyed = HasVerifiedSchema(file_, writer_) &&
                           Change(kDeletePlayerSql, board, names, {}, "cannot delete an entry") > 0;
        return listed || keyed;
    });
}

KeyOutcome LeaderboardStore::AddPlayer(std::int64_t board, std::string_view privateCode,
                                       const std::string& keyHash, std::int64_t issuedMs) {
    return InTransaction([&] {
        if (!CodeMatches(file_, writer_, privateCodeMatches_, board, privateCode)) {
            return KeyOutcome::NotTheBoardsCode;
        }
        const std::array<std::string_view, 1> key = {keyHash};
        const std::array<std::int64_t, 1> issued = {issuedMs};
        Change(kAddPlayerSql, board, key, issued, "cannot add a player key");
        return KeyOutcome::Done;
    });
}

KeyResult LeaderboardStore::AttachName(std::int64_t board, std::string_view privateCode,
                                       const std::string& keyHash, const std::string& name) {
    return InTransaction([&]() -> KeyResult {
        if (!CodeMatches(file_, writer_, privateCodeMatches_, board, privateCode)) {
            return {KeyOutcome::NotTheBoardsCode};
        }
        std::optional<PlayerEntry> entry = WrittenPlayer(board, keyHash);
        if (!entry) {
            return {KeyOutcome::UnknownKey};
        }
        if (!entry->name.empty()) {
            const bool own = NameForms::Stored(entry->name) == name;
            return {own ? KeyOutcome::Done : KeyOutcome::OtherName, *entry};
        }
        const std::string skeleton = NameForms::Skeleton(name);
        if (const std::optional<std::string> listed = ListedLike(board, name, skeleton)) {
            // Another entry's name in another form looks like it too.
            return {*listed == name ? KeyOutcome::NameTaken : KeyOutcome::NameLookalike, *entry};
        }
        addedEntries_.clear();
        if (BoardFull(board)) {
            return {KeyOutcome::BoardFull, *entry};
        }
        const std::array<std::string_view, 2> names = {name, skeleton};
        const std::array<std::int64_t, 2> row = {entry->level, entry->reachedMs};
        Change(kAddNamedEntrySql, board, names, row, "cannot name an entry");
        // Counted afresh at the next new name: this transaction may yet be rolled back.
        entryCounts_.erase(board);
        const std::array<std::string_view, 2> keyAndName = {keyHash, name};
        Change(kNamePlayerSql, board, keyAndName, {}, "cannot name an entry");
        entry->name = name;
        return {KeyOutcome::Done, *entry};
    });
}

KeyResult LeaderboardStore::RaiseLevel(const LevelRaise& raise, std::string_view privateCode) {
    return InTransaction([&]() -> KeyResult {
        if (!CodeMatches(file_, writer_, privateCodeMatches_, raise.board, privateCode)) {
            return {KeyOutcome::NotTheBoardsCode};
        }
        std::optional<PlayerEntry> entry = WrittenPlayer(raise.board, raise.keyHash);
        if (!entry) {
            return {KeyOutcome::UnknownKey};
        }
        if (entry->level != raise.fromLevel) {
            return {KeyOutcome::LevelMoved, *entry};
        }
        const std::int64_t late =
            entry->playedMs + raise.playedMs - (raise.nowMs - entry->issuedMs);
        if (late > 0) {
            return {KeyOutcome::TooSoon, *entry, late};
        }
        entry->level = raise.fromLevel + 1;
        entry->reachedMs = raise.nowMs;
        entry->playedMs += raise.playedMs;
        const std::array<std::string_view, 2> keyAndReplay = {raise.keyHash, raise.replay};
        const std::array<std::int64_t, 3> raised = {entry->level, entry->reachedMs,
                                                    entry->playedMs};
        Change(kRaisePlayerSql, raise.board, keyAndReplay, raised, "cannot raise an entry");
        if (!entry->name.empty()) {
            const std::array<std::string_view, 1> names = {entry->name};
            Change(kRaiseNamedEntrySql, raise.board, names, std::span(raised).first(2),
                   "cannot raise an entry");
        }
        return {KeyOutcome::Done, *entry};
    });
}

KeyResult LeaderboardStore::FindPlayer(std::int64_t board, std::string_view privateCode,
                                       const std::string& keyHash) const {
    Reader reader = TakeReader();
    KeyResult result;
    int step = SQLITE_ERROR;
    {
        // Finalized before the reader goes back to the pool, where another thread may take it.
        const Prepared query(reader.db, kFindPlayerSql);
        if (query.Ok()) {
            BindAll(query.get(), board, std::array<std::string_view, 2>{keyHash, privateCode});
            step = sqlite3_step(query.get());
        }
        if (step == SQLITE_ROW && sqlite3_column_int(query.get(), 0) == 0) {
            result.outcome = KeyOutcome::NotTheBoardsCode;
        } else if (step == SQLITE_ROW && sqlite3_column_type(query.get(), 2) == SQLITE_NULL) {
            result.outcome = KeyOutcome::UnknownKey;
        } else if (step == SQLITE_ROW) {
            result.entry = ReadPlayer(query.get(), 1);
        }
    }
    if (step != SQLITE_ROW) {
        std::runtime_error failure = Failure(file_, reader.db, "cannot read a player's entry");
        ReturnReader(reader);
        throw failure;
    }
    ReturnReader(reader);
    return result;
}

std::optional<std::string> LeaderboardStore::ReplayOf(std::int64_t board,
                                                      std::string_view publicCode,
                                                      const std::string& name) const {
    Reader reader = TakeReader();
    std::optional<std::string> replay;
    int step = SQLITE_ERROR;
    {
        const Prepared query(reader.db, kReplayOfSql);
        if (query.Ok()) {
            BindAll(query.get(), board, std::array<std::string_view, 2>{name, publicCode});
            step = sqlite3_step(query.get());
            if (step == SQLITE_ROW) {
                replay = sqlite::ColumnText(query.get(), 0);
            }
        }
    }
    if (step != SQLITE_ROW && step != SQLITE_DONE) {
        std::runtime_error failure = Failure(file_, reader.db, "cannot read a replay");
        ReturnReader(reader);
        throw failure;
    }
    ReturnReader(reader);
    return replay;
}

UploadOutcome LeaderboardStore::AddUpload(const Upload& upload, std::string_view privateCode) {
    // Made before the upload queues: the commit that carries it holds the writer.
    PendingUpload pending{.upload = &upload,
                          .privateCode = privateCode,
                          .skeleton = NameForms::Skeleton(upload.name)};
    std::unique_lock lock(queueMutex_);
    queue_.push_back(&pending);
    uploadQueued_.notify_one();
    // Whoever finds no commit under way leads the next one, which carries everything queued by
    // then, its own upload included; the others wait for it or lead the one after.
    while (!pending.done) {
        if (committing_) {
            commitDone_.wait(lock);
            continue;
        }
        committing_ = true;
        GatherCompanions(lock);
        std::vector<PendingUpload*> batch;
        batch.swap(queue_);
        lock.unlock();
        CommitPending(batch);
        lock.lock();
        committing_ = false;
        // Uploads that queued up during this commit were in flight together with it.
        companions_ = std::min(batch.size() + queue_.size(), kMostCompanions);
        for (PendingUpload* member : batch) {
            member->done = true;
        }
        commitDone_.notify_all();
    }
    if (pending.failure) {
        std::rethrow_exception(pending.failure);
    }
    return pending.outcome;
}

void LeaderboardStore::GatherCompanions(std::unique_lock<std::mutex>& lock) {
    // Clients that uploaded together last time are likely to do so again, each just after its
    // answer: waiting a moment for them lets one sync carry them all instead of one each. A lone
    // client never waits, and a client that went away costs one short wait.
    const auto deadline = std::chrono::steady_clock::now() + kGatherWindow;
    while (queue_.size() < companions_ &&
           uploadQueued_.wait_until(lock, deadline) != std::cv_status::timeout) {
    }
}

void LeaderboardStore::CommitPending(std::vector<PendingUpload*>& batch) {
    try {
        WriteUploads(batch);
    } catch (...) {
        for (PendingUpload* member : batch) {
            member->failure = std::current_exception();
        }
    }
}

void LeaderboardStore::AddUploads(std::span<const Upload> uploads) {
    std::vector<PendingUpload> pending;
    pending.reserve(uploads.size());
    for (const Upload& upload : uploads) {
        pending.push_back({.upload = &upload, .skeleton = NameForms::Skeleton(upload.name)});
    }
    std::vector<PendingUpload*> pointers;
    for (PendingUpload& member : pending) {
        pointers.push_back(&member);
    }
    WriteUploads(pointers);
}

void LeaderboardStore::WriteUploads(std::span<PendingUpload* const> uploads) {
    std::lock_guard lock(writerMutex_);
    if (!StepOnce(begin_)) {
        throw Failure(file_, writer_, "cannot start a write");
    }
    addedEntries_.clear();
    try {
        for (PendingUpload* pending : uploads) {
            WriteUpload(*pending);
        }
    } catch (...) {
        Execute(writer_, "ROLLBACK");
        throw;
    }
    if (!StepOnce(commit_)) {
        std::runtime_error failure = Failure(file_, writer_, "cannot commit");
        Execute(writer_, "ROLLBACK");
        throw failure;
    }
    for (const auto& [board, added] : addedEntries_) {
        if (const auto counted = entryCounts_.find(board); counted != entryCounts_.end()) {
            counted->second += added;
        }
    }
}

bool LeaderboardStore::BoardFull(std::int64_t board) {
    const Prepared version(writer_, "PRAGMA data_version");
    if (!version.Ok() || sqlite3_step(version.get()) != SQLITE_ROW) {
        throw Failure(file_, writer_, "cannot count a board's entries");
    }
    // Another connection committed since the counts were read: any board may have changed.
    if (const std::int64_t seen = sqlite3_column_int64(version.get(), 0); seen != countsSeen_) {
        entryCounts_.clear();
        countsSeen_ = seen;
    }
    const std::int64_t added = addedEntries_[board];
    auto counted = entryCounts_.find(board);
    if (counted == entryCounts_.end()) {
        const Prepared count(writer_, kCountEntriesSql);
        if (count.Ok()) {
            sqlite3_bind_int64(count.get(), 1, board);
        }
        if (!count.Ok() || sqlite3_step(count.get()) != SQLITE_ROW) {
            throw Failure(file_, writer_, "cannot count a board's entries");
        }
        // The count sees this transaction's own new entries; what is kept is the committed one.
        counted = entryCounts_.emplace(board, sqlite3_column_int64(count.get(), 0) - added).first;
    }
    return counted->second + added >= kMaxEntries;
}

void LeaderboardStore::WriteUpload(PendingUpload& pending) {
    const Upload& upload = *pending.upload;
    const bool checked = pending.privateCode.has_value();
    if (checked &&
        !CodeMatches(file_, writer_, privateCodeMatches_, upload.board, *pending.privateCode)) {
        pending.outcome = UploadOutcome::NotTheBoardsCode;
        return;
    }
    std::string_view name = upload.name;
    bool holdsSkeleton = true;
    const std::optional<std::string> listed = ListedLike(upload.board, name, pending.skeleton);
    if (listed && *listed != name) {
        if (!checked) {
            // Loaded beside the entry it looks like, as entries from before skeletons are kept.
            holdsSkeleton = false;
        } else if (NameForms::Stored(*listed) == name) {
            // The entry's own name, stored in another form before names were normalised.
            name = *listed;
        } else {
            pending.outcome = UploadOutcome::NameLookalike;
            return;
        }
    }
    // Loading (no code) adds rows past the bound, as it adds lookalikes.
    const bool newEntry = !listed || *listed != name;
    if (newEntry && checked && BoardFull(upload.board)) {
        pending.outcome = UploadOutcome::BoardFull;
        return;
    }
    sqlite::StatementReset reset(upsertEntry_);
    sqlite3_bind_int64(upsertEntry_, 1, upload.board);
    sqlite::BindText(upsertEntry_, 2, name);
    sqlite3_bind_int(upsertEntry_, 3, upload.level);
    sqlite3_bind_int64(upsertEntry_, 4, upload.updatedMs);
    if (holdsSkeleton) {
        sqlite::BindText(upsertEntry_, 5, pending.skeleton);
    }
    if (sqlite3_step(upsertEntry_) != SQLITE_DONE) {
        throw Failure(file_, writer_, "cannot store an entry");
    }
    addedEntries_[upload.board] += newEntry ? 1 : 0;
}

std::optional<std::string> LeaderboardStore::ListedLike(std::int64_t board, std::string_view name,
                                                        std::string_view skeleton) {
    // SQLite begins a write on a file that may only be read, but such a store has no statements
    // to write with (see the constructor).
    if (readOnly_) {
        throw std::runtime_error("leaderboard database " + file_.string() + ": may only be read");
    }
    sqlite::StatementReset reset(listedLike_);
    BindAll(listedLike_, board, std::array{name, skeleton});
    const int step = sqlite3_step(listedLike_);
    if (step == SQLITE_ROW) {
        return sqlite::ColumnText(listedLike_, 0);
    }
    if (step != SQLITE_DONE) {
        throw Failure(file_, writer_, "cannot look for a name");
    }
    return std::nullopt;
}

std::optional<std::string> LeaderboardStore::BoardVersion(std::int64_t board,
                                                          std::string_view publicCode) const {
    Reader reader = TakeReader();
    bool known = false;
    std::int64_t commits = 0;
    {
        sqlite::StatementReset reset(reader.boardVersion);
        sqlite3_bind_int64(reader.boardVersion, 1, board);
        sqlite::BindText(reader.boardVersion, 2, publicCode);
        if (sqlite3_step(reader.boardVersion) != SQLITE_ROW) {
            std::runtime_error failure = Failure(file_, reader.db, "cannot read a board's version");
            ReturnReader(reader);
            throw failure;
        }
        known = sqlite3_column_int(reader.boardVersion, 0) != 0;
        commits = sqlite3_column_int64(reader.boardVersion, 1);
    }
    // Any change since this reader last looked is counted now, after it was made, so the count
    // read below is higher than any read before that change; a reader new to the pool cannot
    // tell what it missed and counts one too.
    if (reader.seenCommits != commits) {
        reader.seenCommits = commits;
        ++changesSeen_;
    }
    const std::uint64_t version = changesSeen_;
    ReturnReader(reader);
    if (!known) {
        return std::nullopt;
    }
    return std::to_string(version);
}

std::optional<std::vector<StoredEntry>> LeaderboardStore::BestEntries(std::int64_t board,
                                                                      std::string_view publicCode,
                                                                      int limit) const {
    Reader reader = TakeReader();
    try {
        if (!CodeMatches(file_, reader.db, reader.publicCodeMatches, board, publicCode)) {
            ReturnReader(reader);
            return std::nullopt;
        }
    } catch (...) {
        ReturnReader(reader);
        throw;
    }
    std::vector<StoredEntry> entries;
    int code = SQLITE_ROW;
    {
        sqlite::StatementReset reset(reader.bestEntries);
        sqlite3_bind_int64(reader.bestEntries, 1, board);
        sqlite3_bind_int(reader.bestEntries, 2, limit);
        while ((code = sqlite3_step(reader.bestEntries)) == SQLITE_ROW) {
            entries.push_back({sqlite::ColumnText(reader.bestEntries, 0),
                               sqlite3_column_int(reader.bestEntries, 1),
                               sqlite3_column_int64(reader.bestEntries, 2)});
        }
    }
    if (code != SQLITE_DONE) {
        std::runtime_error failure = Failure(file_, reader.db, "cannot read a board");
        ReturnReader(reader);
        throw failure;
    }
    ReturnReader(reader);
    return entries;
}

}  // namespace server
