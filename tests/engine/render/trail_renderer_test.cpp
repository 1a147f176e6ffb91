/*
 * Steps a headless app with a trail on a falling or resting object and checks the points it
 * records. One point is added per frame, newest first, and points leave by age or when the
 * capacity is reached. The faller drops one unit per frame, so a point's height tells in which
 * frame it was recorded.
 */
#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/platform/headless_app.h"
#include "engine/render/trail_renderer.h"

namespace engine {
namespace {

// Moves its object down by one unit per frame, like a falling ball.
class Faller : public Component {
  public:
    void Update() override { transform().SetPosition(transform().Position() - glm::vec3(0, 1, 0)); }
};

TEST(TrailRendererTest, KeepsTheRecentPathNewestFirstAndDropsOldPoints) {
    HeadlessApp app{0.05};
    GameObject* ball = GameObject::Create("ball");
    ball->AddComponent<Faller>();
    auto* trail = ball->AddComponent<TrailRenderer>();
    // Between 0.30 and 0.35, so rounding in the summed ages cannot decide whether the seventh
    // point stays.
    trail->time = 0.32f;
    app.Step(20);

    const auto& points = trail->points();
    ASSERT_EQ(points.size(), 7u);  // ages 0, 0.05, ..., 0.3
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(points[i].age, 0.05f * static_cast<float>(i), 1e-4f);
        // The newest point is at -20 after 20 frames, so it is recorded after that frame's move.
        EXPECT_NEAR(points[i].position.y, -20.0f + static_cast<float>(i), 1e-4f);
    }
    EXPECT_FLOAT_EQ(trail->WidthAt(0.0f), trail->startWidth);
    // 0.16 is half of the trail's time and gives the mean width; ages past the time, as below,
    // keep the end width.
    EXPECT_FLOAT_EQ(trail->WidthAt(0.16f), (trail->startWidth + trail->endWidth) / 2);
    EXPECT_FLOAT_EQ(trail->WidthAt(1.0f), trail->endWidth);
}

TEST(TrailRendererTest, SwitchedBackOnItStartsAfresh) {
    HeadlessApp app{0.05};
    GameObject* ball = GameObject::Create("ball");
    ball->AddComponent<Faller>();
    // The trail sits on a child, so switching it off leaves the ball falling.
    GameObject* trailObject = GameObject::Create("trail", &ball->transform());
    auto* trail = trailObject->AddComponent<TrailRenderer>();
    app.Step(5);
    trailObject->SetActive(false);
    app.Step(5);
    trailObject->SetActive(true);
    EXPECT_TRUE(trail->points().empty());
    app.Step();
    ASSERT_EQ(trail->points().size(), 1u);
    // 5 + 5 + 1 frames have moved the ball to -11; the path covered while off is not filled in.
    EXPECT_NEAR(trail->points().front().position.y, -11.0f, 1e-4f);
}

TEST(TrailRendererTest, ALongTrailKeepsAtMostItsCapacity) {
    HeadlessApp app{0.01};
    auto* trail = GameObject::Create("ball")->AddComponent<TrailRenderer>();
    // Long enough that age removes nothing, leaving the capacity as the only limit.
    trail->time = 100.0f;
    app.Step(static_cast<int>(TrailRenderer::kMaxPoints) + 50);
    EXPECT_EQ(trail->points().size(), TrailRenderer::kMaxPoints);
    // The last point is kMaxPoints - 1 frames old, which shows that the oldest points were
    // dropped, not the newest. The object never moves, so a resting one records points too.
    EXPECT_NEAR(trail->points().back().age, 0.01f * (TrailRenderer::kMaxPoints - 1), 1e-3f);
}

}  // namespace
}  // namespace engine
