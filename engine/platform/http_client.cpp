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
    request.body.clear();
    request.error = std::move(error);
    request.done_ = true;
}

std::shared_ptr<HttpClient::Request> NullHttpClient::Get(std::string) {
    auto request = std::make_shared<Request>();
    CompleteAsFailure(*request, "network unavailable");
    return request;
}

}  // namespace engine
