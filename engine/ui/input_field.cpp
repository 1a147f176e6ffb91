#include "engine/ui/input_field.h"

#include "engine/core/game_object.h"
#include "engine/ui/event_system.h"
#include "engine/ui/text.h"
#include "engine/ui/utf8.h"

namespace engine {

namespace {

bool IsControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

}  // namespace

void InputField::SetText(std::string_view text) {
    text_.clear();
    codePoints_ = 0;
    Append(text);
    Refresh();
}

void InputField::OnTextInput(std::string_view utf8) {
    Append(utf8);
    Refresh();
}

void InputField::OnPaste(std::string_view utf8) {
    Append(utf8);
    Refresh();
}

void InputField::OnBackspace() {
    if (text_.empty()) {
        return;
    }
    text_.erase(utf8::LastCodePointStart(text_));
    --codePoints_;
    Refresh();
}

bool InputField::IsFocused() const {
    return EventSystem::Current().currentSelected() == this;
}

void InputField::OnEnable() {
    Refresh();
}

void InputField::Append(std::string_view utf8) {
    for (std::size_t offset = 0; offset < utf8.size();) {
        const utf8::Decoded decoded = utf8::DecodeAt(utf8, offset);
        const std::string_view bytes = utf8.substr(offset, decoded.length);
        offset += decoded.length;
        if (!decoded.valid || IsControl(decoded.codePoint)) {
            continue;
        }
        if (characterLimit > 0 && codePoints_ >= characterLimit) {
            return;
        }
        text_.append(bytes);
        ++codePoints_;
    }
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
