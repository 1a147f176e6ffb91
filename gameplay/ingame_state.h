/*
 * Names the scene's phases and turns each into its own identifier as text.
 */
#pragma once

namespace brimtol {

// The game scene's state, owned by the in-game manager.
enum class IngameState : int {
    Ingame_Playing = 0,
    Ingame_Revive = 1,
    Ingame_GameOver = 2,
    Ingame_CompletedLevel = 3,
};

constexpr const char* IngameStateName(IngameState state) {
    switch (state) {
        case IngameState::Ingame_Playing:
            return "Ingame_Playing";
        case IngameState::Ingame_Revive:
            return "Ingame_Revive";
        case IngameState::Ingame_GameOver:
            return "Ingame_GameOver";
        case IngameState::Ingame_CompletedLevel:
            return "Ingame_CompletedLevel";
    }
    // Reached when the value matches no enumerator, such as an integer cast to the enum; callers
    // then get an empty string, not null.
    return "";
}

}  // namespace brimtol
