#include "engine/platform/pause_controller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/input.h"
#include "engine/platform/headless_app.h"

namespace engine {
namespace {

// Plays `script` against a pause controller and a running game: 'p' presses the pointer,
// 'r' releases it, 'k' is the pause key, '.' is a loop iteration while paused and 'f' a game
// frame. Returns what each game frame saw of the pointer, and writes the controller's calls
// ("P" paused, "R" resumed) to `calls`.
std::vector<std::string> Play(const std::string& script, std::string& calls) {
    HeadlessApp app;
    PauseController pause;
    pause.onPause = [&] { calls += "P"; };
    pause.onResume = [&] { calls += "R"; };
    std::vector<std::string> frames;
    for (const char step : script) {
        switch (step) {
            case 'p':
                Input::QueuePress({10.0f, 20.0f});
                break;
            case 'r':
                Input::QueueRelease({10.0f, 20.0f});
                break;
            case 'k':
                pause.OnPauseKey();
                break;
            case '.':
                pause.WhilePaused();
                break;
            default: {
                EXPECT_FALSE(pause.IsPaused()) << "a frame ran while paused";
                app.Step();
                std::string seen;
                seen += Input::GetMouseButtonDown(0) ? "down " : "";
                seen += Input::GetMouseButton(0) ? "held " : "";
                seen += Input::GetMouseButtonUp(0) ? "up " : "";
                frames.push_back(seen);
            }
        }
    }
    return frames;
}

TEST(PauseControllerTest, TheResumingTapNeverReachesTheGame) {
    const struct {
        const char* what;
        const char* script;
        std::vector<std::string> frames;
        const char* calls;
    } cases[] = {
        {"the key pauses and resumes", "fk...kf", {"", ""}, "PR"},
        {"a tap resumes unseen", "fk.p..r.f", {"", ""}, "PR"},
        {"a tap within one iteration", "fkpr.f", {"", ""}, "PR"},
        {"a drive held at the pause ends when it resumes",
         "pfk..kfrf",
         {"down held ", "up ", ""},
         "PR"},
        {"the release of that drive is no tap", "pfk.r..", {"down held "}, "P"},
        {"a press held over the resume waits for its release",
         "fkp.kfrfpf",
         {"", "", "", "down held "},
         "PR"},
        {"pausing again after a tap", "fkpr.fk.kf", {"", "", ""}, "PRPR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string calls;
        EXPECT_EQ(Play(c.script, calls), c.frames);
        EXPECT_EQ(calls, c.calls);
    }
}

}  // namespace
}  // namespace engine
