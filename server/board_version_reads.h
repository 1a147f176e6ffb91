#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace server {

// Reads of a board's version, shared by the downloads that ask for the same board with the same
// code at the same time: a store read per download costs more than the cached reply it guards
// when many come at once. A read answers only requests that arrived before it began, so no
// download is answered from a version older than the moment it arrived; requests that arrive
// while a read is under way wait for the next one, which then answers them all. Thread-safe.
class BoardVersionReads {
  public:
    using Version = std::optional<std::string>;
    // Reads the version from the store: none when the code is not the board's. May throw.
    using Read = std::function<Version()>;

    Version Get(std::int64_t board, std::string_view code, const Read& read);

  private:
    // The read that requests arriving now will share; it has not begun.
    struct Next {
        std::promise<Version> promise;
        std::shared_future<Version> version = promise.get_future().share();
    };
    struct Key {
        bool reading = false;
        std::shared_ptr<Next> next;
    };
    // By board and code.
    using Keys = std::map<std::pair<std::int64_t, std::string>, Key>;

    Version Lead(Keys::iterator key, Next& next, const Read& read,
                 std::unique_lock<std::mutex>& lock);

    std::mutex mutex_;
    std::condition_variable readDone_;
    Keys keys_;
};

}  // namespace server
