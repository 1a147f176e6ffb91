#include "server/board_version_reads.h"

#include <exception>

namespace server {

BoardVersionReads::Version BoardVersionReads::Get(std::int64_t board, std::string_view code,
                                                  const Read& read) {
    std::unique_lock lock(mutex_);
    const KeyName name{board, std::string(code)};
    Key& key = keys_[name];
    if (key.next) {
        const std::shared_future<Version> version = key.next->version;
        lock.unlock();
        return version.get();
    }
    const auto next = std::make_shared<Next>();
    key.next = next;
    return Lead(name, next, read, lock);
}

// The first request of a read waits for the one under way, then reads for everyone who joined.
BoardVersionReads::Version BoardVersionReads::Lead(const KeyName& name,
                                                   const std::shared_ptr<Next>& next,
                                                   const Read& read,
                                                   std::unique_lock<std::mutex>& lock) {
    readDone_.wait(lock, [&] { return !keys_[name].reading; });
    Key& key = keys_[name];
    key.reading = true;
    key.next.reset();
    lock.unlock();
    std::exception_ptr failure;
    Version version;
    try {
        version = read();
    } catch (...) {
        failure = std::current_exception();
    }
    lock.lock();
    Key& done = keys_[name];
    done.reading = false;
    if (!done.next) {
        keys_.erase(name);
    }
    lock.unlock();
    readDone_.notify_all();
    if (failure) {
        next->promise.set_exception(failure);
        std::rethrow_exception(failure);
    }
    next->promise.set_value(version);
    return version;
}

}  // namespace server
