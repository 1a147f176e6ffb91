#include "services/leaderboard_manager.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "engine/core/log.h"
#include "engine/platform/http_client.h"
#include "engine/platform/preferences.h"
#include "records/preference_key.h"
#include "services/url_escape.h"

namespace brimtol {

namespace {

std::string_view TrimSpace(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n\v\f";
    const std::size_t first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// A decimal 32-bit integer, optionally signed and surrounded by white space.
bool ParseLevel(std::string_view field, int& level) {
    std::string_view digits = TrimSpace(field);
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
        if (!digits.empty() && digits.front() == '-') {
            return false;
        }
    }
    const char* end = digits.data() + digits.size();
    const auto [ptr, ec] = std::from_chars(digits.data(), end, level);
    return !digits.empty() && ec == std::errc() && ptr == end;
}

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
    auto request = engine::HttpClient::Current().Get(GetLeaderboardDataUrl() + "/pipe");
    while (!request->isDone()) {
        co_await engine::WaitFrame{};
    }
    if (request->failed()) {
        const std::string reason = request->error.empty()
                                       ? "HTTP status " + std::to_string(request->httpStatus)
                                       : request->error;
        engine::Log::Warning("Error downloading: " + reason);
        co_return;
    }
    if (!callback) {
        co_return;
    }
    std::vector<PlayerLeaderboardData> data;
    try {
        data = ConvertData(request->body);
    } catch (const std::invalid_argument& e) {
        engine::Log::Warning(std::string("Error downloading: ") + e.what());
        co_return;
    }
    callback(std::move(data));
}

std::vector<PlayerLeaderboardData> LeaderboardManager::ConvertData(std::string_view data) {
    std::vector<PlayerLeaderboardData> entries;
    int lineNumber = 0;
    while (!data.empty()) {
        const std::size_t end = data.find('\n');
        const std::string_view line = data.substr(0, end);
        data = end == std::string_view::npos ? std::string_view() : data.substr(end + 1);
        ++lineNumber;
        if (line.empty()) {
            continue;
        }
        const std::size_t bar = line.find('|');
        const std::string_view levelField =
            bar == std::string_view::npos ? std::string_view()
                                          : line.substr(bar + 1, line.find('|', bar + 1) - bar - 1);
        int level = 0;
        if (bar == std::string_view::npos || !ParseLevel(levelField, level)) {
            throw std::invalid_argument("reply line " + std::to_string(lineNumber) +
                                        " has no valid level");
        }
        PlayerLeaderboardData entry;
        entry.SetName(std::string(line.substr(0, bar)));
        entry.SetLevel(level);
        entries.push_back(std::move(entry));
    }
    const PlayerLeaderboardDataComparer comparer;
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const auto& x, const auto& y) { return comparer.Compare(x, y) < 0; });
    return entries;
}

}  // namespace brimtol
