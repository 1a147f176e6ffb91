/*
 * Checks the fill of an image, first as a stored value and then as the quad that the batch builder
 * makes from it. The fill is set, the canvas is built, and the vertices are compared with the part
 * of the bar that should show.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "engine/ui/image.h"
#include "engine/ui/ui_batch_builder.h"
#include "tests/engine/ui/ui_test_scene.h"

namespace engine {
namespace {

TEST(ImageTest, FillAmountIsClampedToZeroToOne) {
    test::UiTestScene scene;
    Image* image = scene.Add<Image>("bar", {0, 0}, {400, 40});
    // A NaN fails both comparisons of a plain clamp and would pass straight through, so it needs
    // its own handling to read as 0.
    const struct {
        float set;
        float read;
    } cases[] = {
        {0.25f, 0.25f},
        {-0.5f, 0.0f},
        {1.0f, 1.0f},
        {4.0f / 3.0f, 1.0f},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f},
        {std::numeric_limits<float>::infinity(), 1.0f},
    };
    for (const auto& c : cases) {
        image->SetFillAmount(c.set);
        EXPECT_EQ(image->fillAmount(), c.read) << c.set;
    }
}

TEST(ImageTest, AHorizontalFillDrawsTheLeftPartOfTheBar) {
    test::UiTestScene scene;
    Image* image = scene.Add<Image>("bar", {0, 0}, {400, 40});
    image->type = ImageType::FilledHorizontal;
    image->cornerRadius = 20.0f;
    UiBatchBuilder builder;
    for (float fill : {0.25f, 1.0f}) {
        image->SetFillAmount(fill);
        builder.Build(*scene.canvas, 0.5f, 0.0);
        ASSERT_EQ(builder.QuadCount(), 1);
        // Fetched again after each Build, since a rebuild may move the vertices. At fill 0.25 the
        // right edge is -200 + 400 * 0.25 = -100.
        const UiVertex* v = builder.Vertices().data();
        EXPECT_FLOAT_EQ(v[0].position.x, -200.0f);
        EXPECT_FLOAT_EQ(v[1].position.x, -200.0f + 400.0f * fill) << fill;
        // The rounded shape is that of the whole bar, so the cut edge stays square.
        EXPECT_EQ(v[0].shape, glm::vec3(200.0f, 20.0f, 20.0f));
        EXPECT_FLOAT_EQ(v[1].local.x, -200.0f + 400.0f * fill) << fill;
    }
    // An empty bar gives no quad at all, not one of zero width.
    image->SetFillAmount(0.0f);
    builder.Build(*scene.canvas, 0.5f, 0.0);
    EXPECT_EQ(builder.QuadCount(), 0);
}

}  // namespace
}  // namespace engine
