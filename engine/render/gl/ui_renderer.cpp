/*
 * Draws canvases as textured or shaded quads. For each canvas the batch builder lays out vertices
 * and batches, then the GPU side uploads them all at once, issues the batches in order and finally
 * lets go of unused sprite textures. Batches refer to quads by index into that upload, so
 * beginning a frame must come before drawing any of them. The GPU side remembers the current
 * program, texture and sampling mode to skip repeated GL calls, and forgets them at each beginning
 * because other code may have changed the GL state in between.
 */
#include "engine/render/gl/ui_renderer.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include <GLES3/gl3.h>

#include "engine/core/runtime.h"
#include "engine/render/gl/driver_allocation_scope.h"
#include "engine/render/gl/gl_program.h"
#include "engine/render/gl/gl_texture_cache.h"
#include "engine/ui/canvas.h"
#include "engine/ui/font_atlas.h"

namespace engine {

namespace {

// Positions count from the canvas centre: on a canvas 800 units wide, x = 400 divided by the half
// width gives 1, the right edge of clip space.
constexpr const char* kUiVertex = R"(#version 300 es
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aLocal;
layout(location = 4) in vec3 aShape;
uniform vec2 uHalfCanvas;
out vec2 vUv;
out vec4 vColor;
out vec2 vLocal;
out vec3 vShape;
void main() {
    vUv = aUv;
    vColor = aColor;
    vLocal = aLocal;
    vShape = aShape;
    gl_Position = vec4(aPosition / uHalfCanvas, 0.0, 1.0);
}
)";

// The font atlas holds coverage only (its red channel); sprites are RGBA. A shape
// (rounded rectangle) fades out over one pixel at its edge.
#define BRIMTOL_UI_FRAGMENT_HEAD      \
    "#version 300 es\n"               \
    "precision highp float;\n"        \
    "uniform sampler2D uTexture;\n"   \
    "uniform bool uCoverageOnly;\n"   \
    "uniform float uUnitsPerPixel;\n" \
    "in vec2 vUv;\n"                  \
    "in vec4 vColor;\n"               \
    "in vec2 vLocal;\n"               \
    "in vec3 vShape;\n"               \
    "out vec4 fragColor;\n"

#define BRIMTOL_UI_SHAPE_COVERAGE                                               \
    "    vec2 q = abs(vLocal) - vShape.xy + vShape.z;\n"                        \
    "    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - vShape.z;\n" \
    "    float coverage = clamp(0.5 - d / uUnitsPerPixel, 0.0, 1.0);\n"

// The texture is sampled outside the branches, since its implicit derivatives are undefined in
// control flow that differs between pixels. A negative vShape.z marks a quad without a shape.
constexpr const char* kUiFragment = BRIMTOL_UI_FRAGMENT_HEAD
    "void main() {\n"
    "    vec4 texel = texture(uTexture, vUv);\n"
    "    if (uCoverageOnly) {\n"
    "        texel = vec4(1.0, 1.0, 1.0, texel.r);\n"
    "    }\n"
    "    float coverage = 1.0;\n"
    "    if (vShape.z >= 0.0) {\n"
    "        vec2 q = abs(vLocal) - vShape.xy + vShape.z;\n"
    "        float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - vShape.z;\n"
    "        coverage = clamp(0.5 - d / uUnitsPerPixel, 0.0, 1.0);\n"
    "    }\n"
    "    fragColor = texel * vColor * vec4(1.0, 1.0, 1.0, coverage);\n"
    "}\n";

// Quads on the atlas's white block sample 1.0 wherever they are: rectangles and rounded
// rectangles skip the texture, and rectangles the shape too. A software rasteriser pays
// for both on every pixel, whichever branch a pixel takes, and a dimming panel covers
// the whole picture.
constexpr const char* kUiShapeFragment =
    BRIMTOL_UI_FRAGMENT_HEAD "void main() {\n" BRIMTOL_UI_SHAPE_COVERAGE
                             "    fragColor = vColor * vec4(1.0, 1.0, 1.0, coverage);\n"
                             "}\n";

constexpr const char* kUiPlainFragment = BRIMTOL_UI_FRAGMENT_HEAD
    "void main() {\n"
    "    fragColor = vColor;\n"
    "}\n";

#undef BRIMTOL_UI_SHAPE_COVERAGE
#undef BRIMTOL_UI_FRAGMENT_HEAD

constexpr int kIndicesPerQuad = 6;

// Which program a quad of the atlas needs: only text samples it.
enum class QuadKind { Textured, Shape, Plain };

// Compares exactly, so only a quad whose four corners all carry the white coordinate itself can
// skip the texture. The shape is read from the first corner alone, so all four must agree on it. A
// radius of zero still counts as a shape.
QuadKind KindOf(const UiVertex* quad, glm::vec2 whiteUv) {
    for (int corner = 0; corner < 4; ++corner) {
        if (quad[corner].uv != whiteUv) {
            return QuadKind::Textured;
        }
    }
    return quad[0].shape.z >= 0.0f ? QuadKind::Shape : QuadKind::Plain;
}

// GL stores the pointer in the bound vertex array together with the buffer now bound to
// GL_ARRAY_BUFFER, so both must be bound first. The offset travels as a pointer because the GL
// signature demands one.
void Attribute(GLuint location, GLint size, GLenum type, bool normalized, std::size_t offset) {
    glEnableVertexAttribArray(location);
    glVertexAttribPointer(location, size, type, normalized ? GL_TRUE : GL_FALSE, sizeof(UiVertex),
                          reinterpret_cast<const void*>(offset));
}

GLuint UploadAtlas(const FontAtlas& font) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Rows are one byte a pixel; with the default alignment of 4, a width that is not a multiple
    // of 4 would be read with skewed rows.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font.AtlasSize().x, font.AtlasSize().y, 0, GL_RED,
                 GL_UNSIGNED_BYTE, font.Pixels().data());
    // Only level 0 exists, and the default minifying filter wants mipmaps, without which the
    // texture would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return texture;
}

}  // namespace

// The GL objects: the program, the font atlas and sprite textures, and one vertex
// buffer with a fixed quad index buffer, both grown only when a frame needs more.
class UiRenderer::Gpu {
  public:
    Gpu()
        : program_(kUiVertex, kUiFragment, "ui"),
          shapeProgram_(kUiVertex, kUiShapeFragment, "ui shape"),
          plainProgram_(kUiVertex, kUiPlainFragment, "ui plain"),
          whiteUv_(FontAtlas::Default().WhiteUv()) {
        atlas_ = UploadAtlas(FontAtlas::Default());
        coverageOnly_ = program_.Uniform("uCoverageOnly");
        // Locations are stored at the index the program has in Programs(), and Begin relies on the
        // same pairing. The plain shader declares uUnitsPerPixel without using it, so the linker
        // may drop it; GL ignores writes to location -1.
        for (std::size_t i = 0; i < kPrograms; ++i) {
            halfCanvas_[i] = Programs()[i]->Uniform("uHalfCanvas");
            unitsPerPixel_[i] = Programs()[i]->Uniform("uUnitsPerPixel");
        }
        glGenVertexArrays(1, &vao_);
        glGenBuffers(1, &vertexBuffer_);
        glGenBuffers(1, &indices_);
        glBindVertexArray(vao_);
        glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
        Attribute(0, 2, GL_FLOAT, false, offsetof(UiVertex, position));
        Attribute(1, 2, GL_FLOAT, false, offsetof(UiVertex, uv));
        // Normalized, so a colour byte of 255 reaches the shader as 1.0.
        Attribute(2, 4, GL_UNSIGNED_BYTE, true, offsetof(UiVertex, color));
        Attribute(3, 2, GL_FLOAT, false, offsetof(UiVertex, local));
        Attribute(4, 3, GL_FLOAT, false, offsetof(UiVertex, shape));
        // The element buffer binding belongs to the vertex array, so it is made while vao_ is
        // bound and the array is released only afterwards.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_);
        glBindVertexArray(0);
        // glUniform1i writes to the program in use. The sampler stays on unit 0 for good, the unit
        // Begin activates; the other two programs never sample.
        program_.Use();
        glUniform1i(program_.Uniform("uTexture"), 0);
    }

    ~Gpu() {
        glDeleteBuffers(1, &indices_);
        glDeleteBuffers(1, &vertexBuffer_);
        glDeleteVertexArrays(1, &vao_);
        glDeleteTextures(1, &atlas_);
    }

    Gpu(const Gpu&) = delete;
    Gpu& operator=(const Gpu&) = delete;

    // Uploads the frame's quads and readies the programs and the blending.
    void Begin(std::span<const UiVertex> vertices, glm::vec2 canvasSize, float pixelsPerUnit) {
        // Only a view: the caller's vertices must stay in place until the last DrawBatch, which
        // reads them again to sort quads by kind.
        vertices_ = vertices;
        glBindVertexArray(vao_);
        glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
        const std::size_t bytes = vertices.size_bytes();
        // Capacity at least doubles and never shrinks: from 1000 bytes, a frame of 1100 raises it
        // to 2000, so slow growth seldom changes the size.
        if (bytes > vertexCapacity_) {
            vertexCapacity_ = std::max(bytes, vertexCapacity_ * 2);
        }
        // A fresh store each frame, so the driver need not wait for the last frame's draws.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexCapacity_), nullptr,
                     GL_STREAM_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertices.data());
        // Four vertices make a quad. This call must come while vao_ is bound, because it may
        // rebind the element buffer.
        EnsureQuadIndices(static_cast<int>(vertices.size() / 4));

        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        // Colours blend by straight alpha, while alpha itself is added with factor one so that the
        // target's opacity builds up. A source alpha of 0.5 over an opaque target gives 0.5 + 0.5
        // = 1; using the source alpha as factor there would leave 0.75.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        for (std::size_t i = 0; i < kPrograms; ++i) {
            Programs()[i]->Use();
            glUniform2f(halfCanvas_[i], canvasSize.x * 0.5f, canvasSize.y * 0.5f);
            glUniform1f(unitsPerPixel_[i], 1.0f / pixelsPerUnit);
        }
        // The loop leaves the last program in use, so the record is set to match it.
        current_ = Programs()[kPrograms - 1];
        glActiveTexture(GL_TEXTURE0);
        // No texture and no mode count as set, which makes the first draw bind its texture and the
        // first textured draw write its uniform.
        boundTexture_ = 0;
        coverageOnlySet_ = -1;
    }

    // Draws the batch in order, an atlas batch in runs of quads that need the same program;
    // returns the draw calls made.
    int DrawBatch(const UiBatch& batch) {
        // A sprite batch shares one texture and goes out whole; the full program handles quads
        // with and without a shape, so no splitting is needed.
        if (batch.sprite != nullptr) {
            Use(program_);
            DrawQuads(batch, batch.firstQuad, batch.quadCount);
            return 1;
        }
        int draws = 0;
        const int end = batch.firstQuad + batch.quadCount;
        int first = batch.firstQuad;
        // Each pass takes the longest run of one kind. Quads of kinds plain, plain, textured,
        // textured, plain become three draws; gathering the two plain runs into one would change
        // what covers what. An empty batch makes no draw.
        while (first < end) {
            const QuadKind kind = KindOf(QuadAt(first), whiteUv_);
            int last = first + 1;
            while (last < end && KindOf(QuadAt(last), whiteUv_) == kind) {
                ++last;
            }
            Use(kind == QuadKind::Plain   ? plainProgram_
                : kind == QuadKind::Shape ? shapeProgram_
                                          : program_);
            DrawQuads(batch, first, last - first);
            ++draws;
            first = last;
        }
        return draws;
    }

    void End() {
        // Unbound so that a later element buffer binding elsewhere cannot replace the one stored
        // in vao_.
        glBindVertexArray(0);
        // Runs after the canvas's draws have been issued, when no batch of this frame still needs
        // a texture.
        textures_.ReleaseUnused();
    }

  private:
    static constexpr std::size_t kPrograms = 3;

    // The order matters twice: the uniform arrays are indexed by it, and Begin takes the last
    // entry as the program left in use.
    std::array<const GlProgram*, kPrograms> Programs() const {
        return {&plainProgram_, &shapeProgram_, &program_};
    }

    const UiVertex* QuadAt(int quad) const {
        return vertices_.data() + static_cast<std::size_t>(quad) * 4;
    }

    // Compares addresses, so it must be given the members themselves, never a copy.
    void Use(const GlProgram& program) {
        if (current_ != &program) {
            program.Use();
            current_ = &program;
        }
    }

    void DrawQuads(const UiBatch& batch, int firstQuad, int quadCount) {
        const bool fromAtlas = batch.sprite == nullptr;
        const GLuint texture = fromAtlas ? atlas_ : textures_.TextureOf(batch.sprite);
        if (texture != boundTexture_) {
            glBindTexture(GL_TEXTURE_2D, texture);
            boundTexture_ = texture;
        }
        // The uniform lives in program_ and can be written only while that program is current. The
        // value sticks to the program, so it is sent again only when switching between atlas and
        // sprites.
        if (current_ == &program_ && coverageOnlySet_ != (fromAtlas ? 1 : 0)) {
            coverageOnlySet_ = fromAtlas ? 1 : 0;
            glUniform1i(coverageOnly_, coverageOnlySet_);
        }
        // GL wants the start as a byte offset into the index buffer: quad 10 starts at index 60,
        // which is byte 240.
        const std::size_t first = static_cast<std::size_t>(firstQuad) * kIndicesPerQuad;
        glDrawElements(GL_TRIANGLES, quadCount * kIndicesPerQuad, GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(first * sizeof(std::uint32_t)));
    }

    // Every quad uses the same index pattern, so the buffer depends only on the quad count and is
    // rebuilt only when that outgrows it. It starts at 256 quads or more and at least doubles:
    // needing 300 after 256 gives 512.
    void EnsureQuadIndices(int quads) {
        if (quads <= indexQuads_) {
            return;
        }
        indexQuads_ = std::max({quads, indexQuads_ * 2, 256});
        std::vector<std::uint32_t> indices;
        indices.reserve(static_cast<std::size_t>(indexQuads_) * kIndicesPerQuad);
        for (std::uint32_t q = 0; q < static_cast<std::uint32_t>(indexQuads_); ++q) {
            // Two triangles share the diagonal from corner 0 to corner 2; quad 1 gets 4, 5, 6 and
            // 4, 6, 7.
            for (std::uint32_t corner : {0u, 1u, 2u, 0u, 2u, 3u}) {
                indices.push_back(q * 4 + corner);
            }
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                     indices.data(), GL_STATIC_DRAW);
    }

    GlProgram program_;
    GlProgram shapeProgram_;
    GlProgram plainProgram_;
    glm::vec2 whiteUv_;
    const GlProgram* current_ = nullptr;
    std::span<const UiVertex> vertices_;
    GlTextureCache textures_;
    GLuint atlas_ = 0;
    GLuint vao_ = 0;
    GLuint vertexBuffer_ = 0;
    GLuint indices_ = 0;
    GLint coverageOnly_ = -1;
    std::array<GLint, kPrograms> halfCanvas_{};
    std::array<GLint, kPrograms> unitsPerPixel_{};
    std::size_t vertexCapacity_ = 0;
    int indexQuads_ = 0;
    GLuint boundTexture_ = 0;
    // What uCoverageOnly was last set to in this frame: 1 for the atlas, 0 for sprites, -1 for not
    // yet.
    int coverageOnlySet_ = -1;
};

namespace {

// Returns x, y, width, height, so the height is in w. When either side of the current viewport is
// zero, it also sets the viewport to the whole framebuffer, so the draws that follow match the
// returned value.
glm::ivec4 TargetViewport(glm::ivec2 framebufferSize) {
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    if (viewport[2] > 0 && viewport[3] > 0) {
        return {viewport[0], viewport[1], viewport[2], viewport[3]};
    }
    glViewport(0, 0, framebufferSize.x, framebufferSize.y);
    return {0, 0, framebufferSize.x, framebufferSize.y};
}

}  // namespace

// The driver compiles and caches as it draws, keeping what it compiled.
UiRenderer::UiRenderer() {
    const DriverAllocationScope driver;
    gpu_ = std::make_unique<Gpu>();
}

UiRenderer::~UiRenderer() {
    const DriverAllocationScope driver;
    // Released here rather than by the member's own destructor, which would run after the scope
    // above has ended.
    gpu_.reset();
}

void UiRenderer::Draw(const Canvas& canvas, glm::ivec2 framebufferSize) {
    const DriverAllocationScope driver;
    drawCalls_ = 0;
    triangles_ = 0;
    Submit(canvas, TargetViewport(framebufferSize));
}

void UiRenderer::DrawAll(glm::ivec2 framebufferSize) {
    const DriverAllocationScope driver;
    drawCalls_ = 0;
    triangles_ = 0;
    // Asked once, so every canvas is drawn to the same viewport; the counters add up across all of
    // them.
    const glm::ivec4 viewport = TargetViewport(framebufferSize);
    for (const Canvas* canvas : Canvas::ActiveCanvases()) {
        Submit(*canvas, viewport);
    }
}

void UiRenderer::Submit(const Canvas& canvas, glm::ivec4 viewport) {
    const glm::vec2 size = canvas.Size();
    // The scale comes from the height alone: a viewport 1080 pixels high showing 540 units gives 2
    // pixels a unit, and so an edge fade half a unit wide.
    const float pixelsPerUnit = static_cast<float>(viewport.w) / size.y;
    const double time = Runtime::HasCurrent() ? Runtime::Current().GameTime() : 0.0;
    builder_.Build(canvas, pixelsPerUnit, time);
    // An empty canvas leaves before Begin, so blending and depth state stay as they were and
    // nothing is counted.
    if (builder_.QuadCount() == 0) {
        return;
    }
    gpu_->Begin(builder_.Vertices(), size, pixelsPerUnit);
    for (const UiBatch& batch : builder_.Batches()) {
        drawCalls_ += gpu_->DrawBatch(batch);
        triangles_ += 2 * static_cast<std::size_t>(batch.quadCount);
    }
    gpu_->End();
}

}  // namespace engine
