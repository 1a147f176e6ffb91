#pragma once

#include <cstdint>
#include <mutex>
#include <set>
#include <string_view>
#include <vector>

#include "server/http_message.h"

namespace server {

class BoardStore;
class VerifierPool;
struct StoredBoard;

// The routes of verified boards, once LeaderboardServer has found the board by the request's
// code and checked that it is verified:
//   POST /lb/{private}/player-key    (no body)                 {"key":K}, a fresh player key
//   POST /lb/{private}/player-name   {"key":K,"name":N}        {"name":N,"level":L}
//   POST /lb/{private}/replay        {"key":K,"replay":TEXT}   {"level":L+1}
//   GET  /lb/{public}/replay/{name}                            the replay of the name's level
// A key is never logged and never answered again; only its hash is stored. A replay raises its
// entry by one level only when it plays, through the verifiers, to the completion of the entry's
// level, on the board's level table at the standard step, and its playing time with the entry's
// earlier ones fits in the time since the key was issued. Refusals are one line of text. The
// store's exceptions pass through (the server answers them). Thread-safe.
class VerifiedBoards {
  public:
    // Both must outlive this.
    VerifiedBoards(BoardStore& store, VerifierPool& verifiers);

    // `code` is the request's, checked again by the store.
    HttpResponse PlayerKey(const StoredBoard& board, std::string_view code,
                           const HttpRequest& request);
    HttpResponse PlayerName(const StoredBoard& board, std::string_view code,
                            const HttpRequest& request);
    HttpResponse Replay(const StoredBoard& board, std::string_view code,
                        const HttpRequest& request);
    // `nameSegment` still percent-encoded.
    HttpResponse ReplayDownload(const StoredBoard& board, std::string_view code,
                                std::string_view nameSegment);

    // Says once on stderr for each of `boards` made on a level table other than the verifier's:
    // their replay uploads answer 503.
    void CheckTables(const std::vector<StoredBoard>& boards);

  private:
    // Whether the verifier plays the board's table, saying so once when it does not.
    bool PlaysTable(const StoredBoard& board, std::string_view verifierTable);

    BoardStore& store_;
    VerifierPool& verifiers_;
    std::mutex warnedMutex_;
    std::set<std::int64_t> warned_;
};

}  // namespace server
