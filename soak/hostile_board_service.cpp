/*
 * Runs a small HTTP server on the loopback address whose replies can be slow, cut short or
 * released byte by byte. One thread accepts, and each connection gets a thread that reads a
 * request, asks `answer` for a reply and sends its head and body. Blocking calls are kept short so
 * that `stopping` is noticed by every loop. For metered replies, Allow hands out bytes that
 * TakeAllowance uses up, with a mutex and condition variable between them.
 */
#include "soak/hostile_board_service.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <string_view>

namespace soak {

namespace {

using Clock = std::chrono::steady_clock;

// Every blocking call gives up this often, so that a stop is noticed.
constexpr auto kTick = std::chrono::milliseconds(50);
// Limits both the wait for one metered byte and the reading after a finished reply.
constexpr auto kStarvedAfter = std::chrono::seconds(1);
constexpr std::size_t kMostRequestBytes = 65536;

// After a tick without progress recv and send fail with EAGAIN, which the loops take as a reason
// to look at `stopping` and try again. The tick goes into the microseconds field alone, so it must
// stay below one second.
void SetTimeouts(int fd) {
    timeval tick{0, static_cast<suseconds_t>(
                        std::chrono::duration_cast<std::chrono::microseconds>(kTick).count())};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tick, sizeof tick);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tick, sizeof tick);
}

}  // namespace

HostileBoardService::HostileBoardService(Answer answer) : answer(std::move(answer)) {
    listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port in `address` is zero, so the system picks a free one; getsockname then writes it
    // back for Url.
    if (listenFd < 0 || bind(listenFd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listenFd, 64) != 0 ||
        getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("hostile board service: cannot listen on 127.0.0.1");
    }
    port = ntohs(address.sin_port);
    // Started last, because the thread uses listenFd at once.
    acceptor = std::thread([this] { Accept(); });
}

HostileBoardService::~HostileBoardService() {
    stopping = true;
    allowanceGiven.notify_all();
    // The acceptor is the one thread that adds connections, so after this join the list can be
    // walked without its mutex, and the listening socket can be closed.
    acceptor.join();
    close(listenFd);
    for (std::thread& connection : connections) {
        connection.join();
    }
}

std::string HostileBoardService::Url() const {
    return "http://127.0.0.1:" + std::to_string(port);
}

void HostileBoardService::Allow(std::size_t bytes) {
    {
        std::lock_guard lock(allowanceMutex);
        allowance += bytes;
    }
    allowanceGiven.notify_all();
}

// Without a length the client finds the end of the body by the connection closing. A given length
// is not compared with the body, so a head can promise more than is sent.
std::string HostileBoardService::Head(std::optional<std::size_t> contentLength) {
    std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\n";
    if (contentLength) {
        head += "Content-Length: " + std::to_string(*contentLength) + "\r\n";
    }
    return head + "Connection: close\r\n\r\n";
}

// For 100 bytes, the first line takes 19; a second would need 19 + 19 + 64 = 102, so the loop
// stops. The last name gets 100 - (19 + 14) = 67 letters, and 19 + 67 + 14 is 100 again.
std::string HostileBoardService::BoardLines(std::size_t bytes) {
    constexpr std::string_view kLastTail = "|0|1766400000\n";
    // Room kept for the last line, whose name fills what the others leave.
    constexpr std::size_t kRoom = 64;
    std::string lines;
    lines.reserve(bytes);
    for (std::size_t i = 0;; ++i) {
        const std::string line =
            "name" + std::to_string(i) + "|" + std::to_string(i % 1000) + "|1766400000\n";
        if (lines.size() + line.size() + kRoom > bytes) {
            break;
        }
        lines += line;
    }
    // min keeps the subtraction from wrapping: for fewer than 14 bytes the name is empty and the
    // 14-byte tail is returned whole.
    const std::size_t nameBytes = bytes - std::min(bytes, lines.size() + kLastTail.size());
    return lines + std::string(nameBytes, 'x') + std::string(kLastTail);
}

void HostileBoardService::Accept() {
    while (!stopping) {
        pollfd readable{listenFd, POLLIN, 0};
        // A timeout or an error leads back to the test of `stopping`.
        if (poll(&readable, 1, static_cast<int>(kTick.count())) <= 0) {
            continue;
        }
        const int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        SetTimeouts(fd);
        std::lock_guard lock(connectionsMutex);
        // The thread closes the socket itself, so Serve can return at any point.
        connections.emplace_back([this, fd] {
            Serve(fd);
            close(fd);
        });
    }
}

void HostileBoardService::Serve(int fd) {
    std::string request;
    while (!stopping && request.find("\r\n\r\n") == std::string::npos &&
           request.size() < kMostRequestBytes) {
        char chunk[4096];
        const ssize_t count = recv(fd, chunk, sizeof chunk, 0);
        if (count == 0 || (count < 0 && errno != EAGAIN && errno != EINTR)) {
            return;
        }
        if (count > 0) {
            request.append(chunk, static_cast<std::size_t>(count));
        }
    }
    // The target lies between the first two spaces: "GET /a HTTP/1.1" gives "/a".
    const std::size_t targetStart = request.find(' ');
    const std::size_t targetEnd =
        targetStart == std::string::npos ? targetStart : request.find(' ', targetStart + 1);
    if (stopping || targetEnd == std::string::npos) {
        return;
    }
    // Runs on the connection's thread, so several clients can have `answer` called at the same
    // time.
    const Reply& reply = answer(request.substr(targetStart + 1, targetEnd - targetStart - 1));
    if (!SendAll(fd, reply.head.data(), reply.head.size())) {
        return;
    }
    ++repliesStarted;
    if (SendBody(fd, reply)) {
        // Ends the sending side only; the socket can still be read below.
        shutdown(fd, SHUT_WR);
        // Reads what the client still sends until it closes, so that closing loses no reply.
        char ignored[4096];
        const Clock::time_point end = Clock::now() + kStarvedAfter;
        while (!stopping && Clock::now() < end) {
            const ssize_t count = recv(fd, ignored, sizeof ignored, 0);
            if (count == 0 || (count < 0 && errno != EAGAIN && errno != EINTR)) {
                break;
            }
        }
    }
}

bool HostileBoardService::SendBody(int fd, const Reply& reply) {
    const std::size_t total = std::min(reply.body.size(), reply.closeAfter.value_or(SIZE_MAX));
    // Metering goes byte by byte whatever `chunk` says; otherwise a chunk of 0 sends the whole
    // body in one step.
    const std::size_t step = reply.metered ? 1 : (reply.chunk == 0 ? total : reply.chunk);
    for (std::size_t sent = 0; sent < total && !stopping;) {
        // A byte that waited in vain is counted and then sent all the same, so a metered reply
        // goes on without further allowance.
        if (reply.metered && !TakeAllowance()) {
            ++starved;
        }
        const std::size_t size = std::min(step, total - sent);
        if (!SendAll(fd, reply.body.data() + sent, size)) {
            return false;
        }
        sent += size;
        bodyBytesSent += size;
        // The pause is slept in ticks: 120 ms becomes 50, 50 and 20.
        for (auto waited = Clock::duration::zero(); waited < reply.pause && !stopping;
             waited += kTick) {
            std::this_thread::sleep_for(std::min<Clock::duration>(kTick, reply.pause - waited));
        }
    }
    return !stopping;
}

bool HostileBoardService::SendAll(int fd, const char* data, std::size_t size) {
    while (size > 0 && !stopping) {
        // MSG_NOSIGNAL turns a closed connection into an error instead of a SIGPIPE that would end
        // the process. send may take only part of the data, hence the loop.
        const ssize_t count = send(fd, data, size, MSG_NOSIGNAL);
        if (count > 0) {
            data += count;
            size -= static_cast<std::size_t>(count);
        } else if (count < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        }
    }
    return size == 0;
}

// Returns false only when the wait runs out. A stop counts as given, so shutting down does not
// raise `starved`, and the test before the decrement keeps the allowance from dropping below zero
// then.
bool HostileBoardService::TakeAllowance() {
    std::unique_lock lock(allowanceMutex);
    const bool given =
        allowanceGiven.wait_for(lock, kStarvedAfter, [this] { return allowance > 0 || stopping; });
    if (allowance > 0) {
        --allowance;
    }
    return given;
}

}  // namespace soak
