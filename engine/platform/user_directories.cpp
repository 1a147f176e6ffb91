#include "engine/platform/user_directories.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace engine {

namespace fs = std::filesystem;

namespace {

constexpr const char* kAppFolder = "brimtol";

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
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr && *found->pw_dir != '\0') {
        return found->pw_dir;
    }
    return ".";
}

}  // namespace

fs::path ResolveDataDir(const std::optional<std::string>& cliDataDir) {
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

}  // namespace engine
