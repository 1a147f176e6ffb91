#pragma once

#include <cstdint>

namespace engine {

// The current runtime's clock. DeltaTime() is the frame's step (clamped to
// 1/3 s), or FixedDeltaTime() while fixed steps run.
class Time {
  public:
    static float DeltaTime();
    static float FixedDeltaTime();
    // Game seconds since the runtime started: the sum of the frames' steps.
    static double GameTime();
    static std::int64_t FrameCount();
    static int TargetFrameRate();
    static void SetTargetFrameRate(int framesPerSecond);
};

}  // namespace engine
