#include "engine/platform/desktop/desktop_loop.h"

#include <thread>

#include "engine/input/keyboard.h"

namespace engine {

namespace {

// How long a minimised window sleeps between looks at its events.
constexpr double kMinimizedWaitSeconds = 0.1;
// A swap that blocks for this share of the frame period is vsync doing the pacing.
constexpr double kVsyncShare = 0.25;

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

}  // namespace

DesktopLoop::DesktopLoop(DesktopWindow& window, Runtime& runtime, Settings settings)
    : window_(window), runtime_(runtime), settings_(settings) {}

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
        haveLastFrame_ = false;
        return !window_.ShouldClose();
    }
    const double dt = NextDeltaTime(start);
    if (beforeFrame) {
        beforeFrame(dt);
    }
    runtime_.Frame(dt);
    KeyboardQueue::Clear();
    const bool keepGoing = afterFrame ? afterFrame() : true;
    const Clock::time_point swapStart = Clock::now();
    window_.SwapBuffers();
    const Clock::time_point end = Clock::now();
    lastWorkSeconds_ = Seconds(end - start);
    ranFrame_ = true;
    Pace(start, Seconds(end - swapStart));
    return keepGoing && !window_.ShouldClose();
}

void DesktopLoop::Draw() {
    const glm::ivec2 size = window_.FramebufferSize();
    renderer_.Render(window_.PictureViewport(), size);
    if (afterWorld) {
        afterWorld(size);
    }
}

double DesktopLoop::NextDeltaTime(Clock::time_point now) {
    const int fps = runtime_.TargetFrameRate();
    const double period = fps > 0 ? 1.0 / fps : 1.0 / 60.0;
    double dt = settings_.fixedDeltaTime > 0.0 ? settings_.fixedDeltaTime : period;
    if (settings_.fixedDeltaTime <= 0.0 && haveLastFrame_) {
        dt = Seconds(now - lastFrameStart_);
    }
    if (!haveLastFrame_) {
        deadline_ = now;
    }
    lastFrameStart_ = now;
    haveLastFrame_ = true;
    return dt;
}

void DesktopLoop::Pace(Clock::time_point frameStart, double swapSeconds) {
    const int fps = runtime_.TargetFrameRate();
    if (fps <= 0) {
        return;
    }
    const auto period =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
    deadline_ += period;
    const Clock::time_point now = Clock::now();
    // Fallen a frame behind (a slow frame, a debugger): start counting afresh.
    if (deadline_ < now - period || deadline_ < frameStart) {
        deadline_ = now;
        return;
    }
    if (window_.vsync() && swapSeconds > kVsyncShare * Seconds(period)) {
        deadline_ = now;
        return;
    }
    std::this_thread::sleep_until(deadline_);
}

}  // namespace engine
