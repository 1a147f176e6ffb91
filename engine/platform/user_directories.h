#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace engine {

// Where the game keeps its saved data: the --data-dir value, else $BRIMTOL_DATA_DIR, else
// $XDG_DATA_HOME/brimtol, else ~/.local/share/brimtol. Empty values count as unset. The folder
// is not created here.
std::filesystem::path ResolveDataDir(const std::optional<std::string>& cliDataDir);

// The preferences store inside a data folder.
std::filesystem::path PreferencesFile(const std::filesystem::path& dataDir);

// Where the user's config file lives: $XDG_CONFIG_HOME/brimtol, else ~/.config/brimtol.
std::filesystem::path ResolveConfigDir();

// Makes `dir` a folder only its owner can enter, as the XDG rules ask of data folders: missing
// folders on the way are created with mode 0700, and an existing `dir` of this user loses its
// group and other access (never a shared folder with the sticky bit, such as /tmp). False, with
// `error` set, when it cannot be created.
bool MakePrivateFolder(const std::filesystem::path& dir, std::error_code& error);

// Takes group and other access away from `file` and its SQLite companions ("-wal", "-shm") where
// they exist and belong to this user. SQLite gives new companions the mode of the main file.
void MakePrivateFile(const std::filesystem::path& file);

}  // namespace engine
