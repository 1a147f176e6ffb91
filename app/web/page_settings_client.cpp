/*
 * Wraps the browser's HTTP client so that requests made before the page has both board codes are
 * held, refused or passed on by their URL. Get and Post choose the path; Poll must be called
 * repeatedly, since it takes settings that came late and then sends, answers or fails the held
 * probes. Once the codes are adopted, new requests go straight to the wrapped client.
 */
#include "app/web/page_settings_client.h"

#include <cstdlib>
#include <utility>

#include "engine/core/log.h"
#include "settings/embedded_settings.h"
#include "settings/settings_error.h"

extern "C" {
// brimtol_page_library.js: asks the service for the page's settings again, unless the page has
// the board's codes already or is asking.
void brimtol_page_refresh_settings();
// brimtol_page_library.js: 1 while the page is asking.
int brimtol_page_refreshing_settings();
// brimtol_page_library.js: settings holding the board's codes that the page got after it
// started, as JSON text the caller frees, once; 0 when none came.
char* brimtol_page_take_fresh_settings();
}

namespace brimtol {

namespace {

bool HoldsTheCodes(const DeploymentSettings& settings) {
    return !settings.leaderboardPrivateCode.empty() && !settings.leaderboardPublicCode.empty();
}

// The page's text over the shipped settings, as the game's start read them; nothing when they
// are refused, which is said.
std::unique_ptr<DeploymentSettings> ParsePageSettings(char* text) {
    const DeploymentSettings::File file{"the page's settings (the service's /web-config.json)",
                                        text};
    // Freed before the parse, which can throw, so refused settings do not leak the text.
    std::free(text);
    try {
        return std::make_unique<DeploymentSettings>(
            DeploymentSettings::Parse(EmbeddedSettingsJson(), file, {}));
    } catch (const SettingsError& error) {
        engine::Log::Warning(error.what());
        return nullptr;
    }
}

}  // namespace

PageSettingsClient::PageSettingsClient(std::unique_ptr<engine::HttpClient> browser,
                                       const DeploymentSettings& settings,
                                       SettingsTaker takeSettings)
    : browser_(std::move(browser)), takeSettings_(std::move(takeSettings)) {
    Adopt(settings);
}

// Sets the three fields together, at construction and again when late settings are accepted. A
// service URL S makes the prefix S/lb/, so S/lb/x is a board request and S/x is not.
void PageSettingsClient::Adopt(const DeploymentSettings& settings) {
    hasCodes_ = HoldsTheCodes(settings);
    probeUrl_ = settings.internetCheckUrl;
    boardUrl_ = settings.leaderboardServiceUrl + "/lb/";
}

bool PageSettingsClient::ToTheBoard(const std::string& url) const {
    return url.starts_with(boardUrl_);
}

std::shared_ptr<engine::HttpClient::Request> PageSettingsClient::Get(std::string url,
                                                                     std::size_t maxBodyBytes) {
    if (hasCodes_) {
        return browser_->Get(std::move(url), maxBodyBytes);
    }
    auto request = std::make_shared<Request>();
    if (url == probeUrl_) {
        // The caller gets a request that is not yet done; a later Poll finishes it.
        held_.push_back({.request = request, .maxBodyBytes = maxBodyBytes});
        brimtol_page_refresh_settings();
    } else if (ToTheBoard(url)) {
        CompleteAsFailure(*request, "the page has not got the board's settings");
    } else {
        return browser_->Get(std::move(url), maxBodyBytes);
    }
    return request;
}

std::shared_ptr<engine::HttpClient::Request> PageSettingsClient::Post(std::string url,
                                                                      std::string body,
                                                                      std::string contentType,
                                                                      std::size_t maxBodyBytes) {
    if (!hasCodes_ && ToTheBoard(url)) {
        auto request = std::make_shared<Request>();
        CompleteAsFailure(*request, "the page has not got the board's settings");
        return request;
    }
    return browser_->Post(std::move(url), std::move(body), std::move(contentType), maxBodyBytes);
}

void PageSettingsClient::Poll() {
    browser_->Poll();
    TakeFreshSettings();
    // Comes last so that codes taken in this Poll release the held probes at once.
    std::erase_if(held_, [this](HeldProbe& probe) { return MoveOn(probe); });
}

void PageSettingsClient::TakeFreshSettings() {
    if (hasCodes_) {
        return;
    }
    // The page hands a text over once, so usable settings stay in fresh_ until takeSettings_
    // accepts them, tried again at each Poll.
    if (fresh_ == nullptr) {
        char* text = brimtol_page_take_fresh_settings();
        if (text == nullptr) {
            return;
        }
        fresh_ = ParsePageSettings(text);
        if (fresh_ == nullptr || !HoldsTheCodes(*fresh_)) {
            fresh_.reset();
            return;
        }
    }
    // Adopt waits for the taker's yes, so no held probe goes out before the board has its codes.
    if (takeSettings_(*fresh_)) {
        Adopt(*fresh_);
        fresh_.reset();
    }
}

// True means the probe is finished and leaves held_. One that is sent takes at least two Polls:
// the first sends it, a later one copies the reply.
bool PageSettingsClient::MoveOn(HeldProbe& probe) {
    if (probe.sent != nullptr) {
        if (!probe.sent->isDone()) {
            return false;
        }
        Request& request = *probe.request;
        const Request& reply = *probe.sent;
        request.networkFailed = reply.networkFailed;
        request.httpStatus = reply.httpStatus;
        request.error = reply.error;
        request.body = reply.body;
        request.retryAfter = reply.retryAfter;
        Complete(request);
        return true;
    }
    if (hasCodes_) {
        // Goes to the current probeUrl_, which late settings may have changed since the caller
        // asked.
        probe.sent = browser_->Get(probeUrl_, probe.maxBodyBytes);
        return false;
    }
    // Keeps waiting while settings are being fetched or not yet accepted; otherwise the probe
    // fails, so its caller is not left waiting.
    if (fresh_ != nullptr || brimtol_page_refreshing_settings() != 0) {
        return false;
    }
    CompleteAsFailure(*probe.request, "the page has not got the board's settings");
    return true;
}

}  // namespace brimtol
