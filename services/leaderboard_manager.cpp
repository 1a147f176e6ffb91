#include "services/leaderboard_manager.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cassert>
#include <chrono>
#include <stdexcept>

#include "engine/core/log.h"
#include "engine/platform/http_client.h"
#include "engine/platform/preferences.h"
#include "gameplay/ingame_manager.h"
#include "gameplay/replay_recorder.h"
#include "records/preference_key.h"
#include "replay/replay_codec.h"
#include "services/board_reply_parser.h"
#include "services/replay_queue.h"
#include "services/url_escape.h"

namespace brimtol {

namespace {

// The most of one frame a board reply's parse may take; the rest waits for the next frame.
constexpr std::chrono::microseconds kParseSlice{1000};

// An absent name reads as "", which IsSetUsername takes to mean that none is chosen.
std::string ReadName() {
    return engine::Preferences::Current().GetString(PreferenceKey::SAVED_USER_NAME_PPK, "");
}

// The saved level as the game plays it (one below 1 goes up as level 1); 0 before any is saved.
int ReadLevel() {
    return engine::Preferences::Current().HasKey(PreferenceKey::SAVED_LEVEL_PPK)
               ? IngameManager::SavedLevel()
               : 0;
}

// The verified board's replies are a line of JSON; anything longer is no reply of it.
constexpr std::size_t kMaxAnswerBytes = 4 * 1024;
constexpr const char* kJsonType = "application/json";
// A key is 32 random bytes in unpadded base64url.
constexpr std::size_t kKeyLength = 43;

std::string ReadKey() {
    return engine::Preferences::Current().GetString(PreferenceKey::PLAYER_KEY_PPK, "");
}

bool IsKey(std::string_view text) {
    return text.size() == kKeyLength && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_';
           });
}

// The key of a player-key reply; nothing when the reply holds none of the right form.
std::optional<std::string> KeyOf(const std::string& reply) {
    const nlohmann::json json = nlohmann::json::parse(reply, nullptr, false);
    if (!json.is_object()) {
        return std::nullopt;
    }
    const auto found = json.find("key");
    if (found == json.end() || !found->is_string() || !IsKey(found->get<std::string>())) {
        return std::nullopt;
    }
    return found->get<std::string>();
}

// A request body of the key and one other text field.
std::string KeyBody(const std::string& key, const char* field, std::string_view value) {
    const nlohmann::json body = {{"key", key}, {field, value}};
    return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string Reason(const engine::HttpClient::Request& request) {
    return request.error.empty() ? "HTTP status " + std::to_string(request.httpStatus)
                                 : request.error;
}

// Says why the service refused a request when waiting will not mend it. A network failure
// (playing offline) and a busy service (429, 503) say nothing: the game tries again later.
void WarnOfRefusal(std::string_view what, const engine::HttpClient::Request& request) {
    const long status = request.httpStatus;
    if (!request.networkFailed && status != 429 && status != 503) {
        engine::Log::Warning(std::string(what) + Reason(request));
    }
}

bool KeyRefused(const engine::HttpClient::Request& request) {
    return request.httpStatus == 401 || request.httpStatus == 403;
}

// The board does not know the key (any more): its entry is gone, and so is every level queued
// for it.
void ForgetKey(const std::string& key) {
    if (ReadKey() == key) {
        engine::Preferences::Current().SetString(PreferenceKey::PLAYER_KEY_PPK, "");
        ReplayQueue::Clear();
    }
}

// A name the board refuses answers `refused`: 422 on a verified board, 400 on a classic one.
std::optional<LeaderboardManager::NameOutcome> NameOutcomeOf(long status, long refused) {
    using Outcome = LeaderboardManager::NameOutcome;
    if (status == refused) {
        return Outcome::Refused;
    }
    switch (status) {
        case 200:
            return Outcome::Attached;
        case 409:
            return Outcome::Taken;
        default:
            return std::nullopt;
    }
}

// A replay the board answered so about can never count: taken, unreadable, for a level the
// entry is not at, or not completing its level.
bool ReplaySettled(long status) {
    return status == 200 || status == 400 || status == 409 || status == 422;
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

void LeaderboardManager::OnEnable() {
    attemptSubscription_ = ReplayRecorder::AttemptRecorded().Add(
        [this](const Replay& replay) { OnAttemptRecorded(replay); });
}

void LeaderboardManager::OnDisable() {
    ReplayRecorder::AttemptRecorded().Remove(attemptSubscription_);
    // Their routines died with the object's activity.
    keyRequested_ = false;
    sending_ = false;
}

void LeaderboardManager::CheckConnectedInternet(ConnectedCallback callback) {
    StartCoroutine(CRCheckingConnectedInternet(std::move(callback)));
}

void LeaderboardManager::SetPlayerLeaderboardData() {
    if (!leaderboardVerified) {
        StartCoroutine(CRUpdatePlayerLeaderboardData());
    }
}

void LeaderboardManager::SyncSavedProgress() {
    if (!leaderboardVerified) {
        if (IsSetUsername()) {
            SetPlayerLeaderboardData();
        }
        return;
    }
    RequestPlayerKey();
    SendQueuedReplays();
}

void LeaderboardManager::AttachName(std::string name, NameCallback callback) {
    StartCoroutine(leaderboardVerified ? CRAttachingName(std::move(name), std::move(callback))
                                       : CRUploadingName(std::move(name), std::move(callback)));
}

void LeaderboardManager::GetReplay(std::string name, ReplayCallback callback) {
    StartCoroutine(CRGettingReplay(std::move(name), std::move(callback)));
}

void LeaderboardManager::RequestPlayerKey() {
    if (leaderboardVerified && !keyRequested_ && Clock::now() >= keyRetryAt_ && ReadKey().empty()) {
        StartCoroutine(CRRequestingPlayerKey());
    }
}

void LeaderboardManager::SendQueuedReplays() {
    if (leaderboardVerified && !sending_ && Clock::now() >= sendRetryAt_ && !ReadKey().empty()) {
        StartCoroutine(CRSendingQueuedReplays());
    }
}

// The frame an attempt ends in allocates nothing, so the queue's work waits for the next one.
void LeaderboardManager::OnAttemptRecorded(const Replay& replay) {
    if (!leaderboardVerified || replay.result != Replay::Result::Completed || replay.testingLevel) {
        return;
    }
    std::shared_ptr<const Replay> attempt = ReplayRecorder::LastAttempt();
    assert(attempt.get() == &replay);
    StartCoroutine(CRQueueingAttempt(std::move(attempt)));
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

engine::Routine LeaderboardManager::CRCheckingConnectedInternet(ConnectedCallback callback) {
    auto request = engine::HttpClient::Current().Get(internetCheckUrl);
    while (!request->isDone()) {
        co_await engine::WaitFrame{};
    }
    if (!request->failed()) {
        RequestPlayerKey();
        SendQueuedReplays();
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

engine::Routine LeaderboardManager::CRRequestingPlayerKey() {
    keyRequested_ = true;
    auto request = engine::HttpClient::Current().Post(SetLeaderboardDataUrl() + "/player-key", "",
                                                      "", kMaxAnswerBytes);
    while (!request->isDone()) {
        co_await engine::WaitFrame{};
    }
    keyRequested_ = false;
    const std::optional<std::string> key =
        request->httpStatus == 200 ? KeyOf(request->body) : std::nullopt;
    if (!key) {
        if (request->retryAfter) {
            keyRetryAt_ = Clock::now() + *request->retryAfter;
        }
        if (request->httpStatus == 200) {
            engine::Log::Warning("Error requesting a player key: a reply without a key");
        } else {
            WarnOfRefusal("Error requesting a player key: ", *request);
        }
        co_return;
    }
    // A new key stands for a new entry, nameless: the name the game kept goes back to the
    // player only once the board has attached it to this one.
    engine::Preferences& store = engine::Preferences::Current();
    const std::string name = ReadName();
    store.SetString(PreferenceKey::PLAYER_KEY_PPK, *key);
    if (!name.empty()) {
        store.SetString(PreferenceKey::SAVED_USER_NAME_PPK, "");
        AttachName(name, nullptr);
    }
    SendQueuedReplays();
}

engine::Routine LeaderboardManager::CRAttachingName(std::string name, NameCallback callback) {
    // A key the board no longer knows is replaced once.
    for (int tries = 0; tries < 2; ++tries) {
        RequestPlayerKey();
        while (keyRequested_) {
            co_await engine::WaitFrame{};
        }
        const std::string key = ReadKey();
        if (key.empty()) {
            co_return;
        }
        auto request = engine::HttpClient::Current().Post(SetLeaderboardDataUrl() + "/player-name",
                                                          KeyBody(key, "name", name), kJsonType,
                                                          kMaxAnswerBytes);
        while (!request->isDone()) {
            co_await engine::WaitFrame{};
        }
        if (KeyRefused(*request)) {
            ForgetKey(key);
            continue;
        }
        const std::optional<NameOutcome> outcome = NameOutcomeOf(request->httpStatus, 422);
        if (!outcome) {
            WarnOfRefusal("Error attaching the name: ", *request);
            co_return;
        }
        if (*outcome == NameOutcome::Attached && ReadKey() == key) {
            engine::Preferences::Current().SetString(PreferenceKey::SAVED_USER_NAME_PPK, name);
        }
        if (callback) {
            callback(*outcome);
        }
        co_return;
    }
}

// The board may refuse a name the downloaded board does not hold, one that looks like another's:
// the name is the player's only once the board has stored it.
engine::Routine LeaderboardManager::CRUploadingName(std::string name, NameCallback callback) {
    auto request = engine::HttpClient::Current().Get(UploadUrl(name, ReadLevel()));
    while (!request->isDone()) {
        co_await engine::WaitFrame{};
    }
    const std::optional<NameOutcome> outcome = NameOutcomeOf(request->httpStatus, 400);
    if (!outcome) {
        WarnOfRefusal("Error uploading the name: ", *request);
        co_return;
    }
    if (*outcome == NameOutcome::Attached) {
        engine::Preferences::Current().SetString(PreferenceKey::SAVED_USER_NAME_PPK, name);
    }
    if (callback) {
        callback(*outcome);
    }
}

engine::Routine LeaderboardManager::CRQueueingAttempt(std::shared_ptr<const Replay> replay) {
    co_await engine::WaitFrame{};
    // Levels completed while the game had no key never count.
    const std::string key = ReadKey();
    if (!key.empty()) {
        const std::string text = ReplayCodec::EncodeText(*replay);
        if (KeyBody(key, "replay", text).size() > kMaxReplayUploadBytes) {
            engine::Log::Warning("A level's replay is too long for the board: it is not sent");
        } else if (!ReplayQueue::Append(text)) {
            engine::Log::Warning("The queue of unsent levels is full: this level is not sent");
        }
    }
    SendQueuedReplays();
}

// In order, one at a time: the board raises an entry only from the level it is at.
engine::Routine LeaderboardManager::CRSendingQueuedReplays() {
    sending_ = true;
    for (;;) {
        const std::string key = ReadKey();
        const std::optional<std::string> replay = ReplayQueue::Front();
        if (key.empty() || !replay) {
            break;
        }
        auto request = engine::HttpClient::Current().Post(SetLeaderboardDataUrl() + "/replay",
                                                          KeyBody(key, "replay", *replay),
                                                          kJsonType, kMaxAnswerBytes);
        while (!request->isDone()) {
            co_await engine::WaitFrame{};
        }
        const long status = request->httpStatus;
        if (ReplaySettled(status)) {
            if (status == 400 || status == 422) {
                WarnOfRefusal("A level's replay was refused: ", *request);
            }
            ReplayQueue::DropFront(*replay);
            continue;
        }
        if (KeyRefused(*request)) {
            ForgetKey(key);
            RequestPlayerKey();
            break;
        }
        if (request->retryAfter) {
            sendRetryAt_ = Clock::now() + *request->retryAfter;
        }
        WarnOfRefusal("Error sending a replay: ", *request);
        break;
    }
    sending_ = false;
}

engine::Routine LeaderboardManager::CRGettingReplay(std::string name, ReplayCallback callback) {
    auto request = engine::HttpClient::Current().Get(
        GetLeaderboardDataUrl() + "/replay/" + EscapeUrl(name), ReplayCodec::kMaxTextBytes);
    while (!request->isDone()) {
        co_await engine::WaitFrame{};
    }
    StoredReplay stored;
    if (request->httpStatus == 200) {
        stored = {StoredReplay::Outcome::Found, std::move(request->body)};
    } else if (request->httpStatus == 404) {
        stored.outcome = StoredReplay::Outcome::None;
    } else {
        engine::Log::Warning("Error downloading a replay: " + Reason(*request));
    }
    if (callback) {
        callback(std::move(stored));
    }
}

std::vector<PlayerLeaderboardData> LeaderboardManager::ConvertData(std::string_view data) {
    BoardReplyParser parser(data);
    // No clock reading passes the latest possible time point, so this one call runs to the end and
    // its result needs no check.
    parser.Advance(BoardReplyParser::Clock::time_point::max());
    return parser.TakeEntries();
}

}  // namespace brimtol
