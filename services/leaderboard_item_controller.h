#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "services/player_leaderboard_data.h"

namespace brimtol {

class PassingNote;

// One row of the leaderboard: rank and name, and level, coloured by rank. A tap on the row (a
// drag of the list is none) fetches the run that verified the name's level and watches it in the
// game scene; when there is none to watch, the board's note says so.
class LeaderboardItemController : public engine::Component {
  public:
    engine::Text* usernameTxt = nullptr;
    engine::Text* levelTxt = nullptr;
    // The row's backing. The top ranks' colours range from dark blue to light yellow, so
    // no one backing suits them all: a ranked row's backing is its colour shaded towards
    // whichever of black and white it reads on.
    engine::Image* plateImg = nullptr;
    // The board panel's note, shared by its rows.
    PassingNote* watchNote = nullptr;

    static constexpr const char* kNoRunNote = "No verified run yet";
    static constexpr const char* kUnplayableNote = "This run cannot be played here";
    static constexpr const char* kNoAnswerNote = "Could not fetch the run";

    void OnSetup(int indexRank, const PlayerLeaderboardData& data);
    // The name the row shows, as the board gave it.
    const std::string& Name() const { return name_; }
    // Fetches the row's run and, once it came while the board is still open and this game can
    // play it, closes the board and watches it. A tap while a fetch is under way, from any row,
    // does nothing.
    void WatchBtn();
    void CheckWiring(engine::Wiring& wiring) const override;

  private:
    std::string name_;
};

}  // namespace brimtol
