#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/ui/rect_transform.h"

namespace engine {

// A screen-space canvas on a portrait reference resolution, scaled to the window so
// the reference area always fits: one canvas unit is ScaleFactor() pixels, and the
// canvas is as large in canvas units as the window allows, so a taller window gives
// more vertical room and a wider one more horizontal room. Canvas coordinates have
// their origin at the centre, x right, y up.
class Canvas : public Component {
  public:
    glm::vec2 referenceResolution{1080.0f, 1920.0f};
    // Canvas units kept clear on every side for root elements' anchors.
    float safeAreaMargin = 0.0f;

    Canvas();

    // The first enabled canvas, or nullptr.
    static Canvas* main();
    // Enabled canvases, earliest enabled first (later ones are drawn on top).
    static const std::vector<Canvas*>& ActiveCanvases();

    // The size in window pixels of the area the canvas covers (the whole window, or
    // the picture when the platform letterboxes it), set by the platform each frame.
    // A new canvas starts with the size last given to any canvas (540x960 before that).
    void SetScreenSize(glm::vec2 pixels);
    glm::vec2 ScreenSize() const { return screenSize_; }
    // Where that area's top-left corner is in the window (0, 0 unless letterboxed).
    void SetScreenOffset(glm::vec2 pixels);
    glm::vec2 ScreenOffset() const { return screenOffset_; }
    // Sets the covered area of every enabled canvas and of those made later: what a
    // platform calls once per frame.
    static void SetWindowArea(glm::vec2 topLeftPixels, glm::vec2 sizePixels);
    // Pixels per canvas unit.
    float ScaleFactor() const;
    // Canvas units.
    glm::vec2 Size() const;
    // The whole canvas, and the part root elements' anchors refer to.
    RectTransform::Rect FullRect() const;
    RectTransform::Rect SafeArea() const;

    // Window pixels (origin at the window's top left, y down) to canvas coordinates
    // and back.
    glm::vec2 ScreenToCanvas(glm::vec2 pixelsTopLeftOrigin) const;
    glm::vec2 CanvasToScreen(glm::vec2 canvasPoint) const;

    void OnEnable() override;
    void OnDisable() override;

  private:
    glm::vec2 screenSize_;
    glm::vec2 screenOffset_;
};

}  // namespace engine
