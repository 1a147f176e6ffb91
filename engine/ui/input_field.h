#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/selectable.h"

namespace engine {

class Text;

// A single-line text entry. While it is the EventSystem's selection it takes the
// keyboard: typed text and pastes go in at the caret, backspace removes the code point
// before it, the caret keys move it, and Enter runs onSubmit. Control characters (line
// breaks, tabs) and malformed UTF-8 are dropped. The text shows in textComponent and
// the placeholder only while the text is empty.
class InputField : public Selectable {
  public:
    enum class CaretMove { Left, Right, Home, End };

    Text* textComponent = nullptr;
    Text* placeholder = nullptr;
    // The most code points the text may hold; 0 for no limit.
    int characterLimit = 0;
    // Bound by the scene setup; run in order when Enter is pressed in the field.
    std::vector<std::function<void()>> onSubmit;

    const std::string& text() const { return text_; }
    // Replaces the text, filtered and cut to the limit like typed text; the caret goes
    // to its end.
    void SetText(std::string_view text);

    // Keyboard input, delivered by the EventSystem while selected.
    void OnTextInput(std::string_view utf8);
    void OnBackspace();
    // Inserts as much of the pasted text as the limit allows.
    void OnPaste(std::string_view utf8);
    void OnSubmit();
    void MoveCaret(CaretMove move);

    // In code points from the start of the text.
    int caretPosition() const { return caret_; }
    // Whether it is the EventSystem's selection (and so shows its caret).
    bool IsFocused() const;

    void OnEnable() override;

  private:
    void Insert(std::string_view utf8);
    // Byte offset of the caret in the text.
    std::size_t CaretOffset() const;
    void Refresh();

    std::string text_;
    int codePoints_ = 0;
    int caret_ = 0;
};

}  // namespace engine
