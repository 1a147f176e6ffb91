#include "services/leaderboard_item_controller.h"

#include <memory>
#include <optional>
#include <string>

#include "engine/core/game_context.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/object_ref.h"
#include "engine/core/time.h"
#include "engine/core/wiring.h"
#include "engine/ui/color_contrast.h"
#include "gameplay/replay_playback.h"
#include "screens/passing_note.h"
#include "screens/view_manager.h"
#include "screens/watch_view_controller.h"
#include "services/leaderboard_manager.h"
#include "services/leaderboard_view_controller.h"
#include "services/services_manager.h"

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

// One fetch for the whole board: a second tap must not queue a second watch. One whose answer
// never came (its routine stopped with the client) gives way once any answer would have come.
constexpr double kFetchGivesWaySeconds = 20.0;

struct WatchFetch {
    std::optional<double> since;
};

std::optional<double>& FetchSince() {
    return engine::GameContext::Current().State<WatchFetch>().since;
}

bool FetchUnderWay() {
    const std::optional<double>& since = FetchSince();
    return since && engine::Time::GameTime() - *since < kFetchGivesWaySeconds;
}

// The run came, or the board said it has none: the board's note says what went wrong, or the
// board closes and the game scene plays the run under the name.
void WatchFetchedRun(PassingNote& note, const std::string& name,
                     const LeaderboardManager::StoredReplay& stored) {
    using Outcome = LeaderboardManager::StoredReplay::Outcome;
    if (stored.outcome != Outcome::Found) {
        note.Show(stored.outcome == Outcome::None ? LeaderboardItemController::kNoRunNote
                                                  : LeaderboardItemController::kNoAnswerNote);
        return;
    }
    std::string error;
    std::shared_ptr<const Replay> replay = ReplayPlayback::ReadWatchable(stored.text, error);
    if (replay == nullptr) {
        // The service's run, not the player's doing: said on the board, and why in the log.
        engine::Log::Warning("the board's run of an entry cannot be watched: " + error);
        note.Show(LeaderboardItemController::kUnplayableNote);
        return;
    }
    const int level = replay->level;
    ReplayPlayback::Queue(std::move(replay), ReplayPlayback::Mode::Watch,
                          WatchViewController::Caption(name, level));
    // Home comes back without the board once the run is left.
    if (auto* board = note.gameObject().GetComponentInParent<LeaderboardViewController>()) {
        board->gameObject().SetActive(false);
    }
    ViewManager::Instance()->LoadScene("Ingame", 0.3f);
}

}  // namespace

void LeaderboardItemController::OnSetup(int indexRank, const PlayerLeaderboardData& data) {
    transform().SetLocalScale(glm::vec3(1.0f));
    name_ = data.Name();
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
    wiring.Require("watchNote", watchNote);
}

void LeaderboardItemController::WatchBtn() {
    ViewManager::Instance()->PlayClickButtonSound();
    if (FetchUnderWay()) {
        return;
    }
    FetchSince() = engine::Time::GameTime();
    // The row may go back to the pool before the answer comes (the board lays its rows out
    // again); the board's note stays while the board is open.
    const engine::Ref<PassingNote> note(watchNote);
    ServicesManager::Instance()->LeaderboardManager()->GetReplay(
        name_, [note, name = name_](LeaderboardManager::StoredReplay stored) {
            FetchSince().reset();
            if (PassingNote* open = note.Get();
                open != nullptr && open->gameObject().activeInHierarchy()) {
                WatchFetchedRun(*open, name, stored);
            }
        });
}

}  // namespace brimtol
