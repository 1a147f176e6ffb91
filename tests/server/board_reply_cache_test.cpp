#include "server/board_reply_cache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace server {
namespace {

using Body = BoardReplyCache::Body;

// Requests that need one version while it is being built share that one build; a build that
// failed or found no board is not kept, so the next request tries again.
TEST(BoardReplyCacheTest, OneBuildPerVersionAndNothingKeptOfAFailedOne) {
    BoardReplyCache cache;
    std::atomic<int> builds = 0;
    const auto slowBuild = [&](std::string text) {
        return [&builds, text]() -> Body {
            ++builds;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return std::make_shared<const CachedBody>(text, 6);
        };
    };
    std::vector<Body> bodies(8);
    std::vector<std::thread> requests;
    for (Body& body : bodies) {
        requests.emplace_back([&] { body = cache.Get(1, "v1", slowBuild("first")); });
    }
    for (std::thread& request : requests) {
        request.join();
    }
    EXPECT_EQ(builds, 1);
    for (const Body& body : bodies) {
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->Bytes(), "first");
    }
    EXPECT_EQ(cache.Get(1, "v1", slowBuild("unused"))->Bytes(), "first");
    EXPECT_EQ(cache.Get(2, "v1", slowBuild("other board"))->Bytes(), "other board");
    EXPECT_EQ(builds, 2);

    const auto failing = []() -> Body { throw std::runtime_error("store away"); };
    EXPECT_THROW(cache.Get(1, "v2", failing), std::runtime_error);
    EXPECT_EQ(cache.Get(1, "v2", [] { return Body(); }), nullptr);
    EXPECT_EQ(cache.Get(1, "v2", slowBuild("second"))->Bytes(), "second");
    EXPECT_EQ(cache.Get(1, "v2", slowBuild("unused"))->Bytes(), "second");
    EXPECT_EQ(builds, 3);
}

}  // namespace
}  // namespace server
