#pragma once

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "engine/platform/preferences.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// The desktop's preferences, in one SQLite file: every write is committed and synced before it
// returns, so a value that was set survives a crash or a power cut without any flush.
class SqlitePreferences final : public Preferences {
  public:
    // Opens the store at `file`, creating it (mode 0600) and its folder (mode 0700). Never fails.
    // Only a file that is no database or fails its check is renamed to
    // "<file>.corrupt-<UTC time>" and replaced by a fresh store. A file that cannot be used for
    // now (a full disk, an I/O error, a lock, no permission) stays where it is: the store plays on
    // in memory with what could be read from it and tries the file again at each write, saving
    // everything written meanwhile once it works. Either case prints one line on stderr.
    static std::unique_ptr<SqlitePreferences> Open(const std::filesystem::path& file);
    ~SqlitePreferences() override;
    SqlitePreferences(const SqlitePreferences&) = delete;
    SqlitePreferences& operator=(const SqlitePreferences&) = delete;

    bool HasKey(std::string_view key) const override;
    int GetInt(std::string_view key, int defaultValue) const override;
    // A failed write to the file is reported on stderr and leaves the previous value in place.
    void SetInt(std::string_view key, int value) override;
    std::string GetString(std::string_view key, std::string_view defaultValue) const override;
    // Failures are handled as in SetInt.
    void SetString(std::string_view key, std::string_view value) override;
    // The file this store was opened for (also when it fell back to memory).
    const std::filesystem::path& Path() const { return file_; }

  private:
    SqlitePreferences(std::filesystem::path file, sqlite3* db, sqlite3_stmt* select,
                      sqlite3_stmt* upsert, bool inMemory);
    // Runs `read` on the key's row while the select statement is positioned on it.
    template <class Read>
    auto ReadValue(std::string_view key, Read read) const;
    void Commit(std::string_view key);
    // While the values live in memory: opens the file again and, when it works, writes every key
    // set since into it and goes back to it. Silent when the file still cannot be used.
    void RetrySaving();

    std::filesystem::path file_;
    sqlite3* db_;
    sqlite3_stmt* selectValue_;
    sqlite3_stmt* upsertValue_;
    bool inMemory_;
    // Keys written while in memory, to be saved when the file can be written again.
    std::set<std::string, std::less<>> unsaved_;
};

}  // namespace engine
