#pragma once

// Shared by the leaderboard service tests: a scratch folder, plain GET and POST requests to
// 127.0.0.1 and checks of code shapes that never print a code.

#include <httplib.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace server::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class ScratchFolder {
  public:
    ScratchFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "brimtol-leaderboard-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~ScratchFolder() { std::filesystem::remove_all(path); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::filesystem::path path;
};

struct Reply {
    int status = -1;  // -1: no answer at all
    std::string body;
    std::string contentType;
    std::string retryAfter;
};

// Sends `target` exactly as written (no escaping by the client) and waits for the answer.
inline Reply Get(int port, const std::string& target) {
    httplib::Client client("127.0.0.1", port);
    client.set_url_encode(false);
    Reply reply;
    if (httplib::Result result = client.Get(target)) {
        reply.status = result->status;
        reply.body = result->body;
        reply.contentType = result->get_header_value("Content-Type");
        reply.retryAfter = result->get_header_value("Retry-After");
    }
    return reply;
}

// POSTs `body` to `target` (sent as written) with `contentType`, and waits for the answer.
inline Reply Post(int port, const std::string& target, const std::string& body,
                  const std::string& contentType = "application/json") {
    httplib::Client client("127.0.0.1", port);
    client.set_url_encode(false);
    // The head and the body go out in two writes; the body must not wait for an acknowledgement.
    client.set_tcp_nodelay(true);
    Reply reply;
    if (httplib::Result result = client.Post(target, body, contentType)) {
        reply.status = result->status;
        reply.body = result->body;
        reply.contentType = result->get_header_value("Content-Type");
        reply.retryAfter = result->get_header_value("Retry-After");
    }
    return reply;
}

// Asks for `target` until it answers `status`, for `patience` at most; the last status seen. For
// what the service promises soon rather than at once, such as learning another instance's board.
inline int AnswerWithin(std::chrono::milliseconds patience, int port, const std::string& target,
                        int status) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    int seen = Get(port, target).status;
    while (seen != status && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        seen = Get(port, target).status;
    }
    return seen;
}

// The reply's lines, each split at "|".
inline std::vector<std::vector<std::string>> Rows(const std::string& body) {
    std::vector<std::vector<std::string>> rows;
    std::size_t begin = 0;
    while (begin < body.size()) {
        std::size_t end = body.find('\n', begin);
        end = end == std::string::npos ? body.size() : end;
        std::vector<std::string> fields;
        std::size_t field = begin;
        while (true) {
            const std::size_t bar = std::min(body.find('|', field), end);
            fields.emplace_back(body.substr(field, bar - field));
            if (bar == end) {
                break;
            }
            field = bar + 1;
        }
        rows.push_back(fields);
        begin = end + 1;
    }
    return rows;
}

inline bool IsPrivateCodeShape(std::string_view code) {
    return code.size() == 44 && std::all_of(code.begin(), code.end(), [](unsigned char c) {
               return std::isalnum(c) || c == '_';
           });
}

inline bool IsPublicCodeShape(std::string_view code) {
    return code.size() == 24 && std::all_of(code.begin(), code.end(), [](unsigned char c) {
               return std::isdigit(c) || (c >= 'a' && c <= 'f');
           });
}

}  // namespace server::test
