#include "engine/platform/sqlite/sqlite_preferences.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <system_error>
#include <utility>

#include "engine/core/log.h"
#include "engine/platform/user_directories.h"
#include "sqlite/statement_reset.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

constexpr int kBusyTimeoutMs = 2000;
// How often writes the file refused are tried again, each time without waiting for a lock, so
// that no frame waits for one.
constexpr auto kRetryPeriod = std::chrono::seconds(1);
constexpr int kNoWait = 0;
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS preferences ("
    "key TEXT PRIMARY KEY NOT NULL, value ANY NOT NULL) STRICT, WITHOUT ROWID";
constexpr const char* kSelectSql = "SELECT value FROM preferences WHERE key = ?1";
constexpr const char* kUpsertSql =
    "INSERT INTO preferences (key, value) VALUES (?1, ?2) "
    "ON CONFLICT (key) DO UPDATE SET value = excluded.value";

// An open database with its statements, or why it could not be opened.
struct Connection {
    sqlite3* db = nullptr;
    sqlite3_stmt* select = nullptr;
    sqlite3_stmt* upsert = nullptr;
    int code = SQLITE_OK;
    std::string reason;
    // The values live in memory only, for as long as the file cannot be used.
    bool inMemory = false;

    bool Ok() const { return code == SQLITE_OK; }
    void Close() {
        sqlite3_finalize(select);
        sqlite3_finalize(upsert);
        sqlite3_close(db);
        select = upsert = nullptr;
        db = nullptr;
    }
    Connection& Fail(int failCode, std::string failReason) {
        code = failCode;
        reason = std::move(failReason);
        Close();
        return *this;
    }
};

// Keys go into log lines quoted, with control characters escaped, so a line stays one line.
std::string QuotedKey(std::string_view key) {
    std::string quoted = "\"";
    for (unsigned char c : key) {
        if (c < 0x20 || c == 0x7f || c == '"' || c == '\\') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            quoted += escaped;
        } else {
            quoted += static_cast<char>(c);
        }
    }
    return quoted + "\"";
}

bool Execute(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

template <class Value>
void BindValue(sqlite3_stmt* statement, int index, const Value& value) {
    if (const int* number = std::get_if<int>(&value)) {
        sqlite3_bind_int(statement, index, *number);
    } else {
        sqlite::BindText(statement, index, std::get<std::string>(value));
    }
}

// Runs a one-row query on a file about to be used and lets `judge` name what is wrong with the
// row, if anything. `code` is left at SQLITE_OK only when the file passes.
template <class Judge>
std::optional<std::string> CheckRow(sqlite3* db, const char* sql, int& code, Judge judge) {
    sqlite3_stmt* query = nullptr;
    code = sqlite3_prepare_v2(db, sql, -1, &query, nullptr);
    if (code == SQLITE_OK) {
        code = sqlite3_step(query);
    }
    std::optional<std::string> problem;
    if (code == SQLITE_ROW) {
        problem = judge(query);
        code = problem ? SQLITE_CORRUPT : SQLITE_OK;
    } else {
        problem = sqlite3_errmsg(db);
    }
    sqlite3_finalize(query);
    return problem;
}

std::optional<std::string> QuickCheckProblem(sqlite3* db, int& code) {
    return CheckRow(
        db, "PRAGMA quick_check(1)", code, [](sqlite3_stmt* row) -> std::optional<std::string> {
            std::string result = sqlite::ColumnText(row, 0);
            return result == "ok" ? std::nullopt
                                  : std::optional<std::string>("quick_check: " + result);
        });
}

// A store holds nothing or exactly our table; anything else belongs to some other program.
std::optional<std::string> SchemaProblem(sqlite3* db, int& code) {
    constexpr const char* kShapeSql =
        "SELECT (SELECT count(*) FROM sqlite_schema), "
        "(SELECT group_concat(name) FROM pragma_table_info('preferences'))";
    return CheckRow(db, kShapeSql, code, [](sqlite3_stmt* row) -> std::optional<std::string> {
        const bool fits =
            sqlite3_column_int(row, 0) == 0 || sqlite::ColumnText(row, 1) == "key,value";
        return fits ? std::nullopt : std::optional<std::string>("a database of another program");
    });
}

// Opens `location`, checks it, makes it durable (WAL, full sync) and prepares the statements,
// waiting at most `busyMs` for a lock another connection holds. A file that may only be read
// counts as failed (SQLITE_READONLY): its writes could not last.
Connection Connect(const std::string& location, int busyMs = kBusyTimeoutMs) {
    Connection connection;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    int code = sqlite3_open_v2(location.c_str(), &connection.db, flags, nullptr);
    if (code != SQLITE_OK) {
        return connection.Fail(
            code, connection.db != nullptr ? sqlite3_errmsg(connection.db) : sqlite3_errstr(code));
    }
    sqlite3_busy_timeout(connection.db, busyMs);
    if (sqlite3_db_readonly(connection.db, "main") == 1) {
        return connection.Fail(SQLITE_READONLY, "it may only be read");
    }
    // Check before anything writes, so a damaged file is set aside exactly as it was found.
    if (auto problem = QuickCheckProblem(connection.db, code)) {
        return connection.Fail(code, *problem);
    }
    if (auto problem = SchemaProblem(connection.db, code)) {
        return connection.Fail(code, *problem);
    }
    sqlite3* db = connection.db;
    const bool ready = Execute(db, "PRAGMA synchronous = FULL") &&
                       Execute(db, "PRAGMA journal_mode = WAL") && Execute(db, kSchema) &&
                       sqlite3_prepare_v3(db, kSelectSql, -1, SQLITE_PREPARE_PERSISTENT,
                                          &connection.select, nullptr) == SQLITE_OK &&
                       sqlite3_prepare_v3(db, kUpsertSql, -1, SQLITE_PREPARE_PERSISTENT,
                                          &connection.upsert, nullptr) == SQLITE_OK;
    if (!ready) {
        return connection.Fail(sqlite3_errcode(db), sqlite3_errmsg(db));
    }
    return connection;
}

// SQLite takes an empty file for an empty database; for us it is a store that lost its data,
// unless its write-ahead log still holds the committed pages.
bool IsEmptyFile(const fs::path& file) {
    std::error_code error;
    fs::path wal = file.string() + "-wal";
    return fs::is_regular_file(file, error) && fs::file_size(file, error) == 0 &&
           !(fs::is_regular_file(wal, error) && fs::file_size(wal, error) > 0);
}

// A new store is made whole under a name of its own, private (0600) before SQLite writes to it
// (SQLite gives its log and index the same mode), and only then takes the store's name: a start
// killed halfway leaves no empty store behind, which the next start would take for a damaged
// one. Linked rather than renamed, so a store another start made meanwhile is not replaced.
Connection CreateStore(const fs::path& file, int busyMs) {
    const fs::path fresh = file.string() + ".new";
    std::error_code ignored;
    for (const char* suffix : {"", "-wal", "-shm"}) {
        fs::remove(fresh.string() + suffix, ignored);
    }
    const int fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        Connection failed;
        return failed.Fail(SQLITE_CANTOPEN, std::strerror(errno));
    }
    close(fd);
    Connection made = Connect(fresh.string(), busyMs);
    // Closing the only connection writes the log back into the file and removes it.
    made.Close();
    // A file system without hard links gets a plain rename.
    if (made.Ok() && link(fresh.c_str(), file.c_str()) != 0 && errno != EEXIST &&
        std::rename(fresh.c_str(), file.c_str()) != 0) {
        made.Fail(SQLITE_CANTOPEN, std::strerror(errno));
    }
    fs::remove(fresh, ignored);
    return made;
}

Connection ConnectFile(const fs::path& file, int busyMs = kBusyTimeoutMs) {
    if (IsEmptyFile(file)) {
        Connection empty;
        return empty.Fail(SQLITE_NOTADB, "the file is empty");
    }
    std::error_code error;
    if (!fs::exists(fs::symlink_status(file, error))) {
        Connection made = CreateStore(file, busyMs);
        if (!made.Ok()) {
            return made;
        }
    }
    return Connect(file.string(), busyMs);
}

// Only a file that is no database or fails its check is bad; a full disk, an I/O error, a lock
// or a permission problem says nothing about the saved values, which must not be set aside.
bool IsBadFile(int code) {
    return (code & 0xff) == SQLITE_NOTADB || (code & 0xff) == SQLITE_CORRUPT;
}

std::string UtcTimestamp() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

fs::path FreeAsideName(const fs::path& file) {
    const std::string base = file.string() + ".corrupt-" + UtcTimestamp();
    fs::path aside = base;
    std::error_code error;
    for (int counter = 1; fs::exists(fs::symlink_status(aside, error)); ++counter) {
        aside = base + "-" + std::to_string(counter);
    }
    return aside;
}

// Renames the bad file (and its log and index, so the pair stays readable) out of the way.
std::optional<fs::path> MoveAside(const fs::path& file, std::string& error) {
    fs::path aside = FreeAsideName(file);
    std::error_code code;
    fs::rename(file, aside, code);
    if (code) {
        error = code.message();
        return std::nullopt;
    }
    for (const char* suffix : {"-wal", "-shm"}) {
        fs::path companion = file.string() + suffix;
        if (fs::exists(fs::symlink_status(companion, code))) {
            fs::rename(companion, aside.string() + suffix, code);
        }
    }
    return aside;
}

// A "file:" URI for `file`, escaping what a URI would read as its own syntax.
std::string FileUri(const fs::path& file, const char* parameters) {
    std::string uri = "file:";
    for (unsigned char c : fs::absolute(file).string()) {
        if (std::isalnum(c) || std::strchr("/-._~", c) != nullptr) {
            uri += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            uri += escaped;
        }
    }
    return uri + "?" + parameters;
}

// Copies the values of `file` into the store of `memory` without writing to the file, and says
// how many it copied. Reading the log needs its index (-shm), which a full disk may refuse; then
// the main file alone is read, as it stood at the last checkpoint.
int CopyReadableValues(const fs::path& file, sqlite3* memory) {
    for (const char* parameters : {"mode=ro", "immutable=1"}) {
        sqlite3* source = nullptr;
        const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
        const std::string uri = FileUri(file, parameters);
        if (sqlite3_open_v2(uri.c_str(), &source, flags, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(source, kBusyTimeoutMs);
        }
        sqlite3_stmt* rows = nullptr;
        sqlite3_stmt* insert = nullptr;
        int code =
            sqlite3_prepare_v2(source, "SELECT key, value FROM preferences", -1, &rows, nullptr);
        if (code == SQLITE_OK) {
            code = sqlite3_prepare_v2(memory, kUpsertSql, -1, &insert, nullptr);
        }
        int copied = 0;
        Execute(memory, "BEGIN");
        while (code == SQLITE_OK && (code = sqlite3_step(rows)) == SQLITE_ROW) {
            sqlite3_bind_value(insert, 1, sqlite3_column_value(rows, 0));
            sqlite3_bind_value(insert, 2, sqlite3_column_value(rows, 1));
            code = sqlite3_step(insert) == SQLITE_DONE ? SQLITE_OK : SQLITE_ERROR;
            sqlite3_reset(insert);
            ++copied;
        }
        sqlite3_finalize(rows);
        sqlite3_finalize(insert);
        sqlite3_close(source);
        if (code == SQLITE_DONE) {
            Execute(memory, "COMMIT");
            return copied;
        }
        Execute(memory, "ROLLBACK");
    }
    return 0;
}

// The store of a run whose values cannot be kept in `file` for now. Says so once, naming what
// the game plays on with.
Connection ConnectInMemory(const fs::path& file, const std::string& why, bool readFile) {
    Connection memory = Connect(":memory:");
    memory.inMemory = true;
    std::string playsOn = "the defaults";
    if (readFile && memory.Ok()) {
        if (const int copied = CopyReadableValues(file, memory.db); copied > 0) {
            playsOn = "the " + std::to_string(copied) + " values read from it";
        }
    }
    Log::Warning("preferences: cannot save to " + file.string() + " (" + why +
                 "); playing on with " + playsOn +
                 " in memory, and saving again once the file can be written");
    return memory;
}

// Replaces a bad file with a fresh store, keeping the old bytes beside it.
Connection ReplaceBadFile(const fs::path& file, const Connection& failed) {
    std::string renameError;
    std::optional<fs::path> aside = MoveAside(file, renameError);
    if (!aside) {
        return ConnectInMemory(file, failed.reason + "; could not move it aside: " + renameError,
                               false);
    }
    Connection fresh = ConnectFile(file);
    if (!fresh.Ok()) {
        return ConnectInMemory(file,
                               failed.reason + "; moved it to " + aside->string() +
                                   " but a fresh store failed: " + fresh.reason,
                               false);
    }
    Log::Warning("preferences: " + file.string() + " was unreadable (" + failed.reason +
                 "); moved it to " + aside->string() + " and started a fresh store");
    return fresh;
}

}  // namespace

std::unique_ptr<SqlitePreferences> SqlitePreferences::Open(const fs::path& file) {
    std::error_code error;
    if (file.has_parent_path()) {
        MakePrivateFolder(file.parent_path(), error);
    }
    MakePrivateFile(file);
    Connection connection = ConnectFile(file);
    if (!connection.Ok()) {
        const bool badFile =
            IsBadFile(connection.code) && fs::exists(fs::symlink_status(file, error));
        connection = badFile ? ReplaceBadFile(file, connection)
                             : ConnectInMemory(file, connection.reason, true);
    }
    return std::unique_ptr<SqlitePreferences>(new SqlitePreferences(
        file, connection.db, connection.select, connection.upsert, connection.inMemory));
}

SqlitePreferences::SqlitePreferences(fs::path file, sqlite3* db, sqlite3_stmt* select,
                                     sqlite3_stmt* upsert, bool inMemory)
    : file_(std::move(file)),
      db_(db),
      selectValue_(select),
      upsertValue_(upsert),
      inMemory_(inMemory) {}

SqlitePreferences::~SqlitePreferences() {
    if (!unsaved_.empty() && !SaveUnsaved(kBusyTimeoutMs)) {
        Log::Warning("preferences: closing with " + std::to_string(unsaved_.size()) +
                     " values never saved to " + file_.string());
    }
    sqlite3_finalize(selectValue_);
    sqlite3_finalize(upsertValue_);
    sqlite3_close(db_);
}

template <class Read>
auto SqlitePreferences::ReadValue(std::string_view key, Read read) const {
    using Result = decltype(read(selectValue_));
    if (selectValue_ == nullptr) {
        return Result{};
    }
    sqlite::StatementReset reset(selectValue_);
    sqlite::BindText(selectValue_, 1, key);
    const int code = sqlite3_step(selectValue_);
    if (code == SQLITE_ROW) {
        return read(selectValue_);
    }
    if (code != SQLITE_DONE) {
        Log::Warning("preferences: could not read " + QuotedKey(key) + " from " + file_.string() +
                     ": " + sqlite3_errmsg(db_));
    }
    return Result{};
}

const SqlitePreferences::Value* SqlitePreferences::Unsaved(std::string_view key) const {
    const auto found = unsaved_.find(key);
    return found != unsaved_.end() ? &found->second : nullptr;
}

bool SqlitePreferences::HasKey(std::string_view key) const {
    return Unsaved(key) != nullptr ||
           ReadValue(key, [](sqlite3_stmt*) { return std::optional<bool>(true); }).has_value();
}

int SqlitePreferences::GetInt(std::string_view key, int defaultValue) const {
    if (const Value* unsaved = Unsaved(key)) {
        const int* number = std::get_if<int>(unsaved);
        return number != nullptr ? *number : defaultValue;
    }
    auto read = [](sqlite3_stmt* row) -> std::optional<int> {
        if (sqlite3_column_type(row, 0) != SQLITE_INTEGER) {
            return std::nullopt;
        }
        // Only this class writes the file, but a value edited by hand may not fit an int.
        sqlite3_int64 value = sqlite3_column_int64(row, 0);
        if (value < INT_MIN || value > INT_MAX) {
            return std::nullopt;
        }
        return static_cast<int>(value);
    };
    return ReadValue(key, read).value_or(defaultValue);
}

std::string SqlitePreferences::GetString(std::string_view key,
                                         std::string_view defaultValue) const {
    if (const Value* unsaved = Unsaved(key)) {
        const std::string* text = std::get_if<std::string>(unsaved);
        return text != nullptr ? *text : std::string(defaultValue);
    }
    auto read = [](sqlite3_stmt* row) -> std::optional<std::string> {
        if (sqlite3_column_type(row, 0) != SQLITE_TEXT) {
            return std::nullopt;
        }
        auto text = reinterpret_cast<const char*>(sqlite3_column_text(row, 0));
        return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(row, 0)));
    };
    return ReadValue(key, read).value_or(std::string(defaultValue));
}

void SqlitePreferences::SetInt(std::string_view key, int value) {
    Write(key, value);
}

void SqlitePreferences::SetString(std::string_view key, std::string_view value) {
    Write(key, std::string(value));
}

void SqlitePreferences::Poll() {
    if (!unsaved_.empty() && Clock::now() >= nextTry_) {
        SaveUnsaved(kNoWait);
    }
}

// While any value waits, a new one waits with it: written straight to the file, it could be
// overtaken there by an older value of its key saved later.
void SqlitePreferences::Write(std::string_view key, Value value) {
    if (unsaved_.empty() && !inMemory_ && CommitNow(key, value)) {
        return;
    }
    const bool first = unsaved_.empty();
    unsaved_.insert_or_assign(std::string(key), std::move(value));
    if (first && !inMemory_) {
        nextTry_ = Clock::now() + kRetryPeriod;
    } else if (Clock::now() >= nextTry_) {
        SaveUnsaved(kNoWait);
    }
}

// Autocommit: the statement is its own transaction, synced to disk before step returns, and a
// failure rolls back to the previous value.
bool SqlitePreferences::CommitNow(std::string_view key, const Value& value) {
    if (upsertValue_ == nullptr) {
        return false;
    }
    sqlite::StatementReset reset(upsertValue_);
    sqlite::BindText(upsertValue_, 1, key);
    BindValue(upsertValue_, 2, value);
    if (sqlite3_step(upsertValue_) == SQLITE_DONE) {
        return true;
    }
    Log::Warning("preferences: could not save " + QuotedKey(key) + " to " + file_.string() +
                 " for now (" + sqlite3_errmsg(db_) +
                 "); keeping it, and trying again every second until it is saved");
    return false;
}

bool SqlitePreferences::SaveUnsaved(int busyMs) {
    nextTry_ = Clock::now() + kRetryPeriod;
    if (inMemory_ || db_ == nullptr) {
        return MoveBackToFile(busyMs);
    }
    sqlite3_busy_timeout(db_, busyMs);
    const bool saved = WriteUnsaved(db_, upsertValue_);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    if (saved) {
        unsaved_.clear();
    }
    return saved;
}

// The file keeps its own values for every key this run has not written; the unsaved ones go in
// together, all or none.
bool SqlitePreferences::WriteUnsaved(sqlite3* db, sqlite3_stmt* upsert) const {
    bool saved = Execute(db, "BEGIN IMMEDIATE");
    for (auto entry = unsaved_.begin(); saved && entry != unsaved_.end(); ++entry) {
        sqlite::StatementReset reset(upsert);
        sqlite::BindText(upsert, 1, entry->first);
        BindValue(upsert, 2, entry->second);
        saved = sqlite3_step(upsert) == SQLITE_DONE;
    }
    if (saved && Execute(db, "COMMIT")) {
        return true;
    }
    Execute(db, "ROLLBACK");
    return false;
}

// While the values live in memory: opens the file again and, when it works, saves into it and
// goes back to it. Silent when the file still cannot be used.
bool SqlitePreferences::MoveBackToFile(int busyMs) {
    Connection disk = ConnectFile(file_, busyMs);
    if (!disk.Ok()) {
        return false;
    }
    if (!WriteUnsaved(disk.db, disk.upsert)) {
        disk.Close();
        return false;
    }
    sqlite3_busy_timeout(disk.db, kBusyTimeoutMs);
    sqlite3_finalize(selectValue_);
    sqlite3_finalize(upsertValue_);
    sqlite3_close(db_);
    db_ = disk.db;
    selectValue_ = disk.select;
    upsertValue_ = disk.upsert;
    inMemory_ = false;
    unsaved_.clear();
    return true;
}

}  // namespace engine
