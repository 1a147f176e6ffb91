#include "engine/platform/headless_app.h"

namespace engine {

void HeadlessApp::Step(int frames) {
    for (int i = 0; i < frames; ++i) {
        if (script_) {
            script_(runtime_.FrameCount() + 1);
        }
        runtime_.Frame(deltaTime_);
    }
}

bool HeadlessApp::StepUntil(const std::function<bool()>& done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        Step();
        if (done()) {
            return true;
        }
    }
    return false;
}

void HeadlessApp::StepSeconds(double seconds) {
    const double end = runtime_.GameTime() + seconds - 1e-9;
    while (runtime_.GameTime() < end) {
        Step();
    }
}

}  // namespace engine
