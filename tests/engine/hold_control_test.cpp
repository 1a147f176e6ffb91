#include "engine/input/hold_control.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/input/input.h"
#include "engine/platform/headless_app.h"

namespace engine {
namespace {

// One frame: what the pointer does before it, and what the hold control then reads.
struct Frame {
    const char* pointer;  // "press", "release", "tap" (both in one frame), "button" or ""
    bool down, held, up;
};

// Runs `frames` with the control updated after the pointer is sampled, as a game would.
void Expect(HoldMode mode, const std::vector<Frame>& frames) {
    HeadlessApp app;
    HoldControl::SetMode(mode);
    bool pressCounts = true;
    Frame seen{};
    app.runtime().hooks().afterInput = [&] {
        HoldControl::BeginFrame(pressCounts);
        seen = {"", HoldControl::GetDown(), HoldControl::GetHeld(), HoldControl::GetUp()};
    };
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const std::string pointer = frames[i].pointer;
        pressCounts = pointer != "button";
        if (pointer == "press" || pointer == "tap" || pointer == "button") {
            Input::QueuePress({5, 5});
        }
        if (pointer == "release" || pointer == "tap" || pointer == "button") {
            Input::QueueRelease({5, 5});
        }
        app.Step();
        SCOPED_TRACE("frame " + std::to_string(i) + " " + pointer);
        EXPECT_EQ(seen.down, frames[i].down);
        EXPECT_EQ(seen.held, frames[i].held);
        EXPECT_EQ(seen.up, frames[i].up);
    }
}

TEST(HoldControlTest, HoldModeReadsThePointerItself) {
    Expect(HoldMode::Hold, {{"press", true, true, false},
                            {"", false, true, false},
                            {"release", false, false, true},
                            {"tap", true, false, true},
                            {"", false, false, false}});
}

TEST(HoldControlTest, TogglePressesFlipTheHoldAndReleasesDoNothing) {
    Expect(HoldMode::Toggle, {{"press", true, true, false},
                              {"", false, true, false},
                              {"release", false, true, false},
                              {"", false, true, false},
                              {"press", false, false, true},
                              {"release", false, false, false},
                              // A tap within one frame toggles like any press.
                              {"tap", true, true, false},
                              {"tap", false, false, true},
                              // A press that a button took is not the player's hold.
                              {"button", false, false, false},
                              {"", false, false, false}});
}

TEST(HoldControlTest, ReleaseLetsGoOnTheNextFrameAndResetGoesBackToHold) {
    HeadlessApp app;
    HoldControl::SetMode(HoldMode::Toggle);
    app.runtime().hooks().afterInput = [] { HoldControl::BeginFrame(true); };
    Input::QueuePress({0, 0});
    app.Step();
    ASSERT_TRUE(HoldControl::GetHeld());
    HoldControl::Release();
    app.Step();
    EXPECT_FALSE(HoldControl::GetHeld());
    EXPECT_TRUE(HoldControl::GetUp());
    app.Step();
    EXPECT_FALSE(HoldControl::GetUp());

    // Back in hold mode the control reads the pointer again, with no frame of its own.
    Input::Reset();
    Input::QueuePress({0, 0});
    Input::BeginFrame();
    EXPECT_TRUE(HoldControl::GetDown());
    EXPECT_TRUE(HoldControl::GetHeld());
}

}  // namespace
}  // namespace engine
