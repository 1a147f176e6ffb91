/*
 * Checks the preferences store against real files, and the rules that choose the data and config
 * directories. The fixture gives each store test a temporary directory of its own, and most tests
 * write through one Preferences object, close it and open the file again, so that what they read
 * comes from disk. Crashes and a full disk are played out in forked children, which report to the
 * parent through a pipe and leave with _exit so that the parent's test machinery does not run
 * twice. Damaged files are written in place before opening, and the test then looks for the copy
 * moved aside and the message on stderr. The directory tests change environment variables through
 * ScopedEnv, which restores them after each case.
 */
#include "engine/platform/preferences.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "engine/platform/user_directories.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, the same as an empty file, so callers
// that care must check for it.
std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Reads until end of file, which a pipe reports once every write end is closed. The caller has to
// close its own write end first, or this blocks forever.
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
    // The whole name has to match: the stamp of eight digits, T, six digits and Z may be followed
    // by a number such as -2, but a name going on with -wal or -shm is rejected.
    const std::regex asideName(R"(preferences\.sqlite3\.corrupt-\d{8}T\d{6}Z(-\d+)?)");
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (std::regex_match(entry.path().filename().string(), asideName)) {
            found.push_back(entry.path());
        }
    }
    // Directory iteration has no defined order, so sorting makes the result repeatable.
    std::sort(found.begin(), found.end());
    return found;
}

class PreferencesTest : public ::testing::Test {
  protected:
    PreferencesTest() {
        std::string pattern = (fs::temp_directory_path() / "brimtol-prefs-XXXXXX").string();
        // mkdtemp writes the chosen name over the X characters, hence the modifiable string. The
        // data folder below it is not created here, so a test that opens the store straight away
        // also relies on Open to create the folder.
        dir = mkdtemp(pattern.data());
        folder = dir / "data";
        file = folder / "preferences.sqlite3";
    }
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
        auto store = Preferences::Open(file);
        for (const auto& [key, value] : ints) {
            // The complement differs from the value for every int (7 becomes -8, INT_MIN becomes
            // INT_MAX), so a second write that failed to overwrite would be noticed.
            store->SetInt(key, ~value);
            store->SetInt(key, value);  // overwrites
        }
        for (const auto& [key, value] : strings) {
            store->SetString(key, value);
        }
        // A default string_view has a null data pointer. It must be stored as empty text, so that
        // reading it back gives an empty string and not the default.
        store->SetString("null-view", std::string_view{});
    }
    auto store = Preferences::Open(file);
    for (const auto& [key, value] : ints) {
        EXPECT_TRUE(store->HasKey(key)) << key;
        // The default given here is none of the stored values, so a lost key cannot pass as a
        // match.
        EXPECT_EQ(store->GetInt(key, 12345), value) << key;
    }
    for (const auto& [key, value] : strings) {
        EXPECT_TRUE(store->HasKey(key)) << key;
        EXPECT_EQ(store->GetString(key, "default"), value) << key;
    }
    EXPECT_EQ(store->GetString("null-view", "default"), "");
    EXPECT_TRUE(store->HasKey("BRIMTOL_SAVED_LEVEL"));
    // Keys are compared exactly: another case or a trailing space makes a different key.
    EXPECT_FALSE(store->HasKey("brimtol_saved_level"));
    EXPECT_FALSE(store->HasKey("BRIMTOL_SAVED_LEVEL "));
    EXPECT_FALSE(store->HasKey("never written"));
    EXPECT_EQ(store->GetInt("never written", 42), 42);
    EXPECT_EQ(store->Path(), file);
}

TEST_F(PreferencesTest, ReadingTheOtherTypeGivesTheDefault) {
    auto store = Preferences::Open(file);
    store->SetInt("number", 5);
    store->SetString("text", "5");
    // No conversion takes place, even though the text "5" would parse as the number.
    EXPECT_EQ(store->GetString("number", "default"), "default");
    EXPECT_EQ(store->GetInt("text", -9), -9);

    // A write of the other type replaces the value and its type.
    store->SetString("number", "now text");
    EXPECT_EQ(store->GetInt("number", -9), -9);
    EXPECT_EQ(store->GetString("number", "default"), "now text");
}

TEST_F(PreferencesTest, CurrentIsClearedWhenItsStoreCloses) {
    EXPECT_EQ(Preferences::Current(), nullptr);
    auto store = Preferences::Open(file);
    Preferences::SetCurrent(store.get());
    EXPECT_EQ(Preferences::Current(), store.get());
    // Current is a plain pointer that does not own the store, so destroying the store has to clear
    // it or later callers would hold a dangling pointer.
    store.reset();
    EXPECT_EQ(Preferences::Current(), nullptr);
}

// A writer killed at a random point never loses a write that had returned.
TEST_F(PreferencesTest, CommittedWritesSurviveKillingTheWriter) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFds[0]);
        auto store = Preferences::Open(file);
        for (int counter = 1; counter < INT_MAX; ++counter) {
            store->SetInt("counter", counter);
            // The counter is sent after SetInt has returned, so a number the parent receives
            // stands for a write the store has already acknowledged.
            if (write(pipeFds[1], &counter, sizeof counter) != sizeof counter) {
                _exit(1);
            }
        }
        _exit(0);
    }
    // With the parent's copy of the write end closed, a child that dies early ends the read loop
    // instead of leaving it waiting.
    close(pipeFds[1]);
    int lastCommitted = 0;
    int received = 0;
    while (received < 25 && read(pipeFds[0], &lastCommitted, sizeof lastCommitted) ==
                                static_cast<ssize_t>(sizeof lastCommitted)) {
        ++received;
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(pipeFds[0]);
    ASSERT_EQ(received, 25);
    // Death by SIGKILL shows that the child was still in its write loop and had not closed its
    // store in an orderly way.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    auto store = Preferences::Open(file);
    // The child may have written more between the 25th message and the kill, so the stored counter
    // may be above 25 but not below it.
    EXPECT_GE(store->GetInt("counter", -1), lastCommitted);
}

struct BadFileCase {
    const char* name;
    // Builds the file's contents. The scratch directory lies outside the folder searched for aside
    // files, so databases made there are not counted.
    std::function<std::string(const fs::path& scratch)> bytes;
};

std::string RandomBytes() {
    // The fixed seed gives the same bytes on every run.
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
        // The inner scope closes the store before its bytes are read, because rows could otherwise
        // still be in the log and not in the main file.
        auto store = Preferences::Open(whole);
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
    const std::string command = "sqlite3 '" + foreign.string() +
                                "' 'CREATE TABLE preferences (name TEXT); "
                                "INSERT INTO preferences VALUES (1);'";
    // If the sqlite3 command line tool is missing or fails, the empty result trips the size check
    // in the test, so the case cannot pass as one more empty file.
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
        // Starting from an empty folder lets each case expect exactly one aside file.
        fs::remove_all(folder);
        fs::create_directories(folder);
        const std::string original = badFile.bytes(dir);
        ASSERT_TRUE(original.size() > 0 || std::string(badFile.name) == "zero bytes");
        WriteBytes(file, original);

        testing::internal::CaptureStderr();
        auto store = Preferences::Open(file);
        const std::string errors = testing::internal::GetCapturedStderr();

        const std::vector<fs::path> aside = AsideFiles(folder);
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_TRUE(ReadBytes(aside[0]) == original);  // no byte dump on failure
        EXPECT_NE(errors.find(file.string()), std::string::npos) << errors;
        EXPECT_NE(errors.find(aside[0].string()), std::string::npos) << errors;
        // One newline means the whole report, with both paths, is a single line.
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;

        // This key exists in the store that was cut in half, so finding it would mean old content
        // had leaked into the fresh one.
        EXPECT_FALSE(store->HasKey("key 1"));
        store->SetInt("BRIMTOL_SAVED_LEVEL", 3);
        store.reset();
        testing::internal::CaptureStderr();
        EXPECT_EQ(Preferences::Open(file)->GetInt("BRIMTOL_SAVED_LEVEL", 0), 3);
        // Silence on the second opening shows that the replacement is a sound store and is not
        // moved aside again.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
}

TEST_F(PreferencesTest, RepeatedCorruptionNeverOverwritesAnEarlierAsideFile) {
    fs::create_directories(folder);
    for (const std::string text : {"first bad file", "second bad file", "third bad file"}) {
        WriteBytes(file, text);
        testing::internal::CaptureStderr();
        // The returned store is a temporary that closes at the end of the statement, before the
        // next round overwrites the file. The rounds can fall within the same second, where the
        // time stamp alone would not tell the aside names apart.
        Preferences::Open(file);
        testing::internal::GetCapturedStderr();
    }
    std::vector<std::string> kept;
    for (const fs::path& aside : AsideFiles(folder)) {
        kept.push_back(ReadBytes(aside));
    }
    // Sorted by content, since the order of the aside names need not be the order of creation.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept,
              (std::vector<std::string>{"first bad file", "second bad file", "third bad file"}));
}

// The disk fills up for a child process (a file size limit of zero bytes): its write fails,
// says so naming the file and the key, and the value saved before stays.
TEST_F(PreferencesTest, FailedWriteKeepsThePreviousValue) {
    const std::string key = "BRIMTOL_SAVED_USER_NAME";
    // The temporary store is closed before the fork, as an SQLite connection must not be carried
    // into a child process.
    Preferences::Open(file)->SetString(key, "old name");

    int errorPipe[2];
    ASSERT_EQ(pipe(errorPipe), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(errorPipe[1], STDERR_FILENO);
        close(errorPipe[0]);
        // Once duplicated, stderr is the child's one remaining write end, so the parent sees end
        // of file when the child exits.
        close(errorPipe[1]);
        auto store = Preferences::Open(file);
        store->HasKey(key);  // sets up the log and its index while files may still grow
        // By default this signal kills a process that exceeds its file size limit. Ignored, the
        // write fails with an error that the store can handle. The limit does not apply to pipes,
        // so the message still gets out.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        // The current limits are read first so that the hard limit stays as it was and only the
        // soft one drops to zero.
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &limit);
        store->SetString(key, "secret new name");
        const bool kept = store->GetString(key, "") == "old name";
        // _exit runs no destructors, so the store is closed by hand, and whatever closing prints
        // counts towards the single expected line.
        store.reset();
        _exit(kept ? 0 : 3);
    }
    close(errorPipe[1]);
    // The pipe is drained before waiting for the child, which could otherwise block on a full pipe
    // while the parent waits for it.
    const std::string errors = ReadAll(errorPipe[0]);
    close(errorPipe[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << errors;
    EXPECT_EQ(WEXITSTATUS(status), 0) << errors;
    EXPECT_NE(errors.find(file.string()), std::string::npos) << errors;
    EXPECT_NE(errors.find(key), std::string::npos) << errors;
    // The message may name the key but must not reveal the value.
    EXPECT_EQ(errors.find("secret new name"), std::string::npos) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;

    EXPECT_EQ(Preferences::Open(file)->GetString(key, ""), "old name");
}

// Sets environment variables for one scope and puts the old values back afterwards.
class ScopedEnv {
  public:
    void Set(const char* name, const std::optional<std::string>& value) {
        const char* old = std::getenv(name);
        // The old value is copied before Apply runs, because changing the environment can
        // invalidate the pointer from getenv.
        saved.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
        Apply(name, value);
    }
    ~ScopedEnv() {
        // Undone in reverse, so a name set twice ends at its first value: going from A to B to C
        // saves A and then B, and restores B and then A.
        for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
            Apply(it->first, it->second);
        }
    }

  private:
    static void Apply(const std::string& name, const std::optional<std::string>& value) {
        // No value means the variable is unset, which differs from being set to an empty string.
        // The cases below use both.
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
    // The command line wins over the data variable, then come XDG_DATA_HOME and HOME. Empty
    // strings count as not given and a relative XDG path is passed over. The first two are used as
    // they stand, while the last two get a subfolder for the program.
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
        // Made anew for each case, so one case's variables are gone before the next sets its own.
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

TEST(UserDirectoriesTest, ConfigDirPrecedence) {
    struct Case {
        Env xdgConfigHome;
        fs::path expected;
    };
    // The same treatment of empty, relative and unset values as for the data directory, with
    // .config under HOME as the fallback.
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
