/*
 * Turns the bytes at the front of a connection's buffer into one request, a refusal with its
 * status, or word that more bytes are needed. Parse walks the header block line by line: the first
 * line fills the result's method and target, later ones gather in a Headers that decides the
 * body's length and whether the connection stays open. The helpers return nullopt to go on or a
 * Refused result that ends the parse. Nothing is kept between calls, so after NeedMore the caller
 * passes the same bytes again with more behind them.
 */
#include "server/http_request_parser.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>

namespace server {

namespace {

using Result = HttpRequestParser::Result;
using Outcome = HttpRequestParser::Outcome;

// Content-Length values beyond this many digits are refused before they could overflow.
constexpr std::size_t kMaxLengthDigits = 18;

// Builds a fresh result, so a refusal carries no method or target read so far, and its keepAlive
// stays false.
Result Refuse(int status, std::string problem) {
    Result result;
    result.outcome = Outcome::Refused;
    result.status = status;
    result.problem = std::move(problem);
    return result;
}

bool IsTokenChar(unsigned char c) {
    return std::isalnum(c) || std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

bool IsToken(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), IsTokenChar);
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower;
}

std::string_view TrimWhitespace(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// What the headers say that matters to the front, and all of them for the handler.
struct Headers {
    // Unset differs from 0: "Content-Length: 0" followed by "Content-Length: 5" is a conflict, not
    // a first value.
    std::optional<std::size_t> contentLength;
    bool close = false;
    bool keepAlive = false;
    bool expectsContinue = false;
    std::vector<std::pair<std::string, std::string>> lines;
};

// Reads "METHOD SP TARGET SP VERSION" into `result`; a refusal when it is not one.
std::optional<Result> ReadRequestLine(std::string_view line,
                                      const HttpRequestParser::Limits& limits, Result& result,
                                      bool& http11) {
    const std::size_t first = line.find(' ');
    const std::size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    // Exactly two spaces are accepted: "GET /a b HTTP/1.1" has a third and is refused rather than
    // split by guesswork.
    if (second == std::string_view::npos || line.find(' ', second + 1) != std::string_view::npos) {
        return Refuse(400, "malformed request line");
    }
    const std::string_view method = line.substr(0, first);
    const std::string_view target = line.substr(first + 1, second - first - 1);
    const std::string_view version = line.substr(second + 1);
    if (!IsToken(method)) {
        return Refuse(400, "malformed method");
    }
    if (target.size() > limits.maxTargetBytes) {
        return Refuse(414, "request target too long");
    }
    const bool printable = std::all_of(target.begin(), target.end(),
                                       [](unsigned char c) { return c > 0x20 && c < 0x7f; });
    // Two spaces in a row, as in "GET  HTTP/1.1", leave an empty target and end here.
    if (target.empty() || !printable) {
        return Refuse(400, "malformed request target");
    }
    // A well-formed but different version such as "HTTP/2.0" gets 505; "HTTP/2" or "http/1.1" does
    // not have the form and gets 400.
    if (version == "HTTP/1.1" || version == "HTTP/1.0") {
        http11 = version == "HTTP/1.1";
    } else if (version.size() == 8 && version.starts_with("HTTP/") && std::isdigit(version[5]) &&
               version[6] == '.' && std::isdigit(version[7])) {
        return Refuse(505, "HTTP version not supported");
    } else {
        return Refuse(400, "malformed HTTP version");
    }
    result.method = std::string(method);
    result.target = std::string(target);
    return std::nullopt;
}

std::optional<Result> ReadContentLength(std::string_view value, Headers& headers) {
    // Digits alone pass, so "+5" and the list "5, 5" are refused.
    const bool digits =
        !value.empty() && value.size() <= kMaxLengthDigits &&
        std::all_of(value.begin(), value.end(), [](unsigned char c) { return std::isdigit(c); });
    if (!digits) {
        return Refuse(400, "malformed Content-Length");
    }
    std::size_t length = 0;
    for (char c : value) {
        length = length * 10 + static_cast<std::size_t>(c - '0');
    }
    // Two lengths that differ leave the end of the body open to interpretation.
    if (headers.contentLength && *headers.contentLength != length) {
        return Refuse(400, "conflicting Content-Length");
    }
    headers.contentLength = length;
    return std::nullopt;
}

// Flags are only ever raised, so several Connection lines add up; options other than these two are
// ignored.
void ReadConnection(std::string_view value, Headers& headers) {
    while (!value.empty()) {
        const std::size_t comma = value.find(',');
        const std::string option = Lower(TrimWhitespace(value.substr(0, comma)));
        headers.close |= option == "close";
        headers.keepAlive |= option == "keep-alive";
        value = comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
    }
}

// Reads one "name: value" line into `headers`; a refusal when it is malformed or asks for what
// the front does not do.
std::optional<Result> ReadHeader(std::string_view line, Headers& headers) {
    // The line must not be empty; Parse ends the headers at an empty line before calling this.
    if (line.front() == ' ' || line.front() == '\t') {
        return Refuse(400, "folded header line");
    }
    const std::size_t colon = line.find(':');
    // A space is no token character, so "Host : a" is refused along with an empty name.
    if (colon == std::string_view::npos || !IsToken(line.substr(0, colon))) {
        return Refuse(400, "malformed header line");
    }
    const std::string name = Lower(line.substr(0, colon));
    const std::string_view value = TrimWhitespace(line.substr(colon + 1));
    const bool clean = std::none_of(value.begin(), value.end(), [](unsigned char c) {
        return (c < 0x20 && c != '\t') || c == 0x7f;
    });
    if (!clean) {
        return Refuse(400, "control character in a header");
    }
    // Recorded before the special cases, so the handler also sees the headers the front acts on.
    headers.lines.emplace_back(name, value);
    if (name == "content-length") {
        return ReadContentLength(value, headers);
    }
    if (name == "transfer-encoding") {
        return Refuse(501, "transfer codings are not accepted");
    }
    if (name == "connection") {
        ReadConnection(value, headers);
    } else if (name == "expect") {
        if (Lower(value) != "100-continue") {
            return Refuse(417, "unknown expectation");
        }
        headers.expectsContinue = true;
    }
    return std::nullopt;
}

}  // namespace

HttpRequestParser::Result HttpRequestParser::Parse(std::string_view data, const Limits& limits) {
    std::size_t at = 0;
    // Skipped bytes stay out of the header limit, but count in the result's length.
    while (at < data.size() && (data[at] == '\r' || data[at] == '\n')) {
        ++at;
    }
    const std::size_t start = at;
    Result result;
    Headers headers;
    bool http11 = false;
    std::size_t lines = 0;
    while (true) {
        const std::size_t end = data.find('\n', at);
        // An unfinished line counts with all that has arrived, so a client that never ends its
        // line is refused once past the limit instead of growing the buffer.
        const std::size_t headerBytes = (end == std::string_view::npos ? data.size() : end) - start;
        if (headerBytes > limits.maxHeaderBytes) {
            return lines == 0 ? Refuse(414, "request line too long")
                              : Refuse(431, "request headers too large");
        }
        if (end == std::string_view::npos) {
            return result;
        }
        std::string_view line = data.substr(at, end - at);
        at = end + 1;
        // A lone LF ends a line too; one CR before it is dropped, and a CR left anywhere else is
        // refused.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.find('\r') != std::string_view::npos) {
            return Refuse(400, "bare CR");
        }
        // The count includes the request line: with maxHeaders at 100, the 100th header makes it
        // 101 and passes, the 101st makes it 102 and is refused. The blank line is tested first
        // and never counts against the limit.
        if (lines++ == 0) {
            if (auto refused = ReadRequestLine(line, limits, result, http11)) {
                return *refused;
            }
        } else if (line.empty()) {
            break;
        } else if (lines > limits.maxHeaders + 1) {
            return Refuse(431, "too many request headers");
        } else if (auto refused = ReadHeader(line, headers)) {
            return *refused;
        }
    }
    const std::size_t bodyLength = headers.contentLength.value_or(0);
    const bool large = limits.largeBody && limits.largeBody(result.method, result.target);
    // Judged on the declared length, so an oversized body is refused before it arrives.
    if (bodyLength > (large ? limits.maxLargeBodyBytes : limits.maxBodyBytes)) {
        return Refuse(413, "request body too large");
    }
    result.headersDone = true;
    // "close" wins over "keep-alive"; without either, HTTP/1.1 stays open and HTTP/1.0 closes.
    result.keepAlive = !headers.close && (http11 || headers.keepAlive);
    // Here `at` is at most data.size(), so the subtraction cannot wrap.
    if (data.size() - at < bodyLength) {
        result.expectsContinue = headers.expectsContinue && http11;
        return result;
    }
    result.outcome = Outcome::Complete;
    // Counted from the start of `data`: an empty CRLF line (2), "POST / HTTP/1.1" (17 with CRLF),
    // "Content-Length: 2" (19), the blank line (2) and "hi" give 42. Bytes beyond that belong to
    // the next request.
    result.length = at + bodyLength;
    result.headers = std::move(headers.lines);
    result.body = std::string(data.substr(at, bodyLength));
    return result;
}

}  // namespace server
