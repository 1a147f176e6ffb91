#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/color.h"
#include "engine/render/sprite.h"
#include "engine/ui/ui_draw_list.h"

namespace engine {

class Canvas;
class Image;
class Text;

// One corner of a UI quad, as the GL backend uploads it.
struct UiVertex {
    glm::vec2 position{0.0f};  // canvas units
    glm::vec2 uv{0.0f};        // v down from the texture's first row
    std::uint32_t color = 0;   // RGBA8, red in the lowest byte
    // For rounded rectangles: the position from the shape's centre, the shape's half
    // size and its corner radius (canvas units); a radius below 0 means no shape.
    glm::vec2 local{0.0f};
    glm::vec3 shape{0.0f, 0.0f, -1.0f};
};

// A run of quads drawn with one texture: the sprite's pixels, or the font atlas
// (which also serves plain rectangles) when `sprite` is null.
struct UiBatch {
    std::shared_ptr<const Sprite> sprite;
    int firstQuad = 0;
    int quadCount = 0;
};

// Turns a canvas into quads (four vertices each) grouped into batches by texture. A
// quad joins an earlier batch of its texture when it overlaps nothing drawn since
// that batch, so the picture is that of plain draw order with fewer texture
// switches (an icon button's disc and the next button's disc share a batch). The
// buffers are reused and text layouts are cached, so rebuilding an unchanged UI
// allocates nothing.
class UiBatchBuilder {
  public:
    // Room for a screen's quads and batches from the start, so a frame in play that shows more
    // than the frames before it allocates nothing.
    UiBatchBuilder();

    // `pixelsPerUnit`: framebuffer pixels per canvas unit, which picks the font bake;
    // `time`: seconds, for the caret's blink.
    void Build(const Canvas& canvas, float pixelsPerUnit, double time);

    std::span<const UiVertex> Vertices() const { return vertices_; }
    std::span<const UiBatch> Batches() const { return batches_; }
    int QuadCount() const { return static_cast<int>(vertices_.size() / 4); }

  private:
    struct Quad {
        glm::vec2 min{0.0f};
        glm::vec2 max{0.0f};
        glm::vec2 uvAtMin{0.0f};  // at the lower-left corner
        glm::vec2 uvAtMax{0.0f};  // at the upper-right corner
        Color bottom;
        Color top;
        glm::vec2 shapeCentre{0.0f};
        glm::vec3 shape{0.0f, 0.0f, -1.0f};
    };

    void AddImage(const UiDrawList::Entry& entry, const Image& image);
    // `caret`: the code point the focused field's caret stands before, or -1 for none.
    void AddText(const UiDrawList::Entry& listed, const Text& text, int caret);
    void AddQuad(const std::shared_ptr<const Sprite>& sprite, Quad quad,
                 const UiDrawList::Entry& entry);
    int BatchFor(const std::shared_ptr<const Sprite>& sprite, const RectTransform::Rect& area);
    void GatherByBatch();

    UiDrawList drawList_;
    // Quads in draw order with the batch each joined, then gathered batch by batch.
    std::vector<UiVertex> staged_;
    std::vector<int> stagedBatch_;
    std::vector<UiVertex> vertices_;
    std::vector<UiBatch> batches_;
    // What each batch covers so far, and where its next quad goes while gathering.
    std::vector<RectTransform::Rect> batchAreas_;
    std::vector<int> batchCursor_;
    float pixelsPerUnit_ = 1.0f;
    bool caretVisible_ = false;
};

}  // namespace engine
