/*
 * Builds share links by joining the configured strings in a fixed order and hands each finished
 * link to the platform layer.
 */
#include "services/share_manager.h"

#include "engine/platform/url_opener.h"
#include "replay/replay_codec.h"
#include "services/url_escape.h"

namespace brimtol {

void ShareManager::CreateScreenshot() {}

std::string ShareManager::TweetLink() const {
    // Adds the "?" itself, so titterAddress is expected to come without a query.
    return titterAddress + "?text=" + EscapeUrl(textToDisplay) +
           "&lang=" + EscapeUrl(tweetLanguage);
}

std::string ShareManager::FacebookLink() const {
    std::string link = facebookAddress + "/dialog/feed?app_id=" + fbAppID + "&link=" + appUrl;
    // An empty picture drops the whole parameter instead of sending "&picture=" without a value.
    if (!pictureUrl.empty()) {
        link += "&picture=" + pictureUrl;
    }
    return link + "&caption=" + caption + "&description=" + description;
}

std::string ShareManager::RunLink(const Replay& replay) const {
    // Base64url needs no escaping in a fragment.
    return replayPageUrl + "#replay=" + ReplayCodec::EncodeText(replay);
}

engine::LinkSharing::Outcome ShareManager::ShareRun(const Replay& replay) const {
    return engine::LinkSharing::Pass(RunLink(replay));
}

void ShareManager::TwitterShare() const {
    engine::UrlOpener::Open(TweetLink());
}

void ShareManager::FacebookShare() const {
    engine::UrlOpener::Open(FacebookLink());
}

}  // namespace brimtol
