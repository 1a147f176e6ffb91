#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "server/board_store.h"
#include "server/redis_address.h"
#include "server/redis_connection.h"

namespace server {

// The boards in a Redis server, for any number of service instances in front of it. A board's
// keys share one hash slot ("{board:N}"), so each of its requests is one script on one node of a
// Cluster: its codes (a hash, with the level table of a verified board), its entries (a sorted
// set of score -level and member "<13-digit unix ms><name>", whose order is the board's), each
// name's member (a hash), each name's skeleton mapped to the name (a hash; a board from before
// them gets them once, at the first write of a name) and its version (a token that every change
// replaces); on a verified board also each key's entry (a hash named after the key's hash) and
// each name's key. The board list and the last board number are keys of their own.
//
// Every request is one round trip, atomic on the server (a script, or a transaction for a
// download; a name written to a board without skeletons yet, or an entry's own name in an older
// form, takes a step or two more), and checks the code it came with, so a board whose codes were
// replaced refuses the old ones at once on every instance. While the server cannot be reached every
// call throws StoreUnavailable at once; one call in a while tries again, waiting longer each time
// it fails (up to two seconds). Going away and coming back are each said once on stderr.
class RedisBoardStore : public BoardStore {
  public:
    struct Settings {
        RedisAddress address;
        // How long a connection or an answer may take before the server counts as unreachable.
        std::chrono::milliseconds timeout{1000};
    };

    // Connects only when first used, so a service can start while its server is away.
    explicit RedisBoardStore(Settings settings);
    RedisBoardStore(const RedisBoardStore&) = delete;
    RedisBoardStore& operator=(const RedisBoardStore&) = delete;

    std::string Where() const override { return settings_.address.Url(); }
    bool ReadOnly() const override { return false; }
    // Read from the server's settings (appendonly, appendfsync) each time; also when they cannot
    // be read (CONFIG refused), which is said as such.
    std::optional<std::string> CrashLoss() const override;

    std::vector<StoredBoard> Boards() const override;
    StoredBoard AddBoard(const std::string& privateCode, const std::string& publicCode,
                         const std::optional<std::string>& levelTable = std::nullopt) override;
    bool ReplaceCodes(std::int64_t board, const std::string& privateCode,
                      const std::string& publicCode) override;

    // Returns once the server has answered; with appendfsync always it has the upload on disk.
    UploadOutcome AddUpload(const Upload& upload, std::string_view privateCode) override;
    // In one pipeline; each upload is written on its own.
    void AddUploads(std::span<const Upload> uploads) override;
    bool DeleteEntry(std::int64_t board, const std::string& name) override;

    // Each change is one script; FindPlayer is one transaction, ReplayOf a transaction and a read.
    KeyOutcome AddPlayer(std::int64_t board, std::string_view privateCode,
                         const std::string& keyHash, std::int64_t issuedMs) override;
    KeyResult FindPlayer(std::int64_t board, std::string_view privateCode,
                         const std::string& keyHash) const override;
    KeyResult AttachName(std::int64_t board, std::string_view privateCode,
                         const std::string& keyHash, const std::string& name) override;
    KeyResult RaiseLevel(const LevelRaise& raise, std::string_view privateCode) override;
    std::optional<std::string> ReplayOf(std::int64_t board, std::string_view publicCode,
                                        const std::string& name) const override;

    // The board's version key, read with its public code in one transaction.
    std::optional<std::string> BoardVersion(std::int64_t board,
                                            std::string_view publicCode) const override;
    std::optional<std::vector<StoredEntry>> BestEntries(std::int64_t board,
                                                        std::string_view publicCode,
                                                        int limit) const override;

  private:
    enum Script {
        kUpload,
        kKeepBest,
        kReplaceCodes,
        kDeleteEntry,
        kAddPlayer,
        kAttachName,
        kRaiseLevel,
        kAdoptSkeletons,
        kScripts
    };

    // A pooled connection with the digests of the scripts it loaded.
    struct Link {
        std::unique_ptr<RedisConnection> connection;
        std::array<std::string, kScripts> digests;
        std::uint64_t generation = 0;
        bool reused = false;
    };

    static const std::string& ScriptText(Script script);
    // A version token no store has used before.
    std::string NewToken() const;
    // Runs `use` on a pooled connection, keeping the books on the server's health.
    template <class Use>
    auto WithLink(Use&& use) const;
    Link TakeLink() const;
    void GiveBack(Link link) const;
    void DropIdle() const;
    RedisConnection::Command ScriptCall(const Link& link, Script script,
                                        std::vector<std::string> keysAndArgs,
                                        std::size_t keys) const;
    RedisConnection::Reply RunScript(Link& link, Script script,
                                     std::vector<std::string> keysAndArgs, std::size_t keys) const;
    void LoadScripts(Link& link) const;
    // Gives the board's names their skeletons, unless another name holds one, and marks the
    // board as having them.
    void AdoptSkeletons(Link& link, std::int64_t board) const;

    using Clock = std::chrono::steady_clock;

    // Fails at once while the server is away, but lets one call in a while try; true for that
    // call.
    bool ThrowWhileBackingOff() const;
    // What a call that began at `started` found. The books change only on news: a failure of
    // a call that began before the server was last found back, or a success of one that began
    // before it went away, says nothing of now.
    void MarkDown(const std::string& reason, Clock::time_point started, bool probe) const;
    void MarkUp(Clock::time_point started) const;

    Settings settings_;
    const std::string tokenPrefix_;
    mutable std::atomic<std::uint64_t> changes_ = 0;

    mutable std::mutex linksMutex_;
    mutable std::vector<Link> idle_;
    // Connections made before the last lost one are not pooled again: they share its fate.
    mutable std::uint64_t generation_ = 0;

    mutable std::mutex healthMutex_;
    mutable bool down_ = false;
    mutable bool probing_ = false;
    // When the server was last found away or back.
    mutable Clock::time_point changed_;
    mutable Clock::time_point nextTry_;
    mutable std::chrono::milliseconds backoff_{0};
};

}  // namespace server
