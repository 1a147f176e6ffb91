#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "engine/platform/preferences.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// The desktop's preferences, in one SQLite file: every write the file takes is committed and
// synced before it returns, so a value that was set survives a crash or a power cut without any
// flush.
class SqlitePreferences final : public Preferences {
  public:
    // Opens the store at `file`, creating it (mode 0600) and its folder (mode 0700). Never fails.
    // Only a file that is no database or fails its check is renamed to
    // "<file>.corrupt-<UTC time>" and replaced by a fresh store. A file that cannot be used for
    // now (a full disk, an I/O error, a lock, no permission) stays where it is: the store plays on
    // in memory with what could be read from it, saving everything written meanwhile once the
    // file works. Either case prints one line on stderr.
    static std::unique_ptr<SqlitePreferences> Open(const std::filesystem::path& file);
    // Tries once more to save what was never saved, waiting for a lock as a write does, and says
    // so on stderr when it cannot.
    ~SqlitePreferences() override;
    SqlitePreferences(const SqlitePreferences&) = delete;
    SqlitePreferences& operator=(const SqlitePreferences&) = delete;

    bool HasKey(std::string_view key) const override;
    int GetInt(std::string_view key, int defaultValue) const override;
    // A write the file refuses for now (a lock another program holds, a full disk) is kept: it
    // reads back as written, is said once on stderr, and is saved with every write after it by
    // Poll or a later write, until the file takes them or the store closes.
    void SetInt(std::string_view key, int value) override;
    std::string GetString(std::string_view key, std::string_view defaultValue) const override;
    // Failures are handled as in SetInt.
    void SetString(std::string_view key, std::string_view value) override;
    // While writes wait to be saved, tries to save them, at most once a second and without
    // waiting for a lock; nothing otherwise.
    void Poll() override;
    // The file this store was opened for (also when it fell back to memory).
    const std::filesystem::path& Path() const { return file_; }

  private:
    using Clock = std::chrono::steady_clock;
    using Value = std::variant<int, std::string>;

    SqlitePreferences(std::filesystem::path file, sqlite3* db, sqlite3_stmt* select,
                      sqlite3_stmt* upsert, bool inMemory);
    // Runs `read` on the key's row while the select statement is positioned on it.
    template <class Read>
    auto ReadValue(std::string_view key, Read read) const;
    const Value* Unsaved(std::string_view key) const;
    void Write(std::string_view key, Value value);
    // Commits one value to the file at once; false, said on stderr, when the file refuses it.
    bool CommitNow(std::string_view key, const Value& value);
    // Saves every unsaved value into the file, all or none, waiting at most `busyMs` for a lock;
    // while the values live in memory, goes back to the file when that works.
    bool SaveUnsaved(int busyMs);
    bool WriteUnsaved(sqlite3* db, sqlite3_stmt* upsert) const;
    bool MoveBackToFile(int busyMs);

    std::filesystem::path file_;
    sqlite3* db_;
    sqlite3_stmt* selectValue_;
    sqlite3_stmt* upsertValue_;
    bool inMemory_;
    // Values written that the file does not have yet, to be saved when it takes them.
    std::map<std::string, Value, std::less<>> unsaved_;
    // No attempt to save them before this moment.
    Clock::time_point nextTry_{};
};

}  // namespace engine
