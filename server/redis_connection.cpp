/*
 * Wraps one hiredis context as a connection that either works or throws. The constructor opens it,
 * sets the timeout for later reads and writes, and selects the database through the same Run that
 * callers use. Run queues its commands in hiredis's output buffer, which the first wait for a
 * reply flushes, and then takes the replies in order. A hiredis failure in Run ends in Fail, which
 * records whether it was a timeout before it throws, so Lost and TimedOut can be asked afterwards.
 */
#include "server/redis_connection.h"

#include <hiredis/hiredis.h>
#include <sys/time.h>

#include <cerrno>
#include <utility>

#include "server/redis_address.h"
#include "server/sigpipe_held.h"
#include "server/store_unavailable.h"

namespace server {

namespace {

timeval TimeValue(std::chrono::milliseconds timeout) {
    const auto count = timeout.count();
    // Whole seconds, then the rest in microseconds: 1500 ms gives {1, 500000}.
    return {static_cast<time_t>(count / 1000), static_cast<suseconds_t>(count % 1000 * 1000)};
}

}  // namespace

void RedisConnection::ReplyDeleter::operator()(redisReply* reply) const {
    freeReplyObject(reply);
}

RedisConnection::RedisConnection(const RedisAddress& address, std::chrono::milliseconds timeout)
    : where_(address.Url()) {
    const timeval limit = TimeValue(timeout);
    context_ = redisConnectWithTimeout(address.host.c_str(), address.port, limit);
    if (context_ == nullptr) {
        throw StoreUnavailable(where_ + ": out of memory");
    }
    // No destructor runs for an object whose constructor throws, so the context is freed here
    // before the exception goes on.
    try {
        if (context_->err != 0 || redisSetTimeout(context_, limit) != REDIS_OK) {
            throw StoreUnavailable(where_ + ": " + context_->errstr);
        }
        redisEnableKeepAlive(context_);
        const Reply selected = Run({"SELECT", std::to_string(address.db)});
        // Run hands back an error reply like any other reply, so a refused SELECT has to be looked
        // for here.
        if (selected->type == REDIS_REPLY_ERROR) {
            throw StoreUnavailable(where_ + ": cannot select database " +
                                   std::to_string(address.db) + ": " + selected->str);
        }
    } catch (...) {
        redisFree(context_);
        throw;
    }
}

RedisConnection::~RedisConnection() {
    redisFree(context_);
}

std::vector<RedisConnection::Reply> RedisConnection::Run(const std::vector<Command>& commands) {
    // hiredis writes with write(2): a server gone away must not end the process with SIGPIPE.
    const SigpipeHeld held;
    std::vector<const char*> argv;
    std::vector<std::size_t> lengths;
    for (const Command& command : commands) {
        argv.clear();
        lengths.clear();
        for (const std::string& arg : command) {
            argv.push_back(arg.data());
            lengths.push_back(arg.size());
        }
        // hiredis copies the arguments into its buffer, so argv and lengths can be filled anew for
        // the next command. The explicit lengths let an argument hold zero bytes.
        if (redisAppendCommandArgv(context_, static_cast<int>(argv.size()), argv.data(),
                                   lengths.data()) != REDIS_OK) {
            Fail(errno);
        }
    }
    std::vector<Reply> replies;
    replies.reserve(commands.size());
    for (std::size_t i = 0; i < commands.size(); ++i) {
        void* reply = nullptr;
        if (redisGetReply(context_, &reply) != REDIS_OK || reply == nullptr) {
            Fail(errno);
        }
        replies.emplace_back(static_cast<redisReply*>(reply));
    }
    return replies;
}

RedisConnection::Reply RedisConnection::Run(const Command& command) {
    return std::move(Run(std::vector<Command>{command}).front());
}

bool RedisConnection::Lost() const {
    return context_->err != 0;
}

void RedisConnection::Fail(int error) {
    // hiredis reports a socket timeout as an I/O error with the errno of the read or write.
    timedOut_ = context_->err == REDIS_ERR_IO && (error == EAGAIN || error == EWOULDBLOCK);
    throw StoreUnavailable(where_ + ": " + (timedOut_ ? "no answer in time" : context_->errstr));
}

}  // namespace server
