/*
 * Builds small layouts by hand, draws them with the UI renderer into an offscreen target and
 * compares single pixels and pixel counts with what the layout asks for. Add hangs an element on
 * the canvas, Render draws the canvas on black and reads it back, and At finds the pixel of a
 * canvas point. The app is not stepped between these calls. The renderer's draw call and triangle
 * counts are read after a Render.
 */
#include <memory>

#include <gtest/gtest.h>

#include <GLES3/gl3.h>

#include "content/art/icons.h"
#include "engine/core/game_object.h"
#include "engine/platform/desktop/desktop_window.h"
#include "engine/platform/headless_app.h"
#include "engine/render/gl/gl_render_target.h"
#include "engine/render/gl/rgba_image.h"
#include "engine/render/gl/ui_renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace engine {
namespace {

// A hidden window for its GL context, a runtime and a canvas drawn offscreen at a
// quarter of the reference resolution (one pixel is four canvas units).
class UiRendererTest : public ::testing::Test {
  protected:
    // 270 * 4 = 1080 and 480 * 4 = 1920 give the canvas units covered; At relies on this factor of
    // four.
    static constexpr glm::ivec2 kSize{270, 480};

    void SetUp() override {
        WindowError error;
        window =
            DesktopWindow::Open({.width = kSize.x, .height = kSize.y, .visible = false}, error);
        // The skip leaves SetUp at once, but TearDown still runs, on pointers that are empty.
        if (window == nullptr) {
            GTEST_SKIP() << error.message;
        }
        app = std::make_unique<HeadlessApp>();
        Canvas::SetWindowArea({0.0f, 0.0f}, glm::vec2(kSize));
        canvas = GameObject::Create("canvas")->AddComponent<Canvas>();
        target = std::make_unique<GlRenderTarget>(kSize);
        renderer = std::make_unique<UiRenderer>();
    }

    void TearDown() override {
        // The renderer and the target go first, while the window's GL context still exists.
        renderer.reset();
        target.reset();
        app.reset();
        window.reset();
    }

    template <class T>
    T* Add(glm::vec2 position, glm::vec2 size) {
        // Each element becomes the last child of the canvas, so the order of the Add calls is the
        // order of drawing.
        GameObject* object = GameObject::Create("element", &canvas->transform());
        auto* rect = object->AddComponent<RectTransform>();
        rect->SetAnchoredPosition(position);
        rect->SetSizeDelta(size);
        return object->AddComponent<T>();
    }

    RgbaImage Render() {
        target->Bind();
        glViewport(0, 0, kSize.x, kSize.y);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        renderer->Draw(*canvas, kSize);
        return RgbaImage::ReadFramebuffer({0, 0, kSize.x, kSize.y});
    }

    // The pixel at a canvas point.
    static glm::u8vec4 At(const RgbaImage& image, glm::vec2 canvasPoint) {
        // Canvas points count from the centre with y upwards, pixels from the top left with y
        // downwards. The point (-396, 696) becomes column 135 - 99 = 36 and row 240 - 174 = 66.
        return image.At(static_cast<int>(kSize.x / 2 + canvasPoint.x / 4),
                        static_cast<int>(kSize.y / 2 - canvasPoint.y / 4));
    }

    std::unique_ptr<DesktopWindow> window;
    std::unique_ptr<HeadlessApp> app;
    Canvas* canvas = nullptr;
    std::unique_ptr<GlRenderTarget> target;
    std::unique_ptr<UiRenderer> renderer;
};

TEST_F(UiRendererTest, DrawsRectanglesTextAndIconsWhereTheLayoutPutsThem) {
    Image* card = Add<Image>({0, 500}, {800, 400});
    card->cornerRadius = 120.0f;
    Image* bar = Add<Image>({0, 0}, {800, 80});
    bar->SetColor({1, 0, 0, 1});
    bar->type = ImageType::FilledHorizontal;
    // The bar spans x from -400 to 400, so half a fill ends at 0; the checks look 200 units to
    // either side.
    bar->SetFillAmount(0.5f);
    Text* title = Add<Text>({0, -300}, {1000, 300});
    title->SetText("LEVEL");
    title->fontSize = 200.0f;
    title->SetColor({0, 1, 0, 1});
    Image* icon = Add<Image>({0, -700}, {300, 300});
    icon->sprite = brimtol::MakeIcon(brimtol::Icon::RateStar, 64);
    icon->SetColor({0, 0, 1, 1});

    const RgbaImage image = Render();
    EXPECT_EQ(renderer->DrawCalls(), 4)
        << "the atlas in runs that need one program each (card, bar, text), then the icon";
    // The quads are 1 + 1 + 5 + 1 = 8, two triangles each.
    EXPECT_EQ(renderer->Triangles(), 16u) << "two a quad: card, bar, five letters, icon";
    EXPECT_EQ(At(image, {0, 500}), glm::u8vec4(255, 255, 255, 255));
    // The card reaches from x -400 and up to y 700, so this point lies 4 units inside its square
    // corner, where a radius of 120 leaves nothing.
    EXPECT_EQ(At(image, {-396, 696}).r, 0) << "the rounded corner is cut away";
    EXPECT_EQ(At(image, {-396, 500}), glm::u8vec4(255, 255, 255, 255))
        << "its straight edge is not";
    EXPECT_EQ(At(image, {-200, 0}), glm::u8vec4(255, 0, 0, 255)) << "the filled half";
    EXPECT_EQ(At(image, {200, 0}).r, 0) << "the empty half";
    EXPECT_EQ(At(image, {0, -700}), glm::u8vec4(0, 0, 255, 255)) << "the star's centre";
    // The icon's square starts at (-150, -850), so the point is inside the square and black only
    // because the star does not reach there.
    EXPECT_EQ(At(image, {-140, -840}).b, 0) << "outside the star's points";

    int green = 0;
    int outside = 0;
    for (int y = 0; y < kSize.y; ++y) {
        for (int x = 0; x < kSize.x; ++x) {
            const glm::u8vec4 p = image.At(x, y);
            // Low red keeps out the white card, whose green is just as high.
            if (p.g > 128 && p.r < 64) {
                ++green;
                // The text's rectangle: 1000 x 300 units around (0, -300).
                const bool inside =
                    std::abs(x - kSize.x / 2) <= 125 && std::abs(y - (kSize.y / 2 + 75)) <= 38;
                outside += inside ? 0 : 1;
            }
        }
    }
    // Both are needed: with no glyphs drawn at all, none would lie outside either.
    EXPECT_GT(green, 300) << "the title's glyphs";
    EXPECT_EQ(outside, 0);
}

// The atlas's quads are drawn in runs by the program each needs: the runs keep the order of
// the layout, so a panel over text hides it and text over a panel shows.
TEST_F(UiRendererTest, PanelsAndTextOverlapInLayoutOrder) {
    struct Case {
        bool panelOnTop;
        glm::u8vec4 expected;
    };
    for (const Case& c : {Case{true, {255, 0, 0, 255}}, Case{false, {0, 255, 0, 255}}}) {
        // Clears the elements of the case before. Going from the last child down keeps the
        // remaining indices right while children are taken away.
        for (int i = canvas->transform().ChildCount() - 1; i >= 0; --i) {
            GameObject::Destroy(&canvas->transform().GetChild(i)->gameObject());
        }
        const auto addPanel = [this] { Add<Image>({0, 0}, {1000, 400})->SetColor({1, 0, 0, 1}); };
        if (!c.panelOnTop) {
            addPanel();
        }
        Text* text = Add<Text>({0, 0}, {1000, 400});
        text->SetText("MMMM");
        text->fontSize = 300.0f;
        text->SetColor({0, 1, 0, 1});
        if (c.panelOnTop) {
            addPanel();
        }
        const RgbaImage image = Render();
        int matching = 0;
        // The middle 200 x 40 pixels, 8000 in all, lie within the panel. Only exact colours count,
        // so blended glyph edges add nothing.
        for (int y = kSize.y / 2 - 20; y < kSize.y / 2 + 20; ++y) {
            for (int x = kSize.x / 2 - 100; x < kSize.x / 2 + 100; ++x) {
                matching += image.At(x, y) == c.expected ? 1 : 0;
            }
        }
        EXPECT_GT(matching, 200) << (c.panelOnTop ? "the panel hides the text" : "the text shows");
    }
}

TEST_F(UiRendererTest, AnUnchangedFrameDrawsTheSamePicture) {
    Text* text = Add<Text>({0, 0}, {800, 200});
    text->SetText("TAP TO PLAY");
    const RgbaImage first = Render();
    const RgbaImage second = Render();
    EXPECT_EQ(first.pixels(), second.pixels());
    // The count is that of the latest Draw alone: two frames were drawn and it is still one.
    EXPECT_EQ(renderer->DrawCalls(), 1);
}

}  // namespace
}  // namespace engine
