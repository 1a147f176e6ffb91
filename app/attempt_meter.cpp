/*
 * Measures one attempt at a time, fed once per frame through AfterFrame. A manager it does not
 * hold yet, seen playing, makes Begin reset every figure and count the tower's parts once. That
 * frame and the later ones add their time and the pillar's turn since the frame before, until an
 * end state sets over_ and freezes the figures.
 */
#include "app/attempt_meter.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/portable_math.h"
#include "gameplay/center_pillar_controller.h"
#include "gameplay/ingame_manager.h"
#include "gameplay/stack_controller.h"
#include "gameplay/stack_part_controller.h"

namespace brimtol {

namespace {

glm::quat PillarRotation(const IngameManager& manager) {
    return manager.centerPillarControl != nullptr
               ? manager.centerPillarControl->transform().Rotation()
               : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
}

// The angle of the turn from `from` to `to`, in degrees; exact for small turns too.
double TurnBetween(const glm::quat& from, const glm::quat& to) {
    const glm::quat step = glm::inverse(from) * to;
    const double axis = glm::length(glm::vec3(step.x, step.y, step.z));
    // The vector part's length is the sine of half the angle and w its cosine: a 90 degree turn
    // gives 0.7071 for both, so 45 degrees, doubled. As q and -q are the same rotation, abs picks
    // the shorter way round.
    return glm::degrees(2.0 * engine::portable::Atan2(axis, std::abs(static_cast<double>(step.w))));
}

}  // namespace

void AttemptMeter::Begin(IngameManager& manager) {
    *this = AttemptMeter{};
    attempt_ = &manager;
    pillarRotation_ = PillarRotation(manager);
    int parts = 0;
    int deadly = 0;
    for (const StackController* ring : StackController::All()) {
        if (!ring->gameObject().activeInHierarchy()) {
            continue;
        }
        for (const StackPartController* part : ring->stackPartControls) {
            ++parts;
            deadly += part->IsDeadlyPart() ? 1 : 0;
        }
    }
    deadlyShare_ = parts > 0 ? static_cast<double>(deadly) / parts : 0.0;
}

void AttemptMeter::AfterFrame(IngameManager* manager, float dt) {
    if (manager == nullptr) {
        return;
    }
    const IngameState state = manager->IngameState();
    if (attempt_.Get() != manager) {
        if (state != IngameState::Ingame_Playing) {
            return;
        }
        Begin(*manager);
    }
    if (over_) {
        return;
    }
    seconds_ += dt;
    const glm::quat rotation = PillarRotation(*manager);
    turned_ += TurnBetween(pillarRotation_, rotation);
    pillarRotation_ = rotation;
    // Set last, so the frame that ends the attempt is still measured.
    over_ = state == IngameState::Ingame_CompletedLevel || state == IngameState::Ingame_GameOver;
}

}  // namespace brimtol
