#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "server/cached_body.h"

namespace server {

// Each board's download reply, kept for as long as the board stays at the version it was built
// at, so that downloads of an unchanged board neither query the store nor rebuild the text, and
// its gzip is made once per version, beside the plain text. Requests that need one version while
// it is being built wait for that build instead of starting their own. Thread-safe.
class BoardReplyCache {
  public:
    using Body = std::shared_ptr<const CachedBody>;
    // Builds the reply from the store: null when the store says the board is not there for this
    // request's code. May throw.
    using Build = std::function<Body()>;

    // The reply of `board` at `version`: the cached one when it is of that version, else the one
    // `build` makes (by this call or by one under way for that version), which is then kept in
    // place of the older one. A build that throws or finds no board is not kept; its waiters get
    // what it got.
    //
    // `version` must have been read from the store before `build` reads the board: a reply then
    // holds at least what its version says, so one labelled too old is only ever replaced sooner.
    Body Get(std::int64_t board, const std::string& version, const Build& build);

  private:
    struct Slot {
        std::string version;
        std::shared_future<Body> reply;
        // Tells a failed build whether the slot is still its own.
        std::uint64_t build = 0;
    };

    void Forget(std::int64_t board, std::uint64_t build);

    std::mutex mutex_;
    std::unordered_map<std::int64_t, Slot> slots_;
    std::uint64_t builds_ = 0;
};

}  // namespace server
