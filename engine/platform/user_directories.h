#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace engine {

// Where the game keeps its saved data: the --data-dir value, else $BRIMTOL_DATA_DIR, else
// $XDG_DATA_HOME/brimtol, else ~/.local/share/brimtol. Empty values count as unset. The folder
// is not created here.
std::filesystem::path ResolveDataDir(const std::optional<std::string>& cliDataDir);

// The preferences store inside a data folder.
std::filesystem::path PreferencesFile(const std::filesystem::path& dataDir);

// Where the user's config file lives: $XDG_CONFIG_HOME/brimtol, else ~/.config/brimtol.
std::filesystem::path ResolveConfigDir();

}  // namespace engine
