#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

struct redisContext;
struct redisReply;

namespace server {

struct RedisAddress;

// One connection to a Redis server through hiredis. Commands go out as a pipeline: all of them
// written at once, then their replies read in order; every wait is bounded by the timeout. Not
// thread-safe. After a failure the connection is of no further use.
class RedisConnection {
  public:
    struct ReplyDeleter {
        void operator()(redisReply* reply) const;
    };
    using Reply = std::unique_ptr<redisReply, ReplyDeleter>;
    // A command and its arguments, each sent as it is (binary-safe).
    using Command = std::vector<std::string>;

    // Connects and selects the address's database. Throws StoreUnavailable naming the address
    // when it cannot.
    RedisConnection(const RedisAddress& address, std::chrono::milliseconds timeout);
    ~RedisConnection();
    RedisConnection(const RedisConnection&) = delete;
    RedisConnection& operator=(const RedisConnection&) = delete;

    // Sends the commands and returns their replies in order, error replies among them. Throws
    // StoreUnavailable when the connection fails or a reply does not come in time.
    std::vector<Reply> Run(const std::vector<Command>& commands);
    Reply Run(const Command& command);

    // True once the connection failed; it is then of no further use.
    bool Lost() const;
    // True when the failure was an answer that did not come in time.
    bool TimedOut() const { return timedOut_; }

  private:
    [[noreturn]] void Fail(int error);

    std::string where_;
    redisContext* context_ = nullptr;
    bool timedOut_ = false;
};

}  // namespace server
