/*
 * Checks that Event calls its handlers during Raise, in the order they were added, and copes with
 * handlers that change the list while it is being run.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/event.h"

namespace engine {
namespace {

TEST(EventTest, HandlersRunSynchronouslyInSubscriptionOrder) {
    Event<int> changed;
    std::vector<std::string> calls;
    changed.Add([&](int v) { calls.push_back("a" + std::to_string(v)); });
    const auto b = changed.Add([&](int v) { calls.push_back("b" + std::to_string(v)); });
    changed.Add([&](int v) { calls.push_back("c" + std::to_string(v)); });
    changed.Raise(1);
    changed.Remove(b);
    changed.Raise(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1", "c1", "a2", "c2"}));
}

TEST(EventTest, HandlersMayAddAndRemoveHandlersWhileRaised) {
    Event<> event;
    std::vector<std::string> calls;
    Event<>::Token self = 0;
    Event<>::Token victim = 0;
    // Captures the tokens by reference, since Add returns them only after the lambda is made. The
    // victim is removed before its turn and so is not called; the handler added here waits for the
    // next Raise.
    self = event.Add([&] {
        calls.push_back("self");
        event.Remove(self);
        event.Remove(victim);
        event.Add([&] { calls.push_back("added"); });
    });
    victim = event.Add([&] { calls.push_back("victim"); });
    event.Raise();
    event.Raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"self", "added"}));
    EXPECT_EQ(event.HandlerCount(), 1u);
}

}  // namespace
}  // namespace engine
