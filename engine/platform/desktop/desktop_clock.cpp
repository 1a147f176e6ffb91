/*
 * Times each frame on the steady clock and sleeps off whatever wait the pacer asks for. BeginFrame
 * gives the step for the game, and EndFrame belongs after the present, since it takes its own call
 * time as the moment of presenting.
 */
#include "engine/platform/desktop/desktop_clock.h"

#include <thread>

#include "engine/core/runtime.h"

namespace engine {

namespace {

double Seconds(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(t.time_since_epoch()).count();
}

}  // namespace

DesktopClock::DesktopClock(DesktopWindow& window, const Runtime& runtime, double fixedStep)
    : window_(window),
      runtime_(runtime),
      fixedStep_(fixedStep),
      pacer_(runtime.TargetFrameRate(), {window.vsync(), window.RefreshRate()}) {
    window_.SetSwapInterval(pacer_.SwapInterval());
}

double DesktopClock::BeginFrame() {
    // Done before the start time is taken, so changing the swap interval does not count as frame
    // work.
    FollowTargetFrameRate();
    frameStart_ = Clock::now();
    const double realStep = pacer_.BeginFrame(Seconds(frameStart_));
    // The pacer is called even with a fixed step, because it still paces the frames in real time.
    return fixedStep_ > 0.0 ? fixedStep_ : realStep;
}

void DesktopClock::EndFrame() {
    const Clock::time_point presented = Clock::now();
    lastPresent_ = presented;
    lastWorkSeconds_ = std::chrono::duration<double>(presented - frameStart_).count();
    const double wait = pacer_.EndFrame(Seconds(presented));
    if (wait > 0.0) {
        // Sleeping until a point counted from `presented` keeps the time spent since then from
        // lengthening the wait.
        std::this_thread::sleep_until(presented + std::chrono::duration_cast<Clock::duration>(
                                                      std::chrono::duration<double>(wait)));
    }
}

void DesktopClock::FollowTargetFrameRate() {
    if (runtime_.TargetFrameRate() != pacer_.TargetFrameRate()) {
        pacer_.SetTargetFrameRate(runtime_.TargetFrameRate());
        window_.SetSwapInterval(pacer_.SwapInterval());
    }
}

}  // namespace engine
