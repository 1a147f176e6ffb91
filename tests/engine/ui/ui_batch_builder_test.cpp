#include <gtest/gtest.h>

#include <algorithm>

#include "engine/diagnostics/heap_allocation_count.h"
#include "engine/render/mesh_builders.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_batch_builder.h"
#include "tests/engine/ui/ui_test_scene.h"

namespace engine {
namespace {

// A HUD-like screen: a panel with a title, a progress bar, an icon button and a
// name field.
struct SmallUi {
    explicit SmallUi(test::UiTestScene& scene) {
        panel = scene.Add<Image>("panel", {0, 0}, {900, 1200});
        panel->cornerRadius = 40.0f;
        title = scene.Add<Text>("title", {0, 400}, {800, 150}, &panel->transform());
        title->SetText("LEVEL 12");
        bar = scene.Add<Image>("bar", {0, 200}, {700, 40}, &panel->transform());
        bar->type = ImageType::FilledHorizontal;
        bar->SetFillAmount(0.4f);
        icon = scene.Add<Image>("home", {0, 0}, {150, 150}, &panel->transform());
        icon->sprite = BuildSoftDotSprite(64);
        icon->gameObject().AddComponent<Button>();
        Image* box = scene.Add<Image>("field", {0, -300}, {600, 120}, &panel->transform());
        field = box->gameObject().AddComponent<InputField>();
        field->textComponent = scene.Add<Text>("name", {0, 0}, {560, 100}, &box->transform());
        field->SetText("Ann");
    }

    Image* panel;
    Text* title;
    Image* bar;
    Image* icon;
    InputField* field;
};

TEST(UiBatchBuilderTest, QuadsShareABatchPerTextureUnlessThatWouldChangeWhatIsOnTop) {
    test::UiTestScene scene;
    SmallUi ui(scene);
    UiBatchBuilder builder;
    builder.Build(*scene.canvas, 0.5f, 0.0);
    // Everything but the icon comes from the font atlas; the field below the icon
    // overlaps nothing drawn since the panel, so it joins the panel's batch.
    ASSERT_EQ(builder.Batches().size(), 2u);
    EXPECT_EQ(builder.Batches()[0].sprite, nullptr);
    EXPECT_EQ(builder.Batches()[0].quadCount, 1 + 7 + 1 + 1 + 3)
        << "panel, 7 glyphs of LEVEL 12, bar, field, 3 glyphs of Ann";
    EXPECT_EQ(builder.Batches()[1].sprite, ui.icon->sprite);
    EXPECT_EQ(builder.Batches()[1].quadCount, 1);
    EXPECT_EQ(builder.Vertices()[0].shape.z, 40.0f) << "the panel, drawn first, under its children";

    // A badge over the icon must be drawn after it, and so must what follows it in
    // the atlas (the field): a second atlas batch.
    Text* badge = scene.Add<Text>("badge", {40, 40}, {60, 60}, &ui.icon->transform());
    badge->SetText("3");
    builder.Build(*scene.canvas, 0.5f, 0.0);
    ASSERT_EQ(builder.Batches().size(), 3u);
    EXPECT_EQ(builder.Batches()[0].quadCount, 1 + 7 + 1);
    EXPECT_EQ(builder.Batches()[2].sprite, nullptr);
    EXPECT_EQ(builder.Batches()[2].quadCount, 1 + 1 + 3);
    // Moved below everything by its sorting order, it joins the first batch again.
    badge->sortingOrder = -1;
    builder.Build(*scene.canvas, 0.5f, 0.0);
    ASSERT_EQ(builder.Batches().size(), 2u);
    EXPECT_EQ(builder.Batches()[0].quadCount, 14);

    int quads = 0;
    for (const UiBatch& batch : builder.Batches()) {
        EXPECT_EQ(batch.firstQuad, quads);
        quads += batch.quadCount;
    }
    EXPECT_EQ(quads, builder.QuadCount());
}

TEST(UiBatchBuilderTest, TheFocusedFieldShowsABlinkingCaretAfterItsText) {
    test::UiTestScene scene;
    SmallUi ui(scene);
    UiBatchBuilder builder;
    builder.Build(*scene.canvas, 0.5f, 0.0);
    const int unfocused = builder.QuadCount();
    EventSystem::Current().SetSelected(ui.field);
    builder.Build(*scene.canvas, 0.5f, 0.25);
    EXPECT_EQ(builder.QuadCount(), unfocused + 1);
    // The caret is the atlas batch's last quad.
    const UiVertex caret =
        builder.Vertices()[static_cast<std::size_t>(builder.Batches()[0].quadCount - 1) * 4];
    const RectTransform::Rect text = ui.field->textComponent->rectTransform()->CanvasRect();
    EXPECT_NEAR(caret.position.x, text.min.x + ui.field->textComponent->Layout().CaretPosition().x,
                1.0f);
    builder.Build(*scene.canvas, 0.5f, 0.75);
    EXPECT_EQ(builder.QuadCount(), unfocused) << "the caret's off phase";

    // Moved back a character, it stands before the last one.
    ui.field->MoveCaret(InputField::CaretMove::Left);
    builder.Build(*scene.canvas, 0.5f, 0.25);
    const UiVertex moved =
        builder.Vertices()[static_cast<std::size_t>(builder.Batches()[0].quadCount - 1) * 4];
    EXPECT_NEAR(moved.position.x, text.min.x + ui.field->textComponent->Layout().CaretPosition(2).x,
                1.0f);
    EXPECT_LT(moved.position.x, caret.position.x - 10.0f);
}

TEST(UiBatchBuilderTest, AClippedTextDrawsNothingOutsideItsRectangle) {
    test::UiTestScene scene;
    Text* name = scene.Add<Text>("name", {0, 0}, {300, 100});
    name->SetText("Maximilian Longname");
    UiBatchBuilder builder;
    const auto widest = [&] {
        builder.Build(*scene.canvas, 0.5f, 0.0);
        float right = 0.0f;
        for (const UiVertex& v : builder.Vertices()) {
            right = std::max(right, v.position.x);
        }
        return right;
    };
    EXPECT_GT(widest(), 200.0f) << "unclipped, it runs past its right edge at 150";
    name->clipToRect = true;
    EXPECT_LE(widest(), 150.0f + 1e-3f);
    EXPECT_GT(builder.QuadCount(), 5);
}

TEST(UiBatchBuilderTest, ASteadyFrameOfAnUnchangedUiAllocatesNothing) {
    test::UiTestScene scene;
    SmallUi ui(scene);
    UiBatchBuilder builder;
    EventSystem::Current().SetSelected(ui.field);
    // The pointer is held on the button and wanders on and off it.
    Input::QueuePress(scene.Pixels({0, 0}));
    const auto frame = [&](int i) {
        Input::QueueMove(scene.Pixels({i % 2 == 0 ? 0.0f : 300.0f, 0.0f}));
        // The game keeps writing the same values, as views do each frame.
        ui.title->SetText("LEVEL 12");
        ui.bar->SetFillAmount(0.4f);
        scene.app.Step();
        builder.Build(*scene.canvas, 0.5f, i * 0.3);
    };
    // Texts that shrink to fit their boxes are measured once, not per frame.
    ui.title->fontSize = 400.0f;
    ui.title->bestFit = true;
    Text* message = scene.Add<Text>("message", {0, 500}, {600, 90}, &ui.panel->transform());
    message->SetText("Please Choose A Different Username !");
    message->wrap = true;
    message->bestFit = true;
    for (int i = 0; i < 5; ++i) {
        frame(i);
    }
    ASSERT_LT(ui.title->Layout().FontSize(), 200.0f);
    ASSERT_LT(message->Layout().FontSize(), message->fontSize);
    const std::size_t before = HeapAllocationCount();
    for (int i = 5; i < 65; ++i) {
        frame(i);
    }
    EXPECT_EQ(HeapAllocationCount(), before);
}

}  // namespace
}  // namespace engine
