/*
 * Picks the folders for saved data and configuration by trying sources from the most explicit to
 * the least, and closes stored files to other users. The two Resolve functions only work out a
 * path, so the folder has to be made before a file can be created in it. Environment variables are
 * read again at each call.
 */
#include "engine/platform/user_directories.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace engine {

namespace fs = std::filesystem;

namespace {

constexpr const char* kAppFolder = "brimtol";
constexpr mode_t kGroupAndOther = S_IRWXG | S_IRWXO;

std::optional<std::string> NonEmptyEnv(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    return std::string(value);
}

// The XDG base directory rules say a relative path in these variables is invalid and ignored.
std::optional<fs::path> XdgDir(const char* name) {
    std::optional<std::string> value = NonEmptyEnv(name);
    if (!value || !fs::path(*value).is_absolute()) {
        return std::nullopt;
    }
    return fs::path(*value);
}

// $HOME, else the account's home from the password database, else the working folder.
fs::path HomeDir() {
    if (std::optional<std::string> home = NonEmptyEnv("HOME")) {
        return *home;
    }
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // An unknown account is no error: the call then returns 0 and leaves found null, so both are
    // tested.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr && *found->pw_dir != '\0') {
        // pw_dir points into buffer, so its text must be copied into the returned path before
        // buffer goes away.
        return found->pw_dir;
    }
    return ".";
}

// Only what this user owns is changed: a folder or file of another account (or a shared folder
// such as /tmp) is left as it is.
void TakeAwayOthersAccess(const fs::path& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || info.st_uid != geteuid() || (info.st_mode & S_ISVTX)) {
        return;
    }
    if (info.st_mode & kGroupAndOther) {
        // The mask 07777 drops the file type bits and keeps the permissions, so 0755 becomes 0700
        // and 0644 becomes 0600.
        chmod(path.c_str(), info.st_mode & 07777 & ~kGroupAndOther);
    }
}

}  // namespace

fs::path ResolveDataDir(const std::optional<std::string>& cliDataDir) {
    // A folder named outright is used whole, even when relative; only the XDG and home bases get
    // the app folder appended.
    if (cliDataDir && !cliDataDir->empty()) {
        return *cliDataDir;
    }
    if (std::optional<std::string> dataDir = NonEmptyEnv("BRIMTOL_DATA_DIR")) {
        return *dataDir;
    }
    if (std::optional<fs::path> xdgData = XdgDir("XDG_DATA_HOME")) {
        return *xdgData / kAppFolder;
    }
    return HomeDir() / ".local" / "share" / kAppFolder;
}

fs::path PreferencesFile(const fs::path& dataDir) {
    return dataDir / "preferences.sqlite3";
}

fs::path ResolveConfigDir() {
    if (std::optional<fs::path> xdgConfig = XdgDir("XDG_CONFIG_HOME")) {
        return *xdgConfig / kAppFolder;
    }
    return HomeDir() / ".config" / kAppFolder;
}

bool MakePrivateFolder(const fs::path& dir, std::error_code& error) {
    error.clear();
    fs::path partial;
    for (const fs::path& part : dir) {
        partial /= part;
        // EEXIST is normal for the leading parts: /a/b tries /, then /a, then /a/b. It can also
        // mean a plain file, which the is_directory test catches.
        if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            error.assign(errno, std::generic_category());
            return false;
        }
    }
    if (!fs::is_directory(dir, error)) {
        // For a plain file is_directory returns false without an error, so one is filled in.
        if (!error) {
            error = std::make_error_code(std::errc::not_a_directory);
        }
        return false;
    }
    TakeAwayOthersAccess(dir);
    return true;
}

void MakePrivateFile(const fs::path& file) {
    for (const char* suffix : {"", "-wal", "-shm"}) {
        TakeAwayOthersAccess(file.string() + suffix);
    }
}

}  // namespace engine
