#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/prefab.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "services/leaderboard_manager.h"
#include "services/player_leaderboard_data.h"

namespace brimtol {

class LeaderboardItemController;

// The leaderboard panel of the home screen: checks the device is online, asks for a
// unique name while none is stored (on a verified board, attached to the player's entry), then
// shows the board best first, a row every 0.05 s, with the player's own rank and level on a line
// of their own.
class LeaderboardViewController : public engine::Component {
  public:
    engine::GameObject* noInternetConectionView = nullptr;
    engine::GameObject* setUsernameView = nullptr;
    engine::InputField* usernameInputField = nullptr;
    engine::Text* errorTxt = nullptr;
    engine::GameObject* leaderboardView = nullptr;
    engine::Text* localUsernameTxt = nullptr;
    engine::Text* localLevelTxt = nullptr;
    engine::RectTransform* contentTrans = nullptr;
    // The row template; rows are cloned from it and pooled. The content lays its
    // rows out.
    engine::Prefab leaderboardItemControlPrefab;

    void OnShow();
    void ConfirmBtn();
    void CloseBtn();
    void CheckWiring(engine::Wiring& wiring) const override;

    // Whether a typed name may be tried on the board (before trimming). Beyond the
    // pattern, "|" and white space other than the plain space are refused: they
    // would break the board's reply format for every player.
    static bool IsAcceptableName(std::string_view name);
    const std::vector<LeaderboardItemController*>& ListLeaderboardItemControl() const {
        return listLeaderboardItemControl;
    }

  private:
    void ConnectivityHandler(bool isConnect);
    void NameCheckHandler(bool isExists);
    // Asks the board for the name; the classic flow comes here once the downloaded board does
    // not hold it, and the board may still refuse it as like another's.
    void AttachName(const std::string& name);
    void NameAttachedHandler(LeaderboardManager::NameOutcome outcome);
    void ShowBoard();
    void BoardHandler(std::vector<PlayerLeaderboardData> data);
    void ShowError(const char* message);
    void CreateItemsAndSetLocalUser();
    engine::Routine CRCreatingLeaderboardItems(std::vector<PlayerLeaderboardData> data,
                                               int maxItem);
    LeaderboardItemController* GetLeaderboardItemControl();

    std::vector<LeaderboardItemController*> listLeaderboardItemControl;
};

}  // namespace brimtol
