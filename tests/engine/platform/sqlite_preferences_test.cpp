#include "engine/platform/sqlite/sqlite_preferences.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/user_directories.h"
#include "tests/engine/platform/faulty_vfs.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream is closed at the end of the statement, so the bytes are in the file before
// the caller opens it.
void WriteBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Returns only at end of file, which a pipe reaches once no process holds its write end. The
// caller therefore closes its own copy of that end first, or this would block forever.
std::string ReadAll(int fd) {
    std::string text;
    char buffer[512];
    ssize_t count;
    while ((count = read(fd, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(count));
    }
    return text;
}

// Aside copies of the store in `dir`, without their -wal/-shm companions.
std::vector<fs::path> AsideFiles(const fs::path& dir) {
    // The whole name has to match. A numeric suffix such as -2 after the Z is accepted, while -wal
    // and -shm are not, because the optional tail takes digits only.
    const std::regex asideName(R"(preferences\.sqlite3\.corrupt-\d{8}T\d{6}Z(-\d+)?)");
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (std::regex_match(entry.path().filename().string(), asideName)) {
            found.push_back(entry.path());
        }
    }
    // Directory iteration has no fixed order, so sorting makes the result repeatable.
    std::sort(found.begin(), found.end());
    return found;
}

// GoogleTest builds a new fixture for each test, so no two tests share a directory. The data
// folder is only named here, not created: tests that plant raw bytes create it first, the others
// leave that to Open.
class PreferencesTest : public ::testing::Test {
  protected:
    PreferencesTest() {
        std::string pattern = (fs::temp_directory_path() / "brimtol-prefs-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated
        // buffer rather than a constant string.
        dir = mkdtemp(pattern.data());
        folder = dir / "data";
        file = folder / "preferences.sqlite3";
    }
    // Forked children leave through _exit, which runs no destructors. Only the parent removes the
    // directory, after it has looked at what the child left.
    ~PreferencesTest() override { fs::remove_all(dir); }

    fs::path dir;
    fs::path folder;
    fs::path file;
};

TEST_F(PreferencesTest, ValuesSurviveReopening) {
    const std::vector<std::pair<std::string, int>> ints = {
        {"BRIMTOL_SAVED_LEVEL", 7},
        {"min", INT_MIN},
        {"max", INT_MAX},
        {"zero", 0},
        {"", -1},  // the empty key is a key like any other
    };
    const std::vector<std::pair<std::string, std::string>> strings = {
        {"BRIMTOL_SAVED_USER_NAME", "Zoë ✓ 名前"},
        {"empty", ""},
        {"quotes", "it's \"quoted\" \\ too"},
        {"'; DROP TABLE preferences; --", "'); DELETE FROM preferences; --"},
        {"Ключ", std::string(100000, 'x')},
    };
    {
        auto store = SqlitePreferences::Open(file);
        for (const auto& [key, value] : ints) {
            // Writes a different value first, for example ~7 = -8 before 7, so the check after
            // reopening shows that the second write replaced the first.
            store->SetInt(key, ~value);
            store->SetInt(key, value);  // overwrites
        }
        for (const auto& [key, value] : strings) {
            store->SetString(key, value);
        }
        // A default string_view has a null data pointer. It has to be stored as an empty string
        // under an existing key, not as a missing value, or the read below would give "default".
        store->SetString("null-view", std::string_view{});
    }
    auto store = SqlitePreferences::Open(file);
    for (const auto& [key, value] : ints) {
        EXPECT_TRUE(store->HasKey(key)) << key;
        // 12345 is not among the stored values, so falling back to the default cannot pass for a
        // successful read.
        EXPECT_EQ(store->GetInt(key, 12345), value) << key;
    }
    for (const auto& [key, value] : strings) {
        EXPECT_TRUE(store->HasKey(key)) << key;
        EXPECT_EQ(store->GetString(key, "default"), value) << key;
    }
    EXPECT_EQ(store->GetString("null-view", "default"), "");
    EXPECT_TRUE(store->HasKey("BRIMTOL_SAVED_LEVEL"));
    // Keys match exactly: neither a change of case nor a trailing space finds the entry.
    EXPECT_FALSE(store->HasKey("brimtol_saved_level"));
    EXPECT_FALSE(store->HasKey("BRIMTOL_SAVED_LEVEL "));
    EXPECT_FALSE(store->HasKey("never written"));
    EXPECT_EQ(store->GetInt("never written", 42), 42);
    EXPECT_EQ(store->Path(), file);
}

TEST_F(PreferencesTest, ReadingTheOtherTypeGivesTheDefault) {
    auto store = SqlitePreferences::Open(file);
    store->SetInt("number", 5);
    store->SetString("text", "5");
    EXPECT_EQ(store->GetString("number", "default"), "default");
    // The text "5" would convert to a number, yet the caller gets its default: the stored type
    // decides, not whether a conversion is possible.
    EXPECT_EQ(store->GetInt("text", -9), -9);

    // A write of the other type replaces the value and its type.
    store->SetString("number", "now text");
    EXPECT_EQ(store->GetInt("number", -9), -9);
    EXPECT_EQ(store->GetString("number", "default"), "now text");
}

// A writer killed at a random point never loses a write that had returned.
TEST_F(PreferencesTest, CommittedWritesSurviveKillingTheWriter) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFds[0]);
        auto store = SqlitePreferences::Open(file);
        for (int counter = 1; counter < INT_MAX; ++counter) {
            store->SetInt("counter", counter);
            // The counter is sent only after SetInt has returned, so a number the parent receives
            // stands for a finished write.
            if (write(pipeFds[1], &counter, sizeof counter) != sizeof counter) {
                _exit(1);
            }
        }
        _exit(0);
    }
    // Without this close the parent would hold a write end itself, and a child that died early
    // would leave the read below waiting forever instead of ending it.
    close(pipeFds[1]);
    int lastCommitted = 0;
    int received = 0;
    // Stops after 25 reports so that the kill lands while the child is still busy writing. Writes
    // this small are atomic on a pipe, so a read yields one whole int.
    while (received < 25 && read(pipeFds[0], &lastCommitted, sizeof lastCommitted) ==
                                static_cast<ssize_t>(sizeof lastCommitted)) {
        ++received;
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(pipeFds[0]);
    ASSERT_EQ(received, 25);
    // Confirms the child was killed in its loop and did not leave by itself through one of its
    // _exit calls.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    auto store = SqlitePreferences::Open(file);
    // Greater is fine: the child may have written further before the signal arrived. If 25 was the
    // last number read, the file may hold 31, but 24 would be a lost write.
    EXPECT_GE(store->GetInt("counter", -1), lastCommitted);
}

// One kind of unusable file. The function returns the planted content and may build helper
// databases in the scratch directory, which is the parent of the store's folder, so they do not
// mix with the files being checked.
struct BadFileCase {
    const char* name;
    std::function<std::string(const fs::path& scratch)> bytes;
};

std::string RandomBytes() {
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(1234);
    std::string bytes(8192, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(random() & 0xff);
    }
    return bytes;
}

// A real store cut in half, as a full disk or an interrupted copy leaves it.
std::string TruncatedStore(const fs::path& scratch) {
    const fs::path whole = scratch / "whole.sqlite3";
    {
        // The inner scope closes the store before its bytes are read. SQLite moves the write-ahead
        // log into the main file when the last connection closes, so the copy would otherwise miss
        // recent rows.
        auto store = SqlitePreferences::Open(whole);
        for (int i = 0; i < 300; ++i) {
            store->SetString("key " + std::to_string(i), std::string(100, 'a' + i % 26));
        }
    }
    std::string bytes = ReadBytes(whole);
    return bytes.substr(0, bytes.size() / 2);
}

// A sound database written by something else, whose table does not fit ours.
std::string ForeignDatabase(const fs::path& scratch) {
    const fs::path foreign = scratch / "foreign.sqlite3";
    // Needs the sqlite3 command-line shell on the PATH. The file path sits in single quotes for
    // the system shell.
    const std::string command = "sqlite3 '" + foreign.string() +
                                "' 'CREATE TABLE preferences (name TEXT); "
                                "INSERT INTO preferences VALUES (1);'";
    // A failed command yields an empty string, which the size check in the test turns into a
    // failure instead of silently repeating the zero-byte case.
    return std::system(command.c_str()) == 0 ? ReadBytes(foreign) : std::string();
}

const BadFileCase kBadFiles[] = {
    {"random bytes", [](const fs::path&) { return RandomBytes(); }},
    {"zero bytes", [](const fs::path&) { return std::string(); }},
    {"truncated store", TruncatedStore},
    {"text file", [](const fs::path&) { return std::string("LEVEL=12\nSOUND=on\n"); }},
    {"foreign database", ForeignDatabase},
};

TEST_F(PreferencesTest, BadFileIsMovedAsideAndReplacedByAFreshStore) {
    for (const BadFileCase& badFile : kBadFiles) {
        SCOPED_TRACE(badFile.name);
        fs::remove_all(folder);
        fs::create_directories(folder);
        const std::string original = badFile.bytes(dir);
        // Only the zero-byte case may be empty. It is recognised by its name, so renaming that
        // entry means changing this line too.
        ASSERT_TRUE(original.size() > 0 || std::string(badFile.name) == "zero bytes");
        WriteBytes(file, original);

        // The capture covers Open alone, so the message has to appear while the store is opened,
        // not at a later read or write.
        testing::internal::CaptureStderr();
        auto store = SqlitePreferences::Open(file);
        const std::string errors = testing::internal::GetCapturedStderr();

        const std::vector<fs::path> aside = AsideFiles(folder);
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_TRUE(ReadBytes(aside[0]) == original);  // no byte dump on failure
        EXPECT_NE(errors.find(file.string()), std::string::npos) << errors;
        EXPECT_NE(errors.find(aside[0].string()), std::string::npos) << errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;

        // This key was written to the store that gets truncated. The replacement starts empty and
        // does not salvage rows from the damaged file.
        EXPECT_FALSE(store->HasKey("key 1"));
        store->SetInt("BRIMTOL_SAVED_LEVEL", 3);
        // Closes the store so that the next Open reads the file. That second Open has to be
        // silent, which shows the replacement is a sound store.
        store.reset();
        testing::internal::CaptureStderr();
        EXPECT_EQ(SqlitePreferences::Open(file)->GetInt("BRIMTOL_SAVED_LEVEL", 0), 3);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
}

// A first start killed while it made the store leaves only a half-made store under a name of
// its own: the next start makes a new store, says nothing and sets nothing aside.
TEST_F(PreferencesTest, AStoreHalfMadeByAKilledStartIsMadeAgain) {
    fs::create_directories(folder);
    const fs::path halfMade = file.string() + ".new";
    WriteBytes(halfMade, "");
    WriteBytes(halfMade.string() + "-wal", "a log cut short");

    testing::internal::CaptureStderr();
    // The temporary store is destroyed at the end of the statement, so the file checks below look
    // at a closed store.
    SqlitePreferences::Open(file)->SetInt("BRIMTOL_SAVED_LEVEL", 4);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    EXPECT_TRUE(AsideFiles(folder).empty());
    EXPECT_FALSE(fs::exists(halfMade));
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(SqlitePreferences::Open(file)->GetInt("BRIMTOL_SAVED_LEVEL", 0), 4);
}

// The time in an aside name has a resolution of one second, and three quick opens can fall into
// the same second, so the name needs a further distinction to keep all three files.
TEST_F(PreferencesTest, RepeatedCorruptionNeverOverwritesAnEarlierAsideFile) {
    fs::create_directories(folder);
    for (const std::string text : {"first bad file", "second bad file", "third bad file"}) {
        WriteBytes(file, text);
        testing::internal::CaptureStderr();
        SqlitePreferences::Open(file);
        testing::internal::GetCapturedStderr();
    }
    std::vector<std::string> kept;
    for (const fs::path& aside : AsideFiles(folder)) {
        kept.push_back(ReadBytes(aside));
    }
    // Compares contents rather than names, since the order of the names need not be the order in
    // which the files were set aside.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept,
              (std::vector<std::string>{"first bad file", "second bad file", "third bad file"}));
}

// The disk fills up for a child process (a file size limit of zero bytes) and stays full until it
// ends: its write fails and is said once, naming the file and the key, and the run reads the new
// value back; as it closes it says the value was never saved, and the file keeps the one before.
TEST_F(PreferencesTest, FailedWriteKeepsThePreviousValue) {
    const std::string key = "BRIMTOL_SAVED_USER_NAME";
    SqlitePreferences::Open(file)->SetString(key, "old name");

    int errorPipe[2];
    ASSERT_EQ(pipe(errorPipe), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(errorPipe[1], STDERR_FILENO);
        close(errorPipe[0]);
        close(errorPipe[1]);
        auto store = SqlitePreferences::Open(file);
        store->HasKey(key);  // sets up the log and its index while files may still grow
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &limit);
        store->SetString(key, "secret new name");
        const bool kept = store->GetString(key, "") == "secret new name";
        store.reset();
        _exit(kept ? 0 : 3);
    }
    close(errorPipe[1]);
    const std::string errors = ReadAll(errorPipe[0]);
    close(errorPipe[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << errors;
    EXPECT_EQ(WEXITSTATUS(status), 0) << errors;
    EXPECT_NE(errors.find(file.string()), std::string::npos) << errors;
    EXPECT_NE(errors.find(key), std::string::npos) << errors;
    EXPECT_EQ(errors.find("secret new name"), std::string::npos) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 2) << errors;
    EXPECT_NE(errors.find("never saved"), std::string::npos) << errors;

    EXPECT_EQ(SqlitePreferences::Open(file)->GetString(key, ""), "old name");
}

constexpr const char* kLevelKey = "BRIMTOL_SAVED_LEVEL";
constexpr const char* kNameKey = "BRIMTOL_SAVED_USER_NAME";
constexpr const char* kMusicKey = "MUSIC_KEY";

// What a player's store holds after some games.
void SaveProgress(const fs::path& file) {
    // The store is closed on return, so a caller can read the file's bytes or change its
    // permissions afterwards.
    auto store = SqlitePreferences::Open(file);
    store->SetInt(kLevelKey, 12);
    store->SetString(kNameKey, "Ann");
}

// A file that cannot be used for now is no damaged file: it stays where it is, the game plays on
// in memory with what could be read, says so once, and saves everything at the first write that
// finds the file usable again.
TEST_F(PreferencesTest, AFileThatCannotBeUsedForNowIsKeptAndSavedLater) {
    using Faults = sqlite_test::FaultyVfs::Faults;
    // The readable flag tells whether the saved values can be seen under the fault. If so, 12 and
    // "Ann" are expected, otherwise the callers' defaults 1 and "".
    const struct {
        const char* name;
        std::function<void(Faults&)> inject;
        bool readable;
    } cases[] = {
        {"no room for the log's index", [](Faults& f) { f.shm = SQLITE_IOERR_SHMSIZE; }, true},
        {"the log's index cannot be made", [](Faults& f) { f.shm = SQLITE_CANTOPEN; }, true},
        {"the file may only be read", [](Faults& f) { f.readOnly = true; }, true},
        {"the file cannot be opened", [](Faults& f) { f.open = SQLITE_CANTOPEN; }, false},
        {"the disk fails every read", [](Faults& f) { f.read = SQLITE_IOERR_READ; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder);
        SaveProgress(file);
        const std::string saved = ReadBytes(file);
        {
            // Declared before the store so that it outlives it. The fault is set before Open, so
            // the store meets it from the start.
            sqlite_test::FaultyVfs vfs;
            c.inject(vfs.faults);
            testing::internal::CaptureStderr();
            auto store = SqlitePreferences::Open(file);
            EXPECT_EQ(store->GetInt(kLevelKey, 1), c.readable ? 12 : 1);
            EXPECT_EQ(store->GetString(kNameKey, ""), c.readable ? "Ann" : "");
            store->SetInt(kLevelKey, 13);
            EXPECT_EQ(store->GetInt(kLevelKey, 1), 13);
            const std::string errors = testing::internal::GetCapturedStderr();
            // One line in total for the open, the reads and the write, not one for each failing
            // call.
            EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
            EXPECT_NE(errors.find(file.string()), std::string::npos) << errors;
            EXPECT_TRUE(AsideFiles(folder).empty());
            EXPECT_TRUE(ReadBytes(file) == saved) << "the file changed under the fault";

            vfs.Heal();
            testing::internal::CaptureStderr();
            // Writes a different key on purpose: this one write also has to bring the earlier 13
            // to disk.
            store->SetInt(kMusicKey, 0);
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        }
        testing::internal::CaptureStderr();
        auto reopened = SqlitePreferences::Open(file);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(reopened->GetInt(kLevelKey, 1), 13);
        // In the unreadable cases the store returned "" for this key, yet the name has to survive.
        // Saving later therefore adds the pending writes to the file and does not replace it with
        // what was in memory.
        EXPECT_EQ(reopened->GetString(kNameKey, ""), "Ann");
        // The default 1 differs from the stored 0, so a missing key would show.
        EXPECT_EQ(reopened->GetInt(kMusicKey, 1), 0);
    }
}

// Another program holding the store's write lock: the sqlite3 shell, in a transaction it keeps
// open until Release.
class LockHolder {
  public:
    explicit LockHolder(const fs::path& file) {
        int toShell[2];
        int fromShell[2];
        if (pipe(toShell) != 0 || pipe(fromShell) != 0) {
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            dup2(toShell[0], STDIN_FILENO);
            dup2(fromShell[1], STDOUT_FILENO);
            for (const int fd : {toShell[0], toShell[1], fromShell[0], fromShell[1]}) {
                close(fd);
            }
            execlp("sqlite3", "sqlite3", file.c_str(), nullptr);
            _exit(127);
        }
        close(toShell[0]);
        close(fromShell[1]);
        toShell_ = toShell[1];
        fromShell_ = fromShell[0];
        // The shell stops at the first error, so "locked" means the lock is held.
        const std::string script = ".bail on\nBEGIN IMMEDIATE;\nSELECT 'locked';\n";
        if (write(toShell_, script.data(), script.size()) == static_cast<ssize_t>(script.size())) {
            std::string said;
            char c = 0;
            while (said.find("locked\n") == std::string::npos && read(fromShell_, &c, 1) == 1) {
                said += c;
            }
            holding_ = said.find("locked\n") != std::string::npos;
        }
    }
    ~LockHolder() { Release(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    bool Holding() const { return holding_; }
    // The shell ends with its input, rolling its transaction back.
    void Release() {
        if (pid_ <= 0) {
            return;
        }
        close(toShell_);
        waitpid(pid_, nullptr, 0);
        close(fromShell_);
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
    int toShell_ = -1;
    int fromShell_ = -1;
    bool holding_ = false;
};

// The value under `key` in `file`, read by a connection of its own.
std::optional<int> IntInFile(const fs::path& file, const char* key) {
    sqlite3* db = nullptr;
    sqlite3_stmt* query = nullptr;
    std::optional<int> value;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT value FROM preferences WHERE key = ?1", -1, &query,
                           nullptr) == SQLITE_OK &&
        sqlite3_bind_text(query, 1, key, -1, SQLITE_STATIC) == SQLITE_OK &&
        sqlite3_step(query) == SQLITE_ROW) {
        value = sqlite3_column_int(query, 0);
    }
    sqlite3_finalize(query);
    sqlite3_close(db);
    return value;
}

// Another program holds the store's write lock as a level is completed. The write is kept (it
// reads back, and the writes after it wait with it), said once, and tried again by the frames'
// Poll at most once a second without waiting for the lock; once the lock goes it lands with no
// later write: at the next attempt, or as the store closes.
TEST_F(PreferencesTest, AWriteALockRefusesIsKeptUntilItLands) {
    using Clock = std::chrono::steady_clock;
    for (const bool closing : {false, true}) {
        SCOPED_TRACE(closing ? "landing as the store closes" : "landing at a later frame");
        fs::remove_all(folder);
        SaveProgress(file);
        auto store = SqlitePreferences::Open(file);
        LockHolder lock(file);
        ASSERT_TRUE(lock.Holding());

        testing::internal::CaptureStderr();
        store->SetInt(kLevelKey, 13);
        store->SetString(kNameKey, "Bea");
        EXPECT_EQ(store->GetInt(kLevelKey, 1), 13);
        EXPECT_EQ(store->GetString(kNameKey, ""), "Bea");
        // Frames for over a second, each polling the store: one attempt a second at most,
        // none waiting for the lock (which would take the store's two-second busy wait).
        Clock::duration longestPoll{};
        for (const auto end = Clock::now() + std::chrono::milliseconds(1100); Clock::now() < end;) {
            const auto before = Clock::now();
            store->Poll();
            longestPoll = std::max(longestPoll, Clock::now() - before);
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
        EXPECT_LT(longestPoll, std::chrono::milliseconds(500));
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        EXPECT_NE(errors.find(file.string()), std::string::npos) << errors;
        EXPECT_NE(errors.find(kLevelKey), std::string::npos) << errors;
        EXPECT_EQ(IntInFile(file, kLevelKey), 12);

        lock.Release();
        testing::internal::CaptureStderr();
        if (closing) {
            store.reset();
        } else {
            for (const auto end = Clock::now() + std::chrono::seconds(3);
                 Clock::now() < end && IntInFile(file, kLevelKey) != 13;) {
                store->Poll();
                std::this_thread::sleep_for(std::chrono::milliseconds(16));
            }
        }
        EXPECT_EQ(IntInFile(file, kLevelKey), 13);
        store.reset();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        auto reopened = SqlitePreferences::Open(file);
        EXPECT_EQ(reopened->GetInt(kLevelKey, 1), 13);
        EXPECT_EQ(reopened->GetString(kNameKey, ""), "Bea");
    }
}

// Mounts a tmpfs of `size` on `folder` in a mount namespace of this process alone (and a user
// namespace when not root, so no privilege is needed); false where the system allows neither.
bool MountPrivateTmpfs(const fs::path& folder, const char* size) {
    // Both ids are read before unshare, because inside a new user namespace they show as an
    // overflow id until the maps are written. Call this only in a forked child: the namespaces
    // stay for the life of the process, and a multi-threaded process may not create a user
    // namespace.
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (uid == 0) {
        if (unshare(CLONE_NEWNS) != 0) {
            return false;
        }
    } else {
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            return false;
        }
        // The fields are the id inside, the id outside and the length of the range, so "1000 1000
        // 1" maps a single user to itself.
        const std::string uidMap = std::to_string(uid) + " " + std::to_string(uid) + " 1\n";
        const std::string gidMap = std::to_string(gid) + " " + std::to_string(gid) + " 1\n";
        // An unprivileged process may write its group map only after setgroups has been denied, so
        // this line has to come before the gid_map one.
        std::ofstream("/proc/self/setgroups") << "deny";
        std::ofstream("/proc/self/uid_map") << uidMap;
        std::ofstream("/proc/self/gid_map") << gidMap;
    }
    const std::string options = std::string("size=") + size + ",mode=0700";
    // Making the existing mounts private first keeps the tmpfs from propagating out of this
    // namespace.
    return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

// Writes to `filler` until the disk holding it is full.
void FillDisk(const fs::path& filler) {
    const int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string block(4096, 'x');
    // A short write still counts as progress. The loop ends when nothing more is accepted.
    while (write(fd, block.data(), block.size()) > 0) {
    }
    // What no longer fits in a block may still fit byte by byte.
    while (write(fd, "x", 1) > 0) {
    }
    close(fd);
}

// The player's disk fills up before the game starts. In a child process on a small tmpfs of its
// own; skipped where the system lets us mount none.
TEST_F(PreferencesTest, AFullDiskKeepsTheSaveUntilThereIsRoomAgain) {
    // Lies outside the range 0 to 7 that the result bits at the end of the child can produce.
    constexpr int kNoMount = 77;
    fs::create_directories(folder);
    int errorPipe[2];
    ASSERT_EQ(pipe(errorPipe), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(errorPipe[0]);
        // Mounted before the first save, so the store and the filler both live on the small disk.
        // In the parent's namespace the folder stays empty.
        if (!MountPrivateTmpfs(folder, "256k")) {
            _exit(kNoMount);
        }
        dup2(errorPipe[1], STDERR_FILENO);
        SaveProgress(file);
        FillDisk(folder / "filler");
        auto store = SqlitePreferences::Open(file);
        const bool kept =
            store->GetInt(kLevelKey, 1) == 12 && store->GetString(kNameKey, "") == "Ann";
        store->SetInt(kLevelKey, 13);
        const bool keptAside = !AsideFiles(folder).empty();
        // Frees the space while the store is still open. The next write, to another key, has to
        // save the pending level too.
        fs::remove(folder / "filler");
        store->SetInt(kMusicKey, 0);
        store.reset();
        auto reopened = SqlitePreferences::Open(file);
        const bool saved = reopened->GetInt(kLevelKey, 1) == 13 &&
                           reopened->GetString(kNameKey, "") == "Ann" &&
                           reopened->GetInt(kMusicKey, 1) == 0;
        // One bit per failure, so the parent can tell them apart: values read, store set aside,
        // final save lost gives 0 | 2 | 4 = 6.
        _exit((kept ? 0 : 1) | (keptAside ? 2 : 0) | (saved ? 0 : 4));
    }
    close(errorPipe[1]);
    const std::string errors = ReadAll(errorPipe[0]);
    close(errorPipe[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << errors;
    // Has to come before the bit checks: 77 has bits 1 and 4 set and would be reported as two
    // failures.
    if (WEXITSTATUS(status) == kNoMount) {
        GTEST_SKIP() << "no tmpfs can be mounted here";
    }
    EXPECT_EQ(WEXITSTATUS(status) & 1, 0) << "the values were not read from the full disk";
    EXPECT_EQ(WEXITSTATUS(status) & 2, 0) << "the store was set aside";
    EXPECT_EQ(WEXITSTATUS(status) & 4, 0) << "the values were not saved once there was room";
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_NE(errors.find(file.string()), std::string::npos) << errors;
}

// The mask keeps the setuid, setgid and sticky bits besides the permissions. A path that cannot be
// examined gives 0, which equals none of the modes expected here.
mode_t ModeOf(const fs::path& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Another account on the machine must not read the saved name nor copy the store: the folder is
// its owner's alone and so are the store and its log and index, new or left by an older version.
TEST_F(PreferencesTest, TheStoreAndItsFolderAreTheOwnersAlone) {
    const fs::path wal = file.string() + "-wal";
    const fs::path shm = file.string() + "-shm";
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "existing store" : "new store");
        fs::remove_all(folder);
        if (existing) {
            SaveProgress(file);
            for (const fs::path& path : {file, wal, shm}) {
                // Append mode creates the log and index files if they are absent and leaves the
                // contents of the store intact.
                std::ofstream(path, std::ios::app).flush();
                fs::permissions(path, fs::perms(0644));
            }
            fs::permissions(folder, fs::perms(0755));
        }
        auto store = SqlitePreferences::Open(file);
        // The write makes SQLite use its log and index, and the store stays open during the checks
        // because a clean close normally removes both.
        store->SetInt(kLevelKey, 3);
        EXPECT_EQ(ModeOf(folder), 0700u);
        for (const fs::path& path : {file, wal, shm}) {
            EXPECT_EQ(ModeOf(path), 0600u) << path;
        }
        EXPECT_EQ(store->GetInt(kLevelKey, 0), 3);
    }
}

// Sets environment variables for one scope and puts the old values back afterwards.
class ScopedEnv {
  public:
    void Set(const char* name, const std::optional<std::string>& value) {
        const char* old = std::getenv(name);
        // Copies the old value before changing it, since setenv may invalidate the pointer from
        // getenv. An empty optional records that the variable was not set, which differs from
        // being set to "".
        saved.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
        Apply(name, value);
    }
    ~ScopedEnv() {
        // Restores in reverse, so the oldest value wins if a name was set twice: from a, setting b
        // and then c saves a and b, and undoing applies b, then a.
        for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
            Apply(it->first, it->second);
        }
    }

  private:
    static void Apply(const std::string& name, const std::optional<std::string>& value) {
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

using Env = std::optional<std::string>;

TEST(UserDirectoriesTest, DataDirPrecedence) {
    struct Case {
        Env cli, dataDir, xdgDataHome, home;
        fs::path expected;
    };
    // The order is command line, BRIMTOL_DATA_DIR, XDG_DATA_HOME, HOME. An empty string counts as
    // not given, and a relative XDG path is passed over. The first two are used as they stand,
    // while the XDG and home paths get an application folder appended.
    const Case cases[] = {
        {"/cli", "/env", "/xdg", "/home/u", "/cli"},
        {std::nullopt, "/env", "/xdg", "/home/u", "/env"},
        {"", "/env", "/xdg", "/home/u", "/env"},
        {std::nullopt, std::nullopt, "/xdg", "/home/u", "/xdg/brimtol"},
        {std::nullopt, "", "/xdg", "/home/u", "/xdg/brimtol"},
        {std::nullopt, std::nullopt, "", "/home/u", "/home/u/.local/share/brimtol"},
        {std::nullopt, std::nullopt, "relative/xdg", "/home/u", "/home/u/.local/share/brimtol"},
        {std::nullopt, std::nullopt, std::nullopt, "/home/u", "/home/u/.local/share/brimtol"},
    };
    for (const Case& c : cases) {
        // Created inside the loop so that each case restores the environment before the next one
        // starts.
        ScopedEnv env;
        env.Set("BRIMTOL_DATA_DIR", c.dataDir);
        env.Set("XDG_DATA_HOME", c.xdgDataHome);
        env.Set("HOME", c.home);
        EXPECT_EQ(ResolveDataDir(c.cli), c.expected)
            << c.cli.value_or("-") << " " << c.dataDir.value_or("-") << " "
            << c.xdgDataHome.value_or("-");
    }
    EXPECT_EQ(PreferencesFile("/data"), fs::path("/data/preferences.sqlite3"));
}

TEST(UserDirectoriesTest, PrivateFoldersAreMadeForTheirOwnerAlone) {
    std::string pattern = (fs::temp_directory_path() / "brimtol-dirs-XXXXXX").string();
    const fs::path scratch = mkdtemp(pattern.data());
    const fs::path loose = scratch / "loose";
    const fs::path shared = scratch / "shared";
    fs::create_directory(loose);
    fs::permissions(loose, fs::perms(0755));
    fs::create_directory(shared);
    // Setting the mode explicitly avoids the umask, which would strip bits from a mode requested
    // at creation.
    fs::permissions(shared, fs::perms(01777));
    // Missing folders are created with mode 0700, including the parents on the way. An existing
    // 0755 folder is tightened to 0700, but one that is world-writable with the sticky bit keeps
    // its mode, since narrowing it would lock out its other users.
    const struct {
        fs::path dir;
        std::vector<std::pair<fs::path, mode_t>> modes;
    } cases[] = {
        {scratch / "a" / "b" / "brimtol",
         {{scratch / "a", 0700}, {scratch / "a" / "b" / "brimtol", 0700}}},
        {loose, {{loose, 0700}}},
        {shared, {{shared, 01777}}},  // such as /tmp, given as --data-dir
    };
    for (const auto& c : cases) {
        std::error_code error;
        EXPECT_TRUE(MakePrivateFolder(c.dir, error)) << c.dir << ": " << error.message();
        for (const auto& [path, mode] : c.modes) {
            EXPECT_EQ(ModeOf(path), mode) << path;
        }
    }
    std::error_code error;
    std::ofstream(scratch / "file") << "not a folder";
    // A regular file stands where a parent folder is needed. The failure comes back as false with
    // the error code set, not as an exception.
    EXPECT_FALSE(MakePrivateFolder(scratch / "file" / "brimtol", error));
    EXPECT_TRUE(error);
    fs::remove_all(scratch);
}

TEST(UserDirectoriesTest, ConfigDirPrecedence) {
    struct Case {
        Env xdgConfigHome;
        fs::path expected;
    };
    // XDG_CONFIG_HOME follows the same rule as the data folder: unset, empty and relative values
    // all fall back to .config under HOME.
    const Case cases[] = {
        {"/xdg", "/xdg/brimtol"},
        {"", "/home/u/.config/brimtol"},
        {"relative", "/home/u/.config/brimtol"},
        {std::nullopt, "/home/u/.config/brimtol"},
    };
    for (const Case& c : cases) {
        ScopedEnv env;
        env.Set("XDG_CONFIG_HOME", c.xdgConfigHome);
        env.Set("HOME", "/home/u");
        EXPECT_EQ(ResolveConfigDir(), c.expected) << c.xdgConfigHome.value_or("-");
    }
}

}  // namespace
}  // namespace engine
