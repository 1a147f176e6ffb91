#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "engine/core/time.h"
#include "engine/platform/desktop/desktop_loop.h"
#include "engine/platform/headless_app.h"
#include "tests/gl/gl_test_support.h"

namespace brimtol::test {
namespace {

class DesktopLoopTest : public GlTest {
  protected:
    void SetUp() override {
        GlTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        loop = std::make_unique<engine::DesktopLoop>(*window, app.runtime(),
                                                     engine::DesktopLoop::Settings{});
        app.runtime().hooks().render = [this] { loop->Draw(); };
    }
    void TearDown() override {
        loop.reset();
        GlTest::TearDown();
    }
    void SetMinimized(bool minimized) {
        GLFWwindowiconifyfun iconify = glfwSetWindowIconifyCallback(window->handle(), nullptr);
        glfwSetWindowIconifyCallback(window->handle(), iconify);
        iconify(window->handle(), minimized ? GLFW_TRUE : GLFW_FALSE);
    }

    engine::HeadlessApp app;
    std::unique_ptr<engine::DesktopLoop> loop;
};

TEST_F(DesktopLoopTest, EachStepRunsOneFrameWithTheOverlayAfterTheWorld) {
    std::vector<std::string> calls;
    loop->beforeFrame = [&](double dt) {
        EXPECT_GT(dt, 0.0);
        calls.push_back("before");
    };
    loop->afterWorld = [&](glm::ivec2 size) {
        EXPECT_EQ(size, glm::ivec2(540, 960));
        calls.push_back("overlay");
    };
    int frames = 0;
    loop->afterFrame = [&] {
        calls.push_back("after");
        return ++frames < 3;
    };
    loop->Run();
    EXPECT_EQ(app.runtime().FrameCount(), 3);
    const std::vector<std::string> once = {"before", "overlay", "after"};
    ASSERT_EQ(calls.size(), 9u);
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i], once[i % 3]) << i;
    }
}

TEST_F(DesktopLoopTest, MinimisedWindowRunsNoFrameAndTheClockSkipsThePause) {
    ASSERT_TRUE(loop->Step());
    ASSERT_EQ(app.runtime().FrameCount(), 1);
    SetMinimized(true);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(loop->Step());
        EXPECT_FALSE(loop->RanFrame());
    }
    EXPECT_EQ(app.runtime().FrameCount(), 1);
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
