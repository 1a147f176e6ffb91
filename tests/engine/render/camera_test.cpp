#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/platform/headless_app.h"
#include "engine/render/camera.h"

namespace engine {
namespace {

TEST(CameraTest, WorldToScreenPointFollowsTheCameraForwardAlongPlusZ) {
    HeadlessApp app;
    Camera* camera = GameObject::Create("camera")->AddComponent<Camera>();
    camera->transform().SetPosition({0, 5, -10});
    const glm::vec2 viewport(540, 960);
    const struct {
        glm::vec3 yawPitchRoll;
        glm::vec3 world;
        float x;  // pixels from the left; < 0: left half, > 0: right half, 0: centre
        float y;  // likewise from the top
    } cases[] = {
        {{0, 0, 0}, {0, 5, 0}, 0, 0},
        {{0, 0, 0}, {0, 5, 50}, 0, 0},
        {{0, 0, 0}, {0, 8, 0}, 0, -1},                  // above: nearer the top
        {{0, 0, 0}, {-2, 5, 0}, 1, 0},                  // local -x is the right of the picture
        {{0, 90, 0}, {10, 5, -10}, 0, 0},               // turned to look along +x
        {{30, 0, 0}, {0, 5 - 10 * 0.57735f, 0}, 0, 0},  // pitched down by 30 degrees
    };
    for (const auto& c : cases) {
        camera->transform().SetEulerAngles(c.yawPitchRoll);
        const glm::vec3 screen = camera->WorldToScreenPoint(c.world, viewport);
        const float dx = screen.x - viewport.x / 2;
        const float dy = screen.y - viewport.y / 2;
        if (c.x == 0) {
            EXPECT_NEAR(dx, 0.0f, 1e-2f);
        } else {
            EXPECT_GT(dx * c.x, 10.0f);
        }
        if (c.y == 0) {
            EXPECT_NEAR(dy, 0.0f, 1e-2f);
        } else {
            EXPECT_GT(dy * c.y, 10.0f);
        }
        EXPECT_GT(screen.z, 0.0f);
        EXPECT_LT(screen.z, 1.0f);
    }
}

TEST(CameraTest, DepthRunsFromTheNearToTheFarPlaneAndIsNegativeBehind) {
    HeadlessApp app;
    Camera* camera = GameObject::Create("camera")->AddComponent<Camera>();
    const glm::vec2 viewport(100, 100);
    EXPECT_NEAR(camera->WorldToScreenPoint({0, 0, camera->nearPlane}, viewport).z, 0.0f, 1e-4f);
    EXPECT_NEAR(camera->WorldToScreenPoint({0, 0, camera->farPlane}, viewport).z, 1.0f, 1e-4f);
    EXPECT_LT(camera->WorldToScreenPoint({0, 0, -5}, viewport).z, 0.0f);
    // The edge of the vertical field of view maps to the top of the viewport.
    const float edge = std::tan(glm::radians(camera->fieldOfViewDegrees / 2)) * 10.0f;
    EXPECT_NEAR(camera->WorldToScreenPoint({0, edge, 10}, viewport).y, 0.0f, 1e-2f);
}

TEST(CameraTest, MainIsTheEarliestCreatedActiveCamera) {
    HeadlessApp app;
    EXPECT_EQ(Camera::main(), nullptr);
    Camera* first = GameObject::Create("first")->AddComponent<Camera>();
    Camera* second = GameObject::Create("second")->AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), first);
    first->gameObject().SetActive(false);
    EXPECT_EQ(Camera::main(), second);
    first->gameObject().SetActive(true);  // creation order counts, not enabling order
    EXPECT_EQ(Camera::main(), first);
    GameObject::Destroy(&first->gameObject());
    GameObject::Destroy(&second->gameObject());
    EXPECT_EQ(Camera::main(), nullptr);
}

}  // namespace
}  // namespace engine
