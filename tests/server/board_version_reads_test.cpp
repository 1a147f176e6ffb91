#include "server/board_version_reads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace server {
namespace {

using Version = BoardVersionReads::Version;

// Downloads that arrive while a read is under way are not answered by it, since it may have
// looked before a change they must see; they share the one read after it.
TEST(BoardVersionReadsTest, RequestsArrivingDuringAReadShareTheNextOne) {
    BoardVersionReads reads;
    std::atomic<int> begun = 0;
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    const auto read = [&]() -> Version {
        const int number = ++begun;
        if (number == 1) {
            released.wait();
        }
        return "v" + std::to_string(number);
    };
    std::future<Version> first =
        std::async(std::launch::async, [&] { return reads.Get(1, "c", read); });
    while (begun == 0) {
        std::this_thread::yield();
    }
    std::vector<std::future<Version>> later;
    for (int i = 0; i < 8; ++i) {
        later.push_back(std::async(std::launch::async, [&] { return reads.Get(1, "c", read); }));
    }
    // Another code for the same board is a read of its own, not held up by this one.
    EXPECT_EQ(reads.Get(1, "other", [] { return Version(); }), std::nullopt);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    release.set_value();
    EXPECT_EQ(first.get(), "v1");
    for (std::future<Version>& version : later) {
        EXPECT_EQ(version.get(), "v2");
    }
    EXPECT_EQ(begun, 2);
}

TEST(BoardVersionReadsTest, AFailedReadIsNotKeptSoTheNextRequestReadsAgain) {
    BoardVersionReads reads;
    EXPECT_THROW(reads.Get(1, "c", []() -> Version { throw std::runtime_error("store away"); }),
                 std::runtime_error);
    EXPECT_EQ(reads.Get(1, "c", [] { return Version("v7"); }), "v7");
}

}  // namespace
}  // namespace server
