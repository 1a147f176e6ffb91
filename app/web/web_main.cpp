// The game's page: brimtol.js and brimtol.wasm, started by shell.js once the page's settings
// are in. main() sets the game up and returns; the animation frames run it from then on.
#include <emscripten/emscripten.h>

#include <exception>
#include <memory>
#include <string>

#include "app/web/browser_game.h"
#include "engine/core/log.h"
#include "engine/platform/web/web_canvas.h"

extern "C" {
// brimtol_page_library.js
void brimtol_page_say(const char* text);
}

namespace {

// The page's, for its whole life.
std::unique_ptr<engine::WebCanvas> canvas;
std::unique_ptr<brimtol::BrowserGame> game;

// One line on the console and on the page: the game does not start.
int CannotStart(const std::string& why) {
    engine::Log::Error(why);
    brimtol_page_say(("Brimtol cannot start: " + why).c_str());
    return 2;
}

}  // namespace

// Module.brimtolState() (brimtol_post.js) reads this.
extern "C" EMSCRIPTEN_KEEPALIVE const char* brimtol_state_json() {
    static std::string state;
    state = game != nullptr ? game->StateJson() : "null";
    return state.c_str();
}

int main() {
    std::string error;
    canvas = engine::WebCanvas::Open("#canvas", error);
    if (canvas == nullptr) {
        return CannotStart(error);
    }
    // Bad input (the page's settings) ends here as one line naming the setting, never its value.
    try {
        game = std::make_unique<brimtol::BrowserGame>(*canvas);
        game->Start();
    } catch (const std::exception& e) {
        return CannotStart(e.what());
    }
    return 0;
}
