/*
 * Edits a UTF-8 string at a caret and mirrors it to the display components. SetText, typed text
 * and pastes all pass through Insert, which filters and limits them, and then Refresh shows the
 * result. The caret and the length count code points while the string is indexed in bytes, so
 * text_, codePoints_ and caret_ must change together, and CaretOffset converts between the two.
 */
#include "engine/ui/input_field.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/ui/event_system.h"
#include "engine/ui/text.h"
#include "engine/ui/utf8.h"

namespace engine {

namespace {

bool IsControl(char32_t c) {
    // Covers 0x00 to 0x1F and 0x7F to 0x9F; the no-break space at 0xA0 passes.
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

}  // namespace

void InputField::SetText(std::string_view text) {
    text_.clear();
    codePoints_ = 0;
    caret_ = 0;
    Insert(text);
    Refresh();
}

void InputField::OnTextInput(std::string_view utf8) {
    Insert(utf8);
    Refresh();
}

void InputField::OnPaste(std::string_view utf8) {
    Insert(utf8);
    Refresh();
}

void InputField::OnBackspace() {
    if (caret_ == 0) {
        return;
    }
    const std::size_t end = CaretOffset();
    const std::size_t start = utf8::LastCodePointStart(std::string_view(text_).substr(0, end));
    text_.erase(start, end - start);
    --codePoints_;
    --caret_;
    Refresh();
}

void InputField::OnSubmit() {
    // By index: a handler may add handlers; none may be copied, which would allocate.
    for (std::size_t i = 0; i < onSubmit.size(); ++i) {
        // Calling an empty std::function would throw.
        if (onSubmit[i]) {
            onSubmit[i]();
        }
    }
}

void InputField::MoveCaret(CaretMove move) {
    switch (move) {
        case CaretMove::Left:
            caret_ = std::max(0, caret_ - 1);
            break;
        case CaretMove::Right:
            caret_ = std::min(codePoints_, caret_ + 1);
            break;
        case CaretMove::Home:
            caret_ = 0;
            break;
        case CaretMove::End:
            caret_ = codePoints_;
            break;
    }
}

bool InputField::IsFocused() const {
    return EventSystem::Current().currentSelected() == this;
}

void InputField::OnEnable() {
    Refresh();
}

void InputField::Insert(std::string_view utf8) {
    std::size_t at = CaretOffset();
    for (std::size_t offset = 0; offset < utf8.size();) {
        const utf8::Decoded decoded = utf8::DecodeAt(utf8, offset);
        const std::string_view bytes = utf8.substr(offset, decoded.length);
        // Advances before the checks, so dropped bytes are stepped over rather than decoded again.
        offset += decoded.length;
        if (!decoded.valid || IsControl(decoded.codePoint)) {
            continue;
        }
        // Dropped characters do not count: with a limit of 5 and 4 held, pasting a tab and "bc"
        // adds only "b".
        if (characterLimit > 0 && codePoints_ >= characterLimit) {
            return;
        }
        text_.insert(at, bytes);
        at += bytes.size();
        ++codePoints_;
        ++caret_;
    }
}

std::size_t InputField::CaretOffset() const {
    // The text holds well-formed UTF-8 only, so each step is one code point.
    std::size_t offset = 0;
    // Walks from the start, so the cost grows with the caret's position.
    for (int i = 0; i < caret_; ++i) {
        offset += utf8::DecodeAt(text_, offset).length;
    }
    return offset;
}

void InputField::Refresh() {
    if (textComponent != nullptr) {
        textComponent->SetText(text_);
    }
    if (placeholder != nullptr) {
        placeholder->gameObject().SetActive(text_.empty());
    }
}

}  // namespace engine
