#include "server/http_front.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <utility>

#include "server/client_address.h"

namespace server {

// One client connection, owned by the loop thread. It is in one state at a time; `since` is
// when that state (or, while reading, the current request) began.
struct HttpFront::Connection {
    enum class State { Reading, Handling, Writing, Draining };

    std::uint64_t id = 0;
    int fd = -1;
    std::string address;
    std::string client;
    std::string network;
    State state = State::Reading;
    Clock::time_point since;
    // While reading: bytes of a request have arrived, and its headers are complete.
    bool requestStarted = false;
    bool headersDone = false;
    bool continueSent = false;
    std::size_t requests = 0;
    std::string in;
    std::string out;
    std::size_t sent = 0;
    bool keepAlive = false;
    // Where it waits to be let go for room, if it may be: idle or mid-request.
    ShedOrder* filedIn = nullptr;
    ShedOrder::Place place;
};

namespace {

using Clock = HttpFront::Clock;

// Ids of the two descriptors that are not connections; connections count from 2.
constexpr std::uint64_t kListenerId = 0;
constexpr std::uint64_t kWakeId = 1;
constexpr int kListenBacklog = 4096;
constexpr int kTickMs = 50;
constexpr std::size_t kReadChunk = 16384;
// Connections accepted at most before the loop serves the others that are ready, so that a flood
// of new connections holds up no answer for long.
constexpr int kMostAcceptsAtOnce = 128;
// Descriptors kept free for the database, the log and the threads' needs.
constexpr rlim_t kReservedFiles = 256;
// The connections held when the open-file limit is no limit.
constexpr std::size_t kMostConnectionsUnlimited = std::size_t{1} << 20;
// A closing connection reads what the client still sends for this long, so that closing does
// not reset the connection and lose the answer on its way.
constexpr auto kDrainTime = std::chrono::seconds(1);
// Connections past their time let go in one sweep at most: a crowd that connected at once comes
// to its idle deadline at once, and closing all of it in one go would hold up every answer. The
// rest go in the sweeps that follow, moments late.
constexpr std::size_t kMostLetGoPerSweep = 1024;
constexpr auto kStopGrace = std::chrono::seconds(5);
// How long a worker that has just answered stays awake, watching its connection for the next
// request or the queue for the next job, before it sleeps: a client on a keep-alive connection
// sends its next request a round trip after its answer, and a thread that is awake takes it
// sooner than one woken from sleep.
constexpr auto kStayAwake = std::chrono::microseconds(200);
constexpr const char* kTextType = "text/plain; charset=utf-8";
constexpr std::uint32_t kConnectionEvents = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET;

const char* Reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 304:
            return "Not Modified";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 409:
            return "Conflict";
        case 413:
            return "Payload Too Large";
        case 414:
            return "URI Too Long";
        case 417:
            return "Expectation Failed";
        case 422:
            return "Unprocessable Content";
        case 429:
            return "Too Many Requests";
        case 431:
            return "Request Header Fields Too Large";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
        case 503:
            return "Service Unavailable";
        case 505:
            return "HTTP Version Not Supported";
        default:
            return "Unknown";
    }
}

HttpResponse Refusal(int status, const std::string& problem) {
    return {status, {{"Content-Type", kTextType}, {"Cache-Control", "no-store"}}, problem + "\n"};
}

std::string AddressText(const sockaddr_storage& address) {
    char text[INET6_ADDRSTRLEN] = "";
    if (address.ss_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, text,
                  sizeof text);
    } else if (address.ss_family == AF_INET6) {
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr, text,
                  sizeof text);
    }
    return text;
}

int LocalPort(int fd) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return -1;
    }
    if (address.ss_family == AF_INET6) {
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    }
    return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
}

// A listening socket on the first of the address's forms that can be bound. No SO_REUSEPORT:
// it would let a second service bind the same port and silently take half the requests.
int ListenOn(const std::string& address, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (getaddrinfo(address.empty() ? nullptr : address.c_str(), service.c_str(), &hints, &found) !=
        0) {
        return -1;
    }
    int listening = -1;
    for (addrinfo* option = found; option != nullptr && listening < 0; option = option->ai_next) {
        const int fd = socket(option->ai_family, option->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                              option->ai_protocol);
        if (fd < 0) {
            continue;
        }
        int yes = 1;
        int no = 0;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (option->ai_family == AF_INET6) {
            setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &no, sizeof no);
        }
        if (bind(fd, option->ai_addr, option->ai_addrlen) == 0 && listen(fd, kListenBacklog) == 0) {
            listening = fd;
        } else {
            close(fd);
        }
    }
    freeaddrinfo(found);
    return listening;
}

// Every open connection holds a descriptor: the process may have as many as the system lets it.
// Returns the open-file limit, raised to its hard maximum when the system allows (no limit when
// it cannot be read).
rlim_t RaiseFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return RLIM_INFINITY;
    }
    if (limit.rlim_cur < limit.rlim_max) {
        const rlimit raised{limit.rlim_max, limit.rlim_max};
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) {
            return raised.rlim_cur;
        }
    }
    return limit.rlim_cur;
}

// The connections an open-file limit of `files` leaves room for, at most `wanted` (0: any).
std::size_t FileLimitedConnections(rlim_t files, std::size_t wanted) {
    if (files == RLIM_INFINITY) {
        return wanted > 0 ? wanted : kMostConnectionsUnlimited;
    }
    const std::size_t room = files > 2 * kReservedFiles ? files - kReservedFiles : files / 2;
    return wanted > 0 ? std::min(wanted, room) : room;
}

// Sends what the socket takes now, without waiting; what is left is the loop's to send.
std::size_t SendNow(int fd, std::string_view bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t count =
            send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (count > 0) {
            sent += static_cast<std::size_t>(count);
        } else if (count < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    return sent;
}

// Closes a connection the front turns away before reading a byte: a reset, which costs both
// sides less than an orderly close and leaves nothing behind to time out.
void Refuse(int fd) {
    const linger reset{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    close(fd);
}

void Wake(int fd) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(fd, &one, sizeof one);
}

}  // namespace

HttpFront::HttpFront(Limits limits, Handler handler)
    : limits_(std::move(limits)),
      handler_(std::move(handler)),
      budget_({limits_.maxConnectionsPerAddress,
               std::max(limits_.maxConnectionsPerNetwork, limits_.maxConnectionsPerAddress)}) {}

HttpFront::~HttpFront() {
    Stop();
}

int HttpFront::Start(const std::string& address, int port) {
    if (loop_.joinable() || listenFd_ >= 0) {
        throw std::logic_error("the HTTP front is already started");
    }
    listenFd_ = ListenOn(address, port);
    if (listenFd_ < 0) {
        throw std::runtime_error("cannot listen on " + address + ":" + std::to_string(port));
    }
    epollFd_ = epoll_create1(EPOLL_CLOEXEC);
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_event listener{EPOLLIN, {.u64 = kListenerId}};
    epoll_event wake{EPOLLIN, {.u64 = kWakeId}};
    if (epollFd_ < 0 || wakeFd_ < 0 ||
        epoll_ctl(epollFd_, EPOLL_CTL_ADD, listenFd_, &listener) != 0 ||
        epoll_ctl(epollFd_, EPOLL_CTL_ADD, wakeFd_, &wake) != 0) {
        throw std::runtime_error("cannot watch connections on " + address + ":" +
                                 std::to_string(port));
    }
    nextId_ = kWakeId + 1;
    connectionLimit_ = FileLimitedConnections(RaiseFileLimit(), limits_.maxConnections);
    for (std::size_t i = 0; i < std::max<std::size_t>(1, limits_.workers); ++i) {
        workers_.emplace_back([this] { Work(); });
    }
    const int bound = LocalPort(listenFd_);
    loop_ = std::thread([this] { Loop(); });
    return bound;
}

void HttpFront::Stop() {
    if (loop_.joinable()) {
        stopping_ = true;
        Wake(wakeFd_);
        loop_.join();
    }
    {
        std::lock_guard lock(jobsMutex_);
        workersDone_ = true;
    }
    jobsReady_.notify_all();
    for (std::thread& worker : workers_) {
        worker.join();
    }
    workers_.clear();
    // Connections whose requests were still with a worker when the loop ended: only now is no
    // one sending on their sockets.
    while (!connections_.empty()) {
        Close(*connections_.begin()->second);
    }
    for (int* fd : {&listenFd_, &epollFd_, &wakeFd_}) {
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
    }
}

// Inputs: readiness of the listener, the connections and the wake-up descriptor (answers from
// the workers, a stop); every tick also the clock, for the deadlines. Ends once stopping and no
// request under way is left.
void HttpFront::Loop() {
    std::array<epoll_event, 256> events;
    Clock::time_point lastSweep = Clock::now();
    while (true) {
        const int count =
            epoll_wait(epollFd_, events.data(), static_cast<int>(events.size()), kTickMs);
        const Clock::time_point now = Clock::now();
        const auto connectionEvents =
            std::count_if(events.begin(), events.begin() + std::max(count, 0),
                          [](const epoll_event& event) { return event.data.u64 > kWakeId; });
        loopCrowded_ = connectionEvents > 1;
        for (int i = 0; i < count; ++i) {
            const std::uint64_t id = events[i].data.u64;
            if (id == kListenerId) {
                AcceptAll(now);
            } else if (id == kWakeId) {
                std::uint64_t ignored = 0;
                [[maybe_unused]] const ssize_t read = ::read(wakeFd_, &ignored, sizeof ignored);
                TakeAnswers(now);
            } else if (auto found = connections_.find(id); found != connections_.end()) {
                Service(*found->second, now);
            }
        }
        if (stopping_ && !stopBegun_) {
            BeginStop(now);
        }
        if (now - lastSweep >= std::chrono::milliseconds(kTickMs)) {
            lastSweep = now;
            Sweep(now);
        }
        if (stopBegun_ && (connections_.empty() || now >= stopDeadline_)) {
            break;
        }
    }
    std::vector<std::uint64_t> left;
    for (const auto& [id, connection] : connections_) {
        if (connection->state != Connection::State::Handling) {
            left.push_back(id);
        }
    }
    for (std::uint64_t id : left) {
        Close(*connections_.at(id));
    }
}

void HttpFront::Work() {
    Clock::time_point awakeUntil = Clock::now();
    while (true) {
        StayAwakeForAJob(awakeUntil);
        Job job;
        {
            std::unique_lock lock(jobsMutex_);
            jobsReady_.wait(lock, [this] { return !jobs_.empty() || workersDone_; });
            if (jobs_.empty()) {
                return;
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
            queuedJobs_ = jobs_.size();
        }
        ++busyWorkers_;
        awakeUntil = Serve(std::move(job));
        --busyWorkers_;
    }
}

// Answers the job and then, while the client sends its next request on the same connection
// within moments, that one too: the request then waits neither for the loop to wake nor for a
// hand-over. The loop learns of the connection again once this worker lets it go. Returns until
// when the worker stays awake after its last answer: watching for a next request takes from
// that time, so the worker spins no longer after an answer than before.
HttpFront::Clock::time_point HttpFront::Serve(Job job) {
    std::string received;
    bool loopDeaf = false;
    while (true) {
        HttpResponse response;
        try {
            response = handler_(job.request);
        } catch (const std::exception&) {
            response = Refusal(500, "internal error");
        }
        const bool keepAlive = job.keepAlive && !stopping_;
        std::string bytes = Serialize(response, keepAlive, job.head);
        // Sent from here, the answer does not wait for the loop to wake; the loop still learns
        // of it below, and sends whatever did not fit.
        const std::size_t sent = SendNow(job.fd, bytes);
        const Clock::time_point awakeUntil = Clock::now() + kStayAwake;
        if (keepAlive && sent == bytes.size() && !job.moreBuffered) {
            if (std::optional<Job> next =
                    WatchForNextRequest(job, awakeUntil, received, loopDeaf)) {
                job = std::move(*next);
                continue;
            }
        }
        Answer answer{job.connection, std::move(bytes), sent,
                      keepAlive,      job.requests,     std::move(received)};
        if (loopDeaf) {
            LoopHears(job.connection, job.fd, true);
        }
        {
            std::lock_guard lock(answersMutex_);
            answers_.push_back(std::move(answer));
        }
        Wake(wakeFd_);
        return awakeUntil;
    }
}

// Reads the connection of `answered` for a little while, without blocking, until a whole request
// is there. Anything else (a partial request, one to refuse, the end of the connection) is left
// for the loop, with the bytes read so far in `received`.
std::optional<HttpFront::Job> HttpFront::WatchForNextRequest(const Job& answered,
                                                             Clock::time_point until,
                                                             std::string& received,
                                                             bool& loopDeaf) {
    // Only while this worker is the only one at work, no request waits for one and the loop
    // has not just had several connections to read: under load the spinning thread would take a
    // processor from the others, and each request waits for the loop's next round anyway.
    bool watching = false;
    if (busyWorkers_ != 1 || queuedJobs_ != 0 || loopCrowded_ ||
        !workerWatching_.compare_exchange_strong(watching, true)) {
        return std::nullopt;
    }
    // Whatever the client sends now is this worker's to read: the loop need not wake for it.
    if (!loopDeaf) {
        LoopHears(answered.connection, answered.fd, false);
        loopDeaf = true;
    }
    const std::size_t mostBuffered =
        limits_.request.maxHeaderBytes + limits_.request.MostBodyBytes();
    std::optional<Job> next;
    char chunk[kReadChunk];
    while (!stopping_ && queuedJobs_ == 0 && received.size() < mostBuffered &&
           Clock::now() < until) {
        const ssize_t count = recv(answered.fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            std::this_thread::yield();
            continue;
        }
        if (count <= 0) {
            break;
        }
        received.append(chunk, static_cast<std::size_t>(count));
        HttpRequestParser::Result result = HttpRequestParser::Parse(received, limits_.request);
        if (result.outcome == HttpRequestParser::Outcome::NeedMore && !result.expectsContinue) {
            continue;
        }
        if (result.outcome == HttpRequestParser::Outcome::Complete) {
            received.erase(0, result.length);
            const std::size_t requests = answered.requests + 1;
            const bool keepAlive =
                result.keepAlive && !stopping_ && requests < limits_.maxRequestsPerConnection;
            next = MakeJob(answered.connection, answered.fd, std::move(result),
                           answered.request.remoteAddress, keepAlive, requests, !received.empty());
        }
        break;
    }
    workerWatching_ = false;
    return next;
}

void HttpFront::LoopHears(std::uint64_t connection, int fd, bool hears) {
    epoll_event watch{hears ? kConnectionEvents : static_cast<std::uint32_t>(EPOLLET),
                      {.u64 = connection}};
    epoll_ctl(epollFd_, EPOLL_CTL_MOD, fd, &watch);
}

HttpFront::Job HttpFront::MakeJob(std::uint64_t connection, int fd,
                                  HttpRequestParser::Result request, const std::string& address,
                                  bool keepAlive, std::size_t requests, bool moreBuffered) const {
    const bool head = request.method == "HEAD";
    return {connection,
            fd,
            {std::move(request.method), std::move(request.target), address,
             std::move(request.headers), std::move(request.body)},
            keepAlive,
            head,
            requests,
            moreBuffered};
}

void HttpFront::StayAwakeForAJob(Clock::time_point until) {
    bool asleep = false;
    if (!workerAwake_.compare_exchange_strong(asleep, true)) {
        return;
    }
    while (queuedJobs_ == 0 && !stopping_ && Clock::now() < until) {
        std::this_thread::yield();
    }
    // A job queued from here on is woken for, or found below under the lock.
    workerAwake_ = false;
}

void HttpFront::AcceptAll(Clock::time_point now) {
    // The listener is level-triggered: what is left is accepted on the loop's next round.
    for (int accepted = 0; accepted < kMostAcceptsAtOnce && !stopBegun_; ++accepted) {
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        const int fd = accept4(listenFd_, reinterpret_cast<sockaddr*>(&peer), &length,
                               SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            Admit(fd, AddressText(peer), now);
            continue;
        }
        if (errno == EINTR || errno == ECONNABORTED) {
            continue;
        }
        // Out of descriptors: an idle connection makes room, or accepting waits for the next tick
        // (the listener would otherwise wake the loop again at once).
        const bool outOfFiles =
            errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM;
        if (outOfFiles && ShedOne()) {
            continue;
        }
        PauseAccepting(outOfFiles);
        return;
    }
}

void HttpFront::Admit(int fd, const std::string& address, Clock::time_point now) {
    std::string client = ClientAddress::Key(address);
    std::string network = ClientAddress::NetworkKey(address);
    if (!budget_.Take(client, network)) {
        Refuse(fd);
        return;
    }
    if (connections_.size() >= connectionLimit_ && !ShedOne()) {
        budget_.Give(client, network);
        Refuse(fd);
        return;
    }
    int yes = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    auto connection = std::make_unique<Connection>();
    connection->id = nextId_++;
    connection->fd = fd;
    connection->address = address;
    connection->client = std::move(client);
    connection->network = std::move(network);
    connection->since = now;
    // Edge-triggered: each descriptor is registered once, and every event is read or written
    // until the kernel says it would block.
    epoll_event watch{kConnectionEvents, {.u64 = connection->id}};
    if (epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &watch) != 0) {
        budget_.Give(connection->client, connection->network);
        close(fd);
        return;
    }
    Connection& admitted =
        *connections_.emplace(connection->id, std::move(connection)).first->second;
    Refile(admitted);
}

// Lets the connection go that costs the least to lose: an idle one, else one whose request has
// begun but is not whole, from the network holding the most such, the one waiting longest there.
// Requests with a worker or being answered are never dropped.
bool HttpFront::ShedOne() {
    const std::optional<std::uint64_t> victim = idle_.Size() > 0 ? idle_.Next() : started_.Next();
    if (!victim) {
        return false;
    }
    Close(*connections_.at(*victim));
    return true;
}

void HttpFront::Refile(Connection& connection) {
    ShedOrder* wanted = nullptr;
    if (connection.state == Connection::State::Reading) {
        wanted = connection.requestStarted ? &started_ : &idle_;
    }
    if (wanted == connection.filedIn) {
        return;
    }
    if (connection.filedIn != nullptr) {
        connection.filedIn->Unfile(connection.place);
    }
    if (wanted != nullptr) {
        wanted->File(connection.place, connection.network, connection.id);
    }
    connection.filedIn = wanted;
}

void HttpFront::PauseAccepting(bool paused) {
    if (paused == acceptPaused_ || listenFd_ < 0) {
        return;
    }
    acceptPaused_ = paused;
    epoll_event listener{paused ? 0u : static_cast<std::uint32_t>(EPOLLIN), {.u64 = kListenerId}};
    epoll_ctl(epollFd_, EPOLL_CTL_MOD, listenFd_, &listener);
}

void HttpFront::Service(Connection& connection, Clock::time_point now) {
    switch (connection.state) {
        case Connection::State::Reading:
            Receive(connection, now);
            break;
        case Connection::State::Writing:
            Send(connection, now);
            break;
        case Connection::State::Draining:
            Drain(connection);
            break;
        case Connection::State::Handling:
            // The request stays with its worker; whatever arrives meanwhile is read afterwards.
            break;
    }
}

void HttpFront::Receive(Connection& connection, Clock::time_point now) {
    const std::size_t mostBuffered =
        limits_.request.maxHeaderBytes + limits_.request.MostBodyBytes() + kReadChunk;
    bool ended = false;
    char chunk[kReadChunk];
    while (connection.in.size() < mostBuffered) {
        const ssize_t count = recv(connection.fd, chunk, sizeof chunk, 0);
        if (count > 0) {
            if (!connection.requestStarted) {
                connection.requestStarted = true;
                connection.since = now;
                Refile(connection);
            }
            connection.in.append(chunk, static_cast<std::size_t>(count));
        } else if (count == 0) {
            ended = true;
            break;
        } else if (errno == EINTR) {
            continue;
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            break;
        } else {
            Close(connection);
            return;
        }
    }
    Parse(connection, ended, now);
}

void HttpFront::Parse(Connection& connection, bool ended, Clock::time_point now) {
    if (connection.in.empty()) {
        if (ended) {
            Close(connection);
        }
        return;
    }
    HttpRequestParser::Result result = HttpRequestParser::Parse(connection.in, limits_.request);
    if (result.outcome == HttpRequestParser::Outcome::Refused) {
        Reply(connection, Serialize(Refusal(result.status, result.problem), false, false), 0, false,
              now);
        return;
    }
    if (result.outcome == HttpRequestParser::Outcome::NeedMore) {
        connection.headersDone = result.headersDone;
        if (ended) {
            Close(connection);
        } else if (result.expectsContinue && !connection.continueSent) {
            // Sent on an idle socket, so it goes out whole.
            constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
            connection.continueSent = true;
            send(connection.fd, kContinue.data(), kContinue.size(), MSG_NOSIGNAL);
        }
        return;
    }
    connection.in.erase(0, result.length);
    connection.requestStarted = connection.headersDone = connection.continueSent = false;
    connection.state = Connection::State::Handling;
    Refile(connection);
    ++connection.requests;
    const bool keepAlive = result.keepAlive && !ended && !stopBegun_ &&
                           connection.requests < limits_.maxRequestsPerConnection;
    Job job = MakeJob(connection.id, connection.fd, std::move(result), connection.address,
                      keepAlive, connection.requests, !connection.in.empty());
    std::size_t queued = 0;
    {
        std::lock_guard lock(jobsMutex_);
        jobs_.push_back(std::move(job));
        queued = jobs_.size();
        queuedJobs_ = queued;
    }
    // A worker that is awake takes a lone job without being woken.
    if (queued > 1 || !workerAwake_) {
        jobsReady_.notify_one();
    }
}

void HttpFront::Reply(Connection& connection, std::string bytes, std::size_t sent, bool keepAlive,
                      Clock::time_point now) {
    connection.out = std::move(bytes);
    connection.sent = sent;
    connection.keepAlive = keepAlive && !stopBegun_;
    connection.state = Connection::State::Writing;
    connection.since = now;
    Refile(connection);
    Send(connection, now);
}

void HttpFront::Send(Connection& connection, Clock::time_point now) {
    while (connection.sent < connection.out.size()) {
        const ssize_t count = send(connection.fd, connection.out.data() + connection.sent,
                                   connection.out.size() - connection.sent, MSG_NOSIGNAL);
        if (count > 0) {
            connection.sent += static_cast<std::size_t>(count);
        } else if (count < 0 && errno == EINTR) {
            continue;
        } else if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        } else {
            Close(connection);
            return;
        }
    }
    std::string().swap(connection.out);
    connection.since = now;
    if (connection.keepAlive && !stopBegun_) {
        connection.state = Connection::State::Reading;
        connection.requestStarted = !connection.in.empty();
        Refile(connection);
        // Whatever arrived while the request was handled came without a new edge.
        Receive(connection, now);
        return;
    }
    shutdown(connection.fd, SHUT_WR);
    connection.state = Connection::State::Draining;
    Refile(connection);
    Drain(connection);
}

void HttpFront::Drain(Connection& connection) {
    char chunk[kReadChunk];
    while (true) {
        const ssize_t count = recv(connection.fd, chunk, sizeof chunk, 0);
        if (count > 0 || (count < 0 && errno == EINTR)) {
            continue;
        }
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        }
        Close(connection);
        return;
    }
}

void HttpFront::Close(Connection& connection) {
    close(connection.fd);
    if (connection.filedIn != nullptr) {
        connection.filedIn->Unfile(connection.place);
    }
    budget_.Give(connection.client, connection.network);
    const std::uint64_t id = connection.id;
    connections_.erase(id);
    PauseAccepting(false);
}

void HttpFront::TakeAnswers(Clock::time_point now) {
    std::vector<Answer> ready;
    {
        std::lock_guard lock(answersMutex_);
        ready.swap(answers_);
    }
    for (Answer& answer : ready) {
        const auto found = connections_.find(answer.connection);
        if (found != connections_.end()) {
            Connection& connection = *found->second;
            connection.requests = answer.requests;
            connection.in += answer.received;
            Reply(connection, std::move(answer.bytes), answer.sent, answer.keepAlive, now);
        }
    }
}

void HttpFront::Sweep(Clock::time_point now) {
    std::vector<std::uint64_t> idle;
    std::vector<std::uint64_t> late;
    for (const auto& [id, connection] : connections_) {
        const auto age = now - connection->since;
        switch (connection->state) {
            case Connection::State::Reading:
                if (!connection->requestStarted) {
                    if (age >= limits_.idleTimeout) {
                        idle.push_back(id);
                    }
                } else if (age >= (connection->headersDone ? limits_.requestTimeout
                                                           : limits_.headerTimeout)) {
                    late.push_back(id);
                }
                break;
            case Connection::State::Writing:
                if (age >= limits_.requestTimeout) {
                    idle.push_back(id);
                }
                break;
            case Connection::State::Draining:
                if (age >= kDrainTime) {
                    idle.push_back(id);
                }
                break;
            case Connection::State::Handling:
                break;
        }
    }
    for (std::size_t i = 0; i < idle.size() && i < kMostLetGoPerSweep; ++i) {
        Close(*connections_.at(idle[i]));
    }
    for (std::uint64_t id : late) {
        Reply(*connections_.at(id), Serialize(Refusal(408, "request timeout"), false, false), 0,
              false, now);
    }
    if (acceptPaused_) {
        PauseAccepting(false);
    }
}

void HttpFront::BeginStop(Clock::time_point now) {
    stopBegun_ = true;
    stopDeadline_ = now + kStopGrace;
    close(listenFd_);
    listenFd_ = -1;
    std::vector<std::uint64_t> waiting;
    for (const auto& [id, connection] : connections_) {
        if (connection->state == Connection::State::Reading) {
            waiting.push_back(id);
        }
    }
    for (std::uint64_t id : waiting) {
        Close(*connections_.at(id));
    }
}

std::string HttpFront::Serialize(const HttpResponse& response, bool keepAlive, bool head) const {
    std::string bytes =
        "HTTP/1.1 " + std::to_string(response.status) + " " + Reason(response.status) + "\r\n";
    for (const auto& [name, value] : response.headers) {
        bytes += name + ": " + value + "\r\n";
    }
    // A 304 has no body, and the length of the one it stands for is not ours to repeat.
    if (response.status != 304) {
        bytes += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
    }
    if (keepAlive) {
        const auto idleSeconds =
            std::chrono::ceil<std::chrono::seconds>(limits_.idleTimeout).count();
        bytes +=
            "Connection: keep-alive\r\nKeep-Alive: timeout=" + std::to_string(idleSeconds) + "\r\n";
    } else {
        bytes += "Connection: close\r\n";
    }
    bytes += "\r\n";
    // A reply to HEAD announces the body's length but carries none.
    if (!head) {
        bytes += response.body;
    }
    return bytes;
}

}  // namespace server
