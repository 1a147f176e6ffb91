#pragma once

#include <cstdint>
#include <vector>

namespace brimtol {

// One attempt at a level, from its start to its completion or death, as the inputs that decide
// it: the game is deterministic, so the rules, the level table, the level, the generator's state
// when the level was built, the frame step and the frames where a hold began and ended give the
// same attempt on every platform, frame for frame. The rest is what the run that made it showed
// around the attempt (its summary and trace), which no rule reads.
struct Replay {
    // One hold of the ball's drive: it began on frame `begin` (-1: already held when the attempt
    // began) and ended on frame `end` (`frames`: still held when the attempt ended). Frames count
    // from 0, the frame the level was built in. Holds are in order: a hold may end on the frame
    // it began (a tap within one frame), and the next may begin on the frame the last one ended
    // unless that one was such a tap.
    struct Hold {
        std::int64_t begin = 0;
        std::int64_t end = 0;

        bool operator==(const Hold&) const = default;
    };

    enum class Result : std::uint8_t { Running = 0, Completed = 1, Failed = 2 };

    // The step of every frame of play, in the window, the browser and the headless runner alike.
    static constexpr double kPlayStep = 1.0 / 60.0;

    std::uint32_t rulesVersion = 0;
    // The level table the attempt was played on (LevelTable::Identity).
    std::uint64_t levelTableId = 0;
    std::int32_t level = 1;
    // The game's random generator (engine::Random) as the level began to be built.
    std::uint64_t randomState = 0;
    double frameStep = kPlayStep;
    // Frames the attempt ran, the frame it ended in included.
    std::int64_t frames = 0;
    std::vector<Hold> holds;
    // How the attempt ended when it was recorded; playing it again is what proves it.
    Result result = Result::Running;

    // The run around it, for its summary and trace only.
    std::uint64_t sessionSeed = 0;
    // The frame count and the game clock before the attempt's first frame.
    std::int64_t startFrame = 0;
    double startTime = 0.0;
    // The saved level when the attempt began; the level played is `level`.
    std::int32_t savedLevel = 1;
    // The level came from --level (nothing was saved), and the effects were the calmer ones.
    bool testingLevel = false;
    bool reducedMotion = false;

    bool operator==(const Replay&) const = default;
};

}  // namespace brimtol
