#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/render/gl/gl_render_target.h"
#include "engine/render/gl/gl_renderer.h"
#include "engine/render/gl/rgba_image.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/color_contrast.h"
#include "gameplay/ingame_manager.h"
#include "gameplay/stack_controller.h"
#include "gameplay/stack_part_controller.h"
#include "tests/gl/colour_vision.h"
#include "tests/gl/gl_test_support.h"

// A deadly slice must be told from a safe one by people who do not see its colour as intended:
// in every entry of the shipped table, against every ring colour of the entry, in pictures
// passed through the protanopia, deuteranopia and tritanopia simulations.

namespace brimtol::test {
namespace {

constexpr glm::ivec2 kPicture{540, 960};
// The top rings take half their slices deadly, so both kinds face the camera.
constexpr std::size_t kRingsShown = 3;
// Runs of one kind along a row shorter than this are too short to show bands.
constexpr int kShortestRun = 30;
// What two neighbouring bands must differ by, as a contrast ratio, to count as a stripe.
constexpr float kBandContrast = 1.3f;

enum class Kind { Other, Safe, Deadly };

engine::Color ColorOf(glm::u8vec4 p) {
    return {p.r / 255.0f, p.g / 255.0f, p.b / 255.0f, 1.0f};
}

testing::Message Named(engine::Color c) {
    const glm::ivec3 bytes = ToBytes(c);
    return testing::Message() << "(" << bytes.r << ", " << bytes.g << ", " << bytes.b << ")";
}

engine::RgbaImage Draw(engine::GlRenderer& renderer) {
    engine::GlRenderTarget target(kPicture);
    target.Bind();
    renderer.Render({0, 0, kPicture.x, kPicture.y}, kPicture);
    engine::RgbaImage image = engine::RgbaImage::ReadFramebuffer({0, 0, kPicture.x, kPicture.y});
    engine::GlRenderTarget::BindDefault();
    return image;
}

// The material of every ring group of the tower: what its safe slices are drawn with.
std::vector<std::shared_ptr<engine::Material>> GroupMaterials() {
    std::set<std::shared_ptr<engine::Material>> found;
    for (StackController* ring : RingsFromTop()) {
        for (StackPartController* part : ring->stackPartControls) {
            if (!part->IsDeadlyPart()) {
                found.insert(part->meshRenderer->sharedMaterial());
            }
        }
    }
    return {found.begin(), found.end()};
}

// Paints every other slice of the top rings with `deadly`, the rest with `safe`.
void PaintTopRings(const std::shared_ptr<engine::Material>& safe,
                   const std::shared_ptr<engine::Material>& deadly) {
    const std::vector<StackController*> rings = RingsFromTop();
    for (std::size_t r = 0; r < kRingsShown && r < rings.size(); ++r) {
        StackController& ring = *rings[r];
        auto everyOther = std::make_shared<std::vector<int>>();
        for (int i = 0; i < static_cast<int>(ring.stackPartControls.size()); i += 2) {
            everyOther->push_back(i);
        }
        ring.InitValues(ring.transform().EulerAngles().y, everyOther, safe, deadly);
    }
}

std::shared_ptr<engine::Material> MaskMaterial(engine::Color colour) {
    auto material = std::make_shared<engine::Material>();
    material->SetColor(colour);
    material->emission = 1.0f;
    return material;
}

// Which pixels show safe and which deadly slices, from a picture of the same frame with the two
// painted green and magenta; pixels next to another kind (edges, gaps) count as neither.
std::vector<Kind> KindsOf(const engine::RgbaImage& mask) {
    const auto kindAt = [&](int x, int y) {
        const glm::ivec4 p(mask.At(x, y));
        if (p.g - std::max(p.r, p.b) > 100) {
            return Kind::Safe;
        }
        if (std::min(p.r, p.b) - p.g > 100) {
            return Kind::Deadly;
        }
        return Kind::Other;
    };
    std::vector<Kind> kinds(static_cast<std::size_t>(kPicture.x * kPicture.y), Kind::Other);
    for (int y = 1; y + 1 < kPicture.y; ++y) {
        for (int x = 1; x + 1 < kPicture.x; ++x) {
            const Kind kind = kindAt(x, y);
            bool inside = true;
            for (int dy = -1; dy <= 1 && inside; ++dy) {
                for (int dx = -1; dx <= 1 && inside; ++dx) {
                    inside = kindAt(x + dx, y + dy) == kind;
                }
            }
            kinds[static_cast<std::size_t>(y * kPicture.x + x)] = inside ? kind : Kind::Other;
        }
    }
    return kinds;
}

// What one kind of slice looks like in a picture: its mean luminance and how often its
// luminance swings between bands along a row.
struct Look {
    double luminanceSum = 0.0;
    long pixels = 0;
    long bandEdges = 0;
    long runLength = 0;

    float MeanLuminance() const {
        return pixels == 0 ? 0.0f : static_cast<float>(luminanceSum / static_cast<double>(pixels));
    }
    // Band edges per 100 pixels along the rows.
    float Stripes() const {
        return runLength == 0
                   ? 0.0f
                   : 100.0f * static_cast<float>(bandEdges) / static_cast<float>(runLength);
    }
};

// Band edges along one run of luminances: swings of at least kBandContrast from the last
// extreme, so shading that drifts across a face counts for nothing.
long BandEdges(const std::vector<float>& run) {
    long edges = 0;
    float low = run.front();
    float high = run.front();
    int rising = 0;
    for (const float l : run) {
        low = std::min(low, l);
        high = std::max(high, l);
        if (rising <= 0 && (l + 0.05f) / (low + 0.05f) >= kBandContrast) {
            edges += rising < 0 ? 1 : 0;
            rising = 1;
            high = l;
        } else if (rising >= 0 && (high + 0.05f) / (l + 0.05f) >= kBandContrast) {
            edges += rising > 0 ? 1 : 0;
            rising = -1;
            low = l;
        }
    }
    return edges;
}

Look LookOf(const engine::RgbaImage& image, const std::vector<Kind>& kinds, Kind kind,
            ColourVision vision) {
    Look look;
    std::vector<float> run;
    const auto endRun = [&] {
        if (static_cast<int>(run.size()) >= kShortestRun) {
            look.bandEdges += BandEdges(run);
            look.runLength += static_cast<long>(run.size());
        }
        run.clear();
    };
    for (int y = 0; y < kPicture.y; ++y) {
        for (int x = 0; x < kPicture.x; ++x) {
            if (kinds[static_cast<std::size_t>(y * kPicture.x + x)] != kind) {
                endRun();
                continue;
            }
            const float l = engine::RelativeLuminance(SeenWith(vision, ColorOf(image.At(x, y))));
            look.luminanceSum += l;
            ++look.pixels;
            run.push_back(l);
        }
        endRun();
    }
    return look;
}

using DeadlySlicesTest = GlTest;

TEST_F(DeadlySlicesTest, StandApartFromEverySafeColourOfEveryEntryInEveryColourVision) {
    const auto safeMask = MaskMaterial({0.0f, 1.0f, 0.0f, 1.0f});
    const auto deadlyMask = MaskMaterial({1.0f, 0.0f, 1.0f, 1.0f});
    engine::GlRenderer renderer;
    for (const LevelConfig& entry : LevelTable::LoadEmbedded()) {
        GameScene scene(entry.MinLevel(), 1);
        scene.app().Step(2);
        const auto deadly = IngameManager::Instance()->deadlyStackPartMaterial;
        for (const std::shared_ptr<engine::Material>& safe : GroupMaterials()) {
            SCOPED_TRACE(testing::Message()
                         << "level " << entry.MinLevel() << ", ring colour " << Named(safe->color())
                         << " against deadly " << Named(deadly->color()));
            PaintTopRings(safeMask, deadlyMask);
            const std::vector<Kind> kinds = KindsOf(Draw(renderer));
            PaintTopRings(safe, deadly);
            const engine::RgbaImage picture = Draw(renderer);
            for (const ColourVision vision : kColourVisions) {
                const Look d = LookOf(picture, kinds, Kind::Deadly, vision);
                const Look s = LookOf(picture, kinds, Kind::Safe, vision);
                ASSERT_GT(d.runLength, 1000) << "too little of the deadly slices in sight";
                ASSERT_GT(s.runLength, 1000) << "too little of the safe slices in sight";
                const float contrast = (std::max(d.MeanLuminance(), s.MeanLuminance()) + 0.05f) /
                                       (std::min(d.MeanLuminance(), s.MeanLuminance()) + 0.05f);
                // The stripes are drawn for everyone, and only on the deadly slices.
                const bool byPattern = d.Stripes() >= 3.0f && s.Stripes() < 1.0f;
                if (vision == ColourVision::Typical) {
                    EXPECT_TRUE(byPattern) << "band edges per 100 pixels: deadly " << d.Stripes()
                                           << ", safe " << s.Stripes();
                }
                EXPECT_TRUE(contrast >= 3.0f || byPattern)
                    << NameOf(vision) << ": luminance contrast " << contrast
                    << ", band edges per 100 pixels: deadly " << d.Stripes() << ", safe "
                    << s.Stripes();
            }
        }
    }
}

}  // namespace
}  // namespace brimtol::test
