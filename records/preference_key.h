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
    // String: the player key a verified board issued to this game, a secret that stands for
    // the player's entry; absent or empty while the game has none.
    static constexpr const char* PLAYER_KEY_PPK = "BRIMTOL_PLAYER_KEY";
    // String: the completed levels' replays a verified board has not taken yet, in their text
    // form, one a line, oldest first.
    static constexpr const char* REPLAY_QUEUE_PPK = "BRIMTOL_REPLAY_QUEUE";
    // Integer: sound effects switch, on unless 0.
    static constexpr const char* SOUND_PPK = "SOUND_KEY";
    // Integer: music switch, on unless 0.
    static constexpr const char* MUSIC_PPK = "MUSIC_KEY";
    // Reserved key name; nothing reads or writes it.
    static const std::string SELECTED_CHARACTER_PPK;
};

}  // namespace brimtol
