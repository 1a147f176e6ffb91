/*
 * Drives the game from the browser's animation frames. Start registers the callbacks; Step then
 * sizes the canvas, asks the clock whether a frame is due and runs either a pause step or a game
 * frame. Visibility events and the page's show and hide calls meet in SetPageHidden, whose hidden_
 * flag makes Step return at once.
 */
#include "engine/platform/web/web_loop.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cassert>

#include "engine/core/runtime.h"
#include "engine/platform/game_frame.h"
#include "engine/platform/web/page_audio.h"

extern "C" {
// brimtol_web_library.js
void brimtol_page_lifecycle_install();
}

namespace engine {

namespace {

// Leads brimtol_web_page_shown, which is handed no object, to the loop; null while no loop exists,
// and the call then does nothing.
WebLoop* running = nullptr;

bool DocumentHidden() {
    EmscriptenVisibilityChangeEvent state;
    return emscripten_get_visibility_status(&state) == EMSCRIPTEN_RESULT_SUCCESS && state.hidden;
}

}  // namespace

}  // namespace engine

// pageshow and pagehide, from brimtol_web_library.js.
extern "C" EMSCRIPTEN_KEEPALIVE void brimtol_web_page_shown(int shown) {
    if (engine::running != nullptr) {
        engine::running->SetPageHidden(shown == 0);
    }
}

namespace engine {

WebLoop::WebLoop(WebCanvas& canvas, WebInput& input, GameContext& context, AudioOutput& audio,
                 double frameStep)
    : canvas_(canvas),
      input_(input),
      context_(context),
      surface_(canvas),
      clock_(context.runtime(), frameStep),
      platform_{input, clock_, surface_, audio},
      ratioCap_(canvas.DevicePixelRatio()) {
    assert(running == nullptr);
    running = this;
    canvas_.Update(ratioCap_.Cap());
    // Taps scripted for the first frame already land where the player would tap.
    surface_.CoverCanvas();
}

WebLoop::~WebLoop() {
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, nullptr);
    running = nullptr;
}

void WebLoop::Start() {
    // Read here because visibilitychange reports only changes: a page opened in a background tab
    // would otherwise count as shown.
    hidden_ = DocumentHidden();
    emscripten_set_visibilitychange_callback(
        this, EM_FALSE,
        [](int, const EmscriptenVisibilityChangeEvent* event, void* self) -> EM_BOOL {
            static_cast<WebLoop*>(self)->SetPageHidden(event->hidden);
            return EM_FALSE;
        });
    brimtol_page_lifecycle_install();
    PageAudio::Install();
    emscripten_request_animation_frame_loop(
        [](double milliseconds, void* self) -> EM_BOOL {
            static_cast<WebLoop*>(self)->Step(milliseconds / 1000.0);
            return EM_TRUE;
        },
        this);
}

void WebLoop::SetPageHidden(bool hidden) {
    // Leaving a page can be reported by both visibilitychange and pagehide; the second report ends
    // here, so the clock is not restarted twice.
    if (hidden == hidden_) {
        return;
    }
    hidden_ = hidden;
    PageAudio::SetPageHidden(hidden);
    if (hidden) {
        input_.LetGo();
    }
    clock_.Restart();
}

void WebLoop::Step(double now) {
    if (hidden_) {
        return;
    }
    canvas_.Update(ratioCap_.Cap());
    if (!clock_.IsDue(now)) {
        return;
    }
    if (RunPauseStep(pause, wasPaused_, platform_)) {
        return;
    }
    RunFrame(context_, platform_);
    const int rate = context_.runtime().TargetFrameRate();
    // At a target of 60 the second argument is 1/60 s; a rate of 0 or less passes 0 instead of
    // dividing by it.
    ratioCap_.AfterFrame(clock_.LastStep(), rate > 0 ? 1.0 / rate : 0.0);
    if (afterFrame) {
        afterFrame();
    }
}

}  // namespace engine
