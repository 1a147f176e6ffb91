#include <gtest/gtest.h>

#include <memory>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "content/scenes/pause_card_layout.h"
#include "engine/audio/audio_output.h"
#include "engine/core/time.h"
#include "engine/platform/desktop/desktop_loop.h"
#include "engine/platform/pause_controller.h"
#include "engine/render/gl/rgba_image.h"
#include "gameplay/player_controller.h"
#include "tests/gl/gl_test_support.h"

// The pause in a real window: the game of level 1 in the desktop loop, with the pause card as
// the windowed game shows it, driven through the window's own key and mouse callbacks.

namespace brimtol::test {
namespace {

class PauseWindowTest : public GlTest {
  protected:
    void SetUp() override {
        GlTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        scene = std::make_unique<GameScene>(1, 5);
        loop = std::make_unique<engine::DesktopLoop>(*window, scene->app().context(), noInput,
                                                     audio, engine::DesktopLoop::Settings{});
        pause.onPause = [this] { card = BuildPauseCard(); };
        pause.onResume = [this] {
            engine::GameObject::Destroy(card);
            card = nullptr;
        };
        window->onPauseKey = [this] { pause.OnPauseKey(); };
        loop->pause = &pause;
        key = glfwSetKeyCallback(window->handle(), nullptr);
        glfwSetKeyCallback(window->handle(), key);
        mouse = glfwSetMouseButtonCallback(window->handle(), nullptr);
        glfwSetMouseButtonCallback(window->handle(), mouse);
    }
    void TearDown() override {
        loop.reset();
        scene.reset();
        GlTest::TearDown();
    }
    void Press(int glfwKey) { key(window->handle(), glfwKey, 0, GLFW_PRESS, 0); }
    void Click(int action) { mouse(window->handle(), GLFW_MOUSE_BUTTON_LEFT, action, 0); }
    std::int64_t Frames() const { return scene->app().runtime().FrameCount(); }
    // The picture the last step showed, drawn again (drawing changes nothing in the game).
    engine::RgbaImage Picture() {
        loop->surface().DrawWorld();
        loop->surface().DrawUi();
        return engine::RgbaImage::ReadFramebuffer(window->PictureViewport());
    }
    // Pixels near `colour` (each channel within 12) in a rectangle of the picture.
    static int CountNear(const engine::RgbaImage& picture, glm::ivec4 rect, glm::ivec3 colour) {
        int count = 0;
        for (int y = rect.y; y < rect.y + rect.w; ++y) {
            for (int x = rect.x; x < rect.x + rect.z; ++x) {
                const glm::ivec3 d = glm::abs(glm::ivec3(glm::ivec4(picture.At(x, y))) - colour);
                count += d.x <= 12 && d.y <= 12 && d.z <= 12 ? 1 : 0;
            }
        }
        return count;
    }

    std::unique_ptr<GameScene> scene;
    // The windowed game's sound is mixed where this counts.
    struct CountingAudio final : engine::AudioOutput {
        void Update(double) override { ++updates; }
        bool IsSilent() const override { return true; }
        int updates = 0;
    };

    engine::NoInput noInput;
    CountingAudio audio;
    std::unique_ptr<engine::DesktopLoop> loop;
    engine::PauseController pause;
    engine::GameObject* card = nullptr;
    GLFWkeyfun key = nullptr;
    GLFWmousebuttonfun mouse = nullptr;
};

TEST_F(PauseWindowTest, PausedGameStandsStillUnderTheCardAndATapGoesOnUnseen) {
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(loop->Step());
    }
    const PlayerController* ball = PlayerController::Instance();
    ASSERT_NE(ball, nullptr);
    const engine::RgbaImage playing = Picture();

    Press(GLFW_KEY_ESCAPE);
    const std::int64_t pausedAt = Frames();
    const int mixedAtPause = audio.updates;
    const glm::vec3 ballAt = ball->transform().Position();
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(loop->Step());
        EXPECT_FALSE(loop->RanFrame());
    }
    EXPECT_EQ(Frames(), pausedAt);
    EXPECT_EQ(audio.updates, mixedAtPause) << "no sound is mixed while paused";
    EXPECT_EQ(ball->transform().Position(), ballAt);
    // The card, white with its ink text, in the lower half of the 540 x 960 picture; the
    // shade darkens the game around it.
    const engine::RgbaImage picture = Picture();
    EXPECT_GE(CountNear(picture, {60, 598, 420, 26}, {255, 255, 255}), 9000);
    EXPECT_GE(CountNear(picture, {60, 730, 420, 45}, {28, 28, 51}), 1000);
    const glm::ivec3 corner = glm::ivec4(picture.At(10, 950));
    const glm::ivec3 cornerBefore = glm::ivec4(playing.At(10, 950));
    EXPECT_LT(corner.r + corner.g + corner.b,
              0.6 * (cornerBefore.r + cornerBefore.g + cornerBefore.b));

    // A tap resumes; its press reaches neither the ball nor the screens.
    Click(GLFW_PRESS);
    ASSERT_TRUE(loop->Step());
    EXPECT_EQ(Frames(), pausedAt);
    Click(GLFW_RELEASE);
    ASSERT_TRUE(loop->Step());
    EXPECT_FALSE(pause.IsPaused());
    EXPECT_EQ(card, nullptr);
    EXPECT_EQ(Frames(), pausedAt + 1);
    EXPECT_FALSE(ball->IsTouchingScreen());
    // The time spent paused is not the first frame's step.
    EXPECT_FLOAT_EQ(engine::Time::DeltaTime(), 1.0f / 60.0f);
    ASSERT_TRUE(loop->Step());
    EXPECT_FALSE(ball->IsTouchingScreen());

    // P pauses too, and closing the window while paused ends the loop.
    Press(GLFW_KEY_P);
    ASSERT_TRUE(loop->Step());
    EXPECT_TRUE(pause.IsPaused());
    window->RequestClose();
    EXPECT_FALSE(loop->Step());
}

}  // namespace
}  // namespace brimtol::test
