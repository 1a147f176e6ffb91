#include "engine/input/hold_control.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/game_context.h"
#include "engine/input/input.h"
#include "engine/platform/headless_app.h"

namespace engine {
namespace {

// One frame: what the pointer does before it, and what the hold control then reads.
struct Frame {
    const char* pointer;  // "press", "release", "tap" (both in one frame), "button" or ""
    bool down, held, up;
};

// Samples the pointer and updates the control after it, as the frame function does.
void SampleFrame(bool pressCounts) {
    Input::BeginFrame();
    HoldControl::BeginFrame(pressCounts);
}

// Runs `frames` and checks what the control reads in each.
void Expect(HoldMode mode, const std::vector<Frame>& frames) {
    GameContext context;
    HoldControl::SetMode(mode);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const std::string pointer = frames[i].pointer;
        const bool pressCounts = pointer != "button";
        if (pointer == "press" || pointer == "tap" || pointer == "button") {
            Input::QueuePress({5, 5});
        }
        if (pointer == "release" || pointer == "tap" || pointer == "button") {
            Input::QueueRelease({5, 5});
        }
        SampleFrame(pressCounts);
        const Frame seen{"", HoldControl::GetDown(), HoldControl::GetHeld(), HoldControl::GetUp()};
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

TEST(HoldControlTest, ReleaseLetsGoOnTheNextFrameAndANewGameHolds) {
    {
        HeadlessApp app;
        HoldControl::SetMode(HoldMode::Toggle);
        Input::QueuePress({0, 0});
        app.Step();
        ASSERT_TRUE(HoldControl::GetHeld());
        HoldControl::Release();
        app.Step();
        EXPECT_FALSE(HoldControl::GetHeld());
        EXPECT_TRUE(HoldControl::GetUp());
        app.Step();
        EXPECT_FALSE(HoldControl::GetUp());
    }
    // A new game's control is back in hold mode, reading the pointer with no frame of its own.
    GameContext context;
    Input::QueuePress({0, 0});
    Input::BeginFrame();
    EXPECT_TRUE(HoldControl::GetDown());
    EXPECT_TRUE(HoldControl::GetHeld());
}

}  // namespace
}  // namespace engine
