/*
 * Maps between window pixels and centred canvas units, and keeps the list of enabled canvases.
 * Each canvas holds its own window area, while the current GameContext remembers the last one set
 * so that new canvases start from it. Sizes, rectangles and point conversions all derive from
 * ScaleFactor.
 */
#include "engine/ui/canvas.h"

#include <algorithm>

#include "engine/core/game_context.h"

namespace engine {

namespace {

std::vector<Canvas*>& EnabledList() {
    return engine::GameContext::Current().Components<Canvas>();
}

// What a new canvas assumes until the platform tells it: the area last set, or a
// whole 540x960 portrait window before any.
struct WindowArea {
    glm::vec2 size{540.0f, 960.0f};
    glm::vec2 offset{0.0f};
};

glm::vec2& LastScreenSize() {
    return engine::GameContext::Current().State<WindowArea>().size;
}

glm::vec2& LastScreenOffset() {
    return engine::GameContext::Current().State<WindowArea>().offset;
}

}  // namespace

Canvas::Canvas() : screenSize_(LastScreenSize()), screenOffset_(LastScreenOffset()) {}

Canvas* Canvas::main() {
    return EnabledList().empty() ? nullptr : EnabledList().front();
}

const std::vector<Canvas*>& Canvas::ActiveCanvases() {
    return EnabledList();
}

void Canvas::SetScreenSize(glm::vec2 pixels) {
    // At least one pixel each way keeps ScaleFactor above zero, since Size and ScreenToCanvas
    // divide by it.
    screenSize_ = glm::max(pixels, glm::vec2(1.0f));
    LastScreenSize() = screenSize_;
}

void Canvas::SetScreenOffset(glm::vec2 pixels) {
    screenOffset_ = pixels;
    LastScreenOffset() = pixels;
}

void Canvas::SetWindowArea(glm::vec2 topLeftPixels, glm::vec2 sizePixels) {
    LastScreenSize() = glm::max(sizePixels, glm::vec2(1.0f));
    LastScreenOffset() = topLeftPixels;
    // Canvases not enabled now keep the area they had.
    for (Canvas* canvas : EnabledList()) {
        canvas->screenSize_ = LastScreenSize();
        canvas->screenOffset_ = LastScreenOffset();
    }
}

float Canvas::ScaleFactor() const {
    const glm::vec2 ratio = screenSize_ / glm::max(referenceResolution, glm::vec2(1.0f));
    // The smaller ratio makes the whole reference fit: a 540x1200 window on 1080x1920 gives
    // min(0.5, 0.625) = 0.5, so Size is 1080x2400.
    return std::min(ratio.x, ratio.y);
}

glm::vec2 Canvas::Size() const {
    return screenSize_ / ScaleFactor();
}

RectTransform::Rect Canvas::FullRect() const {
    const glm::vec2 size = Size();
    return {-size * 0.5f, size};
}

RectTransform::Rect Canvas::SafeArea() const {
    const glm::vec2 size = Size();
    // Capped at half the size, so a large margin shrinks the area to a point at the centre, never
    // to a negative size.
    const glm::vec2 margin = glm::min(glm::vec2(safeAreaMargin), size * 0.5f);
    return {-size * 0.5f + margin, size - margin * 2.0f};
}

glm::vec2 Canvas::ScreenToCanvas(glm::vec2 pixelsTopLeftOrigin) const {
    const glm::vec2 fromCentre = pixelsTopLeftOrigin - screenOffset_ - screenSize_ * 0.5f;
    // Flips y because window pixels run down: in a 540x960 window at scale 0.5 with no offset,
    // pixel (540, 0) becomes (540, 960), the top right corner.
    return glm::vec2(fromCentre.x, -fromCentre.y) / ScaleFactor();
}

glm::vec2 Canvas::CanvasToScreen(glm::vec2 canvasPoint) const {
    const glm::vec2 pixels = canvasPoint * ScaleFactor();
    return screenOffset_ + screenSize_ * 0.5f + glm::vec2(pixels.x, -pixels.y);
}

void Canvas::OnEnable() {
    EnabledList().push_back(this);
}

void Canvas::OnDisable() {
    auto& canvases = EnabledList();
    canvases.erase(std::remove(canvases.begin(), canvases.end(), this), canvases.end());
}

}  // namespace engine
