/*
 * Steps the game by calling RunFrame directly, with no window events or pause in between.
 */
#include "engine/platform/headless_app.h"

#include "engine/platform/game_frame.h"

namespace engine {

HeadlessApp::HeadlessApp(double deltaTime) : clock_(deltaTime) {}

void HeadlessApp::ScriptInput::Deliver(double) {
    if (script) {
        script(Runtime::Current().FrameCount() + 1);
    }
}

void HeadlessApp::Step(int frames) {
    // Built anew in each call, so an output set between steps is picked up.
    const Platform platform{input_, clock_, surface_, *audio_};
    for (int i = 0; i < frames; ++i) {
        RunFrame(context_, platform);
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
    // The margin absorbs rounding: sixty steps of 1/60 may sum to just under 1 and would cost an
    // extra frame.
    const double end = runtime().GameTime() + seconds - 1e-9;
    while (runtime().GameTime() < end) {
        Step();
    }
}

}  // namespace engine
