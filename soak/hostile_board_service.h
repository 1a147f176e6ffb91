#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace soak {

// A loopback HTTP service that answers as a hostile one would: bodies far longer than any board,
// names of a megabyte, a byte at a time, a close halfway through. Each connection has a thread
// of its own, which reads the request's headers and then sends what `Answer` chose for its
// target, and closes. For the leaderboard client's tests and its frame-time harness.
class HostileBoardService {
  public:
    struct Reply {
        // Sent at once: the status line and the headers (see Head).
        std::string head = {};
        std::string body = {};
        // The body goes out this many bytes at a time, `pause` apart; 0: all at once.
        std::size_t chunk = 0;
        std::chrono::milliseconds pause{0};
        // Each body byte waits for a byte of allowance (see Allow); a byte that waits longer
        // than a second goes anyway and counts as starved.
        bool metered = false;
        // The connection closes after this many body bytes, the rest unsent.
        std::optional<std::size_t> closeAfter = std::nullopt;
    };
    // The reply for a request's target; it must outlive the service (a body of 50 MiB is not
    // copied for each connection).
    using Answer = std::function<const Reply&(const std::string& target)>;

    // Listens on 127.0.0.1 at a free port.
    explicit HostileBoardService(Answer answer);
    // Closes every connection and waits for the threads.
    ~HostileBoardService();
    HostileBoardService(const HostileBoardService&) = delete;
    HostileBoardService& operator=(const HostileBoardService&) = delete;

    // "http://127.0.0.1:PORT".
    std::string Url() const;
    // Lets metered replies send `bytes` more body bytes.
    void Allow(std::size_t bytes);
    // Replies whose head has gone out, over all connections.
    std::size_t RepliesStarted() const { return repliesStarted; }
    // Body bytes sent so far, over all connections.
    std::size_t BodyBytesSent() const { return bodyBytesSent; }
    // Metered bytes that went without allowance.
    std::size_t Starved() const { return starved; }

    // A 200 reply's status line and headers, with a Content-Length when one is given (else the
    // body ends where the connection does).
    static std::string Head(std::optional<std::size_t> contentLength);
    // `bytes` bytes (at least 15) of whole board lines "nameN|level|1766400000\n"; the last
    // line's name fills what the others leave.
    static std::string BoardLines(std::size_t bytes);

  private:
    void Accept();
    void Serve(int fd);
    bool SendBody(int fd, const Reply& reply);
    bool SendAll(int fd, const char* data, std::size_t size);
    bool TakeAllowance();

    Answer answer;
    int listenFd = -1;
    int port = 0;
    std::atomic<bool> stopping = false;
    std::atomic<std::size_t> repliesStarted = 0;
    std::atomic<std::size_t> bodyBytesSent = 0;
    std::atomic<std::size_t> starved = 0;
    std::mutex allowanceMutex;
    std::condition_variable allowanceGiven;
    std::size_t allowance = 0;
    std::mutex connectionsMutex;
    std::vector<std::thread> connections;
    std::thread acceptor;
};

}  // namespace soak
