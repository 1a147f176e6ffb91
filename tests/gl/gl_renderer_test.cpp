/*
 * Plays the real game scene, draws it offscreen and judges the renderer by the pixels read back,
 * its draw statistics, its cache sizes and its heap allocations. A test builds a GameScene, steps
 * it to a chosen moment, then renders and inspects the result. Colour checks match a pixel to the
 * nearest swatch of the level's palette, since light and fog shift exact values, while position
 * checks project world points through the main camera. The helpers reach the ball, the rings and
 * the camera through global instances, so a GameScene has to be alive while they run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "content/scenes/ingame_scene.h"
#include "engine/core/game_object.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/diagnostics/heap_allocation_count.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/gl/gl_render_target.h"
#include "engine/render/gl/gl_renderer.h"
#include "engine/render/gl/rgba_image.h"
#include "gameplay/effect_manager.h"
#include "gameplay/fading_stack_controller.h"
#include "gameplay/ingame_manager.h"
#include "gameplay/player_controller.h"
#include "gameplay/stack_controller.h"
#include "gameplay/stack_part_controller.h"
#include "tests/gameplay/colour_contrast.h"
#include "tests/gl/gl_test_support.h"
#include "tools/bot_player.h"

namespace brimtol::test {
namespace {

// The radii and pixel counts in the tests below are absolute, so they hold for this size only;
// another size needs new thresholds.
constexpr glm::ivec2 kPicture{540, 960};
constexpr int kLargestLevel = 101;

// A named colour the picture may show.
struct Swatch {
    std::string name;
    glm::ivec3 rgb;
};

// Straight-line distance in byte RGB, from 0 to about 442 for black against white. The subtraction
// is done on signed ints, so a negative difference does not wrap: (252, 255, 251) against white
// gives sqrt(9 + 0 + 16) = 5.
float Distance(glm::ivec3 a, glm::ivec3 b) {
    return glm::length(glm::vec3(a - b));
}

// The swatch nearest to `pixel`.
const Swatch& Nearest(const std::vector<Swatch>& palette, glm::ivec3 pixel) {
    // The palette must not be empty, as the search starts from its first swatch. The comparison is
    // strict, so on a tie the earlier swatch wins.
    const Swatch* best = &palette.front();
    for (const Swatch& swatch : palette) {
        if (Distance(swatch.rgb, pixel) < Distance(best->rgb, pixel)) {
            best = &swatch;
        }
    }
    return *best;
}

glm::ivec3 Rgb(const engine::RgbaImage& image, int x, int y) {
    // Widens the bytes to ints and drops alpha, so callers can subtract channels freely.
    return glm::ivec3(glm::uvec3(image.At(x, y)));
}

// Every colour of a level's scene: what a lit, fogged pixel is matched against.
std::vector<Swatch> PaletteOf(const LevelConfig& entry) {
    // The tests compare these names as strings, so a renamed swatch has to be renamed there too.
    // White is listed so that a white pixel is not credited to whichever scene colour happens to
    // lie nearest.
    std::vector<Swatch> palette = {
        {"ball", ToBytes(entry.PlayerColor())},
        {"deadly", ToBytes(entry.DeadlyPartColor())},
        {"backdrop top", ToBytes(entry.BackgroundSprite()->topColor)},
        {"backdrop bottom", ToBytes(entry.BackgroundSprite()->bottomColor)},
        {"pillar", ToBytes(IngameLayout::kPillarColor)},
        {"white", {255, 255, 255}},
    };
    for (const StackConfig& group : entry.ListStackConfig()) {
        // The ring groups share one name, because no test needs to know which group a pixel came
        // from.
        palette.push_back({"ring", ToBytes(group.StackColor())});
    }
    return palette;
}

engine::Color ColorOf(glm::ivec3 pixel) {
    return {pixel.r / 255.0f, pixel.g / 255.0f, pixel.b / 255.0f, 1.0f};
}

// Where `world` is drawn in the picture, rounded to a pixel.
glm::ivec2 PixelOf(glm::vec3 world) {
    // Projects into a picture of exactly kPicture with no letterbox offset, so the result does not
    // fit a picture drawn at another shape, such as the 800 x 960 one. The point may also lie
    // outside the picture.
    return glm::ivec2(glm::round(
        glm::vec2(engine::Camera::main()->WorldToScreenPoint(world, glm::vec2(kPicture)))));
}

// Plays with the bot until it has broken `share` of the rings, then lets the ball bounce
// until it is at the top of a bounce, with no immortal flames about it.
void PlayThenBounce(GameScene& scene, float share) {
    // The assertions need a void function, and a failed one leaves only this helper, not the test
    // that called it.
    BotPlayer bot;
    const IngameManager& manager = *IngameManager::Instance();
    PlayerController& ball = *PlayerController::Instance();
    ASSERT_TRUE(scene.app().StepUntil(
        [&] {
            engine::Input::SetHeld(bot.WantsHold(1.0f / 60.0f));
            // With a share of 0.6 and a tower of 50 rings this stops once 30 are broken.
            return manager.CurrentBrokenStack() >= share * manager.TotalStack();
        },
        3600));
    engine::Input::SetHeld(false);
    // Keeps the velocity seen at the previous check. The top of a bounce is where it goes from
    // above zero to zero or below, say 0.1 and then -0.05. Starting at zero means the first check
    // cannot count as a top.
    float rising = 0.0f;
    ASSERT_TRUE(scene.app().StepUntil(
        [&] {
            const float v = ball.CurrentJumpVelocity();
            const bool apex = rising > 0.0f && v <= 0.0f;
            rising = v;
            // A top reached while the flames still burn is passed over, and the wait goes on to a
            // later bounce.
            return apex && !ball.fireEffect->gameObject().activeSelf();
        },
        600));
    ASSERT_EQ(ball.PlayerState(), PlayerState::Player_Living);
}

// The `index`-th whole ring from the top.
StackController& RingFromTop(std::size_t index) {
    // The list is built afresh on each call and holds only unbroken rings, so the same index means
    // a lower ring once one above it has shattered. An index past the end throws.
    return *RingsFromTop().at(index);
}

void MakeAllDeadly(StackController& ring) {
    auto all = std::make_shared<std::vector<int>>();
    for (int i = 0; i < static_cast<int>(ring.stackPartControls.size()); ++i) {
        all->push_back(i);
    }
    // The deadly material is passed for both material arguments, so no slice can be given a
    // harmless one, and the ring's present y angle is handed back in.
    const auto deadly = IngameManager::Instance()->deadlyStackPartMaterial;
    ring.InitValues(ring.transform().EulerAngles().y, all, deadly, deadly);
}

// Pixels within `radius` of `centre` for which `wanted` holds.
int CountAround(const engine::RgbaImage& image, glm::ivec2 centre, int radius,
                const std::function<bool(glm::ivec2, glm::ivec3)>& wanted) {
    // The loops cover the square around the centre, clipped to the picture, so a centre near or
    // beyond the border reads no pixel outside it. The upper bounds are exclusive.
    int count = 0;
    for (int y = std::max(0, centre.y - radius); y < std::min(image.height(), centre.y + radius);
         ++y) {
        for (int x = std::max(0, centre.x - radius); x < std::min(image.width(), centre.x + radius);
             ++x) {
            const glm::ivec2 at(x, y);
            const glm::ivec2 offset = at - centre;
            // Cuts the square down to a disc: with radius 120 the offset (72, 96) gives 14400 and
            // counts, while (100, 80) gives 16400 and does not. `wanted` is asked only about
            // pixels inside the disc.
            count += offset.x * offset.x + offset.y * offset.y <= radius * radius &&
                             wanted(at, Rgb(image, x, y))
                         ? 1
                         : 0;
        }
    }
    return count;
}

// Mean relative luminance of the picture.
float MeanLuminance(const engine::RgbaImage& image) {
    // Summed in double, because a float total over half a million pixels would lose the small
    // terms.
    double sum = 0.0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            sum += test::RelativeLuminance(ColorOf(Rgb(image, x, y)));
        }
    }
    return static_cast<float>(sum / (static_cast<double>(image.width()) * image.height()));
}

// Red to orange, strong and bright.
bool FireColoured(glm::ivec3 pixel) {
    // Hue is a circle, so red lies at both ends of the range and the test needs two bounds joined
    // by "or". A pixel of (255, 128, 0) has a hue near 30 and passes; a dark red of (120, 0, 0)
    // fails on brightness, 0.47 against 0.6.
    const engine::Color c = ColorOf(pixel);
    const float hue = test::Hue(c);
    return (hue <= 40.0f || hue >= 350.0f) && test::Saturation(c) >= 0.6f &&
           std::max({c.r, c.g, c.b}) >= 0.6f;
}

class GlRendererTest : public GlTest {
  protected:
    // Draws the current frame into an offscreen picture of `size`, letterboxed like
    // the window does.
    engine::RgbaImage Draw(engine::GlRenderer& renderer, glm::ivec2 size = kPicture) {
        engine::GlRenderTarget target(size);
        // An expectation rather than an assertion, since a function that returns a value cannot
        // use ASSERT.
        EXPECT_TRUE(target.IsComplete());
        target.Bind();
        renderer.Render(engine::DesktopWindow::Letterbox(size), size);
        // The pixels have to be read while the target is still bound; the image then outlives the
        // target, which is destroyed on return.
        engine::RgbaImage image = engine::RgbaImage::ReadFramebuffer({0, 0, size.x, size.y});
        engine::GlRenderTarget::BindDefault();
        return image;
    }
};

TEST_F(GlRendererTest, PictureShowsTheBackdropTheBallAndADeadlySlice) {
    constexpr int kLevel = 42;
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
    // Nine samples along the top edge, at the left, the middle and the right. The small tolerance
    // leaves room for rounding and for the gradient having moved on a little by the third row.
    for (int row = 0; row < 3; ++row) {
        for (int column : {0, kPicture.x / 2, kPicture.x - 1}) {
            EXPECT_LE(Distance(Rgb(image, column, row), top), 3.0f) << column << ", " << row;
        }
    }

    const glm::vec3 ball = engine::Camera::main()->WorldToScreenPoint(
        PlayerController::Instance()->transform().Position(), glm::vec2(kPicture));
    const glm::ivec2 at(glm::round(glm::vec2(ball)));
    // Checked before the pixel is read, so a ball outside the picture fails here instead of
    // indexing beyond the image.
    ASSERT_TRUE(at.x >= 0 && at.x < kPicture.x && at.y >= 0 && at.y < kPicture.y);
    const glm::ivec3 pixel = Rgb(image, at.x, at.y);
    EXPECT_EQ(Nearest(palette, pixel).name, "ball")
        << "pixel " << pixel.r << " " << pixel.g << " " << pixel.b;

    // A pixel counts only if deadly is its nearest swatch and it is also within 40 of it. Nearness
    // alone would let in colours that match nothing well.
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

TEST_F(GlRendererTest, ADeathBurstsInTheBallsColourAroundWhereItDied) {
    constexpr int kLevel = 1;
    GameScene scene(kLevel, 1);
    engine::Input::SetHeld(true);
    scene.app().Step();
    // Indexes the rings still whole after the first step, so this is the third of those.
    MakeAllDeadly(RingFromTop(2));
    const PlayerController& ball = *PlayerController::Instance();
    ASSERT_TRUE(
        scene.app().StepUntil([&] { return ball.PlayerState() == PlayerState::Player_Died; }, 300));
    engine::Input::SetHeld(false);
    const double diedTime = engine::Time::GameTime();
    // Taken at the moment of death, before the scene is stepped further, so both pictures below
    // are searched around the same spot.
    const glm::ivec2 diedAt = PixelOf(ball.transform().Position());
    const std::vector<Swatch> palette = PaletteOf(scene.EntryFor(kLevel));
    // The limit of 60 is wider than a flat colour would need, as burst pixels may be shaded or
    // blended with what lies behind them.
    const auto ballColoured = [&](glm::ivec2, glm::ivec3 pixel) {
        const Swatch& nearest = Nearest(palette, pixel);
        return nearest.name == "ball" && Distance(nearest.rgb, pixel) < 60.0f;
    };
    engine::GlRenderer renderer;
    // Seen for at least half a second: at 0.3 s and again 0.2 s later.
    for (const double seconds : {0.3, 0.2}) {
        scene.app().StepSeconds(seconds);
        EXPECT_GT(CountAround(Draw(renderer), diedAt, 120, ballColoured), 1500)
            << engine::Time::GameTime() - diedTime << " s after the death";
    }
}

TEST_F(GlRendererTest, AnImmortalBallBurnsWithoutWashingThePictureOut) {
    GameScene scene(kLargestLevel, 2);
    PlayerController& ball = *PlayerController::Instance();
    // Immortal from the third ring broken in one drive.
    ball.timeCountToEnableImmortalMode = 2.5f / 60.0f;
    engine::Input::SetHeld(true);
    ASSERT_TRUE(scene.app().StepUntil([&] { return ball.IsImmortal(); }, 300));
    scene.app().StepSeconds(0.5);
    // Between two rings, not inside the one it is breaking.
    ASSERT_TRUE(scene.app().StepUntil(
        [&] {
            // The topmost whole ring is looked up again at each check, because the drive goes on
            // breaking rings while this waits.
            const float y = ball.transform().Position().y;
            return y <= ball.TargetY() - 0.9f && y >= RingFromTop(0).GetTopYAxis() + 0.4f;
        },
        60));
    // The wait above took further steps, in which immortal mode could have run out.
    ASSERT_TRUE(ball.IsImmortal());
    engine::GlRenderer renderer;
    const engine::RgbaImage burning = Draw(renderer);
    const glm::ivec2 at = PixelOf(ball.transform().Position());

    // The same frame without the immortal effects.
    ball.fireEffect->gameObject().SetActive(false);
    for (FadingStackController* ring : EffectManager::Instance()->ListFadingStackControl()) {
        ring->gameObject().SetActive(false);
    }
    const engine::RgbaImage plain = Draw(renderer);
    // Only pixels that are fire-coloured with the effects and not without them count, so a red
    // ring or backdrop cannot pass for flames.
    const int fire = CountAround(burning, at, 80, [&](glm::ivec2 p, glm::ivec3 pixel) {
        return FireColoured(pixel) && !FireColoured(Rgb(plain, p.x, p.y));
    });
    EXPECT_GT(fire, 1500) << "fire-coloured pixels around the ball";
    // Bright, but not pale: the widening rings add little light.
    EXPECT_LE(MeanLuminance(burning), MeanLuminance(plain) + 0.02f)
        << "with the effects " << MeanLuminance(burning) << ", without " << MeanLuminance(plain);
}

TEST_F(GlRendererTest, PictureIsLetterboxedAtNineBySixteenWithBlackBars) {
    GameScene scene(1, 1);
    scene.app().Step(2);
    engine::GlRenderer renderer;
    const glm::ivec2 wide{800, 960};
    const engine::RgbaImage image = Draw(renderer, wide);
    const glm::ivec4 picture = engine::DesktopWindow::Letterbox(wide);
    // The picture keeps the full height of 960, so its width is 960 * 9 / 16 = 540, and the 260
    // columns left over split into two bars of 130.
    ASSERT_EQ(picture, glm::ivec4(130, 0, 540, 960));
    const glm::ivec3 top = ToBytes(scene.EntryFor(1).BackgroundSprite()->topColor);
    const struct {
        int x;
        // The columns sit in pairs on either side of each edge: 129 and 130 on the left, 669 and
        // 670 on the right. A picture shifted or scaled by a single pixel fails.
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
    // The image is thrown away; the call is needed because the statistics come from rendering. The
    // lower bounds below keep an empty picture from passing as a cheap one.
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
    // Counted after a draw, as the baseline for the reloads. One renderer is kept throughout, so
    // meshes left over from an earlier scene would add up in its cache.
    const std::size_t meshes = renderer.CachedMeshCount();
    const std::size_t textures = renderer.CachedTextureCount();
    // Slices, pillar, bottom pillar, ball.
    ASSERT_GE(meshes, 4u);
    for (int reload = 0; reload < 3; ++reload) {
        engine::SceneManager::LoadScene("Ingame");
        // The same 60 steps as before the baseline, followed by a draw, so the counts are compared
        // at a like point in play.
        scene.app().Step(60);
        Draw(renderer);
        EXPECT_EQ(renderer.CachedMeshCount(), meshes) << "reload " << reload;
        // Textures may be fewer than at the baseline but must not grow, while the mesh count has
        // to match exactly.
        EXPECT_LE(renderer.CachedTextureCount(), textures) << "reload " << reload;
    }
}

TEST_F(GlRendererTest, SteadyFramesAllocateNothing) {
    GameScene scene(kLargestLevel, 5);
    engine::GlRenderer renderer;
    engine::GlRenderTarget target(kPicture);
    // Bound once for the whole test. The fixture's Draw would create a target and read an image
    // back for each frame, which is not what is being measured.
    target.Bind();
    const glm::ivec4 viewport(0, 0, kPicture.x, kPicture.y);
    BotPlayer bot;
    // Plays `frames` frames and adds up the allocations made while rendering. A null pointer plays
    // without counting, which serves to warm up.
    const auto play = [&](int frames, std::size_t* allocations) {
        for (int i = 0; i < frames; ++i) {
            engine::Input::SetHeld(bot.WantsHold(1.0f / 60.0f));
            scene.app().Step();
            // Read after the step, so allocations by the bot and the game logic stay out of the
            // count.
            const std::size_t before = engine::HeapAllocationCount();
            renderer.Render(viewport, kPicture);
            if (allocations != nullptr) {
                *allocations += engine::HeapAllocationCount() - before;
            }
        }
    };
    play(90, nullptr);
    // Past the first immortal mode too: the fading ring's mesh is uploaded when a ring first
    // fades, which is no steady frame.
    const PlayerController& ball = *PlayerController::Instance();
    bool immortalSeen = false;
    // Runs until immortal mode has been seen and is over again, or for at most 1200 frames, which
    // is 20 seconds of play. The assertion after the loop catches a run in which it never began.
    for (int frame = 0; frame < 1200 && (!immortalSeen || ball.IsImmortal()); ++frame) {
        play(1, nullptr);
        immortalSeen = immortalSeen || ball.IsImmortal();
    }
    ASSERT_TRUE(immortalSeen);
    std::size_t allocations = 0;
    // Two seconds of play, with the allocations of all 120 renders added together, so a single one
    // in any frame fails the test.
    play(120, &allocations);
    EXPECT_EQ(allocations, 0u);
    engine::GlRenderTarget::BindDefault();
}

}  // namespace
}  // namespace brimtol::test
