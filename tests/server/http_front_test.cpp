#include "server/http_front.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/server/raw_connection.h"

namespace server {
namespace {

using namespace std::chrono_literals;
using test::RawConnection;

// Far more than any deadline below: how long a test waits for what must happen.
constexpr auto kPatience = 3s;
// Long enough to read a close that has already arrived (a read's patience is counted in whole
// milliseconds, and one may round down to none).
constexpr auto kGlance = 2ms;

// A front whose handler answers with the request's method and target, counting the requests.
class HttpFrontTest : public ::testing::Test {
  protected:
    void Serve(HttpFront::Limits limits = {}) {
        keepAliveSeconds = std::chrono::ceil<std::chrono::seconds>(limits.idleTimeout).count();
        front = std::make_unique<HttpFront>(limits, [this](const HttpRequest& request) {
            ++handled;
            return HttpResponse{
                200, {{"Content-Type", "text/plain"}}, request.method + " " + request.target};
        });
        port = front->Start("127.0.0.1", 0);
    }

    std::string Answer(const std::string& body, bool keepAlive, bool head = false) const {
        const std::string connection = keepAlive
                                           ? "Connection: keep-alive\r\nKeep-Alive: timeout=" +
                                                 std::to_string(keepAliveSeconds) + "\r\n"
                                           : "Connection: close\r\n";
        return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n" + connection + "\r\n" + (head ? "" : body);
    }

    std::unique_ptr<HttpFront> front;
    std::atomic<int> handled = 0;
    int port = 0;
    long keepAliveSeconds = 0;
};

TEST_F(HttpFrontTest, RequestsOnOneConnectionAreAnsweredInOrder) {
    Serve();
    RawConnection client(port);
    // Sent in one go: each is answered after the one before, a HEAD answer carries no body, and
    // an HTTP/1.0 request without keep-alive ends the connection.
    client.Send(
        "GET /a HTTP/1.1\r\nHost: x\r\n\r\n"
        "\r\nHEAD /b?q=1 HTTP/1.1\r\nHost: x\r\n\r\n"
        "GET /c HTTP/1.0\r\n\r\n");
    EXPECT_EQ(client.Read(kPatience),
              Answer("GET /a", true) + Answer("HEAD /b?q=1", true, true) + Answer("GET /c", false));
    EXPECT_TRUE(client.closed);

    // A client that waits for "100 Continue" before its body gets it, then the answer.
    RawConnection waiting(port);
    waiting.Send("POST /d HTTP/1.1\r\nContent-Length: 4\r\nExpect: 100-continue\r\n\r\n");
    const std::string go = "HTTP/1.1 100 Continue\r\n\r\n";
    EXPECT_EQ(waiting.ReadAtLeast(go.size(), kPatience), go);
    waiting.Send("body");
    const std::string answer = Answer("POST /d", true);
    EXPECT_EQ(waiting.ReadAtLeast(answer.size(), kPatience), answer);
}

// After an answer the next request on the connection may come in pieces, behind a pause, with a
// further request in the same bytes or waiting for "100 Continue"; each is answered once whole,
// in order, and the connection's request limit still counts every one of them.
TEST_F(HttpFrontTest, AKeptAliveConnectionsNextRequestsAreReadWholeHoweverTheyArrive) {
    Serve({.maxRequestsPerConnection = 7});
    const auto get = [](const std::string& target) {
        return "GET " + target + " HTTP/1.1\r\nHost: x\r\n\r\n";
    };
    const auto expect = [](RawConnection& client, const std::string& answer) {
        EXPECT_EQ(client.ReadPromptly(answer.size(), kPatience), answer);
    };
    // Several connections, so that a next request meets both a worker still watching for it
    // and the loop.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        RawConnection client(port);
        client.Send(get("/1"));
        expect(client, Answer("GET /1", true));
        client.Send("GET /2 HTTP/1.1\r\nHo");
        client.Send("st: x\r\n\r\n");
        expect(client, Answer("GET /2", true));
        client.Send("GET /3 HTTP/1.1\r\nHo");
        std::this_thread::sleep_for(2ms);
        client.Send("st: x\r\n\r\n");
        expect(client, Answer("GET /3", true));
        client.Send(get("/4") + get("/5"));
        expect(client, Answer("GET /4", true) + Answer("GET /5", true));
        client.Send("POST /6 HTTP/1.1\r\nContent-Length: 2\r\nExpect: 100-continue\r\n\r\n");
        const std::string go = "HTTP/1.1 100 Continue\r\n\r\n";
        EXPECT_EQ(client.ReadPromptly(go.size(), kPatience), go);
        client.Send("ok");
        expect(client, Answer("POST /6", true));
        client.Send(get("/7"));
        EXPECT_EQ(client.Read(kPatience), Answer("GET /7", false));
        EXPECT_TRUE(client.closed);
    }
    EXPECT_EQ(handled, 5 * 7);
}

// Requests that two readers could frame differently are refused and the connection closed, so
// nothing can be smuggled behind them; the handler never sees them.
TEST_F(HttpFrontTest, AmbiguousOrOversizedRequestsAreRefusedAndTheConnectionClosed) {
    Serve();
    const struct {
        std::string request;
        const char* status;
    } cases[] = {
        {"GET / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\nGET /x HTTP/1.1\r\n\r\n",
         "501"},
        {"GET / HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd", "400"},
        {"GET / HTTP/1.1\r\nContent-Length: +3\r\n\r\nabc", "400"},
        {"GET / HTTP/1.1\r\nX: a\r\n folded\r\n\r\n", "400"},
        {"GET / HTTP/1.1\r\nContent-Length : 3\r\n\r\nabc", "400"},
        {"GET / HTTP/1.1\r\nX: a\rb\r\n\r\n", "400"},
        {"GET /a b HTTP/1.1\r\n\r\n", "400"},
        {"GET /\x01 HTTP/1.1\r\n\r\n", "400"},
        {"GET / HTTP/2.0\r\n\r\n", "505"},
        {"GET / HTTP/1.1\r\nExpect: nothing\r\n\r\n", "417"},
        {"GET / HTTP/1.1\r\nContent-Length: 4097\r\n\r\n", "413"},
        {"GET /" + std::string(9000, 'a') + " HTTP/1.1\r\n\r\n", "414"},
        {"GET / HTTP/1.1\r\nX: " + std::string(17000, 'a') + "\r\n\r\n", "431"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request.substr(0, 60));
        RawConnection client(port);
        client.Send(c.request);
        const std::string answer = client.Read(kPatience);
        EXPECT_TRUE(answer.starts_with(std::string("HTTP/1.1 ") + c.status + " ")) << answer;
        EXPECT_NE(answer.find("Connection: close\r\n"), std::string::npos) << answer;
        EXPECT_TRUE(client.closed);
    }
    EXPECT_EQ(handled, 0);
}

TEST_F(HttpFrontTest, SlowIdleAndUnfinishedRequestsAreCutAtTheirDeadlines) {
    Serve({.headerTimeout = 200ms, .requestTimeout = 400ms, .idleTimeout = 300ms});
    const auto timedOut = [](const std::string& answer) {
        return answer.starts_with("HTTP/1.1 408 ");
    };

    RawConnection idle(port);
    EXPECT_EQ(idle.Read(kPatience), "");
    EXPECT_TRUE(idle.closed) << "an idle connection stayed open";

    // Headers a byte at a time, never ending.
    RawConnection slow(port);
    slow.Send("GET / HTTP/1.1\r\nX: ");
    std::string answer;
    for (auto end = std::chrono::steady_clock::now() + kPatience;
         !slow.closed && std::chrono::steady_clock::now() < end;) {
        slow.Send("a");
        answer += slow.Read(50ms);
    }
    EXPECT_TRUE(timedOut(answer)) << answer;
    EXPECT_TRUE(slow.closed) << "a request that never ends kept its connection";

    RawConnection unfinished(port);
    unfinished.Send("POST / HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc");
    EXPECT_TRUE(timedOut(unfinished.Read(kPatience)));
    EXPECT_TRUE(unfinished.closed);

    // A kept-alive connection is let go once it has idled long enough after its answer.
    RawConnection kept(port);
    kept.Send("GET /k HTTP/1.1\r\n\r\n");
    EXPECT_EQ(kept.Read(kPatience), Answer("GET /k", true));
    EXPECT_TRUE(kept.closed);
    EXPECT_EQ(handled, 1);
}

// Stopping lets the requests under way finish: their answers go out whole, and a large one that
// the socket cannot take at once follows once the client reads it.
TEST_F(HttpFrontTest, StopAnswersTheRequestsUnderWay) {
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::atomic<int> entered = 0;
    const std::string large(8 << 20, 'x');
    front = std::make_unique<HttpFront>(HttpFront::Limits{}, [&](const HttpRequest& request) {
        ++entered;
        released.wait();
        return HttpResponse{200, {}, request.target == "/large" ? large : "late"};
    });
    port = front->Start("127.0.0.1", 0);
    RawConnection small(port);
    RawConnection big(port);
    small.Send("GET /small HTTP/1.1\r\n\r\n");
    big.Send("GET /large HTTP/1.1\r\n\r\n");
    for (auto end = std::chrono::steady_clock::now() + kPatience;
         entered < 2 && std::chrono::steady_clock::now() < end;) {
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(entered, 2);
    std::thread stopper([&] { front->Stop(); });
    std::this_thread::sleep_for(50ms);
    release.set_value();
    EXPECT_EQ(small.Read(kPatience),
              "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nConnection: close\r\n\r\nlate");
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(large.size()) +
                             "\r\nConnection: close\r\n\r\n";
    const std::string answer = big.ReadAtLeast(head.size() + large.size(), kPatience);
    EXPECT_EQ(answer.size(), head.size() + large.size());
    EXPECT_TRUE(answer == head + large) << "the large answer came torn";
    stopper.join();
}

TEST_F(HttpFrontTest, OneAddressMayHoldOnlySoManyConnections) {
    Serve({.maxConnectionsPerAddress = 3});
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(std::make_unique<RawConnection>(port, "127.0.0.2"));
    }
    RawConnection refused(port, "127.0.0.2");
    EXPECT_EQ(refused.Read(kPatience), "");
    EXPECT_TRUE(refused.closed) << "a fourth connection from one address was kept";

    RawConnection other(port, "127.0.0.3");
    other.Send("GET /other HTTP/1.1\r\n\r\n");
    const std::string served = Answer("GET /other", true);
    EXPECT_EQ(other.ReadAtLeast(served.size(), kPatience), served);

    // Once one of its connections is gone, the address may open another (as soon as the front
    // has seen it go).
    held.erase(held.begin());
    const std::string welcome = Answer("GET /again", true);
    std::string answer;
    for (auto end = std::chrono::steady_clock::now() + kPatience;
         answer != welcome && std::chrono::steady_clock::now() < end;) {
        RawConnection again(port, "127.0.0.2");
        again.Send("GET /again HTTP/1.1\r\n\r\n");
        answer = again.ReadAtLeast(welcome.size(), 100ms);
    }
    EXPECT_EQ(answer, welcome);
}

TEST_F(HttpFrontTest, PastTheLimitTheLongestIdleConnectionMakesRoom) {
    Serve({.maxConnections = 3});
    std::vector<std::unique_ptr<RawConnection>> idle;
    for (int i = 0; i < 3; ++i) {
        idle.push_back(std::make_unique<RawConnection>(port));
        // Accepted one after another, so their ages differ.
        std::this_thread::sleep_for(20ms);
    }
    RawConnection newcomer(port);
    newcomer.Send("GET /new HTTP/1.1\r\n\r\n");
    const std::string answer = Answer("GET /new", true);
    EXPECT_EQ(newcomer.ReadAtLeast(answer.size(), kPatience), answer);
    idle[0]->Read(kPatience);
    EXPECT_TRUE(idle[0]->closed) << "the oldest idle connection was kept";
    for (std::size_t i = 1; i < idle.size(); ++i) {
        idle[i]->Read(50ms);
        EXPECT_FALSE(idle[i]->closed) << "connection " << i;
    }
}

// A crowd spread over the addresses of one network holds no more than the network may, while a
// client of another network still gets in; a network may always hold what one address may.
TEST_F(HttpFrontTest, OneNetworkMayHoldOnlySoManyConnections) {
    const struct {
        std::size_t perAddress;
        std::size_t perNetwork;
        std::vector<const char*> from;
        std::vector<bool> kept;
    } cases[] = {
        {2,
         3,
         {"127.0.5.1", "127.0.5.1", "127.0.5.2", "127.0.5.3", "127.0.5.2", "127.0.6.1"},
         {true, true, true, false, false, true}},
        {3,
         1,
         {"127.0.5.1", "127.0.5.1", "127.0.5.1", "127.0.5.2", "127.0.6.1"},
         {true, true, true, false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.perAddress << " per address, " << c.perNetwork << " per network");
        Serve({.maxConnectionsPerAddress = c.perAddress, .maxConnectionsPerNetwork = c.perNetwork});
        std::vector<std::unique_ptr<RawConnection>> clients;
        for (const char* from : c.from) {
            clients.push_back(std::make_unique<RawConnection>(port, from));
        }
        for (std::size_t i = 0; i < clients.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "connection " << i << " from " << c.from[i]);
            const std::string target = "/" + std::to_string(i);
            clients[i]->Send("GET " + target + " HTTP/1.1\r\n\r\n");
            const std::string served = Answer("GET " + target, true);
            const std::string answer = clients[i]->ReadAtLeast(served.size(), kPatience);
            EXPECT_EQ(answer, c.kept[i] ? served : "");
            EXPECT_EQ(clients[i]->closed, !c.kept[i]);
        }
    }
}

// Past the overall limit a connection of the network holding the most idle connections makes
// room, the one idle longest there; one in the middle of a request goes only when none is idle.
// So a crowd gives up its own connections before a lone client of another network loses the
// one it keeps alive, however long that client has been idle.
TEST_F(HttpFrontTest, PastTheLimitTheNetworkHoldingTheMostIdleConnectionsMakesRoom) {
    Serve({.maxConnections = 7});
    // Oldest first: a client answered that keeps its connection, four of one network still
    // sending their headers (that network holds the most), then two idle ones of a third.
    RawConnection lone(port, "127.0.8.1");
    lone.Send("GET /lone HTTP/1.1\r\n\r\n");
    const std::string loneAnswer = Answer("GET /lone", true);
    ASSERT_EQ(lone.ReadAtLeast(loneAnswer.size(), kPatience), loneAnswer);
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (const char* from : {"127.0.9.1", "127.0.9.2", "127.0.9.3", "127.0.9.4"}) {
        slow.push_back(std::make_unique<RawConnection>(port, from));
        slow.back()->Send("GET / HTTP/1.1\r\nX: ");
        // Read one after another, so their ages differ.
        std::this_thread::sleep_for(20ms);
    }
    RawConnection crowdFirst(port, "127.0.7.1");
    std::this_thread::sleep_for(20ms);
    RawConnection crowdSecond(port, "127.0.7.2");
    std::this_thread::sleep_for(100ms);

    std::vector<RawConnection*> open = {&lone, &crowdFirst, &crowdSecond};
    for (const auto& connection : slow) {
        open.push_back(connection.get());
    }
    const RawConnection* gone[] = {&crowdFirst, &crowdSecond, &lone, slow[0].get()};
    // Each newcomer is answered, and the answer ends its connection: it keeps its place for a
    // moment, but is not one to let go.
    std::vector<std::unique_ptr<RawConnection>> newcomers;
    for (const RawConnection* next : gone) {
        SCOPED_TRACE(testing::Message() << "newcomer " << newcomers.size());
        const std::string from = "127.0.1" + std::to_string(newcomers.size()) + ".1";
        newcomers.push_back(std::make_unique<RawConnection>(port, from.c_str()));
        newcomers.back()->Send("GET /new HTTP/1.1\r\nConnection: close\r\n\r\n");
        const std::string answer = Answer("GET /new", false);
        EXPECT_EQ(newcomers.back()->ReadAtLeast(answer.size(), kPatience), answer);
        for (RawConnection* connection : open) {
            connection->Read(connection == next ? kPatience : kGlance);
            EXPECT_EQ(connection->closed, connection == next)
                << "connection "
                << (std::find(open.begin(), open.end(), connection) - open.begin());
        }
        open.erase(std::find(open.begin(), open.end(), next));
    }
}

// Start raises the open-file limit to its hard maximum and sizes the overall limit from it, so a
// front started under a low limit holds many more connections than that limit has room for.
TEST_F(HttpFrontTest, StartRaisesTheOpenFileLimitAndSizesTheConnectionLimitFromIt) {
    rlimit original{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &original), 0);
    if (original.rlim_max < 4096) {
        GTEST_SKIP() << "the hard open-file limit is only " << original.rlim_max;
    }
    struct Restore {
        rlimit limit;
        ~Restore() { setrlimit(RLIMIT_NOFILE, &limit); }
    } restore{original};
    const rlimit low{512, original.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    Serve();
    rlimit raised{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &raised), 0);
    EXPECT_EQ(raised.rlim_cur, original.rlim_max);
    EXPECT_GT(front->ConnectionLimit(), original.rlim_max / 10 * 9);
    EXPECT_LT(front->ConnectionLimit(), original.rlim_max);

    // Both ends of each are in this process: over twice as many descriptors as it started with.
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int i = 0; i < 600; ++i) {
        const std::string from = "127.0.4." + std::to_string(1 + i % 10);
        held.push_back(std::make_unique<RawConnection>(port, from.c_str()));
        ASSERT_TRUE(held.back()->Connected()) << "connection " << i;
    }
    held.back()->Send("GET /last HTTP/1.1\r\n\r\n");
    const std::string answer = Answer("GET /last", true);
    EXPECT_EQ(held.back()->ReadAtLeast(answer.size(), kPatience), answer);
    for (std::size_t i = 0; i < held.size(); ++i) {
        held[i]->Read(kGlance);
        EXPECT_FALSE(held[i]->closed) << "connection " << i;
    }

    // A limit asked for beyond what the files leave room for is held to that.
    Serve({.maxConnections = 1'000'000'000});
    EXPECT_LT(front->ConnectionLimit(), original.rlim_max);
}

}  // namespace
}  // namespace server
