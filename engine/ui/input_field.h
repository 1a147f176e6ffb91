#pragma once

#include <string>
#include <string_view>

#include "engine/ui/selectable.h"

namespace engine {

class Text;

// A single-line text entry. While it is the EventSystem's selection it takes the
// keyboard: typed text and pastes are appended at the caret, which stays at the end
// of the text; backspace removes the last code point. Control characters (line
// breaks, tabs) and malformed UTF-8 are dropped. The text shows in textComponent
// and the placeholder only while the text is empty.
class InputField : public Selectable {
  public:
    Text* textComponent = nullptr;
    Text* placeholder = nullptr;
    // The most code points the text may hold; 0 for no limit.
    int characterLimit = 0;

    const std::string& text() const { return text_; }
    // Replaces the text, filtered and cut to the limit like typed text.
    void SetText(std::string_view text);

    // Keyboard input, delivered by the EventSystem while selected.
    void OnTextInput(std::string_view utf8);
    void OnBackspace();
    // Appends as much of the pasted text as the limit allows.
    void OnPaste(std::string_view utf8);

    // In code points from the start of the text.
    int caretPosition() const { return codePoints_; }
    // Whether it is the EventSystem's selection (and so shows its caret).
    bool IsFocused() const;

    void OnEnable() override;

  private:
    void Append(std::string_view utf8);
    void Refresh();

    std::string text_;
    int codePoints_ = 0;
};

}  // namespace engine
