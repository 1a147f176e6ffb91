/*
 * Shares one build of a board's reply among the callers that need the same version. The first
 * caller puts a future in the board's slot under the lock, then builds unlocked; later callers
 * wait on that future. A null or failed build is taken out again.
 */
#include "server/board_reply_cache.h"

#include <exception>
#include <utility>

namespace server {

BoardReplyCache::Body BoardReplyCache::Get(std::int64_t board, const std::string& version,
                                           const Build& build) {
    std::unique_lock lock(mutex_);
    Slot& slot = slots_[board];
    if (slot.reply.valid() && slot.version == version) {
        const std::shared_future<Body> reply = slot.reply;
        lock.unlock();
        return reply.get();
    }
    std::promise<Body> promise;
    slot = {version, promise.get_future().share(), ++builds_};
    const std::uint64_t ours = slot.build;
    lock.unlock();
    try {
        Body body = build();
        promise.set_value(body);
        if (!body) {
            Forget(board, ours);
        }
        return body;
    } catch (...) {
        promise.set_exception(std::current_exception());
        Forget(board, ours);
        throw;
    }
}

void BoardReplyCache::Forget(std::int64_t board, std::uint64_t build) {
    std::lock_guard lock(mutex_);
    const auto found = slots_.find(board);
    // A newer version may have taken the slot meanwhile: if build 5 fails after build 6 replaced
    // it, the numbers differ and 6 stays.
    if (found != slots_.end() && found->second.build == build) {
        slots_.erase(found);
    }
}

}  // namespace server
