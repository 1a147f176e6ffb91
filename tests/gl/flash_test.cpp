#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/input/input.h"
#include "engine/render/gl/gl_render_target.h"
#include "engine/render/gl/gl_renderer.h"
#include "engine/render/gl/rgba_image.h"
#include "engine/render/gl/ui_renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/color_contrast.h"
#include "gameplay/ingame_manager.h"
#include "gameplay/player_controller.h"
#include "gameplay/stack_controller.h"
#include "gameplay/stack_part_controller.h"
#include "tests/gl/gl_test_support.h"
#include "tools/bot_player.h"

// The general flash rule: nothing may flash more than three times in any second over a quarter
// of the picture, in either motion mode. A flash is a rise and a fall (or a fall and a rise) of
// the relative luminance by 0.1 or more, the darker side below 0.8. It is measured on the mean
// luminance of quarter-sized windows of the picture, frame by frame, through the busiest
// seconds the game has: an immortal drive and a death.

namespace brimtol::test {
namespace {

constexpr glm::ivec2 kPicture{270, 480};
constexpr int kFramesPerSecond = 60;
constexpr float kFlashStep = 0.1f;
constexpr float kDarkEnough = 0.8f;
// Windows half the picture's width and height, at every quarter step: a flash anywhere over
// a quarter of the picture covers most of one of them.
constexpr int kWindowSteps = 3;
constexpr int kWindows = kWindowSteps * kWindowSteps;

using Means = std::array<float, kWindows>;

Means WindowMeans(const engine::RgbaImage& image) {
    Means sums{};
    const glm::ivec2 size = kPicture / 2;
    for (int y = 0; y < kPicture.y; ++y) {
        for (int x = 0; x < kPicture.x; ++x) {
            const glm::u8vec4 p = image.At(x, y);
            const float l = engine::RelativeLuminance({p.r / 255.0f, p.g / 255.0f, p.b / 255.0f});
            for (int wy = 0; wy < kWindowSteps; ++wy) {
                for (int wx = 0; wx < kWindowSteps; ++wx) {
                    const glm::ivec2 origin(wx * size.x / 2, wy * size.y / 2);
                    if (x >= origin.x && x < origin.x + size.x && y >= origin.y &&
                        y < origin.y + size.y) {
                        sums[static_cast<std::size_t>(wy * kWindowSteps + wx)] += l;
                    }
                }
            }
        }
    }
    for (float& sum : sums) {
        sum /= static_cast<float>(size.x * size.y);
    }
    return sums;
}

// The frames at which `luminance` turns: a change of kFlashStep or more from the last extreme,
// against the direction before, with the darker side dark enough to count.
std::vector<int> Turns(const std::vector<float>& luminance) {
    std::vector<int> turns;
    float low = luminance.front();
    float high = luminance.front();
    int direction = 0;
    for (int frame = 0; frame < static_cast<int>(luminance.size()); ++frame) {
        const float l = luminance[static_cast<std::size_t>(frame)];
        low = std::min(low, l);
        high = std::max(high, l);
        if (direction <= 0 && l - low >= kFlashStep && low < kDarkEnough) {
            turns.push_back(frame);
            direction = 1;
            high = l;
        } else if (direction >= 0 && high - l >= kFlashStep && l < kDarkEnough) {
            turns.push_back(frame);
            direction = -1;
            low = l;
        }
    }
    return turns;
}

// The most flashes (pairs of opposite turns) within any one second.
int MostFlashesInASecond(const std::vector<int>& turns) {
    int most = 0;
    for (std::size_t first = 0; first < turns.size(); ++first) {
        std::size_t last = first;
        while (last + 1 < turns.size() && turns[last + 1] - turns[first] < kFramesPerSecond) {
            ++last;
        }
        most = std::max(most, static_cast<int>(last - first + 1) / 2);
    }
    return most;
}

class FlashTest : public GlTest {
  protected:
    engine::RgbaImage Draw(engine::GlRenderer& world, engine::UiRenderer& ui) {
        engine::GlRenderTarget target(kPicture);
        target.Bind();
        world.Render({0, 0, kPicture.x, kPicture.y}, kPicture);
        engine::Canvas::SetWindowArea({0.0f, 0.0f}, glm::vec2(kPicture));
        ui.DrawAll(kPicture);
        engine::RgbaImage image =
            engine::RgbaImage::ReadFramebuffer({0, 0, kPicture.x, kPicture.y});
        engine::GlRenderTarget::BindDefault();
        return image;
    }
};

// The ring the ball will land on next.
StackController* NextRing() {
    const float ball = PlayerController::Instance()->transform().Position().y;
    StackController* next = nullptr;
    for (StackController* ring : StackController::All()) {
        if (ring->gameObject().activeInHierarchy() && !ring->IsShattered() &&
            ring->GetTopYAxis() < ball &&
            (next == nullptr || ring->GetTopYAxis() > next->GetTopYAxis())) {
            next = ring;
        }
    }
    return next;
}

TEST_F(FlashTest, NoQuarterOfThePictureFlashesMoreThanThreeTimesASecond) {
    const std::vector<LevelConfig> table = LevelTable::LoadEmbedded();
    // The tallest towers, so the drive does not reach the bottom.
    const int level = table.back().MinLevel();
    for (const MotionMode motion : {MotionMode::Full, MotionMode::Reduced}) {
        SCOPED_TRACE(motion == MotionMode::Full ? "full motion" : "reduced motion");
        GameScene scene(level, 4, motion);
        PlayerController& ball = *PlayerController::Instance();
        // Immortal from the third ring broken in one drive, for a second.
        ball.timeCountToEnableImmortalMode = 2.5f / 60.0f;
        ball.immortalModeTime = 1.0f;
        engine::GlRenderer world;
        engine::UiRenderer ui;
        BotPlayer bot;
        std::array<std::vector<float>, kWindows> luminance;
        bool wasImmortal = false;
        bool doomed = false;
        int afterDeath = 0;
        for (int frame = 0; afterDeath < kFramesPerSecond && frame < 30 * kFramesPerSecond;
             ++frame) {
            const bool living = ball.PlayerState() == PlayerState::Player_Living;
            wasImmortal = wasImmortal || ball.IsImmortal();
            // Once immortal mode is over, the next ring is all deadly and the ball drives on.
            if (living && wasImmortal && !ball.IsImmortal() && !doomed) {
                StackController& ring = *NextRing();
                auto all = std::make_shared<std::vector<int>>();
                for (int i = 0; i < static_cast<int>(ring.stackPartControls.size()); ++i) {
                    all->push_back(i);
                }
                const auto deadly = IngameManager::Instance()->deadlyStackPartMaterial;
                ring.InitValues(ring.transform().EulerAngles().y, all, deadly, deadly);
                doomed = true;
            }
            engine::Input::SetHeld(doomed || bot.WantsHold(1.0f / kFramesPerSecond));
            scene.app().Step();
            afterDeath += ball.PlayerState() == PlayerState::Player_Died ? 1 : 0;
            const Means means = WindowMeans(Draw(world, ui));
            for (std::size_t w = 0; w < kWindows; ++w) {
                luminance[w].push_back(means[w]);
            }
        }
        ASSERT_TRUE(wasImmortal);
        ASSERT_EQ(ball.PlayerState(), PlayerState::Player_Died);
        for (std::size_t w = 0; w < kWindows; ++w) {
            EXPECT_LE(MostFlashesInASecond(Turns(luminance[w])), 3)
                << "window " << w % kWindowSteps << ", " << w / kWindowSteps << " of "
                << kWindowSteps << " by " << kWindowSteps;
        }
    }
}

}  // namespace
}  // namespace brimtol::test
