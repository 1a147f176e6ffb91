#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

namespace engine {

class Runtime;

// Plain HTTP GET requests that run in the background while the game keeps its frame rate. A
// routine sends one and looks at it once per frame:
//
//   auto request = HttpClient::Current().Get(url);
//   while (!request->isDone()) co_await WaitFrame{};
//
// Redirects are not followed (a 3xx reply is reported as it is), loopback addresses never go
// through a proxy, and only http and https are spoken. When the platform has no working network
// stack, every request completes at once as a network failure. Main thread only.
class HttpClient {
  public:
    // The outcome of one GET. The fields are filled when isDone() turns true and do not change
    // afterwards; until then they are empty.
    struct Request {
        bool isDone() const { return done; }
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

      private:
        friend class HttpClient;
        bool done = false;
    };

    // Limits every request is given. A request that runs out of either is a network failure.
    struct Options {
        std::chrono::milliseconds connectLimit{5000};
        std::chrono::milliseconds totalLimit{15000};
    };

    // The largest body a reply may carry; a longer one makes the request fail.
    static constexpr std::size_t kMaxBodyBytes = 4 * 1024 * 1024;

    // The client of the whole process, with the default limits, made on first use.
    static HttpClient& Current();

    HttpClient();
    explicit HttpClient(Options options);
    // Requests still in flight complete as network failures ("request cancelled").
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Starts a GET of `url`; returns at once. The transfer runs to its end even when the caller
    // drops the request.
    std::shared_ptr<Request> Get(std::string url);

    // Moves every transfer on as far as it can go without waiting and completes the finished
    // ones. Never blocks; call it once per frame.
    void Poll();

    // Makes `runtime` call Poll once per frame, after input, chaining any hook installed there
    // before. This client must outlive the runtime's frames.
    void InstallInto(Runtime& runtime);

  private:
    struct Transfers;
    std::unique_ptr<Transfers> transfers;
};

}  // namespace engine
