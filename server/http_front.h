#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "server/connection_budget.h"
#include "server/http_message.h"
#include "server/http_request_parser.h"
#include "server/shed_order.h"

namespace server {

// The service's HTTP/1.1 front: one thread watches every connection with epoll and reads each
// request whole before a worker thread sees it, so a slow or idle client costs a socket and a
// buffer, never a thread. The worker sends what the socket takes of its answer at once and
// leaves the rest to the watching thread; a worker that answered a keep-alive request whole may
// read and answer that connection's next one itself, if it comes within moments. Every request has
// deadlines for its headers and for the whole of it, idle keep-alive connections are let go after a
// while, each client address and each network may hold only so many connections, and past the
// overall limit (sized from the open-file limit) a connection of the network holding the most
// idle ones makes room: its longest idle, and one in the middle of a request only when none is
// idle.
class HttpFront {
  public:
    using Clock = std::chrono::steady_clock;

    struct Limits {
        // Threads that run the handler; requests wait for them only once they are whole.
        std::size_t workers = 32;
        // Connections open at once; 0: as many as the process's open-file limit leaves room for
        // (Start raises it to its hard maximum), which also bounds any other number.
        std::size_t maxConnections = 0;
        // Connections open at once from one client (an IPv4 address or an IPv6 /64 network).
        std::size_t maxConnectionsPerAddress = 64;
        // Connections open at once from one network (an IPv4 /24 or an IPv6 /48); never fewer
        // than one client may hold.
        std::size_t maxConnectionsPerNetwork = 1024;
        // From a request's first byte to the blank line after its headers.
        std::chrono::milliseconds headerTimeout{5000};
        // From a request's first byte to its last, and for the client to take in the answer.
        std::chrono::milliseconds requestTimeout{10000};
        // How long a connection may wait for its first or next request.
        std::chrono::milliseconds idleTimeout{5000};
        std::size_t maxRequestsPerConnection = 1000;
        HttpRequestParser::Limits request{};
    };

    // Answers one whole request; called on a worker thread, several at once.
    using Handler = std::function<HttpResponse(const HttpRequest&)>;

    HttpFront(Limits limits, Handler handler);
    // Stops serving.
    ~HttpFront();
    HttpFront(const HttpFront&) = delete;
    HttpFront& operator=(const HttpFront&) = delete;

    // Binds `address` (a name or a numeric IPv4 or IPv6 address) and `port` (0: any free port),
    // starts serving and returns the port. Call once. Throws std::runtime_error naming the
    // address when it cannot be bound.
    int Start(const std::string& address, int port);
    // Stops accepting, lets idle connections go, finishes and answers the requests under way
    // (for a few seconds at most) and waits for the threads. Safe to call more than once.
    void Stop();
    // The connections it holds at once at most, once started: Limits::maxConnections or what
    // the open-file limit leaves room for, whichever is fewer.
    std::size_t ConnectionLimit() const { return connectionLimit_; }

  private:
    struct Connection;
    struct Job {
        std::uint64_t connection;
        // The connection's socket: the loop leaves it open and untouched while its request is
        // with a worker, so the worker may send the answer itself.
        int fd;
        HttpRequest request;
        bool keepAlive;
        bool head;
        // Requests the connection carried, this one included.
        std::size_t requests;
        // The loop holds bytes of the connection's next request already, so only it may read on.
        bool moreBuffered;
    };
    struct Answer {
        std::uint64_t connection;
        std::string bytes;
        // How much of `bytes` the worker sent already.
        std::size_t sent;
        bool keepAlive;
        // The connection's count of requests, those the worker read itself included.
        std::size_t requests;
        // What the worker read of the next request, for the loop to read on from.
        std::string received;
    };

    void Loop();
    void Work();
    void StayAwakeForAJob(Clock::time_point until);
    Clock::time_point Serve(Job job);
    std::optional<Job> WatchForNextRequest(const Job& answered, Clock::time_point until,
                                           std::string& received, bool& loopDeaf);
    // Whether the loop wakes for what happens on a connection a worker holds.
    void LoopHears(std::uint64_t connection, int fd, bool hears);
    Job MakeJob(std::uint64_t connection, int fd, HttpRequestParser::Result request,
                const std::string& address, bool keepAlive, std::size_t requests,
                bool moreBuffered) const;
    void AcceptAll(Clock::time_point now);
    void Admit(int fd, const std::string& address, Clock::time_point now);
    bool ShedOne();
    void Service(Connection& connection, Clock::time_point now);
    void Receive(Connection& connection, Clock::time_point now);
    void Parse(Connection& connection, bool ended, Clock::time_point now);
    void Reply(Connection& connection, std::string bytes, std::size_t sent, bool keepAlive,
               Clock::time_point now);
    void Send(Connection& connection, Clock::time_point now);
    void Drain(Connection& connection);
    void Close(Connection& connection);
    // Files the connection where its state says it may be let go from, if anywhere.
    void Refile(Connection& connection);
    void TakeAnswers(Clock::time_point now);
    void Sweep(Clock::time_point now);
    void BeginStop(Clock::time_point now);
    void PauseAccepting(bool paused);
    std::string Serialize(const HttpResponse& response, bool keepAlive, bool head) const;

    Limits limits_;
    Handler handler_;
    std::size_t connectionLimit_ = 0;

    int listenFd_ = -1;
    int epollFd_ = -1;
    int wakeFd_ = -1;
    bool acceptPaused_ = false;
    bool stopBegun_ = false;
    Clock::time_point stopDeadline_;
    std::atomic<bool> stopping_ = false;
    std::thread loop_;
    std::vector<std::thread> workers_;

    // The loop thread's own: every open connection by id, how many each client and network
    // holds, and the connections that may make room: those waiting for a request, and those
    // still sending one.
    std::unordered_map<std::uint64_t, std::unique_ptr<Connection>> connections_;
    ConnectionBudget budget_;
    ShedOrder idle_;
    ShedOrder started_;
    std::uint64_t nextId_ = 0;

    std::mutex jobsMutex_;
    std::condition_variable jobsReady_;
    std::deque<Job> jobs_;
    bool workersDone_ = false;
    // What a worker that stays awake looks at, without the lock: the jobs waiting, and whether
    // one worker is awake and will look at them before it sleeps.
    std::atomic<std::size_t> queuedJobs_ = 0;
    std::atomic<bool> workerAwake_ = false;
    // Workers serving a request, and whether one of them watches the connection it just
    // answered (one at most, as it spins).
    std::atomic<std::size_t> busyWorkers_ = 0;
    // The loop's last wake-up found several connections to serve.
    std::atomic<bool> loopCrowded_ = false;
    std::atomic<bool> workerWatching_ = false;

    std::mutex answersMutex_;
    std::vector<Answer> answers_;
};

}  // namespace server
