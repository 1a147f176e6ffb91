#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "content/bot_player.h"
#include "content/scenes/ingame_scene.h"
#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "engine/diagnostics/heap_allocation_count.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/gl/gl_render_target.h"
#include "engine/render/gl/gl_renderer.h"
#include "engine/render/gl/rgba_image.h"
#include "gameplay/ingame_manager.h"
#include "gameplay/player_controller.h"
#include "tests/gameplay/colour_contrast.h"
#include "tests/gl/gl_test_support.h"

namespace brimtol::test {
namespace {

constexpr glm::ivec2 kPicture{540, 960};
constexpr int kLargestLevel = 40;

// A named colour the picture may show.
struct Swatch {
    std::string name;
    glm::ivec3 rgb;
};

float Distance(glm::ivec3 a, glm::ivec3 b) {
    return glm::length(glm::vec3(a - b));
}

// The swatch nearest to `pixel`.
const Swatch& Nearest(const std::vector<Swatch>& palette, glm::ivec3 pixel) {
    const Swatch* best = &palette.front();
    for (const Swatch& swatch : palette) {
        if (Distance(swatch.rgb, pixel) < Distance(best->rgb, pixel)) {
            best = &swatch;
        }
    }
    return *best;
}

glm::ivec3 Rgb(const engine::RgbaImage& image, int x, int y) {
    return glm::ivec3(glm::uvec3(image.At(x, y)));
}

// Every colour of a level's scene: what a lit, fogged pixel is matched against.
std::vector<Swatch> PaletteOf(const LevelConfig& entry) {
    std::vector<Swatch> palette = {
        {"ball", ToBytes(entry.PlayerColor())},
        {"deadly", ToBytes(entry.DeadlyPartColor())},
        {"backdrop top", ToBytes(entry.BackgroundSprite()->topColor)},
        {"backdrop bottom", ToBytes(entry.BackgroundSprite()->bottomColor)},
        {"pillar", ToBytes(IngameLayout::kPillarColor)},
        {"white", {255, 255, 255}},
    };
    for (const StackConfig& group : entry.ListStackConfig()) {
        palette.push_back({"ring", ToBytes(group.StackColor())});
    }
    return palette;
}

engine::Color ColorOf(glm::ivec3 pixel) {
    return {pixel.r / 255.0f, pixel.g / 255.0f, pixel.b / 255.0f, 1.0f};
}

// Where `world` is drawn in the picture, rounded to a pixel.
glm::ivec2 PixelOf(glm::vec3 world) {
    return glm::ivec2(glm::round(
        glm::vec2(engine::Camera::main()->WorldToScreenPoint(world, glm::vec2(kPicture)))));
}

// Plays with the bot until it has broken `share` of the rings, then lets the ball bounce
// until it is at the top of a bounce, with no immortal flames about it.
void PlayThenBounce(GameScene& scene, float share) {
    BotPlayer bot;
    const IngameManager& manager = *IngameManager::Instance();
    PlayerController& ball = *PlayerController::Instance();
    ASSERT_TRUE(scene.app().StepUntil(
        [&] {
            engine::Input::SetHeld(bot.WantsHold(1.0f / 60.0f));
            return manager.CurrentBrokenStack() >= share * manager.TotalStack();
        },
        3600));
    engine::Input::SetHeld(false);
    float rising = 0.0f;
    ASSERT_TRUE(scene.app().StepUntil(
        [&] {
            const float v = ball.CurrentJumpVelocity();
            const bool apex = rising > 0.0f && v <= 0.0f;
            rising = v;
            return apex && !ball.fireEffect->gameObject().activeSelf();
        },
        600));
    ASSERT_EQ(ball.PlayerState(), PlayerState::Player_Living);
}

class GlRendererTest : public GlTest {
  protected:
    // Draws the current frame into an offscreen picture of `size`, letterboxed like
    // the window does.
    engine::RgbaImage Draw(engine::GlRenderer& renderer, glm::ivec2 size = kPicture) {
        engine::GlRenderTarget target(size);
        EXPECT_TRUE(target.IsComplete());
        target.Bind();
        renderer.Render(engine::DesktopWindow::Letterbox(size), size);
        engine::RgbaImage image = engine::RgbaImage::ReadFramebuffer({0, 0, size.x, size.y});
        engine::GlRenderTarget::BindDefault();
        return image;
    }
};

TEST_F(GlRendererTest, PictureShowsTheBackdropTheBallAndADeadlySlice) {
    constexpr int kLevel = 3;
    GameScene scene(kLevel, 1);
    // To the top of a bounce, so no dust or splash lies over the ball.
    scene.app().Step(40);
    ASSERT_TRUE(scene.app().StepUntil(
        [] { return PlayerController::Instance()->CurrentJumpVelocity() < 0.0f; }, 120));
    engine::GlRenderer renderer;
    const engine::RgbaImage image = Draw(renderer);
    ASSERT_EQ(image.width(), kPicture.x);
    ASSERT_EQ(image.height(), kPicture.y);
    const LevelConfig& entry = scene.EntryFor(kLevel);
    const std::vector<Swatch> palette = PaletteOf(entry);

    const glm::ivec3 top = ToBytes(entry.BackgroundSprite()->topColor);
    for (int row = 0; row < 3; ++row) {
        for (int column : {0, kPicture.x / 2, kPicture.x - 1}) {
            EXPECT_LE(Distance(Rgb(image, column, row), top), 3.0f) << column << ", " << row;
        }
    }

    const glm::vec3 ball = engine::Camera::main()->WorldToScreenPoint(
        PlayerController::Instance()->transform().Position(), glm::vec2(kPicture));
    const glm::ivec2 at(glm::round(glm::vec2(ball)));
    ASSERT_TRUE(at.x >= 0 && at.x < kPicture.x && at.y >= 0 && at.y < kPicture.y);
    const glm::ivec3 pixel = Rgb(image, at.x, at.y);
    EXPECT_EQ(Nearest(palette, pixel).name, "ball")
        << "pixel " << pixel.r << " " << pixel.g << " " << pixel.b;

    int deadly = 0;
    for (int y = 0; y < kPicture.y; ++y) {
        for (int x = 0; x < kPicture.x; ++x) {
            const glm::ivec3 pixel = Rgb(image, x, y);
            const Swatch& nearest = Nearest(palette, pixel);
            deadly += nearest.name == "deadly" && Distance(nearest.rgb, pixel) < 40.0f ? 1 : 0;
        }
    }
    EXPECT_GT(deadly, 100);
}

// Deep in the level, where the fog of the far pillar would show.
TEST_F(GlRendererTest, EveryEntrysBallStandsOutAgainstThePillarBehindIt) {
    const std::vector<LevelConfig> table = LevelTable::LoadEmbedded();
    for (const LevelConfig& entry : table) {
        SCOPED_TRACE(testing::Message() << "level " << entry.MinLevel());
        GameScene scene(entry.MinLevel(), 3);
        PlayThenBounce(scene, 0.6f);
        engine::GlRenderer renderer;
        const engine::RgbaImage image = Draw(renderer);
        const PlayerController& ball = *PlayerController::Instance();
        const glm::vec3 centre = ball.transform().Position();
        const glm::ivec2 at = PixelOf(centre);
        // Beside the ball, where the pillar is behind it.
        const int aside =
            2 * (PixelOf(centre + glm::vec3(IngameLayout::kBallRadius, 0, 0)).x - at.x);
        const glm::ivec3 front = Rgb(image, at.x, at.y);
        for (int side : {-1, 1}) {
            const glm::ivec3 behind = Rgb(image, at.x + side * aside, at.y);
            EXPECT_GE(test::ContrastRatio(ColorOf(front), ColorOf(behind)), 3.0f)
                << "ball " << front.r << " " << front.g << " " << front.b << ", pillar " << behind.r
                << " " << behind.g << " " << behind.b;
        }
    }
}

TEST_F(GlRendererTest, PictureIsLetterboxedAtNineBySixteenWithBlackBars) {
    GameScene scene(1, 1);
    scene.app().Step(2);
    engine::GlRenderer renderer;
    const glm::ivec2 wide{800, 960};
    const engine::RgbaImage image = Draw(renderer, wide);
    const glm::ivec4 picture = engine::DesktopWindow::Letterbox(wide);
    ASSERT_EQ(picture, glm::ivec4(130, 0, 540, 960));
    const glm::ivec3 top = ToBytes(scene.EntryFor(1).BackgroundSprite()->topColor);
    const struct {
        int x;
        bool black;
    } columns[] = {{0, true}, {129, true}, {130, false}, {669, false}, {670, true}, {799, true}};
    for (const auto& c : columns) {
        const glm::ivec3 pixel = Rgb(image, c.x, 0);
        if (c.black) {
            EXPECT_EQ(pixel, glm::ivec3(0)) << c.x;
        } else {
            EXPECT_LE(Distance(pixel, top), 3.0f) << c.x;
        }
    }
}

TEST_F(GlRendererTest, LargestLevelDrawsInFewCallsAndOnlyTheVisibleRings) {
    GameScene scene(kLargestLevel, 1);
    scene.app().Step(30);
    engine::GlRenderer renderer;
    Draw(renderer);
    const engine::GlRenderer::Stats stats = renderer.stats();
    // One draw per mesh, however many slices and materials.
    EXPECT_GT(stats.drawCalls, 3);
    EXPECT_LT(stats.drawCalls, 20);
    // The whole tower is about 20 000 triangles; the camera sees the top of it.
    EXPECT_GT(stats.triangles, 1000u);
    EXPECT_LT(stats.triangles, 10000u);
}

TEST_F(GlRendererTest, SceneReloadsReleaseTheMeshesOfTheSceneBefore) {
    GameScene scene(1, 2);
    engine::GlRenderer renderer;
    scene.app().Step(60);
    Draw(renderer);
    const std::size_t meshes = renderer.CachedMeshCount();
    const std::size_t textures = renderer.CachedTextureCount();
    // Slices, pillar, bottom pillar, ball.
    ASSERT_GE(meshes, 4u);
    for (int reload = 0; reload < 3; ++reload) {
        engine::SceneManager::LoadScene("Ingame");
        scene.app().Step(60);
        Draw(renderer);
        EXPECT_EQ(renderer.CachedMeshCount(), meshes) << "reload " << reload;
        EXPECT_LE(renderer.CachedTextureCount(), textures) << "reload " << reload;
    }
}

TEST_F(GlRendererTest, SteadyFramesAllocateNothing) {
    GameScene scene(kLargestLevel, 5);
    engine::GlRenderer renderer;
    engine::GlRenderTarget target(kPicture);
    target.Bind();
    const glm::ivec4 viewport(0, 0, kPicture.x, kPicture.y);
    BotPlayer bot;
    const auto play = [&](int frames, std::size_t* allocations) {
        for (int i = 0; i < frames; ++i) {
            engine::Input::SetHeld(bot.WantsHold(1.0f / 60.0f));
            scene.app().Step();
            const std::size_t before = engine::HeapAllocationCount();
            renderer.Render(viewport, kPicture);
            if (allocations != nullptr) {
                *allocations += engine::HeapAllocationCount() - before;
            }
        }
    };
    play(90, nullptr);
    std::size_t allocations = 0;
    play(120, &allocations);
    EXPECT_EQ(allocations, 0u);
    engine::GlRenderTarget::BindDefault();
}

}  // namespace
}  // namespace brimtol::test
