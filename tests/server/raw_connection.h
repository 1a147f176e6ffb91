#pragma once

// A TCP connection to 127.0.0.1 that sends and reads bytes exactly as given, from a loopback
// address of the test's choosing, for the tests of the HTTP front.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>

namespace server::test {

class RawConnection {
  public:
    RawConnection(int port, const char* from = "127.0.0.1") {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, from, &local.sin_addr);
        sockaddr_in remote{};
        remote.sin_family = AF_INET;
        remote.sin_port = htons(static_cast<std::uint16_t>(port));
        remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected = bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
                    connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) == 0;
    }
    ~RawConnection() { close(fd); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool Connected() const { return connected; }
    void Send(std::string_view bytes) const { send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }

    // Reads what arrives until the other side closes (then `closed` is set) or `patience` passes.
    std::string Read(std::chrono::milliseconds patience) {
        std::string bytes;
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (!closed) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd readable{fd, POLLIN, 0};
            if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0) {
                break;
            }
            Receive(bytes);
        }
        return bytes;
    }
    // Reads until `expected` bytes arrived, the other side closed or `patience` passed.
    std::string ReadAtLeast(std::size_t expected, std::chrono::milliseconds patience) {
        std::string bytes;
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (bytes.size() < expected && !closed && std::chrono::steady_clock::now() < deadline) {
            bytes += Read(std::chrono::milliseconds(10));
        }
        return bytes;
    }

    // Reads until `expected` bytes arrived and returns at once, so that the next request can
    // follow an answer within moments; or until the other side closed or `patience` passed.
    std::string ReadPromptly(std::size_t expected, std::chrono::milliseconds patience) {
        std::string bytes;
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (bytes.size() < expected && !closed && std::chrono::steady_clock::now() < deadline) {
            pollfd readable{fd, POLLIN, 0};
            if (poll(&readable, 1, 1) <= 0) {
                continue;
            }
            Receive(bytes);
        }
        return bytes;
    }

    bool closed = false;

  private:
    // Appends what one recv brings, or notes that the other side closed.
    void Receive(std::string& bytes) {
        char chunk[4096];
        const ssize_t count = recv(fd, chunk, sizeof chunk, 0);
        if (count <= 0) {
            closed = true;
        } else {
            bytes.append(chunk, static_cast<std::size_t>(count));
        }
    }

    int fd = -1;
    bool connected = false;
};

}  // namespace server::test
