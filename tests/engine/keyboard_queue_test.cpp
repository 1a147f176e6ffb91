/*
 * Checks that keyboard events leave the queue once and in the order they were queued, and that a
 * full queue drops the newcomers. The queue is reached through static calls, so the fixture keeps
 * a context alive, and a helper drains the events into strings to compare.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/game_context.h"
#include "engine/input/keyboard.h"

namespace engine {
namespace {

// Empties the queue as it reads, so a second call returns nothing unless more was queued.
std::vector<std::string> Drained() {
    std::vector<std::string> seen;
    KeyboardQueue::Drain([&](const KeyboardEvent& event) {
        switch (event.kind) {
            case KeyboardEvent::Kind::Text:
                seen.push_back("text " + event.text);
                break;
            case KeyboardEvent::Kind::Backspace:
                seen.push_back("backspace");
                break;
            case KeyboardEvent::Kind::Paste:
                seen.push_back("paste " + event.text);
                break;
            case KeyboardEvent::Kind::Submit:
                seen.push_back("submit");
                break;
            default:
                // Kinds not named above all read as "caret", so these strings cannot tell one
                // caret key from another.
                seen.push_back("caret");
                break;
        }
    });
    return seen;
}

// The queue belongs to a game's context.
class KeyboardQueueTest : public ::testing::Test {
  protected:
    GameContext context;
};

TEST_F(KeyboardQueueTest, DrainsInOrderOnceAndSkipsEmptyText) {
    KeyboardQueue::Clear();
    KeyboardQueue::QueueText("a");
    // Empty text and empty pastes leave no event, so seven calls give five entries.
    KeyboardQueue::QueueText("");
    KeyboardQueue::QueueBackspace();
    KeyboardQueue::QueuePaste("");
    KeyboardQueue::QueuePaste("x y");
    KeyboardQueue::QueueKey(KeyboardEvent::Kind::CaretHome);
    KeyboardQueue::QueueKey(KeyboardEvent::Kind::Submit);
    EXPECT_EQ(Drained(),
              (std::vector<std::string>{"text a", "backspace", "paste x y", "caret", "submit"}));
    EXPECT_TRUE(KeyboardQueue::Empty());
    EXPECT_TRUE(Drained().empty());
}

TEST_F(KeyboardQueueTest, KeepsTheFirstEventsWhenNobodyDrains) {
    KeyboardQueue::Clear();
    // Ten more than fit: the last ten are lost, and the newest one kept is number kCapacity - 1.
    for (std::size_t i = 0; i < KeyboardQueue::kCapacity + 10; ++i) {
        KeyboardQueue::QueueText(std::to_string(i));
    }
    const std::vector<std::string> seen = Drained();
    ASSERT_EQ(seen.size(), KeyboardQueue::kCapacity);
    EXPECT_EQ(seen.front(), "text 0");
    EXPECT_EQ(seen.back(), "text " + std::to_string(KeyboardQueue::kCapacity - 1));
}

}  // namespace
}  // namespace engine
