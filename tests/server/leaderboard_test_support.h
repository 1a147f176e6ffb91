#pragma once

// Shared by the leaderboard service tests: a scratch folder, plain GET and POST requests to
// 127.0.0.1 and checks of code shapes that never print a code.

#include <httplib.h>
#include <stdlib.h>
#include <zlib.h>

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
    std::string etag = {};
    std::string contentEncoding = {};
};

// Sends `target` exactly as written (no escaping by the client) with `headers` and waits for the
// answer; its body as it came, never decompressed.
inline Reply Get(int port, const std::string& target, const httplib::Headers& headers = {}) {
    httplib::Client client("127.0.0.1", port);
    client.set_url_encode(false);
    client.set_decompress(false);
    Reply reply;
    if (httplib::Result result = client.Get(target, headers)) {
        reply.status = result->status;
        reply.body = result->body;
        reply.contentType = result->get_header_value("Content-Type");
        reply.retryAfter = result->get_header_value("Retry-After");
        reply.etag = result->get_header_value("ETag");
        reply.contentEncoding = result->get_header_value("Content-Encoding");
    }
    return reply;
}

// The bytes a gzip stream holds; "(not gzip)" when it is none, or not whole.
inline std::string Gunzip(const std::string& bytes) {
    z_stream stream{};
    inflateInit2(&stream, 15 + 16);
    std::string out(4 << 20, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    inflateEnd(&stream);
    return result == Z_STREAM_END ? out : "(not gzip)";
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
