#include "services/leaderboard_item_controller.h"

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/wiring.h"
#include "engine/ui/color_contrast.h"

namespace brimtol {

namespace {

// How far a ranked row's backing moves from its rank colour to black or white.
constexpr float kPlateShade = 0.75f;

// The top five ranks wear fixed colours; other ranks keep the row's own.
bool RankColor(int rank, engine::Color& color) {
    static constexpr engine::Color kColors[] = {
        {1.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 235.0f / 255.0f, 4.0f / 255.0f, 1.0f},
        {0.0f, 0.0f, 1.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f},
        {1.0f, 0.0f, 1.0f, 1.0f},
    };
    if (rank < 1 || rank > 5) {
        return false;
    }
    color = kColors[rank - 1];
    return true;
}

}  // namespace

void LeaderboardItemController::OnSetup(int indexRank, const PlayerLeaderboardData& data) {
    transform().SetLocalScale(glm::vec3(1.0f));
    usernameTxt->SetText(std::to_string(indexRank) + ". " + data.Name());
    levelTxt->SetText("Level: " + std::to_string(data.Level()));
    engine::Color color;
    if (RankColor(indexRank, color)) {
        usernameTxt->SetColor(color);
        levelTxt->SetColor(color);
        plateImg->SetColor(engine::ContrastingShade(color, kPlateShade));
    }
}

void LeaderboardItemController::CheckWiring(engine::Wiring& wiring) const {
    wiring.Require("usernameTxt", usernameTxt);
    wiring.Require("levelTxt", levelTxt);
    wiring.Require("plateImg", plateImg);
}

}  // namespace brimtol
