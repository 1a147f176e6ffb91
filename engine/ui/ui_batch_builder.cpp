/*
 * Walks the draw list of a canvas and turns its images and texts into quads grouped by texture.
 * AddImage() and AddText() describe each quad, AddQuad() cuts it to the clip and stages four
 * vertices, and BatchFor() picks the batch it joins. A quad may join an earlier batch, so staged
 * order can differ from batch order. GatherByBatch() therefore runs last, once the quad counts are
 * final, and copies the vertices into one contiguous run per batch.
 */
#include "engine/ui/ui_batch_builder.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/font_atlas.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text.h"

namespace engine {

namespace {

constexpr double kBlinkPeriod = 1.0;
// Caret width as a fraction of the font size, and never thinner than this many pixels.
constexpr float kCaretWidth = 0.07f;
constexpr float kCaretMinPixels = 2.0f;

std::uint32_t Pack(Color color) {
    const auto byte = [](float v) {
        return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    return byte(color.r) | byte(color.g) << 8 | byte(color.b) << 16 | byte(color.a) << 24;
}

Color Multiply(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// The buffer must hold exactly four entries per texel, so 2 by 3 needs 24. AddImage() draws a
// sprite that fails this as a plain gradient.
bool HasPixels(const Sprite& sprite) {
    const auto texels =
        static_cast<std::size_t>(sprite.width) * static_cast<std::size_t>(sprite.height);
    return sprite.width > 0 && sprite.height > 0 && sprite.rgba.size() == texels * 4;
}

// How many batches back a quad may move to join one of its texture.
constexpr int kLookBack = 16;

// The comparisons are strict: rectangles that only share an edge do not overlap, so neighbours can
// still share a batch.
bool Overlaps(const RectTransform::Rect& a, const RectTransform::Rect& b) {
    return a.min.x < b.Max().x && b.min.x < a.Max().x && a.min.y < b.Max().y && b.min.y < a.Max().y;
}

// A null sprite marks the atlas batch. It is static so that the returned reference outlives the
// call.
const std::shared_ptr<const Sprite>& AtlasTexture() {
    static const std::shared_ptr<const Sprite> atlas;
    return atlas;
}

}  // namespace

UiBatchBuilder::UiBatchBuilder() {
    constexpr std::size_t kQuads = 1024;
    constexpr std::size_t kBatches = 64;
    staged_.reserve(4 * kQuads);
    stagedBatch_.reserve(kQuads);
    vertices_.reserve(4 * kQuads);
    batches_.reserve(kBatches);
    batchAreas_.reserve(kBatches);
    batchCursor_.reserve(kBatches);
}

void UiBatchBuilder::Build(const Canvas& canvas, float pixelsPerUnit, double time) {
    staged_.clear();
    stagedBatch_.clear();
    batches_.clear();
    batchAreas_.clear();
    // Kept above zero because the caret's minimum width is divided by it.
    pixelsPerUnit_ = std::max(pixelsPerUnit, 1e-6f);
    // Shown in the first half of each period: at 3.2 s the caret is visible, at 3.7 s it is not.
    caretVisible_ = std::fmod(time, kBlinkPeriod) < kBlinkPeriod * 0.5;
    const auto* focused = dynamic_cast<const InputField*>(EventSystem::Current().currentSelected());
    const Text* caretText =
        focused != nullptr && focused->IsInteractable() ? focused->textComponent : nullptr;
    const int caret = caretText != nullptr ? focused->caretPosition() : -1;
    drawList_.Collect(canvas);
    for (const UiDrawList::Entry& entry : drawList_.Entries()) {
        if (const auto* image = dynamic_cast<const Image*>(entry.graphic)) {
            AddImage(entry, *image);
        } else if (const auto* text = dynamic_cast<const Text*>(entry.graphic)) {
            AddText(entry, *text, text == caretText ? caret : -1);
        }
    }
    GatherByBatch();
}

void UiBatchBuilder::AddImage(const UiDrawList::Entry& entry, const Image& image) {
    const RectTransform::Rect& rect = entry.rect;
    const float fill = image.type == ImageType::FilledHorizontal ? image.fillAmount() : 1.0f;
    const Color color = image.DrawColor();
    if (fill <= 0.0f || color.a <= 0.0f) {
        return;
    }
    Quad quad;
    quad.min = rect.min;
    // The rectangle and its u range are cut by the same fraction, so a fill reveals the picture
    // instead of squeezing it: 200 wide at 0.25 gives 50, with u from 0 to 0.25.
    quad.max = {rect.min.x + rect.size.x * fill, rect.Max().y};
    quad.bottom = color;
    quad.top = color;
    const Sprite* sprite = image.sprite.get();
    if (sprite != nullptr && HasPixels(*sprite)) {
        quad.uvAtMin = {0.0f, 1.0f};
        quad.uvAtMax = {fill, 0.0f};
        AddQuad(image.sprite, quad, entry);
        return;
    }
    if (sprite != nullptr) {
        quad.bottom = Multiply(color, sprite->bottomColor);
        quad.top = Multiply(color, sprite->topColor);
    }
    // A single white texel serves all corners, which lets plain rectangles share the atlas batch
    // with text.
    quad.uvAtMin = FontAtlas::Default().WhiteUv();
    quad.uvAtMax = quad.uvAtMin;
    const glm::vec2 half = rect.size * 0.5f;
    const float radius = image.cornerRadius * std::min(entry.scale.x, entry.scale.y);
    if (radius > 0.0f) {
        // The shape is that of the whole rectangle, not of the filled part, so a partial fill ends
        // in a straight cut. The radius stops at half the shorter side: 30 on a 100 by 40
        // rectangle becomes 20.
        quad.shapeCentre = rect.Center();
        quad.shape = {half, std::min(radius, std::min(half.x, half.y))};
    }
    AddQuad(AtlasTexture(), quad, entry);
}

void UiBatchBuilder::AddText(const UiDrawList::Entry& listed, const Text& text, int caret) {
    const Color color = text.DrawColor();
    const glm::vec2 scale = listed.scale;
    if (color.a <= 0.0f || scale.x <= 0.0f || scale.y <= 0.0f) {
        return;
    }
    // A copy, since the clip is narrowed for this text alone.
    UiDrawList::Entry entry = listed;
    if (text.clipToRect) {
        entry.clip = entry.clipped ? entry.clip.Intersect(entry.rect) : entry.rect;
        entry.clipped = true;
    }
    // Layout works in unscaled units, so the box is divided by the scale here and pen positions
    // are multiplied by it below. The early return for scales of zero or less keeps this division
    // valid.
    const TextLayout& layout = text.LayoutFor(entry.rect.size / scale);
    const FontAtlas& font = FontAtlas::Default();
    const float fontSize = layout.FontSize();
    const int bake = font.BakeFor(fontSize * scale.y * pixelsPerUnit_);
    const glm::vec2 origin = entry.rect.min;
    Quad quad;
    quad.bottom = color;
    quad.top = color;
    for (const TextLayout::PlacedGlyph& glyph : layout.Glyphs()) {
        const FontAtlas::GlyphQuad& baked = font.Quad(glyph.glyph, bake);
        if (baked.IsEmpty()) {
            continue;
        }
        quad.min = origin + scale * (glyph.pen + baked.min * fontSize);
        quad.max = origin + scale * (glyph.pen + baked.max * fontSize);
        // v runs down while y runs up, so the lower corner takes the larger v.
        quad.uvAtMin = {baked.uvMin.x, baked.uvMax.y};
        quad.uvAtMax = {baked.uvMax.x, baked.uvMin.y};
        AddQuad(AtlasTexture(), quad, entry);
    }
    if (caret >= 0 && caretVisible_) {
        const glm::vec2 at = origin + scale * layout.CaretPosition(caret);
        // At 2 pixels per unit the minimum is 1 unit, which wins over 0.07 * 10 = 0.7 for a font
        // size of 10.
        const float width =
            std::max(kCaretMinPixels / pixelsPerUnit_, kCaretWidth * fontSize * scale.x);
        quad.min = {at.x, at.y + font.Descent() * fontSize * scale.y};
        quad.max = {at.x + width, at.y + font.Ascent() * fontSize * scale.y};
        quad.uvAtMin = font.WhiteUv();
        quad.uvAtMax = quad.uvAtMin;
        AddQuad(AtlasTexture(), quad, entry);
    }
}

void UiBatchBuilder::AddQuad(const std::shared_ptr<const Sprite>& sprite, Quad quad,
                             const UiDrawList::Entry& entry) {
    if (entry.clipped) {
        const glm::vec2 low = glm::max(quad.min, entry.clip.min);
        const glm::vec2 high = glm::min(quad.max, entry.clip.Max());
        // This also drops quads with no width or height, which would otherwise divide by zero
        // below.
        if (high.x <= low.x || high.y <= low.y) {
            return;
        }
        // Texture coordinates and the gradient follow the cut linearly.
        const glm::vec2 extent = quad.max - quad.min;
        // Fractions of the uncut quad: x from 0 to 100 clipped to 25 to 75 gives 0.25 and 0.75.
        const glm::vec2 t0 = (low - quad.min) / extent;
        const glm::vec2 t1 = (high - quad.min) / extent;
        const glm::vec2 uvSpan = quad.uvAtMax - quad.uvAtMin;
        const Color bottom = quad.bottom;
        const Color top = quad.top;
        // uvAtMax goes first because it needs uvAtMin before the cut.
        quad.uvAtMax = quad.uvAtMin + uvSpan * t1;
        quad.uvAtMin = quad.uvAtMin + uvSpan * t0;
        quad.bottom = LerpUnclamped(bottom, top, t0.y);
        quad.top = LerpUnclamped(bottom, top, t1.y);
        quad.min = low;
        quad.max = high;
    }
    if (quad.max.x <= quad.min.x || quad.max.y <= quad.min.y) {
        return;
    }
    const int batch = BatchFor(sprite, {quad.min, quad.max - quad.min});
    const std::uint32_t bottom = Pack(quad.bottom);
    const std::uint32_t top = Pack(quad.top);
    const glm::vec2 corners[4] = {
        quad.min, {quad.max.x, quad.min.y}, quad.max, {quad.min.x, quad.max.y}};
    const glm::vec2 uvs[4] = {quad.uvAtMin,
                              {quad.uvAtMax.x, quad.uvAtMin.y},
                              quad.uvAtMax,
                              {quad.uvAtMin.x, quad.uvAtMax.y}};
    for (int i = 0; i < 4; ++i) {
        // Offsets are taken from the shape's centre after the cut, so clipping leaves the rounded
        // corners where they were.
        staged_.push_back(
            {corners[i], uvs[i], i < 2 ? bottom : top, corners[i] - quad.shapeCentre, quad.shape});
    }
    stagedBatch_.push_back(batch);
    ++batches_[static_cast<std::size_t>(batch)].quadCount;
}

int UiBatchBuilder::BatchFor(const std::shared_ptr<const Sprite>& sprite,
                             const RectTransform::Rect& area) {
    // Walk back over the batches the quad would be drawn before; stop at the first one
    // it overlaps, since it must stay above that one.
    const int last = static_cast<int>(batches_.size()) - 1;
    for (int b = last; b >= 0 && b >= last - kLookBack; --b) {
        const auto index = static_cast<std::size_t>(b);
        // Checked before the overlap: inside its own batch the quad is drawn after those already
        // there, so it may cover them.
        if (batches_[index].sprite.get() == sprite.get()) {
            const RectTransform::Rect& covered = batchAreas_[index];
            const glm::vec2 low = glm::min(covered.min, area.min);
            // The area is one box around all the batch's quads, gaps included. A quad over a gap
            // may then open a batch it did not need, but the draw order stays right.
            batchAreas_[index] = {low, glm::max(covered.Max(), area.Max()) - low};
            return b;
        }
        if (Overlaps(batchAreas_[index], area)) {
            break;
        }
    }
    batches_.push_back({sprite, 0, 0});
    batchAreas_.push_back(area);
    return last + 1;
}

void UiBatchBuilder::GatherByBatch() {
    batchCursor_.clear();
    int first = 0;
    for (UiBatch& batch : batches_) {
        // Each batch starts where the previous one ends: counts of 3, 1 and 2 start at 0, 3 and 4.
        batch.firstQuad = first;
        batchCursor_.push_back(first);
        first += batch.quadCount;
    }
    vertices_.resize(staged_.size());
    // Quads are visited in draw order, so those within a batch keep their order and later ones
    // still cover earlier ones.
    for (std::size_t q = 0; q < stagedBatch_.size(); ++q) {
        int& cursor = batchCursor_[static_cast<std::size_t>(stagedBatch_[q])];
        const auto to = static_cast<std::ptrdiff_t>(cursor++) * 4;
        std::copy_n(staged_.begin() + static_cast<std::ptrdiff_t>(q) * 4, 4,
                    vertices_.begin() + to);
    }
}

}  // namespace engine
