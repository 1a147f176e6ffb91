/*
 * Runs whole frames against fakes and compares the log they leave with a written-out sequence.
 * Each fake holds a reference to the test's one list and appends a fixed word when called, so the
 * list's order is the order of the calls. Network and preferences reach the frame through the
 * context, while input, clock, surface and audio come in the Platform bundle. A component and a
 * button callback log from inside the game itself. One test runs two normal frames, the other a
 * single paused one.
 */
#include "engine/platform/game_frame.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_output.h"
#include "engine/core/game_context.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/platform/http_client.h"
#include "engine/platform/preferences.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"

// The frame function calls every part of a frame once, in the documented order, whatever the
// platform: here every part writes its name into one list.

namespace engine {
namespace {

using Calls = std::vector<std::string>;

// Besides logging, this fake plays a script: it counts its own deliveries, so the tap depends on
// being called exactly once a frame. A third delivery would queue nothing.
struct Tapping final : PlatformInput {
    explicit Tapping(Calls& calls) : calls(calls) {}
    void Deliver(double) override {
        calls.push_back("input");
        // A tap on the button: pressed before the first frame, released before the second,
        // so the second frame's UI pointer step clicks it.
        ++frame;
        if (frame == 1) {
            // Press and release share one point, which has to fall on the 400 by 400 button for
            // the click to be logged.
            Input::QueuePress({270.0f, 480.0f});
        } else if (frame == 2) {
            Input::QueueRelease({270.0f, 480.0f});
        }
    }
    Calls& calls;
    int frame = 0;
};

struct Clock final : FrameClock {
    explicit Clock(Calls& calls) : calls(calls) {}
    double BeginFrame() override {
        calls.push_back("clock");
        return 1.0 / 60.0;
    }
    void EndFrame() override { calls.push_back("pacing"); }
    Calls& calls;
};

struct Picture final : Surface {
    explicit Picture(Calls& calls) : calls(calls) {}
    void DrawWorld() override { calls.push_back("world"); }
    void DrawUi() override { calls.push_back("ui"); }
    void Present() override { calls.push_back("present"); }
    Calls& calls;
};

struct Sound final : AudioOutput {
    explicit Sound(Calls& calls) : calls(calls) {}
    void Update(double) override { calls.push_back("audio"); }
    bool IsSilent() const override { return true; }
    Calls& calls;
};

struct Network final : HttpClient {
    explicit Network(Calls& calls) : calls(calls) {}
    std::shared_ptr<Request> Get(std::string, std::size_t) override {
        // A blank request is enough, as the tests only watch Poll.
        return std::make_shared<Request>();
    }
    std::shared_ptr<Request> Post(std::string, std::string, std::string, std::size_t) override {
        return std::make_shared<Request>();
    }
    void Poll() override { calls.push_back("network"); }
    Calls& calls;
};

struct Store final : Preferences {
    explicit Store(Calls& calls) : calls(calls) {}
    // Acts as an empty store: no key exists, reads hand back the caller's default and writes are
    // dropped.
    bool HasKey(std::string_view) const override { return false; }
    int GetInt(std::string_view, int defaultValue) const override { return defaultValue; }
    void SetInt(std::string_view, int) override {}
    std::string GetString(std::string_view, std::string_view defaultValue) const override {
        return std::string(defaultValue);
    }
    void SetString(std::string_view, std::string_view) override {}
    void Poll() override { calls.push_back("preferences"); }
    Calls& calls;
};

struct Simulation : Component {
    void Update() override { calls->push_back("simulation"); }
    // A pointer, unlike the references above, because AddComponent is given no arguments here. It
    // must be set before the first Update, which dereferences it unchecked.
    Calls* calls = nullptr;
};

TEST(GameFrameTest, RunsEveryPartOfTheFrameOnceInOrder) {
    GameContext context;
    Calls calls;
    context.SetHttp(std::make_unique<Network>(calls));
    context.SetPreferences(std::make_unique<Store>(calls));
    GameObject* canvas = GameObject::Create("canvas");
    canvas->AddComponent<Canvas>();
    GameObject* buttonObject = GameObject::Create("button", &canvas->transform());
    buttonObject->AddComponent<RectTransform>()->SetSizeDelta({400.0f, 400.0f});
    buttonObject->AddComponent<Image>();
    buttonObject->AddComponent<Button>()->onClick.push_back([&] { calls.push_back("click"); });
    GameObject::Create("simulation")->AddComponent<Simulation>()->calls = &calls;

    Tapping input(calls);
    Clock clock(calls);
    Picture picture(calls);
    Sound sound(calls);
    const Platform platform{input, clock, picture, sound};
    RunFrame(context, platform);
    RunFrame(context, platform);

    const Calls frame = {"clock", "input", "network", "preferences", "simulation",
                         "world", "ui",    "audio",   "present",     "pacing"};
    // Two copies of the ten names make 20 entries. The second frame starts at index 10 with
    // "clock" and has "input" at 11, so the click goes in at 10 + 2 = 12 and pushes "network" to
    // 13.
    Calls expected = frame;
    expected.insert(expected.end(), frame.begin(), frame.end());
    // The click of the second frame's UI pointer step comes after its input, before its
    // network poll.
    expected.insert(expected.begin() + static_cast<long>(frame.size()) + 2, "click");
    // Comparing the full lists also catches a call made twice or a click in the first frame.
    EXPECT_EQ(calls, expected);
}

TEST(GameFrameTest, APausedFrameDrawsAndPresentsButSimulatesNothing) {
    GameContext context;
    Calls calls;
    GameObject::Create("simulation")->AddComponent<Simulation>()->calls = &calls;
    Tapping input(calls);
    Clock clock(calls);
    Picture picture(calls);
    Sound sound(calls);
    RunPausedFrame({input, clock, picture, sound});
    // Five of the ten names remain, in their usual order: input, network, preferences, simulation
    // and audio are left out.
    EXPECT_EQ(calls, (Calls{"clock", "world", "ui", "present", "pacing"}));
    // The runtime's own count must stay at zero too, which the log alone would not show.
    EXPECT_EQ(context.runtime().FrameCount(), 0);
}

}  // namespace
}  // namespace engine
