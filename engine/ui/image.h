#pragma once

#include <memory>

#include "engine/render/sprite.h"
#include "engine/ui/graphic.h"

namespace engine {

enum class ImageType {
    Simple,
    // Shows the left fillAmount of the image (a progress bar).
    FilledHorizontal,
};

// A rectangle filling its RectTransform: a sprite tinted by the colour, or a plain
// rectangle (optionally with rounded corners) in the colour. A sprite without
// pixels is drawn as its top-to-bottom gradient.
class Image : public Graphic {
  public:
    std::shared_ptr<const Sprite> sprite;  // nullptr: a plain rectangle
    // Canvas units at an element scale of 1; plain rectangles only.
    float cornerRadius = 0.0f;
    ImageType type = ImageType::Simple;

    float fillAmount() const { return fillAmount_; }
    // Clamped to 0..1 (NaN reads as 0).
    void SetFillAmount(float amount);

  private:
    float fillAmount_ = 1.0f;
};

}  // namespace engine
