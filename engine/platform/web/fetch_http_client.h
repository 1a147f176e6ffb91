#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/platform/http_client.h"

struct emscripten_fetch_t;

namespace engine {

// The browser's HTTP client (emscripten_fetch, over the browser's own requests). The browser
// runs each transfer; its callbacks keep the outcome, and Poll completes the requests whose
// transfers have ended, so a request completes inside a frame as on the desktop. A transfer has
// the desktop's total time limit (the browser has no separate one for connecting) and its body
// cap; the browser takes the whole body in before the cap is checked. The browser follows redirects
// itself. Main thread only.
class FetchHttpClient final : public HttpClient {
  public:
    explicit FetchHttpClient(Options options = {});
    // Cancels the transfers still under way.
    ~FetchHttpClient() override;
    FetchHttpClient(const FetchHttpClient&) = delete;
    FetchHttpClient& operator=(const FetchHttpClient&) = delete;

    using HttpClient::Get;
    std::shared_ptr<Request> Get(std::string url, std::size_t maxBodyBytes) override;
    std::shared_ptr<Request> Post(std::string url, std::string body, std::string contentType,
                                  std::size_t maxBodyBytes) override;
    void Poll() override;

  private:
    struct Transfer;

    std::shared_ptr<Request> Start(std::unique_ptr<Transfer> transfer, const char* method,
                                   const std::string& url, std::size_t maxBodyBytes);
    static void OnEnded(emscripten_fetch_t* fetch);

    Options options_;
    std::vector<std::unique_ptr<Transfer>> transfers_;
};

}  // namespace engine
