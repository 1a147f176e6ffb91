#include "engine/platform/desktop/desktop_loop.h"

#include <thread>

#include "engine/input/keyboard.h"

namespace engine {

namespace {

// How long a minimised window sleeps between looks at its events.
constexpr double kMinimizedWaitSeconds = 0.1;

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

}  // namespace

DesktopLoop::DesktopLoop(DesktopWindow& window, Runtime& runtime, Settings settings)
    : window_(window),
      runtime_(runtime),
      settings_(settings),
      pacer_(runtime.TargetFrameRate(), {window.vsync(), window.RefreshRate()}) {
    window_.SetSwapInterval(pacer_.SwapInterval());
}

void DesktopLoop::Run() {
    while (Step()) {
    }
}

bool DesktopLoop::Step() {
    ranFrame_ = false;
    if (window_.ShouldClose()) {
        return false;
    }
    const Clock::time_point start = Clock::now();
    window_.PollEvents();
    if (window_.IsMinimized()) {
        // Nothing runs; the time spent here must not reach the next frame's dt.
        KeyboardQueue::Clear();
        window_.WaitEvents(kMinimizedWaitSeconds);
        pacer_.Restart();
        return !window_.ShouldClose();
    }
    if (StepPaused(start)) {
        return !window_.ShouldClose();
    }
    FollowTargetFrameRate();
    const double realDt = pacer_.BeginFrame(Seconds(start.time_since_epoch()));
    const double dt = settings_.fixedDeltaTime > 0.0 ? settings_.fixedDeltaTime : realDt;
    if (beforeFrame) {
        beforeFrame(dt);
    }
    runtime_.Frame(dt);
    KeyboardQueue::Clear();
    const bool keepGoing = afterFrame ? afterFrame() : true;
    window_.SwapBuffers();
    const Clock::time_point end = Clock::now();
    lastWorkSeconds_ = Seconds(end - start);
    ranFrame_ = true;
    WaitForNextFrame(end);
    return keepGoing && !window_.ShouldClose();
}

void DesktopLoop::Draw() {
    const glm::ivec2 size = window_.FramebufferSize();
    renderer_.Render(window_.PictureViewport(), size);
    if (afterWorld) {
        afterWorld(size);
    }
}

bool DesktopLoop::StepPaused(Clock::time_point start) {
    if (pause != nullptr) {
        pause->WhilePaused();
    }
    const bool paused = pause != nullptr && pause->IsPaused();
    if (!paused) {
        if (wasPaused_) {
            pacer_.Restart();
        }
        wasPaused_ = false;
        return false;
    }
    wasPaused_ = true;
    KeyboardQueue::Clear();
    pacer_.BeginFrame(Seconds(start.time_since_epoch()));
    Draw();
    window_.SwapBuffers();
    WaitForNextFrame(Clock::now());
    return true;
}

void DesktopLoop::FollowTargetFrameRate() {
    if (runtime_.TargetFrameRate() != pacer_.TargetFrameRate()) {
        pacer_.SetTargetFrameRate(runtime_.TargetFrameRate());
        window_.SetSwapInterval(pacer_.SwapInterval());
    }
}

void DesktopLoop::WaitForNextFrame(Clock::time_point presented) {
    const double wait = pacer_.EndFrame(Seconds(presented.time_since_epoch()));
    if (wait > 0.0) {
        std::this_thread::sleep_until(presented + std::chrono::duration_cast<Clock::duration>(
                                                      std::chrono::duration<double>(wait)));
    }
}

}  // namespace engine
