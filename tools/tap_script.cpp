#include "tools/tap_script.h"

#include <charconv>
#include <cmath>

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

bool ReadCoordinate(std::string_view text, float& value) {
    return ReadWhole(text, value) && std::isfinite(value);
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
