/*
 * Tests the desktop frame loop on the fixture's GLFW window, with input and audio replaced by
 * stubs that record their calls. Each test drives Step() by hand, then compares its result and
 * RanFrame() with the runtime's frame count. Ordinary frames, a minimised window and a close
 * request are covered.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "engine/audio/audio_output.h"
#include "engine/core/time.h"
#include "engine/platform/desktop/desktop_loop.h"
#include "engine/platform/headless_app.h"
#include "engine/platform/platform.h"
#include "tests/gl/gl_test_support.h"

namespace brimtol::test {
namespace {

// Counts what the loop's frames deliver and mix.
struct CountingInput final : engine::PlatformInput {
    void Deliver(double dt) override { steps.push_back(dt); }
    std::vector<double> steps;
};

struct CountingAudio final : engine::AudioOutput {
    void Update(double) override { ++updates; }
    bool IsSilent() const override { return true; }
    int updates = 0;
};

class DesktopLoopTest : public GlTest {
  protected:
    void SetUp() override {
        GlTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be checked here
        // before the window is used.
        if (IsSkipped()) {
            return;
        }
        loop = std::make_unique<engine::DesktopLoop>(*window, app.context(), input, audio,
                                                     engine::DesktopLoop::Settings{});
    }
    void TearDown() override {
        // The loop was built on *window, so it goes before the base fixture is torn down. After a
        // skipped SetUp it is still null and the reset does nothing.
        loop.reset();
        GlTest::TearDown();
    }
    void SetMinimized(bool minimized) {
        // GLFW has no getter for callbacks, but setting one returns the previous one, so it is
        // swapped out and put straight back. Calling it directly reports the change without
        // iconifying the real window.
        GLFWwindowiconifyfun iconify = glfwSetWindowIconifyCallback(window->handle(), nullptr);
        glfwSetWindowIconifyCallback(window->handle(), iconify);
        iconify(window->handle(), minimized ? GLFW_TRUE : GLFW_FALSE);
    }

    engine::HeadlessApp app;
    CountingInput input;
    CountingAudio audio;
    std::unique_ptr<engine::DesktopLoop> loop;
};

TEST_F(DesktopLoopTest, EachStepRunsOneWholeFrame) {
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(loop->Step());
        EXPECT_TRUE(loop->RanFrame());
    }
    EXPECT_EQ(app.runtime().FrameCount(), 3);
    ASSERT_EQ(input.steps.size(), 3u);
    for (const double dt : input.steps) {
        EXPECT_GT(dt, 0.0);
    }
    EXPECT_EQ(audio.updates, 3);
    EXPECT_GT(loop->LastWorkSeconds(), 0.0);
}

TEST_F(DesktopLoopTest, MinimisedWindowRunsNoFrameAndTheClockSkipsThePause) {
    ASSERT_TRUE(loop->Step());
    ASSERT_EQ(app.runtime().FrameCount(), 1);
    SetMinimized(true);
    for (int i = 0; i < 3; ++i) {
        // True means that the loop should go on, even though no frame ran.
        EXPECT_TRUE(loop->Step());
        EXPECT_FALSE(loop->RanFrame());
    }
    EXPECT_EQ(app.runtime().FrameCount(), 1);
    // About seven frame periods of 1/60 s, long enough for a counted pause to show in DeltaTime.
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    SetMinimized(false);
    ASSERT_TRUE(loop->Step());
    EXPECT_EQ(app.runtime().FrameCount(), 2);
    // The first frame back is one frame period long, not the time spent minimised.
    EXPECT_FLOAT_EQ(engine::Time::DeltaTime(), 1.0f / 60.0f);
}

TEST_F(DesktopLoopTest, ClosingTheWindowEndsTheLoop) {
    ASSERT_TRUE(loop->Step());
    window->RequestClose();
    EXPECT_FALSE(loop->Step());
    EXPECT_EQ(app.runtime().FrameCount(), 1);
}

}  // namespace
}  // namespace brimtol::test
