#include "server/redis_connection.h"

#include <hiredis/hiredis.h>
#include <pthread.h>
#include <signal.h>
#include <sys/time.h>

#include <cerrno>
#include <utility>

#include "server/redis_address.h"
#include "server/store_unavailable.h"

namespace server {

namespace {

// Holds back SIGPIPE on this thread while it lives and drops one raised meanwhile, so that a
// write to a closed connection fails with EPIPE instead; the process's handlers stay as they are.
class SigpipeHeld {
  public:
    SigpipeHeld() {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        alreadyPending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe, &previous);
    }
    ~SigpipeHeld() {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        const timespec now{0, 0};
        if (!alreadyPending) {
            while (sigtimedwait(&pipe, nullptr, &now) == -1 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }
    SigpipeHeld(const SigpipeHeld&) = delete;
    SigpipeHeld& operator=(const SigpipeHeld&) = delete;

  private:
    sigset_t previous;
    bool alreadyPending = false;
};

timeval TimeValue(std::chrono::milliseconds timeout) {
    const auto count = timeout.count();
    return {static_cast<time_t>(count / 1000), static_cast<suseconds_t>(count % 1000 * 1000)};
}

}  // namespace

void RedisConnection::ReplyDeleter::operator()(redisReply* reply) const {
    freeReplyObject(reply);
}

RedisConnection::RedisConnection(const RedisAddress& address, std::chrono::milliseconds timeout)
    : where(address.Url()) {
    const timeval limit = TimeValue(timeout);
    context = redisConnectWithTimeout(address.host.c_str(), address.port, limit);
    if (context == nullptr) {
        throw StoreUnavailable(where + ": out of memory");
    }
    try {
        if (context->err != 0 || redisSetTimeout(context, limit) != REDIS_OK) {
            throw StoreUnavailable(where + ": " + context->errstr);
        }
        redisEnableKeepAlive(context);
        const Reply selected = Run({"SELECT", std::to_string(address.db)});
        if (selected->type == REDIS_REPLY_ERROR) {
            throw StoreUnavailable(where + ": cannot select database " +
                                   std::to_string(address.db) + ": " + selected->str);
        }
    } catch (...) {
        redisFree(context);
        throw;
    }
}

RedisConnection::~RedisConnection() {
    redisFree(context);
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
        if (redisAppendCommandArgv(context, static_cast<int>(argv.size()), argv.data(),
                                   lengths.data()) != REDIS_OK) {
            Fail(errno);
        }
    }
    std::vector<Reply> replies;
    replies.reserve(commands.size());
    for (std::size_t i = 0; i < commands.size(); ++i) {
        void* reply = nullptr;
        if (redisGetReply(context, &reply) != REDIS_OK || reply == nullptr) {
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
    return context->err != 0;
}

void RedisConnection::Fail(int error) {
    // hiredis reports a socket timeout as an I/O error with the errno of the read or write.
    timedOut = context->err == REDIS_ERR_IO && (error == EAGAIN || error == EWOULDBLOCK);
    throw StoreUnavailable(where + ": " + (timedOut ? "no answer in time" : context->errstr));
}

}  // namespace server
