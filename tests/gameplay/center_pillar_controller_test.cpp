#include "gameplay/center_pillar_controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/platform/headless_app.h"

namespace brimtol {
namespace {

// Sets the pillar up from its Start, as the level start does: inside the first frame.
struct PillarStarter : engine::Component {
    CenterPillarController* pillar = nullptr;
    CenterPillarData data;
    void Start() override { pillar->OnSetup(data); }
};

// The signed change of yaw, in (-180, 180].
float YawStep(float from, float to) {
    float d = std::fmod(to - from, 360.0f);
    if (d > 180.0f) {
        d -= 360.0f;
    } else if (d <= -180.0f) {
        d += 360.0f;
    }
    return d;
}

TEST(CenterPillarControllerTest, FirstDirectionFollowsTheTossAndPhasesAlternate) {
    // Equal bounds: every phase lasts 2 s at 90 degrees per second. At 0.25 s per frame that
    // is eight turning steps of 22.5 degrees, 180 degrees per phase. (Frames longer than 1/3 s
    // are clamped by the engine, so 0.5 s frames cannot be used here.)
    constexpr double kDt = 0.25;
    constexpr int kStepsPerPhase = 8;
    std::set<int> firstSigns;
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        engine::HeadlessApp app{kDt};
        engine::Random::InitState(seed);
        const float r = engine::Random::value();
        const int firstSign = r > 0.5f ? 1 : -1;
        firstSigns.insert(firstSign);
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", r " << r);

        auto* pillar = engine::GameObject::Create("Pillar")->AddComponent<CenterPillarController>();
        auto* starter = engine::GameObject::Create("Starter")->AddComponent<PillarStarter>();
        starter->pillar = pillar;
        starter->data.SetMinRotatingSpeed(90.0f);
        starter->data.SetMaxRotatingSpeed(90.0f);
        starter->data.SetMinRotatingTime(2.0f);
        starter->data.SetMaxRotatingTime(2.0f);
        engine::Random::InitState(seed);
        app.Step();
        float yaw = pillar->transform().EulerAngles().y;
        EXPECT_EQ(yaw, 0.0f) << "turned in the frame of its set-up";

        for (int phase = 0; phase < 3; ++phase) {
            const float expected = (phase % 2 == 0 ? 1.0f : -1.0f) * firstSign * 22.5f;
            for (int step = 0; step < kStepsPerPhase; ++step) {
                app.Step();
                const float now = pillar->transform().EulerAngles().y;
                EXPECT_NEAR(YawStep(yaw, now), expected, 1e-3f)
                    << "phase " << phase << ", step " << step;
                yaw = now;
            }
        }
        EXPECT_NEAR(pillar->transform().EulerAngles().x, 0.0f, 1e-3f);
        EXPECT_NEAR(pillar->transform().EulerAngles().z, 0.0f, 1e-3f);
    }
    EXPECT_EQ(firstSigns, (std::set<int>{-1, 1})) << "the seeds did not cover both halves";
}

}  // namespace
}  // namespace brimtol
