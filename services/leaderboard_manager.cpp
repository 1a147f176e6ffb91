/*
 * Runs each request to the leaderboard service as a coroutine that polls once a frame until the
 * request is done, then answers through the caller's callback. The board download passes its reply
 * to BoardReplyParser in slices, and the name check is a search through that same download. A
 * failed download or an unreadable reply is logged and ends without a callback, so a name check
 * gets no answer then either. The upload takes its name and level from the preferences store, not
 * from its caller.
 */
#include "services/leaderboard_manager.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "engine/core/log.h"
#include "engine/platform/http_client.h"
#include "engine/platform/preferences.h"
#include "records/preference_key.h"
#include "services/board_reply_parser.h"
#include "services/url_escape.h"

namespace brimtol {

namespace {

// The most of one frame a board reply's parse may take; the rest waits for the next frame.
constexpr std::chrono::microseconds kParseSlice{1000};

// An absent name reads as "", which IsSetUsername takes to mean that none is chosen.
std::string ReadName() {
    return engine::Preferences::Current().GetString(PreferenceKey::SAVED_USER_NAME_PPK, "");
}

int ReadLevel() {
    return engine::Preferences::Current().GetInt(PreferenceKey::SAVED_LEVEL_PPK, 0);
}

}  // namespace

std::string LeaderboardManager::SetLeaderboardDataUrl() const {
    return leaderboardServiceUrl + "/lb/" + leaderboardPrivateCode;
}

std::string LeaderboardManager::GetLeaderboardDataUrl() const {
    return leaderboardServiceUrl + "/lb/" + leaderboardPublicCode;
}

// The name is escaped because it must stay a single path segment. "Bob" at level 7 gives an
// address ending in "/add-pipe/Bob/7".
std::string LeaderboardManager::UploadUrl(std::string_view name, int level) const {
    return SetLeaderboardDataUrl() + "/add-pipe/" + EscapeUrl(name) + "/" + std::to_string(level);
}

bool LeaderboardManager::IsSetUsername() const {
    return !ReadName().empty();
}

void LeaderboardManager::CheckConnectedInternet(ConnectedCallback callback) {
    StartCoroutine(CRCheckingConnectedInternet(std::move(callback)));
}

void LeaderboardManager::SetPlayerLeaderboardData() {
    StartCoroutine(CRUpdatePlayerLeaderboardData());
}

void LeaderboardManager::GetPlayerLeaderboardData(BoardCallback callback) {
    StartCoroutine(CRGetPlayerLeaderboardData(std::move(callback)));
}

void LeaderboardManager::CheckUsernameExists(std::string username, ExistsCallback callback) {
    // The name and callback are moved into the lambda because it runs frames after this method has
    // returned.
    GetPlayerLeaderboardData([username = std::move(username), callback = std::move(callback)](
                                 std::vector<PlayerLeaderboardData> data) {
        const bool exists = std::any_of(
            data.begin(), data.end(),
            [&](const PlayerLeaderboardData& entry) { return entry.Name() == username; });
        if (callback) {
            callback(exists);
        }
    });
}

// The callback is taken by value so that it lives in the coroutine's frame across the waits.
// Failure is an answer here too: it calls back with false.
engine::Routine LeaderboardManager::CRCheckingConnectedInternet(ConnectedCallback callback) {
    auto request = engine::HttpClient::Current().Get(internetCheckUrl);
    while (!request->isDone()) {
        co_await engine::WaitFrame{};
    }
    if (callback) {
        callback(!request->failed());
    }
}

engine::Routine LeaderboardManager::CRUpdatePlayerLeaderboardData() {
    auto request = engine::HttpClient::Current().Get(UploadUrl(ReadName(), ReadLevel()));
    while (!request->isDone()) {
        co_await engine::WaitFrame{};
    }
}

engine::Routine LeaderboardManager::CRGetPlayerLeaderboardData(BoardCallback callback) {
    auto request =
        engine::HttpClient::Current().Get(GetLeaderboardDataUrl() + "/pipe", kMaxBoardBytes);
    while (!request->isDone()) {
        co_await engine::WaitFrame{};
    }
    if (request->failed()) {
        // The request's own error text comes first; when it is empty, the status stands in, as in
        // "HTTP status 404".
        const std::string reason = request->error.empty()
                                       ? "HTTP status " + std::to_string(request->httpStatus)
                                       : request->error;
        engine::Log::Warning("Error downloading: " + reason);
        co_return;
    }
    // With nobody to receive the entries, the parse is skipped.
    if (!callback) {
        co_return;
    }
    // A slice per frame, so that no reply, however long, holds up a frame.
    BoardReplyParser parser(request->body);
    try {
        // The parser reads request->body in place, so `request` must stay alive until the loop
        // ends; as a local of this coroutine it does.
        while (!parser.Advance(BoardReplyParser::Clock::now() + kParseSlice)) {
            co_await engine::WaitFrame{};
        }
    } catch (const std::invalid_argument& e) {
        engine::Log::Warning(std::string("Error downloading: ") + e.what());
        co_return;
    }
    callback(parser.TakeEntries());
}

std::vector<PlayerLeaderboardData> LeaderboardManager::ConvertData(std::string_view data) {
    BoardReplyParser parser(data);
    // No clock reading passes the latest possible time point, so this one call runs to the end and
    // its result needs no check.
    parser.Advance(BoardReplyParser::Clock::time_point::max());
    return parser.TakeEntries();
}

}  // namespace brimtol
