#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace engine {

// Plain HTTP GET and POST requests that run in the background while the game keeps its frame
// rate. A routine sends one and looks at it once per frame:
//
//   auto request = HttpClient::Current().Get(url);
//   while (!request->isDone()) co_await WaitFrame{};
//
// The frame function polls the context's client once per frame, after the UI pointer. Each
// platform has its own implementation (curl on the desktop, fetch in the browser); with none,
// the context's stand-in completes every request at once as a network failure. Main thread only.
class HttpClient {
  public:
    // The outcome of one request. The fields are filled when isDone() turns true and do not change
    // afterwards; until then they are empty.
    struct Request {
        bool isDone() const { return done_; }
        // A network failure, or a reply whose status says the request was refused (400 or more).
        bool failed() const { return networkFailed || httpStatus >= 400; }

        // No complete reply arrived: no connection, a time limit ran out, an oversized body.
        bool networkFailed = false;
        // The reply's HTTP status; 0 after a network failure.
        long httpStatus = 0;
        // Why the request failed, empty when it did not. Never contains the request's address,
        // since addresses may carry access codes.
        std::string error;
        // The reply's body as text (also for statuses of 400 or more); empty after a failure.
        std::string body;
        // How long the reply asked the client to wait before it tries again (its Retry-After, as
        // a 429 or 503 gives it); empty when it asked for no wait.
        std::optional<std::chrono::seconds> retryAfter;

      private:
        friend class HttpClient;
        bool done_ = false;
    };

    // Limits every request is given. A request that runs out of either is a network failure.
    struct Options {
        std::chrono::milliseconds connectLimit{5000};
        std::chrono::milliseconds totalLimit{15000};
    };

    // The largest body a reply may carry unless the request says less; a longer one makes the
    // request fail.
    static constexpr std::size_t kMaxBodyBytes = 4 * 1024 * 1024;

    // The current context's client.
    static HttpClient& Current();

    virtual ~HttpClient() = default;

    // Starts a GET of `url`; returns at once. The transfer runs to its end even when the caller
    // drops the request; redirects are not followed (a 3xx reply is reported as it is). A body
    // longer than `maxBodyBytes` (at most kMaxBodyBytes) is not taken in: the request fails as
    // a network failure, "reply larger than ...", as soon as the length shows.
    virtual std::shared_ptr<Request> Get(std::string url, std::size_t maxBodyBytes) = 0;
    std::shared_ptr<Request> Get(std::string url) { return Get(std::move(url), kMaxBodyBytes); }

    // Starts a POST of `body` to `url` with the Content-Type `contentType` (none when empty);
    // otherwise as Get. The body may be a secret: no error text quotes it.
    virtual std::shared_ptr<Request> Post(std::string url, std::string body,
                                          std::string contentType, std::size_t maxBodyBytes) = 0;

    // Moves every transfer on as far as it can go without waiting and completes the finished
    // ones. Never blocks.
    virtual void Poll() = 0;

  protected:
    // Marks the request done, as a network failure with `error`.
    static void CompleteAsFailure(Request& request, std::string error);
    // The error text of a reply longer than `maxBodyBytes`: "reply larger than 1 MiB".
    static std::string TooLargeError(std::size_t maxBodyBytes);
    // Marks the request done with what its fields now hold.
    static void Complete(Request& request) { request.done_ = true; }
};

// The client of a platform with no network: every request completes at once as a failure.
class NullHttpClient final : public HttpClient {
  public:
    using HttpClient::Get;
    std::shared_ptr<Request> Get(std::string url, std::size_t maxBodyBytes) override;
    std::shared_ptr<Request> Post(std::string url, std::string body, std::string contentType,
                                  std::size_t maxBodyBytes) override;
    void Poll() override {}
};

}  // namespace engine
