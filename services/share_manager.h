#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/platform/link_sharing.h"
#include "replay/replay.h"

namespace brimtol {

// Lets the player share the game: builds the tweet link and the feed-dialog link from
// the configured texts and addresses and hands them to the system's URL opener, and passes on
// links that play a run on the game's page. Also holds the store page address the rate button
// opens.
class ShareManager : public engine::Component {
  public:
    std::string appUrl;
    std::string titterAddress;
    std::string textToDisplay = "Hey Guys! Check out my score: ";
    std::string tweetLanguage = "en";
    std::string fbAppID;
    std::string caption = "Check out My New Score: ";
    std::string pictureUrl;
    std::string description =
        "Enjoy Fun, free games! Challenge yourself or share with friends. Fun and easy to use "
        "games.";
    std::string facebookAddress;
    // The page that plays the run a link carries after "#replay="; empty: no runs are shared.
    std::string replayPageUrl;

    const std::string& AppUrl() const { return appUrl; }
    void TwitterShare() const;
    void FacebookShare() const;
    bool SharesRuns() const { return !replayPageUrl.empty(); }
    // The link that plays `replay` on the replay page: its text form as the address's fragment.
    std::string RunLink(const Replay& replay) const;
    // Passes the run's link on: to the share sheet, else the clipboard (Copied).
    engine::LinkSharing::Outcome ShareRun(const Replay& replay) const;
    // Kept for the ball's calls; the game takes no screenshot, so this does nothing.
    void CreateScreenshot();

    // The links as they are opened: the tweet text escaped, the feed-dialog values as
    // plain text.
    std::string TweetLink() const;
    std::string FacebookLink() const;
};

}  // namespace brimtol
