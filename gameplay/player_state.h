/*
 * Names the stages of the ball's life and turns each into its own identifier as text.
 */
#pragma once

namespace brimtol {

// The ball's state, owned by the ball.
enum class PlayerState : int {
    Player_Prepare = 0,
    Player_Living = 1,
    Player_Died = 2,
    Player_CompletedLevel = 3,
};

constexpr const char* PlayerStateName(PlayerState state) {
    switch (state) {
        case PlayerState::Player_Prepare:
            return "Player_Prepare";
        case PlayerState::Player_Living:
            return "Player_Living";
        case PlayerState::Player_Died:
            return "Player_Died";
        case PlayerState::Player_CompletedLevel:
            return "Player_CompletedLevel";
    }
    // A value outside the enumerators, for example one cast from 7, ends up here and gives an
    // empty string.
    return "";
}

}  // namespace brimtol
