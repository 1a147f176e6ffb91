#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server {

// One request as the service's handler sees it, body included.
struct HttpRequest {
    std::string method;
    // The target as sent: still percent-encoded, query included.
    std::string target;
    // The client's IP address as inet_ntop writes it.
    std::string remoteAddress;
    // The header lines: names in lower case, values trimmed.
    std::vector<std::pair<std::string, std::string>> headers = {};
    std::string body = {};

    // The value of the first header named `lowerCaseName`, empty when there is none.
    std::string_view Header(std::string_view lowerCaseName) const {
        for (const auto& [name, value] : headers) {
            if (name == lowerCaseName) {
                return value;
            }
        }
        return {};
    }
};

// The handler's answer. Content-Length, Connection and Keep-Alive are the front's to add.
struct HttpResponse {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

}  // namespace server
