#pragma once

#include <string>

namespace brimtol {

// Names of the keys in the saved preferences. Saved data is found by these exact strings, so
// they never change.
class PreferenceKey {
  public:
    // Integer: the level the next game starts at, counted from 1.
    static constexpr const char* SAVED_LEVEL_PPK = "BRIMTOL_SAVED_LEVEL";
    // String: the player's leaderboard name; absent or empty when none was chosen.
    static constexpr const char* SAVED_USER_NAME_PPK = "BRIMTOL_SAVED_USER_NAME";
    // Integer: sound effects switch, on unless 0.
    static constexpr const char* SOUND_PPK = "SOUND_KEY";
    // Integer: music switch, on unless 0.
    static constexpr const char* MUSIC_PPK = "MUSIC_KEY";
    // Reserved key name; nothing reads or writes it.
    static const std::string SELECTED_CHARACTER_PPK;
};

}  // namespace brimtol
