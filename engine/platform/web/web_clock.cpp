/*
 * Lets the pacer choose which animation frames run a game frame, and measures those frames. IsDue
 * must accept a frame first, as it stores the start that EndFrame subtracts; BeginFrame records
 * the pacer's step but returns the fixed one.
 */
#include "engine/platform/web/web_clock.h"

#include <emscripten/emscripten.h>

#include "engine/core/runtime.h"

namespace engine {

WebClock::WebClock(const Runtime& runtime, double frameStep)
    : runtime_(runtime), frameStep_(frameStep), pacer_(runtime.TargetFrameRate()) {}

bool WebClock::IsDue(double now) {
    if (runtime_.TargetFrameRate() != pacer_.TargetFrameRate()) {
        pacer_.SetTargetFrameRate(runtime_.TargetFrameRate());
    }
    if (!pacer_.IsDue(now)) {
        return false;
    }
    frameStart_ = now;
    return true;
}

double WebClock::BeginFrame() {
    lastStep_ = pacer_.BeginFrame();
    return frameStep_;
}

void WebClock::EndFrame() {
    // emscripten_get_now counts milliseconds, while frameStart_ is in seconds.
    const double now = emscripten_get_now() / 1000.0;
    lastWorkSeconds_ = now - frameStart_;
    pacer_.EndFrame(now);
}

}  // namespace engine
