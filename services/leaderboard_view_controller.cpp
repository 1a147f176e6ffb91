/*
 * Runs the leaderboard panel as a chain of answers from the online client. OnShow starts a
 * connectivity probe, whose answer picks the offline notice, the name form or the board; a
 * confirmed name passes local checks and then the board's own answer before ShowBoard. Showing the
 * board downloads it and hands the entries to a routine that fills rows one at a time. Rows are
 * pooled in listLeaderboardItemControl, where being inactive marks a row as free, so old rows must
 * be hidden before a refill and a taken row activated before the next is asked for.
 */
#include "services/leaderboard_view_controller.h"

#include <algorithm>
#include <regex>

#include "engine/core/game_object.h"
#include "engine/core/object_ref.h"
#include "engine/core/wiring.h"
#include "engine/platform/preferences.h"
#include "records/preference_key.h"
#include "screens/view_manager.h"
#include "server/name_rules.h"
#include "services/leaderboard_item_controller.h"
#include "services/leaderboard_manager.h"
#include "services/services_manager.h"

namespace brimtol {

namespace {

// The screen lives in the home scene, whose registry and view manager outlive it.
LeaderboardManager& Client() {
    return *ServicesManager::Instance()->LeaderboardManager();
}

void ClickSound() {
    ViewManager::Instance()->PlayClickButtonSound();
}

// Compares against a fixed list, so the locale has no say and a negative char, as UTF-8 text can
// hold, needs no cast as it would for std::isspace.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string Trimmed(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsSpace(text.back())) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

std::string SavedName() {
    return engine::Preferences::Current().GetString(PreferenceKey::SAVED_USER_NAME_PPK, "");
}

}  // namespace

// The pattern needs at least two characters and has no digits: "Al" and "A " pass, "A" and "Bob7"
// do not. A leading space fails as well, so for an accepted name Trimmed can only take spaces off
// the end.
bool LeaderboardViewController::IsAcceptableName(std::string_view name) {
    // One character from A to z (letters and [ \ ] ^ _ `), then at least one of those,
    // "|", "." or white space.
    static const std::regex pattern("^[A-z][A-z|\\.|\\s]+$");
    const bool breaksTheBoard = std::any_of(
        name.begin(), name.end(), [](char c) { return c == '|' || (IsSpace(c) && c != ' '); });
    return !breaksTheBoard && std::regex_match(name.begin(), name.end(), pattern);
}

// The handlers use these fields without testing for null, so each one has to be set before the
// panel is shown.
void LeaderboardViewController::CheckWiring(engine::Wiring& wiring) const {
    wiring.Require("noInternetConectionView", noInternetConectionView);
    wiring.Require("setUsernameView", setUsernameView);
    wiring.Require("usernameInputField", usernameInputField);
    wiring.Require("errorTxt", errorTxt);
    wiring.Require("leaderboardView", leaderboardView);
    wiring.Require("localUsernameTxt", localUsernameTxt);
    wiring.Require("localLevelTxt", localLevelTxt);
    wiring.Require("contentTrans", contentTrans);
    wiring.Require("leaderboardItemControlPrefab", leaderboardItemControlPrefab);
}

void LeaderboardViewController::OnShow() {
    errorTxt->gameObject().SetActive(false);
    // The answer may come after the screen has gone.
    const engine::Ref<LeaderboardViewController> self(this);
    Client().CheckConnectedInternet([self](bool isConnect) {
        if (LeaderboardViewController* screen = self.Get()) {
            screen->ConnectivityHandler(isConnect);
        }
    });
}

void LeaderboardViewController::ConnectivityHandler(bool isConnect) {
    if (!isConnect) {
        noInternetConectionView->SetActive(true);
        return;
    }
    noInternetConectionView->SetActive(false);
    if (Client().IsSetUsername()) {
        // Cleared first because the fill routine writes these two texts only if it meets the saved
        // name among the rows shown; an earlier rank would otherwise stay.
        localUsernameTxt->SetText("");
        localLevelTxt->SetText("");
        setUsernameView->SetActive(false);
        leaderboardView->SetActive(true);
        CreateItemsAndSetLocalUser();
    } else {
        setUsernameView->SetActive(true);
        leaderboardView->SetActive(false);
    }
}

void LeaderboardViewController::ShowError(const char* message) {
    errorTxt->gameObject().SetActive(true);
    errorTxt->SetText(message);
}

void LeaderboardViewController::ConfirmBtn() {
    ClickSound();
    if (!IsAcceptableName(usernameInputField->text())) {
        ShowError("Please Choose A Different Username !");
        return;
    }
    const std::string name = Trimmed(usernameInputField->text());
    // The service's own rule, so no name is stored here that the board would refuse.
    if (server::NameRules::NameProblem(name)) {
        ShowError("Please Choose A Different Username !");
        return;
    }
    // NameCheckHandler reads the name back from the field when the download answers, so the
    // trimmed form has to be put there.
    usernameInputField->SetText(name);
    // A verified board answers Taken itself, so the board is not downloaded first to look for the
    // name.
    if (Client().IsVerified()) {
        AttachName(name);
        return;
    }
    const engine::Ref<LeaderboardViewController> self(this);
    Client().CheckUsernameExists(name, [self](bool isExists) {
        if (LeaderboardViewController* screen = self.Get()) {
            screen->NameCheckHandler(isExists);
        }
    });
}

// The board has stored the name already when it took it, and the client kept it as the player's.
void LeaderboardViewController::NameAttachedHandler(LeaderboardManager::NameOutcome outcome) {
    // Taken and Refused leave the name form open for another try; only Attached moves on to the
    // board.
    switch (outcome) {
        case LeaderboardManager::NameOutcome::Taken:
            ShowError("The Username Already Exists !");
            return;
        case LeaderboardManager::NameOutcome::Refused:
            ShowError("Please Choose A Different Username !");
            return;
        case LeaderboardManager::NameOutcome::Attached:
            ShowBoard();
            return;
    }
}

void LeaderboardViewController::NameCheckHandler(bool isExists) {
    if (isExists) {
        ShowError("The Username Already Exists !");
        return;
    }
    AttachName(usernameInputField->text());
}

void LeaderboardViewController::AttachName(const std::string& name) {
    const engine::Ref<LeaderboardViewController> self(this);
    Client().AttachName(name, [self](LeaderboardManager::NameOutcome outcome) {
        if (LeaderboardViewController* screen = self.Get()) {
            screen->NameAttachedHandler(outcome);
        }
    });
}

void LeaderboardViewController::ShowBoard() {
    errorTxt->gameObject().SetActive(false);
    setUsernameView->SetActive(false);
    leaderboardView->SetActive(true);
    CreateItemsAndSetLocalUser();
}

void LeaderboardViewController::CreateItemsAndSetLocalUser() {
    for (LeaderboardItemController* row : listLeaderboardItemControl) {
        row->gameObject().SetActive(false);
    }
    const engine::Ref<LeaderboardViewController> self(this);
    Client().GetPlayerLeaderboardData([self](std::vector<PlayerLeaderboardData> data) {
        if (LeaderboardViewController* screen = self.Get()) {
            screen->BoardHandler(std::move(data));
        }
    });
}

void LeaderboardViewController::BoardHandler(std::vector<PlayerLeaderboardData> data) {
    const int count = static_cast<int>(data.size());
    const int maxUser = Client().MaxUser();
    // With a limit of 20, a board of 7 entries gives 7 rows and a board of 50 gives 20; a limit of
    // -1 gives all 50. The result never exceeds the entry count, so the routine's index stays in
    // range.
    const int maxItem = maxUser == -1 ? count : std::min(maxUser, count);
    StartCoroutine(CRCreatingLeaderboardItems(std::move(data), maxItem));
}

// Takes the entries by value so that they live in the routine's own frame across the waits, after
// BoardHandler has returned.
engine::Routine LeaderboardViewController::CRCreatingLeaderboardItems(
    std::vector<PlayerLeaderboardData> data, int maxItem) {
    for (int i = 0; i < maxItem; ++i) {
        LeaderboardItemController* row = GetLeaderboardItemControl();
        row->transform().SetParent(&contentTrans->transform(), true);
        row->gameObject().SetActive(true);
        const PlayerLeaderboardData& entry = data[static_cast<std::size_t>(i)];
        row->OnSetup(i + 1, entry);
        // At i = 2 an entry "Bob" of level 41 gives "3. Bob" and "Level: 41". A player ranked
        // below the last row shown gets no such line.
        if (entry.Name() == SavedName()) {
            localUsernameTxt->SetText(std::to_string(i + 1) + ". " + entry.Name());
            localLevelTxt->SetText("Level: " + std::to_string(entry.Level()));
        }
        co_await engine::WaitSeconds{0.05};
    }
}

LeaderboardItemController* LeaderboardViewController::GetLeaderboardItemControl() {
    for (LeaderboardItemController* row : listLeaderboardItemControl) {
        if (!row->gameObject().activeInHierarchy()) {
            return row;
        }
    }
    engine::GameObject* clone = engine::Instantiate(leaderboardItemControlPrefab);
    // A clone is switched off before it joins the pool, so new and reused rows reach the caller in
    // the same state.
    clone->SetActive(false);
    auto* row = clone->GetComponent<LeaderboardItemController>();
    listLeaderboardItemControl.push_back(row);
    return row;
}

void LeaderboardViewController::CloseBtn() {
    ClickSound();
    gameObject().SetActive(false);
}

}  // namespace brimtol
