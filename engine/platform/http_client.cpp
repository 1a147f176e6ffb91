/*
 * Gives the HTTP clients their common ground: access to the current context's client, one shape
 * for failed requests, and a client whose requests are already done when returned, so a routine
 * waiting on isDone() goes straight on.
 */
#include "engine/platform/http_client.h"

#include <utility>

#include "engine/core/game_context.h"

namespace engine {

HttpClient& HttpClient::Current() {
    return GameContext::Current().http();
}

void HttpClient::CompleteAsFailure(Request& request, std::string error) {
    request.networkFailed = true;
    request.httpStatus = 0;
    // Anything already filled in is dropped, so failed() rests on networkFailed alone.
    request.body.clear();
    request.retryAfter.reset();
    request.error = std::move(error);
    request.done_ = true;
}

std::string HttpClient::TooLargeError(std::size_t maxBodyBytes) {
    constexpr std::size_t kKiB = 1024;
    constexpr std::size_t kMiB = kKiB * kKiB;
    // The largest unit that divides the limit exactly is used: 4194304 gives "4 MiB", 1536 gives
    // "1536 bytes". Zero would pass the remainder test, hence the check.
    if (maxBodyBytes != 0 && maxBodyBytes % kMiB == 0) {
        return "reply larger than " + std::to_string(maxBodyBytes / kMiB) + " MiB";
    }
    if (maxBodyBytes != 0 && maxBodyBytes % kKiB == 0) {
        return "reply larger than " + std::to_string(maxBodyBytes / kKiB) + " KiB";
    }
    return "reply larger than " + std::to_string(maxBodyBytes) + " bytes";
}

std::shared_ptr<HttpClient::Request> NullHttpClient::Get(std::string, std::size_t) {
    auto request = std::make_shared<Request>();
    CompleteAsFailure(*request, "network unavailable");
    return request;
}

std::shared_ptr<HttpClient::Request> NullHttpClient::Post(std::string url, std::string, std::string,
                                                          std::size_t maxBodyBytes) {
    return Get(std::move(url), maxBodyBytes);
}

}  // namespace engine
