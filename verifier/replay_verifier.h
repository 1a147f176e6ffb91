#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace brimtol {

// Plays replays the way the game plays them, headless, each in a game of its own, and says how
// each attempt ended: the leaderboard service's judge of the levels a verified board takes.
class ReplayVerifier {
  public:
    struct Limits {
        // Longer replays are refused unplayed: ten minutes of frames at 60 a second.
        std::int64_t maxFrames = 36000;
        // A replay still playing after this much of the process's CPU time is refused.
        double maxCpuSeconds = 2.0;
    };

    explicit ReplayVerifier(Limits limits) : limits_(limits) {}

    // One line of JSON: {"result":"completed"|"failed"|"running","level":L,"frames":F,"seconds":S}
    // (F the frames played until the attempt ended, or all of them; S the game seconds they
    // took), or {"error":"..."} for a replay that cannot be read, may not be played or took too
    // long. Never throws for what `bytes` holds.
    std::string Verify(std::string_view bytes) const;

    // {"rulesVersion":N,"levelTable":"<16 hex digits>"}: what this verifier plays replays on.
    static std::string Identity();

  private:
    Limits limits_;
};

}  // namespace brimtol
