/*
 * Runs redis-server as a child process for a harness to kill, freeze and restart. The constructor
 * pairs each Launch with a newly chosen port until one works; after that the port stays fixed, so
 * Url remains valid across Kill and Start. Launch creates the child and polls Answers until the
 * server is ready, exits or runs out of time. The server pointer is the shared state: it is null
 * after Kill or a failed Launch, and Pause and Resume need it set.
 */
#include "soak/redis_process.h"

#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

namespace soak {

namespace {

// Each try takes a new port, because another process may claim one between FreePort closing it and
// redis-server binding it.
constexpr int kLaunchTries = 5;
constexpr auto kStartPatience = std::chrono::seconds(10);

// A port that was free a moment ago; redis-server cannot be told to pick one itself.
int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    // The port in address is still zero, which asks the kernel to choose one; getsockname then
    // reads the choice back. If either call fails the result stays 0, which the constructor counts
    // as a failed try.
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    close(fd);
    return port;
}

}  // namespace

// The parameters hide the members of the same names, and the folder parameter has been moved from
// by the time the body runs. Launch is a member function, so it reads the members.
RedisProcess::RedisProcess(std::filesystem::path folder, Options options)
    : folder(std::move(folder)), options(options) {
    for (int tries = 0; tries < kLaunchTries; ++tries) {
        port = FreePort();
        if (port > 0 && Launch()) {
            return;
        }
    }
    throw std::runtime_error("redis-server (" BRIMTOL_REDIS_SERVER
                             ") did not start; is the redis-server package installed?");
}

RedisProcess::RedisProcess(std::filesystem::path folder) : RedisProcess(std::move(folder), {}) {}

RedisProcess::~RedisProcess() = default;

std::string RedisProcess::Url() const {
    return "redis://127.0.0.1:" + std::to_string(port);
}

void RedisProcess::Kill() {
    if (server) {
        // SIGKILL also ends a server stopped by Pause, so no Resume is needed first.
        server->Signal(SIGKILL);
        server->Wait();
        server.reset();
    }
}

void RedisProcess::Start() {
    // Makes Start a restart when a server is still running, and frees the port for the new one.
    // There is a single try, since moving to another port would break the URLs already handed out.
    Kill();
    if (!Launch()) {
        throw std::runtime_error("redis-server did not start again on port " +
                                 std::to_string(port));
    }
}

// Needs a running server: after Kill the pointer is null until Start succeeds.
void RedisProcess::Pause() {
    server->Signal(SIGSTOP);
}

void RedisProcess::Resume() {
    server->Signal(SIGCONT);
}

bool RedisProcess::Launch() {
    const std::string durable = options.durable ? "yes" : "no";
    // Staying out of daemon mode keeps the server itself as the child, so Signal and Wait act on
    // it. The counter gives each launch its own path, redis1 then redis2, and failed tries use up
    // numbers too.
    server = std::make_unique<ChildProcess>(
        std::vector<std::string>{
            BRIMTOL_REDIS_SERVER, "--port", std::to_string(port), "--bind", "127.0.0.1", "--dir",
            folder.string(), "--save", "", "--appendonly", durable, "--appendfsync",
            options.syncEverySecond ? "everysec" : "always", "--daemonize", "no", "--logfile", ""},
        folder / ("redis" + std::to_string(++runs)));
    const auto deadline = std::chrono::steady_clock::now() + kStartPatience;
    while (std::chrono::steady_clock::now() < deadline) {
        if (Answers()) {
            return true;
        }
        // Serves as the pause between probes and as the check for an early exit, such as when the
        // port was taken, which ends the loop without waiting out the ten seconds.
        if (server->Wait(std::chrono::milliseconds(5)) != ChildProcess::kStillRunning) {
            break;
        }
    }
    server.reset();
    return false;
}

// True when PING is answered with PONG: a server still loading its file answers with an error.
bool RedisProcess::Answers() const {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        send(fd, "PING\r\n", 6, MSG_NOSIGNAL) == 6) {
        pollfd readable{fd, POLLIN, 0};
        char bytes[64];
        ssize_t count = 0;
        // The one-second limit keeps a server that accepts the connection but stays quiet from
        // blocking the probe. A refused connection, a timeout or a closed socket leaves the answer
        // empty, which counts as not ready.
        if (poll(&readable, 1, 1000) == 1 && (count = recv(fd, bytes, sizeof bytes, 0)) > 0) {
            answer.assign(bytes, static_cast<std::size_t>(count));
        }
    }
    close(fd);
    return std::string_view(answer).starts_with("+PONG");
}

}  // namespace soak
