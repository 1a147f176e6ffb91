// The game's page: brimtol.js and brimtol.wasm, started by shell.js once the page's settings
// are in. main() sets the game up and returns; the animation frames run it from then on.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "app/web/browser_game.h"
#include "engine/platform/web/web_canvas.h"

namespace {

// The page's, for its whole life.
std::unique_ptr<engine::WebCanvas> canvas;
std::unique_ptr<brimtol::BrowserGame> game;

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
        std::fprintf(stderr, "brimtol: %s\n", error.c_str());
        return 2;
    }
    // Bad input (the page's settings) ends here as one line naming the setting, never its value.
    try {
        game = std::make_unique<brimtol::BrowserGame>(*canvas);
        game->Start();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "brimtol: %s\n", e.what());
        return 2;
    }
    return 0;
}
