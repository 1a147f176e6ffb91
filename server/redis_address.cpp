#include "server/redis_address.h"

#include <charconv>
#include <stdexcept>

namespace server {

namespace {

constexpr std::string_view kScheme = "redis://";
constexpr int kMostDatabases = 1 << 20;

// Quotes the whole address, so Parse may call it only after ruling out an "@".
std::invalid_argument Refused(std::string_view url, const std::string& why) {
    return std::invalid_argument("store " + std::string(url) + ": " + why +
                                 "; expected redis://HOST[:PORT][/DB]");
}

// The whole of `text` as a number from `least` to `most`; nothing else is one.
bool ReadNumber(std::string_view text, int least, int most, int& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is no digit, so "63x" gives 63 and only the
    // comparison of `end` refuses it. "-0" would pass as 0 without the check for the sign.
    return !text.empty() && text.front() != '-' && error == std::errc() &&
           end == text.data() + text.size() && value >= least && value <= most;
}

}  // namespace

RedisAddress RedisAddress::Parse(std::string_view url) {
    if (url.find('@') != std::string_view::npos) {
        // What comes before "@" would be a password: never repeat it.
        throw std::invalid_argument(
            "store: the Redis address carries credentials, which do not belong on a command "
            "line; expected redis://HOST[:PORT][/DB]");
    }
    if (!url.starts_with(kScheme)) {
        throw Refused(url, "not a redis:// address");
    }
    std::string_view rest = url.substr(kScheme.size());
    RedisAddress address;
    if (rest.starts_with('[')) {
        const std::size_t close = rest.find(']');
        if (close == std::string_view::npos) {
            throw Refused(url, "an IPv6 address without its closing \"]\"");
        }
        address.host = std::string(rest.substr(1, close - 1));
        // Text straight after the bracket, as in "[::1]x", stays in `rest` and fails the port
        // check below.
        rest = rest.substr(close + 1);
    } else {
        const std::size_t end = rest.find_first_of(":/");
        address.host = std::string(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    }
    if (address.host.empty()) {
        throw Refused(url, "no host");
    }
    const std::size_t slash = rest.find('/');
    const std::string_view port = rest.substr(0, slash);
    // The colon is still part of `port`, so "cache:" is refused rather than given the default.
    if (!port.empty() &&
        (!port.starts_with(':') || !ReadNumber(port.substr(1), 1, 65535, address.port))) {
        throw Refused(url, "the port must be a number from 1 to 65535");
    }
    const std::string_view db =
        slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (!db.empty() && !ReadNumber(db, 0, kMostDatabases, address.db)) {
        throw Refused(url, "the database must be a number of at least 0");
    }
    return address;
}

std::string RedisAddress::Url() const {
    // Parse stores an IPv6 host without its brackets; an unbracketed host ends at its first colon,
    // so a colon here means brackets are needed.
    const bool ipv6 = host.find(':') != std::string::npos;
    return std::string(kScheme) + (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port) +
           "/" + std::to_string(db);
}

}  // namespace server
