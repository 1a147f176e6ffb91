#include "tools/tap_script.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/input/input.h"
#include "engine/ui/canvas.h"

namespace brimtol {

namespace {

template <class Number>
bool ReadWhole(std::string_view text, Number& value) {
    const char* end = text.data() + text.size();
    const auto [stop, status] = std::from_chars(text.data(), end, value);
    return status == std::errc() && stop == end;
}

// strtof, not std::from_chars: the browser build's library has no floating-point form of it. The
// game never sets a locale, so the decimal point is always "."; the text must be a plain decimal
// number, as from_chars would read it (no white space, "+", hexadecimal or words).
bool ReadCoordinate(std::string_view text, float& value) {
    const std::string digits(text);
    if (digits.empty() || digits.front() == '+' ||
        digits.find_first_not_of("0123456789+-.eE") != std::string::npos) {
        return false;
    }
    char* stop = nullptr;
    value = std::strtof(digits.c_str(), &stop);
    return stop == digits.c_str() + digits.size() && std::isfinite(value);
}

}  // namespace

std::optional<TapScript::Tap> TapScript::Parse(std::string_view text, std::string& error) {
    const std::size_t comma = text.find(',');
    const std::size_t at = text.find('@');
    Tap tap;
    if (comma == std::string_view::npos || at == std::string_view::npos || at < comma ||
        !ReadCoordinate(text.substr(0, comma), tap.point.x) ||
        !ReadCoordinate(text.substr(comma + 1, at - comma - 1), tap.point.y) ||
        !ReadWhole(text.substr(at + 1), tap.frame) || tap.frame < 1) {
        error = "--tap \"" + std::string(text) +
                "\": expected X,Y@FRAME (canvas units from the centre, y up; frame from 1)";
        return std::nullopt;
    }
    return tap;
}

glm::vec2 TapScript::CanvasToWindow(glm::vec2 canvasPoint) {
    const engine::Canvas* canvas = engine::Canvas::main();
    return canvas != nullptr ? canvas->CanvasToScreen(canvasPoint)
                             : engine::Input::PointerPosition();
}

bool TapScript::Due(std::int64_t frame) const {
    for (const Tap& tap : taps_) {
        if (tap.frame == frame || tap.frame + 1 == frame) {
            return true;
        }
    }
    return false;
}

void TapScript::BeforeFrame(std::int64_t frame) const {
    for (const Tap& tap : taps_) {
        if (tap.frame == frame) {
            engine::Input::QueuePress(CanvasToWindow(tap.point));
        } else if (tap.frame + 1 == frame) {
            engine::Input::QueueRelease(CanvasToWindow(tap.point));
        }
    }
}

}  // namespace brimtol
