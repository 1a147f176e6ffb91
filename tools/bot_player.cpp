#include "tools/bot_player.h"

#include <algorithm>
#include <cmath>

#include "content/scenes/ingame_scene.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "gameplay/center_pillar_controller.h"
#include "gameplay/ingame_manager.h"
#include "gameplay/player_controller.h"
#include "gameplay/stack_controller.h"
#include "gameplay/stack_part_controller.h"
#include "screens/end_game_view_controller.h"
#include "screens/home_view_controller.h"
#include "screens/ingame_view_controller.h"
#include "screens/view_manager.h"
#include "tools/view_name.h"

namespace brimtol {

namespace {

constexpr int kHorizonFrames = 90;
// Input read in a frame acts on the next frame's motion, so rings reached within
// this many frames are decided already and the bot looks past them.
constexpr int kDecisionLagFrames = 3;
// A view is tapped once its elements have slid in.
constexpr double kSettleSeconds = 0.6;

// Active, whole rings below the ball, highest first (at most `count`).
int RingsBelow(float ballBottom, StackController** out, int count) {
    int found = 0;
    for (StackController* ring : StackController::All()) {
        if (!ring->gameObject().activeInHierarchy() || ring->IsShattered() ||
            ring->GetTopYAxis() > ballBottom + 0.1f) {
            continue;
        }
        int slot = found < count ? found++ : count;
        if (slot == count) {
            if (ring->GetTopYAxis() <= out[count - 1]->GetTopYAxis()) {
                continue;
            }
            slot = count - 1;
        }
        out[slot] = ring;
        for (int i = slot; i > 0 && out[i]->GetTopYAxis() > out[i - 1]->GetTopYAxis(); --i) {
            std::swap(out[i], out[i - 1]);
        }
    }
    return found;
}

}  // namespace

int BotPlayer::FramesToReach(const StackController& ring, float dt) {
    const PlayerController& ball = *PlayerController::Instance();
    const float g = ball.fallDownVelocity;
    float v = ball.CurrentJumpVelocity();
    float bottom = ball.transform().Position().y - IngameLayout::kBallRadius;
    const float target = ring.GetTopYAxis() + 0.1f;
    for (int frame = 1; frame <= kHorizonFrames; ++frame) {
        bottom += v * dt + 0.5f * g * dt * dt;
        v = std::min(v, g * 0.25f) + g * dt;
        if (bottom <= target) {
            return frame;
        }
    }
    return -1;
}

bool BotPlayer::IsSafeAfter(const StackController& ring, float seconds) {
    const IngameManager* manager = IngameManager::Instance();
    const CenterPillarController* pillar =
        manager != nullptr ? manager->centerPillarControl : nullptr;
    float yaw = ring.transform().EulerAngles().y;
    if (pillar != nullptr) {
        yaw += (pillar->turn < 0 ? -1.0f : 1.0f) * pillar->RotatingSpeed() * seconds;
    }
    const int parts = static_cast<int>(ring.stackPartControls.size());
    const float step = 360.0f / static_cast<float>(parts);
    // The ball faces the tower from -z: 180 degrees in the ring's own turn.
    float slot = std::fmod((180.0f - yaw) / step, static_cast<float>(parts));
    if (slot < 0.0f) {
        slot += static_cast<float>(parts);
    }
    const int nearest = static_cast<int>(std::lround(slot)) % parts;
    const float offset = slot - std::round(slot);
    const auto deadly = [&](int index) {
        return ring.stackPartControls[static_cast<std::size_t>((index + parts) % parts)]
            ->IsDeadlyPart();
    };
    // Near a slice border, the neighbour on that side must be safe too.
    const int neighbour = offset >= 0.0f ? nearest + 1 : nearest - 1;
    return !deadly(nearest) && !(std::abs(offset) > 0.25f && deadly(neighbour));
}

bool BotPlayer::WantsHold(float dt) const {
    const PlayerController* ball = PlayerController::Instance();
    if (ball == nullptr || ball->PlayerState() != PlayerState::Player_Living) {
        return false;
    }
    if (ball->IsImmortal()) {
        return true;
    }
    StackController* rings[3] = {};
    const float ballBottom = ball->transform().Position().y - IngameLayout::kBallRadius;
    const int count = RingsBelow(ballBottom, rings, 3);
    for (int i = 0; i < count; ++i) {
        const int frames = FramesToReach(*rings[i], dt);
        if (frames < 0) {
            break;
        }
        if (!IsSafeAfter(*rings[i], static_cast<float>(frames) * dt)) {
            return false;
        }
        if (frames > kDecisionLagFrames) {
            break;
        }
    }
    return true;
}

std::optional<glm::vec2> BotPlayer::TapPoint(std::string_view view) {
    const ViewManager* views = ViewManager::Instance();
    if (view == "home") {
        // The prompt lies on the play area, clear of every other button.
        return views->HomeViewController()->tapToPlayTextTrans->CanvasRect().Center();
    }
    if (view == "end") {
        // The headline is no button, so a press there continues.
        const EndGameViewController* end = views->IngameViewController()->endGameViewControl;
        return end->levelResultTxt->rectTransform()->CanvasRect().Center();
    }
    return std::nullopt;
}

std::optional<glm::vec2> BotPlayer::WantsTap() {
    const std::string_view view = ViewName();
    const double now = engine::Time::GameTime();
    if (view != watchedView_) {
        watchedView_ = view;
        watchedSince_ = now;
        tapped_ = false;
    }
    if (tapped_ || now - watchedSince_ < kSettleSeconds) {
        return std::nullopt;
    }
    const std::optional<glm::vec2> point = TapPoint(view);
    tapped_ = point.has_value();
    return point;
}

}  // namespace brimtol
