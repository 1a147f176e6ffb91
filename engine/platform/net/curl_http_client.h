#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "engine/platform/http_client.h"

namespace engine {

// The desktop's HTTP client, on curl's multi interface: transfers run without blocking the
// frame and are moved on by Poll. Loopback addresses never go through a proxy, only http and
// https are spoken, and each request has the Options' connect and total limits. When curl
// cannot be set up, every request completes at once as a network failure.
class CurlHttpClient final : public HttpClient {
  public:
    CurlHttpClient();
    explicit CurlHttpClient(Options options);
    // Requests still in flight complete as network failures ("request cancelled").
    ~CurlHttpClient() override;
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    using HttpClient::Get;
    std::shared_ptr<Request> Get(std::string url, std::size_t maxBodyBytes) override;
    std::shared_ptr<Request> Post(std::string url, std::string body, std::string contentType,
                                  std::size_t maxBodyBytes) override;
    void Poll() override;

  private:
    struct Transfers;
    std::unique_ptr<Transfers> transfers_;
};

}  // namespace engine
