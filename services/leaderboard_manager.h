#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "replay/replay.h"
#include "services/player_leaderboard_data.h"

namespace brimtol {

// The game's client of the online leaderboard service: downloads the board sorted best
// first, tells whether a name is taken or chosen, and probes connectivity. On a classic board it
// uploads the player's name and saved level. On a verified board the game holds a player key
// (kept in the preferences, a secret never put in an address or a log line) that stands for the
// player's entry: the name is attached to it, and each completed level's replay is queued and
// sent for the service to play, which raises the entry a level at a time. Every network
// operation is a routine on this object; answers arrive later through callbacks on the main
// thread.
class LeaderboardManager : public engine::Component {
  public:
    using ConnectedCallback = std::function<void(bool isConnect)>;
    using ExistsCallback = std::function<void(bool isExists)>;
    using BoardCallback = std::function<void(std::vector<PlayerLeaderboardData> data)>;
    // What the board said of a name: attached to the player's entry (on a classic board, the
    // name's upload stored), held by another entry or looking like another's name, or refused by
    // its name rules.
    enum class NameOutcome { Attached, Taken, Refused };
    using NameCallback = std::function<void(NameOutcome outcome)>;
    // A named entry's stored replay as the service answered: its text, none stored, or no
    // answer at all (a failed download).
    struct StoredReplay {
        enum class Outcome { Found, None, Failed };
        Outcome outcome = Outcome::Failed;
        std::string text;
    };
    using ReplayCallback = std::function<void(StoredReplay replay)>;

    // The longest board reply taken in. The service sends at most 10,000 entries of names of at
    // most 32 bytes, some 600 KB; a longer reply fails as a failed download does.
    static constexpr std::size_t kMaxBoardBytes = 1024 * 1024;
    // The largest replay upload a verified board takes; a longer replay is never queued.
    static constexpr std::size_t kMaxReplayUploadBytes = 16 * 1024;

    int maxUser = 20;
    // Deployment settings; the access codes are secrets and never logged.
    std::string leaderboardPrivateCode;
    std::string leaderboardPublicCode;
    std::string leaderboardServiceUrl;
    std::string internetCheckUrl;
    // A verified board (the deployment says so; never guessed from replies).
    bool leaderboardVerified = false;

    // Most rows the leaderboard screen shows; -1 means no limit.
    int MaxUser() const { return maxUser; }
    bool IsVerified() const { return leaderboardVerified; }
    // Calls back whether the probe answered. Online on a verified board, it also gets a player
    // key when the game has none and sends the queued replays.
    void CheckConnectedInternet(ConnectedCallback callback);
    bool IsSetUsername() const;
    // Calls back whether the board holds exactly `username` (case-sensitive); says
    // nothing when the download fails.
    void CheckUsernameExists(std::string username, ExistsCallback callback);
    // Uploads the saved name and level to a classic board; the outcome is not looked at. Nothing
    // on a verified board, which takes levels only through replays.
    void SetPlayerLeaderboardData();
    void GetPlayerLeaderboardData(BoardCallback callback);
    // What the home screen does as it starts. Classic board: uploads the saved level when a name
    // is stored. Verified board: gets a player key when the game has none, then sends the queue.
    void SyncSavedProgress();
    // Gives the player `name` (already checked against the name rules) on the board, and stores
    // it as the player's name when the board took it. Classic board: uploads it with the saved
    // level. Verified board: attaches it to the player's entry, getting a key first when the game
    // has none; a key the board no longer knows is forgotten with the queue, and a new one is
    // asked for. The callback says what the board answered; nothing is called when no answer
    // came.
    void AttachName(std::string name, NameCallback callback);
    // The stored replay of the named entry's last verified level, through the read code.
    void GetReplay(std::string name, ReplayCallback callback);

    // Parses a board reply ("name|level|..." per line) and sorts it best first, all at once;
    // the download parses the same way a slice per frame (BoardReplyParser). Throws
    // std::invalid_argument naming the line when one has no level or a bad one.
    static std::vector<PlayerLeaderboardData> ConvertData(std::string_view data);
    // The upload address for a name and level (carries the private code).
    std::string UploadUrl(std::string_view name, int level) const;

    void OnEnable() override;
    void OnDisable() override;

  private:
    using Clock = std::chrono::steady_clock;

    std::string SetLeaderboardDataUrl() const;
    std::string GetLeaderboardDataUrl() const;
    void RequestPlayerKey();
    void SendQueuedReplays();
    void OnAttemptRecorded(const Replay& replay);
    engine::Routine CRCheckingConnectedInternet(ConnectedCallback callback);
    engine::Routine CRUpdatePlayerLeaderboardData();
    engine::Routine CRGetPlayerLeaderboardData(BoardCallback callback);
    engine::Routine CRRequestingPlayerKey();
    engine::Routine CRAttachingName(std::string name, NameCallback callback);
    engine::Routine CRUploadingName(std::string name, NameCallback callback);
    engine::Routine CRQueueingAttempt(std::shared_ptr<const Replay> replay);
    engine::Routine CRSendingQueuedReplays();
    engine::Routine CRGettingReplay(std::string name, ReplayCallback callback);

    // One key request and one sender at a time; routines die with the object's activity, so
    // OnDisable lowers both.
    bool keyRequested_ = false;
    bool sending_ = false;
    // Not before these moments, as a Retry-After asked.
    Clock::time_point keyRetryAt_{};
    Clock::time_point sendRetryAt_{};
    engine::Event<const Replay&>::Token attemptSubscription_ = 0;
};

}  // namespace brimtol
