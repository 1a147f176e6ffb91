/*
 * Joins the configured addresses and texts into share links and hands them to the URL opener.
 */
#include "services/share_manager.h"

#include "engine/platform/url_opener.h"
#include "services/url_escape.h"

namespace brimtol {

void ShareManager::CreateScreenshot() {}

// Escaping keeps an "&" inside the text from ending the parameter early.
std::string ShareManager::TweetLink() const {
    return titterAddress + "?text=" + EscapeUrl(textToDisplay) +
           "&lang=" + EscapeUrl(tweetLanguage);
}

std::string ShareManager::FacebookLink() const {
    std::string link = facebookAddress + "/dialog/feed?app_id=" + fbAppID + "&link=" + appUrl;
    // Without a picture, the parameter is left out altogether.
    if (!pictureUrl.empty()) {
        link += "&picture=" + pictureUrl;
    }
    return link + "&caption=" + caption + "&description=" + description;
}

void ShareManager::TwitterShare() const {
    engine::UrlOpener::Open(TweetLink());
}

void ShareManager::FacebookShare() const {
    engine::UrlOpener::Open(FacebookLink());
}

}  // namespace brimtol
