/*
 * Feeds text, keys and pastes to an input field and checks its text, caret, placeholder and submit
 * handlers. Input is only queued at first, through the event system or the platform's keyboard
 * queue, and takes effect when the scene steps a frame. It goes to the field that holds the
 * selection, which is why the fixture taps the field before any test runs. Caret positions and the
 * length limit count code points, not bytes.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "engine/input/keyboard.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text.h"
#include "engine/ui/utf8.h"
#include "tests/engine/ui/ui_test_scene.h"

namespace engine {
namespace {

// A name field as the leaderboard asks for one: a box with a text and a
// placeholder, selected by a tap.
class InputFieldTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Image* box = scene.Add<Image>("field", {0, 0}, {600, 120});
        field = box->gameObject().AddComponent<InputField>();
        field->textComponent = scene.Add<Text>("text", {0, 0}, {560, 100}, &box->transform());
        field->placeholder = scene.Add<Text>("placeholder", {0, 0}, {560, 100}, &box->transform());
        field->placeholder->SetText("Your name");
        field->SetText("");
        scene.Tap({0, 0});
        // Later typing would go nowhere without the selection, so a failure here stops the test
        // early.
        ASSERT_EQ(EventSystem::Current().currentSelected(), field);
    }

    // Keys from the platform arrive in the next frame.
    void Type(std::string_view utf8) {
        EventSystem::Current().QueueText(utf8);
        scene.app.Step();
    }
    void Backspace() {
        EventSystem::Current().QueueBackspace();
        scene.app.Step();
    }

    // The placeholder is hidden by switching its object off, so its active flag is what tells.
    bool PlaceholderShown() const { return field->placeholder->gameObject().activeSelf(); }

    test::UiTestScene scene;
    InputField* field = nullptr;
};

TEST_F(InputFieldTest, TypedUtf8IsAppendedAndBackspaceRemovesOneCodePoint) {
    Type("Ren");
    Type("\xC3\xA9");          // é, two bytes
    Type("\xF0\x9F\x98\x80");  // an emoji, four bytes
    EXPECT_EQ(field->text(), "Ren\xC3\xA9\xF0\x9F\x98\x80");
    // Nine bytes, but R, e, n, é and the emoji make five code points.
    EXPECT_EQ(field->caretPosition(), 5);
    EXPECT_EQ(field->textComponent->text(), field->text());
    // The last entry is there twice on purpose: a backspace in an empty field changes nothing.
    const char* expected[] = {"Ren\xC3\xA9", "Ren", "Re", "R", "", ""};
    for (const char* text : expected) {
        Backspace();
        EXPECT_EQ(field->text(), text);
        EXPECT_EQ(field->caretPosition(), utf8::CountCodePoints(text));
    }
}

// Keys as a script: < and > move the caret a code point, [ and ] to the start and the
// end, ~ is a backspace, and every run of other bytes is typed.
void Keys(std::string_view script) {
    using Kind = KeyboardEvent::Kind;
    // Start of the open run of typed bytes; npos means that none is open.
    std::size_t run = std::string_view::npos;
    for (std::size_t i = 0; i <= script.size(); ++i) {
        const char c = i < script.size() ? script[i] : '\0';
        const bool key = c == '<' || c == '>' || c == '[' || c == ']' || c == '~' || c == '\0';
        if (!key) {
            run = run == std::string_view::npos ? i : run;
            continue;
        }
        // The run is queued before the key that ends it, which keeps the order of the script. In
        // "[Lee ]" the run starts at 1 and ends at 5, so "Lee " is queued between the two caret
        // moves. Bytes of a multi-byte character never equal an ASCII marker, so é is not split.
        if (run != std::string_view::npos) {
            KeyboardQueue::QueueText(script.substr(run, i - run));
            run = std::string_view::npos;
        }
        switch (c) {
            case '<':
                KeyboardQueue::QueueKey(Kind::CaretLeft);
                break;
            case '>':
                KeyboardQueue::QueueKey(Kind::CaretRight);
                break;
            case '[':
                KeyboardQueue::QueueKey(Kind::CaretHome);
                break;
            case ']':
                KeyboardQueue::QueueKey(Kind::CaretEnd);
                break;
            case '~':
                KeyboardQueue::QueueBackspace();
                break;
            default:
                break;
        }
    }
}

TEST_F(InputFieldTest, TheCaretKeysMoveWhereTextGoesInAndBackspaceTakesOut) {
    const std::string e = "\xC3\xA9";  // é, two bytes
    Type("A" + e + "z");
    // Each step goes on from the text and caret the last one left, starting at "Aéz" with the
    // caret at 3. "<1" steps back to 2 and types, giving "Aé1z" and 3; "<<~" goes to 1 and removes
    // the A, leaving 0. "[<~" and "]>!" push against the two ends, where the caret stays put and a
    // backspace has nothing to remove.
    const struct {
        std::string keys;
        std::string text;
        int caret;
    } steps[] = {
        {"<1", "A" + e + "1z", 3},         {"<<~", e + "1z", 0},      {"[" + e, e + e + "1z", 1},
        {"[<~", e + e + "1z", 0},          {"]>!", e + e + "1z!", 5}, {"<<<~", e + "1z!", 1},
        {"[Lee ]", "Lee " + e + "1z!", 8},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.keys);
        Keys(step.keys);
        // The whole script is handled in this one frame, so its events must be applied in the
        // order they were queued.
        scene.app.Step();
        EXPECT_EQ(field->text(), step.text);
        EXPECT_EQ(field->caretPosition(), step.caret);
    }
    // A paste goes in at the caret too; setting the text puts the caret at its end.
    Keys("[");
    KeyboardQueue::QueuePaste("Mo ");
    scene.app.Step();
    EXPECT_EQ(field->text(), "Mo Lee " + e + "1z!");
    EXPECT_EQ(field->caretPosition(), 3);
    field->SetText("Bo");
    EXPECT_EQ(field->caretPosition(), 2);
}

TEST_F(InputFieldTest, EnterRunsTheSubmitHandlersOfTheSelectedFieldOnly) {
    int submitted = 0;
    field->onSubmit.push_back([&] { ++submitted; });
    KeyboardQueue::QueueKey(KeyboardEvent::Kind::Submit);
    scene.app.Step();
    EXPECT_EQ(submitted, 1);
    // The field's box ends at y = 60, so this tap lands outside it and takes the selection away.
    scene.Tap({0, 700});
    KeyboardQueue::QueueKey(KeyboardEvent::Kind::Submit);
    scene.app.Step();
    EXPECT_EQ(submitted, 1);
}

TEST_F(InputFieldTest, TheLimitCountsCodePointsAndAPasteIsCutToIt) {
    field->characterLimit = 4;
    Type("\xC3\xA9\xC3\xA9\xC3\xA9");  // three é: six bytes, three code points
    // Three of the four places are taken, so only the a fits.
    Type("ab");
    // The literal is split because a hex escape takes in every hex digit that follows: joined up,
    // the a would become part of \xA9.
    EXPECT_EQ(field->text(),
              "\xC3\xA9\xC3\xA9\xC3\xA9"
              "a");
    Backspace();
    Backspace();
    // Two é are left, which leaves room for two code points: x and the whole emoji go in, y and z
    // are cut.
    EventSystem::Current().QueuePaste("x\xF0\x9F\x98\x80yz");
    scene.app.Step();
    EXPECT_EQ(field->text(),
              "\xC3\xA9\xC3\xA9"
              "x\xF0\x9F\x98\x80");
    EXPECT_EQ(field->caretPosition(), 4);
    field->SetText("abcdefgh");
    EXPECT_EQ(field->text(), "abcd") << "text set by code obeys the limit too";
}

TEST_F(InputFieldTest, LineBreaksControlsAndMalformedBytesAreDropped) {
    // \x80 is a continuation byte without a lead, and \xC3 a lead byte with nothing after it;
    // neither forms a character.
    EventSystem::Current().QueuePaste("Ann\r\n\tLee\x80\xC3");
    scene.app.Step();
    EXPECT_EQ(field->text(), "AnnLee");
}

TEST_F(InputFieldTest, ThePlaceholderShowsOnlyWhileTheTextIsEmpty) {
    EXPECT_TRUE(PlaceholderShown());
    Type("A");
    EXPECT_FALSE(PlaceholderShown());
    Backspace();
    EXPECT_TRUE(PlaceholderShown());
    // No frame is stepped here, so SetText itself has to update the placeholder.
    field->SetText("Al");
    EXPECT_FALSE(PlaceholderShown());
}

TEST_F(InputFieldTest, KeysReachTheFieldOnlyWhileItIsSelected) {
    Type("A");
    scene.Tap({0, 700});  // elsewhere: the field loses the selection
    // Text that arrives without a selection is lost, not kept for later: otherwise the final text
    // would hold a B.
    Type("B");
    EXPECT_EQ(field->text(), "A");
    scene.Tap({0, 0});
    // The platform's keyboard queue reaches the selected field too.
    KeyboardQueue::QueueText("C");
    // Removes the C only if text and keys keep their common order; a backspace handled first would
    // take the A.
    KeyboardQueue::QueueBackspace();
    KeyboardQueue::QueueText("D");
    scene.app.Step();
    EXPECT_EQ(field->text(), "AD");
    EXPECT_TRUE(KeyboardQueue::Empty());
}

}  // namespace
}  // namespace engine
