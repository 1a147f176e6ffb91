#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server {

// Reads one HTTP/1.0 or HTTP/1.1 request from the start of a connection's buffer, strictly, so
// that no two readers of the same bytes could see different requests: a body only by
// Content-Length (one value), no transfer codings, no folded or malformed header lines, no bare
// CR. Leading empty lines are skipped, as the protocol allows.
class HttpRequestParser {
  public:
    struct Limits {
        // Request line and headers together, up to and including the blank line.
        std::size_t maxHeaderBytes = 16384;
        std::size_t maxTargetBytes = 8192;
        std::size_t maxHeaders = 100;
        std::size_t maxBodyBytes = 4096;
        // The requests `largeBody` picks (by method and target) may carry this much instead.
        std::size_t maxLargeBodyBytes = 16384;
        std::function<bool(std::string_view method, std::string_view target)> largeBody{};

        // The longest body any request may carry.
        std::size_t MostBodyBytes() const {
            return largeBody ? std::max(maxBodyBytes, maxLargeBodyBytes) : maxBodyBytes;
        }
    };

    enum class Outcome { NeedMore, Complete, Refused };

    struct Result {
        Outcome outcome = Outcome::NeedMore;
        // The blank line after the headers is in the buffer (the body may still be missing).
        bool headersDone = false;
        // The headers are done, the body is not, and the client waits for "100 Continue".
        bool expectsContinue = false;
        // When refused: the status to answer with (400, 413, 414, 417, 431, 501, 505) and why.
        int status = 0;
        std::string problem;
        // When complete: the request's length in the buffer, body included, and what it asks.
        std::size_t length = 0;
        std::string method;
        std::string target;
        bool keepAlive = false;
        // Every header line in order: the name in lower case, the value without the white
        // space around it.
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
    };

    static Result Parse(std::string_view data, const Limits& limits);
};

}  // namespace server
