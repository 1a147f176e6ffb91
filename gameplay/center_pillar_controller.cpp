#include "gameplay/center_pillar_controller.h"

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"

namespace brimtol {

void CenterPillarController::OnSetup(CenterPillarData centerPillarData) {
    if (engine::Random::value() > 0.5f) {
        turn *= -1;
    }
    StartCoroutine(CRRotating(centerPillarData));
}

engine::Routine CenterPillarController::CRRotating(CenterPillarData data) {
    // Valid level data has turning times above 0; a range entirely at or below 0
    // would redraw phases forever within one frame, so such a phase lasts one frame.
    const bool noPositiveTime = data.MaxRotatingTime() <= 0.0f;
    glm::vec3 rotateDir(0.0f);
    for (;;) {
        turn = -turn;
        rotateDir = turn < 0 ? glm::vec3(0, -1, 0) : glm::vec3(0, 1, 0);
        timeTemp = engine::Random::Range(data.MinRotatingTime(), data.MaxRotatingTime());
        rotatingSpeed = engine::Random::Range(data.MinRotatingSpeed(), data.MaxRotatingSpeed());
        if (noPositiveTime) {
            timeTemp = engine::Time::DeltaTime();
        }
        while (timeTemp > 0.0f) {
            timeTemp -= engine::Time::DeltaTime();
            co_await engine::WaitFrame{};
            engine::Transform& t = transform();
            t.SetEulerAngles(t.EulerAngles() +
                             rotateDir * rotatingSpeed * engine::Time::DeltaTime());
        }
    }
}

}  // namespace brimtol
