#include "server/board_version_reads.h"

#include <exception>

namespace server {

BoardVersionReads::Version BoardVersionReads::Get(std::int64_t board, std::string_view code,
                                                  const Read& read) {
    std::unique_lock lock(mutex_);
    const Keys::iterator key = keys_.try_emplace({board, std::string(code)}).first;
    if (key->second.next) {
        const std::shared_future<Version> version = key->second.next->version;
        lock.unlock();
        return version.get();
    }
    const auto next = std::make_shared<Next>();
    key->second.next = next;
    return Lead(key, *next, read, lock);
}

// The first request of a read waits for the one under way, then reads for everyone who joined.
// The key stays in the map meanwhile: it is only let go when no read is under way or waiting.
BoardVersionReads::Version BoardVersionReads::Lead(Keys::iterator key, Next& next, const Read& read,
                                                   std::unique_lock<std::mutex>& lock) {
    readDone_.wait(lock, [&] { return !key->second.reading; });
    key->second.reading = true;
    key->second.next.reset();
    lock.unlock();
    std::exception_ptr failure;
    Version version;
    try {
        version = read();
    } catch (...) {
        failure = std::current_exception();
    }
    lock.lock();
    key->second.reading = false;
    if (!key->second.next) {
        keys_.erase(key);
    }
    lock.unlock();
    readDone_.notify_all();
    if (failure) {
        next.promise.set_exception(failure);
        std::rethrow_exception(failure);
    }
    next.promise.set_value(version);
    return version;
}

}  // namespace server
