/*
 * Drives CurlHttpClient against loopback sockets and checks what its requests report. Get and Post
 * return a shared request at once, and the tests then call Poll repeatedly until it is done, as a
 * frame loop would. LocalServer gives real replies from its own thread, while SilentListener and
 * closed ports produce timeouts and refused connections. A reply with an error status counts as
 * failed but not as a network failure; a network failure has status 0, and its error text must not
 * reveal the address. The last tests go through HeadlessApp, where the frame does the polling.
 */
#include "engine/platform/net/curl_http_client.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/platform/headless_app.h"

namespace engine {
namespace {

using namespace std::chrono_literals;

// Looks like a leaderboard address: the path carries an access code.
constexpr const char* kCodePath = "/lb/Q7cTz0d4Kx1vYw9mSfJ2aBnEe5gHh8pR3uLiWq6oNk_v/pipe";

// A loopback HTTP server on a free port, answering in a thread of its own.
class LocalServer {
  public:
    // The handlers are registered before the serving thread starts, so the routes do not change
    // while requests are being matched.
    LocalServer() {
        server.Get("/text", [](const httplib::Request&, httplib::Response& reply) {
            reply.set_content("Ann|5|x\nBob|12|y\n", "text/plain");
        });
        server.Get("/missing", [](const httplib::Request&, httplib::Response& reply) {
            reply.status = 404;
            reply.set_content("no such board", "text/plain");
        });
        server.Get("/moved", [](const httplib::Request&, httplib::Response& reply) {
            // Sends a 302 pointing at /text. A client that followed it would report 200 and the
            // score lines.
            reply.set_redirect("/text");
        });
        // What arrived: the method, the content type, whether it asked for a go-ahead, the body.
        server.Post("/echo", [](const httplib::Request& request, httplib::Response& reply) {
            // The word " expect" is added if the client sent that header. The expected replies do
            // not contain it, so a client that waits for a go-ahead fails the comparison.
            reply.set_content(request.method + " " + request.get_header_value("Content-Type") +
                                  (request.has_header("Expect") ? " expect" : "") + "\n" +
                                  request.body,
                              "text/plain");
        });
        server.Post("/moved", [](const httplib::Request&, httplib::Response& reply) {
            reply.set_redirect("/echo");
        });
        server.Post("/busy", [](const httplib::Request&, httplib::Response& reply) {
            reply.status = 429;
            // The value is a number of seconds and is expected back as 7s in retryAfter.
            reply.set_header("Retry-After", "7");
            reply.set_content("slow down", "text/plain");
        });
        server.Get("/busy", [](const httplib::Request&, httplib::Response& reply) {
            reply.status = 503;
            reply.set_header("Retry-After", "2");
        });
        server.Get(
            R"(/bytes/(\d+))", [](const httplib::Request& request, httplib::Response& reply) {
                // matches[1] holds the digits from the path, so /bytes/1001 yields 1001 bytes.
                // set_content sends a Content-Length, which lets the client judge the size before
                // the body arrives.
                reply.set_content(std::string(std::stoul(request.matches[1]), 'b'), "text/plain");
            });
        server.Get(
            R"(/chunked/(\d+))", [](const httplib::Request& request, httplib::Response& reply) {
                const std::size_t size = std::stoul(request.matches[1]);
                // A chunked reply announces no total size, so the client has to count while it
                // receives. The provider runs after this handler has returned, hence size is
                // captured by value.
                reply.set_chunked_content_provider(
                    "text/plain", [size](std::size_t offset, httplib::DataSink& sink) {
                        // Sends at most 64 KiB per call, with offset telling how much has gone out
                        // already. A 5 MiB reply takes 80 calls.
                        const std::string chunk(std::min<std::size_t>(65536, size - offset), 'c');
                        // The write fails once the client has dropped the connection, as it may
                        // when it refuses a large body. Returning false gives up on the reply.
                        if (!sink.write(chunk.data(), chunk.size())) {
                            return false;
                        }
                        // True on the call that sends the last byte: for 5 MiB, offset 5177344
                        // plus 65536 is 5242880. done() then writes the end marker of the chunked
                        // body.
                        if (offset + chunk.size() == size) {
                            sink.done();
                        }
                        return true;
                    });
            });
        // Binding happens here and not in the thread, so the port is known before Url can be
        // called and connections are not aimed at a guess.
        port = server.bind_to_any_port("127.0.0.1");
        // listen_after_bind blocks until stop() is called, so it needs a thread of its own.
        thread = std::thread([this] { server.listen_after_bind(); });
        // stop() before the accept loop runs would not end it.
        while (!server.is_running()) {
            std::this_thread::sleep_for(1ms);
        }
    }
    ~LocalServer() {
        // The order matters: join() waits for the listening call to return, and stop() is what
        // makes it return. Destroying the thread object while still joinable would end the
        // program.
        server.stop();
        thread.join();
    }

    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }

  private:
    httplib::Server server;
    int port = 0;
    std::thread thread;
};

// A TCP listener on a free loopback port that never accepts: the kernel completes up to
// `backlog` + 1 handshakes for it, and nothing is ever answered.
class SilentListener {
  public:
    explicit SilentListener(int backlog) : fd(socket(AF_INET, SOCK_STREAM, 0)) {
        // The port stays 0 from this zeroing, which asks the kernel to pick a free one.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), length), 0);
        EXPECT_EQ(listen(fd, backlog), 0);
        // Reads back the port the kernel chose. It comes in network byte order, hence the ntohs
        // below.
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~SilentListener() {
        for (int client : clients) {
            close(client);
        }
        close(fd);
    }

    // Connects `count` clients of our own, so that the listener's queue is full.
    void Fill(int count) {
        for (int i = 0; i < count; ++i) {
            // Non-blocking, because a connect to a full queue would otherwise hang this loop. The
            // result of connect is not checked, as a connection still in progress is reported as
            // an error.
            const int client = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(static_cast<std::uint16_t>(port));
            connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
            clients.push_back(client);
        }
        // Gives the kernel time to finish the handshakes, so the queue is full before the caller's
        // own connection arrives.
        std::this_thread::sleep_for(50ms);
    }

    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }

  private:
    // Owned by this object and closed in the destructor, as are the sockets in clients.
    int fd;
    int port = 0;
    std::vector<int> clients;
};

// A loopback port with nothing listening on it any more.
std::string ClosedPortUrl(const std::string& path) {
    // The temporary listener lives to the end of this statement: the address is built while its
    // port is known, and the socket is closed before the caller gets the string.
    return SilentListener(1).Url(path);
}

// Polls the way the frame loop does, a few milliseconds apart, until the request is done;
// returns the number of polls it took.
int PollUntilDone(HttpClient& client, const HttpClient::Request& request) {
    int polls = 0;
    // Gives up after 20000 polls, at least 40 seconds with the sleeps, so a stuck request cannot
    // hang the run. Callers therefore check isDone() afterwards. A request that is done on entry
    // takes 0 polls.
    while (!request.isDone() && polls < 20000) {
        client.Poll();
        ++polls;
        if (!request.isDone()) {
            std::this_thread::sleep_for(2ms);
        }
    }
    return polls;
}

// Error texts may end up in logs, so they must not carry the address, its path or its port.
void ExpectNoAddress(const std::string& error, const std::string& url) {
    EXPECT_FALSE(error.empty());
    const std::size_t portStart = url.find("127.0.0.1:") + 10;
    const std::string port = url.substr(portStart, url.find('/', portStart) - portStart);
    // The last piece is the start of the access code, so a path that was cut short is still found.
    for (const std::string& piece :
         {url, std::string(kCodePath), std::string("127.0.0.1"), port, std::string("Q7cTz0d4")}) {
        EXPECT_EQ(error.find(piece), std::string::npos) << error << " contains " << piece;
    }
}

TEST(HttpClientTest, RepliesAreReportedWithStatusAndBody) {
    const struct {
        std::string path;
        long status;
        std::string body;
        std::string error;
    } cases[] = {
        {"/text", 200, "Ann|5|x\nBob|12|y\n", ""},
        {"/missing", 404, "no such board", "HTTP status 404"},
        // Redirects are not followed: the reply is the redirect itself.
        {"/moved", 302, "", ""},
    };
    LocalServer server;
    CurlHttpClient client;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto request = client.Get(server.Url(c.path));
        // No Poll has run yet, so the request cannot have completed even though the server is
        // local.
        EXPECT_FALSE(request->isDone());
        PollUntilDone(client, *request);
        ASSERT_TRUE(request->isDone());
        EXPECT_FALSE(request->networkFailed);
        EXPECT_EQ(request->httpStatus, c.status);
        EXPECT_EQ(request->body, c.body);
        EXPECT_EQ(request->error, c.error);
        // The 404 is failed() without networkFailed, and the 302 is neither.
        EXPECT_EQ(request->failed(), c.status >= 400);
    }
}

TEST(HttpClientTest, PostsSendTheirBodyAndTypeAndReportTheReply) {
    // Bodies of over 1 KiB go without waiting for the server's go-ahead.
    const std::string large(16 * 1024, 'r');
    const std::string json = "application/json";
    // An empty retryAfter means the reply had no such header. The body comes back after the echoed
    // method and type, which proves that 16 KiB arrives whole.
    const struct {
        std::string path;
        std::string contentType;
        std::string body;
        long status;
        std::string reply;
        std::optional<std::chrono::seconds> retryAfter;
    } cases[] = {
        {"/echo", json, R"({"key":"k"})", 200, "POST application/json\n{\"key\":\"k\"}", {}},
        {"/echo", json, large, 200, "POST application/json\n" + large, {}},
        // No type at all, not curl's form type.
        {"/echo", "", "", 200, "POST \n", {}},
        {"/busy", json, "{}", 429, "slow down", 7s},
        // Not followed, as for GET.
        {"/moved", json, "{}", 302, "", {}},
    };
    LocalServer server;
    CurlHttpClient client;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + ", " + std::to_string(c.body.size()) + " bytes");
        const auto request =
            client.Post(server.Url(c.path), c.body, c.contentType, HttpClient::kMaxBodyBytes);
        PollUntilDone(client, *request);
        ASSERT_TRUE(request->isDone());
        EXPECT_FALSE(request->networkFailed);
        EXPECT_EQ(request->httpStatus, c.status);
        EXPECT_EQ(request->body, c.reply);
        EXPECT_EQ(request->retryAfter, c.retryAfter);
    }
    // The header is read for GET replies too, and for 503 as well as 429.
    const auto busy = client.Get(server.Url("/busy"));
    PollUntilDone(client, *busy);
    EXPECT_EQ(busy->httpStatus, 503);
    EXPECT_EQ(busy->retryAfter, std::optional(2s));
}

TEST(HttpClientTest, PostsThatFailQuoteNeitherTheAddressNorTheBody) {
    const std::string secret = R"({"key":"Q7cTz0d4Kx1vYw9mSfJ2aBnEe5gHh8pR3uLiWq6oNk_"})";
    LocalServer server;
    SilentListener listener(16);
    // The total limit is below the connect limit on purpose. The listener's kernel completes the
    // handshake, so it is the missing reply that runs into the 1 second.
    CurlHttpClient client({.connectLimit = 5s, .totalLimit = 1s});
    // An empty error means the wording is not fixed, just that it is present and reveals nothing.
    // The 10 byte limit is passed by the echoed method and type alone, which take 22 bytes before
    // the body.
    const struct {
        std::string url;
        std::size_t limit;
        std::string error;
    } cases[] = {
        {ClosedPortUrl(kCodePath), HttpClient::kMaxBodyBytes, ""},
        {listener.Url(kCodePath), HttpClient::kMaxBodyBytes, "timed out after 1 s"},
        {server.Url("/echo"), 10, "reply larger than 10 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        const auto request = client.Post(c.url, secret, "application/json", c.limit);
        PollUntilDone(client, *request);
        ASSERT_TRUE(request->isDone());
        EXPECT_TRUE(request->networkFailed);
        EXPECT_EQ(request->httpStatus, 0);
        EXPECT_TRUE(request->body.empty());
        if (!c.error.empty()) {
            EXPECT_EQ(request->error, c.error);
        }
        ExpectNoAddress(request->error, c.url);
        // A fragment from the middle of the code, which is in the posted body as well as in the
        // path. ExpectNoAddress does not search for it on its own.
        EXPECT_EQ(request->error.find("Kx1vYw9m"), std::string::npos) << request->error;
    }
}

TEST(HttpClientTest, SeveralRequestsRunAtOnce) {
    LocalServer server;
    CurlHttpClient client;
    const auto board = client.Get(server.Url("/text"));
    const auto missing = client.Get(server.Url("/missing"));
    // Poll moves both requests along, so the second may be finished by the time this returns; the
    // next call then takes few polls or none.
    PollUntilDone(client, *board);
    PollUntilDone(client, *missing);
    EXPECT_EQ(board->httpStatus, 200);
    EXPECT_EQ(missing->httpStatus, 404);
}

TEST(HttpClientTest, RequestsThatReachNoServerAreNetworkFailures) {
    // Three ways to fail before a server is reached: a refused connection, a scheme that is not
    // HTTP, and a port above 65535. Whether the failure comes at once or after some polls is left
    // open.
    const std::string urls[] = {
        ClosedPortUrl(kCodePath),
        "ftp://127.0.0.1:21" + std::string(kCodePath),
        "http://127.0.0.1:99999" + std::string(kCodePath),
    };
    CurlHttpClient client;
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        const auto request = client.Get(url);
        PollUntilDone(client, *request);
        ASSERT_TRUE(request->isDone());
        EXPECT_TRUE(request->networkFailed);
        EXPECT_TRUE(request->failed());
        EXPECT_EQ(request->httpStatus, 0);
        ExpectNoAddress(request->error, url);
    }
}

TEST(HttpClientTest, ServerThatNeverAnswersFailsAtTheTotalLimitWithoutHoldingUpPolls) {
    SilentListener listener(16);
    CurlHttpClient client({.connectLimit = 5s, .totalLimit = 1s});
    const std::string url = listener.Url(kCodePath);
    const auto request = client.Get(url);
    client.Poll();
    EXPECT_FALSE(request->isDone());
    // A Poll that waited for the network would finish the request in one or two calls.
    EXPECT_GT(PollUntilDone(client, *request), 20);
    ASSERT_TRUE(request->isDone());
    EXPECT_TRUE(request->networkFailed);
    EXPECT_EQ(request->error, "timed out after 1 s");
    ExpectNoAddress(request->error, url);
}

TEST(HttpClientTest, ConnectionThatNeverOpensFailsAtTheConnectLimit) {
    // With its queue full, the listener's kernel drops further handshakes unanswered.
    SilentListener listener(0);
    // A backlog of 0 admits one connection. The second client makes sure the queue is full when
    // the request under test tries to connect.
    listener.Fill(2);
    // The total limit is far above the connect limit, so the failure and its "0.5 s" must come
    // from the latter.
    CurlHttpClient client({.connectLimit = 500ms, .totalLimit = 10s});
    const std::string url = listener.Url(kCodePath);
    const auto request = client.Get(url);
    PollUntilDone(client, *request);
    EXPECT_TRUE(request->networkFailed);
    EXPECT_EQ(request->error, "could not connect within 0.5 s");
    ExpectNoAddress(request->error, url);
}

TEST(HttpClientTest, BodiesOverTheirLimitAreRefused) {
    constexpr std::size_t kLimit = HttpClient::kMaxBodyBytes;
    constexpr std::size_t kMiB = 1024 * 1024;
    // The limit is inclusive: exactly 1 MiB is accepted and one byte more is refused. Messages
    // give whole mebibytes as MiB and a limit such as 1000 in bytes. Asking for twice the client's
    // limit is cut back to 4 MiB.
    const struct {
        std::string path;
        std::size_t size;
        // What the request asks for; 0: the client's own limit.
        std::size_t limit;
        std::string error;
    } cases[] = {
        {"/bytes/", kLimit, 0, ""},
        {"/bytes/", kLimit + 1, 0, "reply larger than 4 MiB"},  // refused from its Content-Length
        {"/chunked/", 5 * kMiB, 0, "reply larger than 4 MiB"},  // refused while it streams in
        {"/bytes/", kMiB, kMiB, ""},
        {"/bytes/", kMiB + 1, kMiB, "reply larger than 1 MiB"},
        {"/chunked/", 2 * kMiB, kMiB, "reply larger than 1 MiB"},
        {"/bytes/", 1001, 1000, "reply larger than 1000 bytes"},
        // A request cannot ask for more than the client's own limit.
        {"/bytes/", kLimit + 1, 2 * kLimit, "reply larger than 4 MiB"},
    };
    LocalServer server;
    CurlHttpClient client;
    for (const auto& c : cases) {
        const std::string url = server.Url(c.path + std::to_string(c.size));
        SCOPED_TRACE(url + ", limit " + std::to_string(c.limit));
        const auto request = c.limit == 0 ? client.Get(url) : client.Get(url, c.limit);
        PollUntilDone(client, *request);
        ASSERT_TRUE(request->isDone());
        const bool accepted = c.error.empty();
        EXPECT_EQ(request->networkFailed, !accepted);
        // A refused body is dropped entirely, including what had already streamed in, and the
        // status below is 0 although the server answered 200.
        EXPECT_EQ(request->body.size(), accepted ? c.size : 0);
        EXPECT_EQ(request->error, c.error);
        if (!accepted) {
            EXPECT_EQ(request->httpStatus, 0);
        }
    }
}

TEST(HttpClientTest, RequestsInFlightAreCancelledWithTheirClient) {
    SilentListener listener(16);
    // Declared outside the block so that it can still be examined after the client is gone. The
    // client's destructor must finish it, or a routine waiting on it would wait for ever.
    std::shared_ptr<HttpClient::Request> request;
    {
        CurlHttpClient client;
        request = client.Get(listener.Url(kCodePath));
        client.Poll();
    }
    ASSERT_TRUE(request->isDone());
    EXPECT_TRUE(request->networkFailed);
    EXPECT_EQ(request->error, "request cancelled");
}

// A routine that waits for its request the way the game's services do.
struct Downloader : Component {
    // Not owned. It and url must be set before the coroutine starts, because CRDownload uses both
    // in its first statement.
    HttpClient* client = nullptr;
    std::string url;
    std::vector<std::string> bodies;

    Routine CRDownload() {
        const auto request = client->Get(url);
        while (!request->isDone()) {
            // Yields for a frame and does not poll, so the loop ends only if something else polls
            // the client.
            co_await WaitFrame{};
        }
        bodies.push_back(request->body);
    }
};

TEST(HttpClientTest, TheContextsClientIsPolledEveryFrameByTheFrame) {
    // Declared before the app, so it is destroyed after it and keeps serving while the app shuts
    // down.
    LocalServer server;
    HeadlessApp app;
    app.context().SetHttp(std::make_unique<CurlHttpClient>());
    // Frames of the headless runner take no time, so give the network some.
    app.SetScript([](std::int64_t) { std::this_thread::sleep_for(1ms); });

    auto* downloader = GameObject::Create("downloader")->AddComponent<Downloader>();
    // Fetched after SetHttp, so that the request goes to the client installed above.
    downloader->client = &HttpClient::Current();
    downloader->url = server.Url("/text");
    downloader->StartCoroutine(downloader->CRDownload());
    ASSERT_TRUE(app.StepUntil([&] { return !downloader->bodies.empty(); }, 10000));

    EXPECT_EQ(downloader->bodies, (std::vector<std::string>{"Ann|5|x\nBob|12|y\n"}));
}

TEST(HttpClientTest, WithNoNetworkEveryRequestFailsAtOnce) {
    // No SetHttp call follows, so the requests go to the client the app starts with. They must be
    // done without a single poll, which means waiting code sees the failure immediately.
    HeadlessApp app;
    for (const auto& request :
         {HttpClient::Current().Get("http://127.0.0.1:1/anything"),
          HttpClient::Current().Post("http://127.0.0.1:1/anything", "{}", "application/json",
                                     HttpClient::kMaxBodyBytes)}) {
        ASSERT_TRUE(request->isDone());
        EXPECT_TRUE(request->networkFailed);
        EXPECT_TRUE(request->failed());
        EXPECT_EQ(request->error, "network unavailable");
    }
}

}  // namespace
}  // namespace engine
