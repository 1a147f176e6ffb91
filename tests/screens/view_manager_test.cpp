/*
 * Checks the view manager's tweens (slide, scale, fade), its switching of views by scene name and
 * its single instance. The fixture builds one manager in a fresh world, and tests start tweens on
 * loose elements, step frames and read the element back. A tween takes its first step inside the
 * call that starts it, so some values are checked before any frame is stepped. A derived fixture
 * steps coarsely to show what happens when a step passes the end.
 */
#include "screens/view_manager.h"

#include <gtest/gtest.h>

#include <cmath>

#include "content/scenes/services_setup.h"
#include "content/scenes/view_manager_setup.h"
#include "engine/core/game_object.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "screens/home_view_controller.h"
#include "screens/ingame_view_controller.h"
#include "screens/loading_view_controller.h"
#include "screens_world.h"

namespace brimtol::test {
namespace {

// A view manager and one loose element to tween, in a world stepped at `dt`; the services
// registry too, which every scene builds before its views can be shown.
class ViewManagerTest : public ::testing::Test {
  protected:
    // The world comes first, as the registry and the manager are built inside it; the derived
    // fixture passes a coarser step through here.
    explicit ViewManagerTest(double dt = 1.0 / 60.0) : world(dt) {
        BuildServicesRegistry();
        views = BuildViewManager();
        // A first frame, so the tweens' first steps see this world's frame step.
        world.Step();
    }

    engine::RectTransform* Element(glm::vec2 position) {
        auto* rect = engine::GameObject::Create("Element")->AddComponent<engine::RectTransform>();
        rect->SetAnchoredPosition(position);
        return rect;
    }

    ScreensWorld world;
    ViewManager* views = nullptr;
};

TEST_F(ViewManagerTest, SlideLeavesAnElementThatRoundsOntoItsEndAlone) {
    // Both axes must round onto the end for the slide to be skipped. 13.5 rounds to 14, not 13, so
    // it moves; in the last case x matches but 0.6 rounds to 1, and that alone is enough.
    struct Case {
        glm::vec2 current;
        glm::vec2 end;
        bool moves;
    };
    // Rounding is to the nearest whole unit with halves to even.
    const Case cases[] = {
        {{12.4f, -0.4f}, {12.0f, 0.0f}, false}, {{12.5f, 0.5f}, {12.0f, 0.0f}, false},
        {{-0.5f, 2.5f}, {0.0f, 2.0f}, false},   {{13.5f, 0.0f}, {13.0f, 0.0f}, true},
        {{12.6f, 0.0f}, {12.0f, 0.0f}, true},   {{12.0f, 0.6f}, {12.0f, 0.0f}, true},
    };
    for (const Case& c : cases) {
        engine::RectTransform* rect = Element(c.current);
        // The start lies far from each current position, so even a few frames of a running slide
        // show up as a change.
        views->MoveRect(rect, {-300.0f, 40.0f}, c.end, 0.5f);
        world.Step(3);
        const glm::vec2 now = rect->anchoredPosition();
        if (c.moves) {
            EXPECT_NE(now, c.current) << c.current.x << "," << c.current.y;
        } else {
            EXPECT_EQ(now, c.current) << c.current.x << "," << c.current.y;
        }
    }
}

// With no time to run, the element is put on the start, x = -300, and never reaches the end, x =
// 0. Its own position (5, 5) does not round onto the end, so the slide is not skipped.
TEST_F(ViewManagerTest, SlideOfNoTimeLandsOnItsStart) {
    engine::RectTransform* rect = Element({5.0f, 5.0f});
    views->MoveRect(rect, {-300.0f, 40.0f}, {0.0f, 40.0f}, 0.0f);
    world.Step(5);
    EXPECT_EQ(rect->anchoredPosition(), glm::vec2(-300.0f, 40.0f));
}

TEST_F(ViewManagerTest, TweenOfADestroyedElementEndsQuietly) {
    engine::RectTransform* rect = Element({0.0f, 0.0f});
    views->MoveRect(rect, {0.0f, 0.0f}, {100.0f, 0.0f}, 0.5f);
    views->ScaleRect(rect, {0.0f, 0.0f}, {1.0f, 1.0f}, 0.5f);
    engine::GameObject::Destroy(&rect->gameObject());
    // 40 frames are 0.67 s, longer than both 0.5 s tweens. The element is gone, so only the
    // manager is looked at afterwards.
    world.Step(40);
    EXPECT_NE(ViewManager::Instance(), nullptr);
}

class CoarseTweenTest : public ViewManagerTest {
  protected:
    CoarseTweenTest() : ViewManagerTest(0.3) {}
};

TEST_F(CoarseTweenTest, SlideWhoseLastStepPassesTheEndStopsShortOfIt) {
    engine::RectTransform* rect = Element({-50.0f, 0.0f});
    // Steps of 0.3 s over 0.5 s: fractions 0.6, then 1.2, then the end.
    views->MoveRect(rect, {0.0f, 0.0f}, {100.0f, 0.0f}, 0.5f);
    // No frame has been stepped yet. At fraction 0.6 the ease gives 1 - 8 × 0.4^4 = 0.795, so x is
    // about 79.5.
    EXPECT_NEAR(rect->anchoredPosition().x, 100.0f * (1.0f - 8.0f * std::pow(0.4f, 4.0f)), 1e-3f);
    world.Step(4);
    // Fraction 1.2 is not clamped: its distance from 1 is 0.2, and 1 - 8 × 0.2^4 = 0.987 leaves x
    // at about 98.7. The spare frames show that nothing corrects it later.
    EXPECT_NEAR(rect->anchoredPosition().x, 100.0f * (1.0f - 8.0f * std::pow(0.2f, 4.0f)), 1e-3f);
    EXPECT_LT(rect->anchoredPosition().x, 100.0f);
}

TEST_F(ViewManagerTest, ScaleWritesZeroDepthAndEndsNearItsTarget) {
    engine::RectTransform* rect = Element({0.0f, 0.0f});
    views->ScaleRect(rect, {0.0f, 0.0f}, {1.0f, 1.0f}, 0.5f);
    EXPECT_EQ(rect->transform().LocalScale().z, 0.0f);
    world.StepSeconds(0.7);
    const glm::vec3 scale = rect->transform().LocalScale();
    EXPECT_NEAR(scale.x, 1.0f, 1e-3f);
    EXPECT_NEAR(scale.y, 1.0f, 1e-3f);
    EXPECT_EQ(scale.z, 0.0f);
}

TEST_F(ViewManagerTest, FadeKeepsTheColourAndEasesTheAlpha) {
    auto* image = Element({0.0f, 0.0f})->gameObject().AddComponent<engine::Image>();
    image->SetColor({0.2f, 0.4f, 0.6f, 1.0f});
    views->StartCoroutine(views->CRFadingImage(image, 1.0f, 0.0f, 0.5f));
    // Halfway after the first step and 14 frames: 15 steps of 1/60 s.
    world.Step(14);
    // 15 steps are 0.25 s of the 0.5 s fade, and the ease passes its middle value at half time.
    EXPECT_NEAR(image->color().a, 0.5f, 1e-3f);
    world.StepSeconds(0.5);
    EXPECT_NEAR(image->color().a, 0.0f, 1e-3f);
    EXPECT_EQ(image->color().r, 0.2f);
    EXPECT_EQ(image->color().b, 0.6f);
}

bool IsShown(const engine::Component* view) {
    return view->gameObject().activeSelf();
}

TEST_F(ViewManagerTest, OnlyTheThreeSceneNamesSwitchViews) {
    // Shows Home first, so that each unknown name below has a known state to leave alone. Names
    // must match exactly: a lower-case letter or a trailing space is enough to be ignored.
    views->OnLoadingSceneDone("Home");
    for (const char* name : {"home", "Boot", "", "Ingame "}) {
        views->OnLoadingSceneDone(name);
        EXPECT_TRUE(IsShown(views->HomeViewController())) << name;
        EXPECT_FALSE(IsShown(views->LoadingViewController())) << name;
        EXPECT_FALSE(IsShown(views->IngameViewController())) << name;
    }
    views->OnLoadingSceneDone("Ingame");
    EXPECT_FALSE(IsShown(views->HomeViewController()));
    EXPECT_TRUE(IsShown(views->IngameViewController()));
}

TEST_F(ViewManagerTest, ALaterViewManagerGivesWay) {
    ViewManager* copy = BuildViewManager();
    // The later manager is already marked destroyed when its build returns, with no frame stepped,
    // and the first one stays the instance.
    EXPECT_TRUE(copy->IsDestroyed());
    EXPECT_EQ(ViewManager::Instance(), views);
    EXPECT_TRUE(views->gameObject().IsDontDestroyOnLoad());
}

}  // namespace
}  // namespace brimtol::test
