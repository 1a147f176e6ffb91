#pragma once

#include <string>
#include <utility>
#include <vector>

namespace server {

// One request as the service's handler sees it; only GET requests without a body mean anything
// to it, so the headers and any body stay with the front.
struct HttpRequest {
    std::string method;
    // The target as sent: still percent-encoded, query included.
    std::string target;
    // The client's IP address as inet_ntop writes it.
    std::string remoteAddress;
};

// The handler's answer. Content-Length, Connection and Keep-Alive are the front's to add.
struct HttpResponse {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

}  // namespace server
