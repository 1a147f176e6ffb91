#include "engine/render/gl/ui_renderer.h"

#include <algorithm>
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
constexpr const char* kUiFragment = R"(#version 300 es
precision highp float;
uniform sampler2D uTexture;
uniform bool uCoverageOnly;
uniform float uUnitsPerPixel;
in vec2 vUv;
in vec4 vColor;
in vec2 vLocal;
in vec3 vShape;
out vec4 fragColor;
void main() {
    vec4 texel = texture(uTexture, vUv);
    if (uCoverageOnly) {
        texel = vec4(1.0, 1.0, 1.0, texel.r);
    }
    float coverage = 1.0;
    if (vShape.z >= 0.0) {
        vec2 q = abs(vLocal) - vShape.xy + vShape.z;
        float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - vShape.z;
        coverage = clamp(0.5 - d / uUnitsPerPixel, 0.0, 1.0);
    }
    fragColor = texel * vColor * vec4(1.0, 1.0, 1.0, coverage);
}
)";

constexpr int kIndicesPerQuad = 6;

void Attribute(GLuint location, GLint size, GLenum type, bool normalized, std::size_t offset) {
    glEnableVertexAttribArray(location);
    glVertexAttribPointer(location, size, type, normalized ? GL_TRUE : GL_FALSE, sizeof(UiVertex),
                          reinterpret_cast<const void*>(offset));
}

GLuint UploadAtlas(const FontAtlas& font) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font.AtlasSize().x, font.AtlasSize().y, 0, GL_RED,
                 GL_UNSIGNED_BYTE, font.Pixels().data());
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
    Gpu() : program_(kUiVertex, kUiFragment, "ui") {
        atlas_ = UploadAtlas(FontAtlas::Default());
        halfCanvas_ = program_.Uniform("uHalfCanvas");
        coverageOnly_ = program_.Uniform("uCoverageOnly");
        unitsPerPixel_ = program_.Uniform("uUnitsPerPixel");
        glGenVertexArrays(1, &vao_);
        glGenBuffers(1, &vertices_);
        glGenBuffers(1, &indices_);
        glBindVertexArray(vao_);
        glBindBuffer(GL_ARRAY_BUFFER, vertices_);
        Attribute(0, 2, GL_FLOAT, false, offsetof(UiVertex, position));
        Attribute(1, 2, GL_FLOAT, false, offsetof(UiVertex, uv));
        Attribute(2, 4, GL_UNSIGNED_BYTE, true, offsetof(UiVertex, color));
        Attribute(3, 2, GL_FLOAT, false, offsetof(UiVertex, local));
        Attribute(4, 3, GL_FLOAT, false, offsetof(UiVertex, shape));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_);
        glBindVertexArray(0);
        program_.Use();
        glUniform1i(program_.Uniform("uTexture"), 0);
    }

    ~Gpu() {
        glDeleteBuffers(1, &indices_);
        glDeleteBuffers(1, &vertices_);
        glDeleteVertexArrays(1, &vao_);
        glDeleteTextures(1, &atlas_);
    }

    Gpu(const Gpu&) = delete;
    Gpu& operator=(const Gpu&) = delete;

    // Uploads the frame's quads and readies the program and the blending.
    void Begin(std::span<const UiVertex> vertices, glm::vec2 canvasSize, float pixelsPerUnit) {
        glBindVertexArray(vao_);
        glBindBuffer(GL_ARRAY_BUFFER, vertices_);
        const std::size_t bytes = vertices.size_bytes();
        if (bytes > vertexCapacity_) {
            vertexCapacity_ = std::max(bytes, vertexCapacity_ * 2);
        }
        // A fresh store each frame, so the driver need not wait for the last frame's draws.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexCapacity_), nullptr,
                     GL_STREAM_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertices.data());
        EnsureQuadIndices(static_cast<int>(vertices.size() / 4));

        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        program_.Use();
        glUniform2f(halfCanvas_, canvasSize.x * 0.5f, canvasSize.y * 0.5f);
        glUniform1f(unitsPerPixel_, 1.0f / pixelsPerUnit);
        glActiveTexture(GL_TEXTURE0);
        boundTexture_ = 0;
        coverageOnlySet_ = -1;
    }

    void DrawBatch(const UiBatch& batch) {
        const bool fromAtlas = batch.sprite == nullptr;
        const GLuint texture = fromAtlas ? atlas_ : textures_.TextureOf(batch.sprite);
        if (texture != boundTexture_) {
            glBindTexture(GL_TEXTURE_2D, texture);
            boundTexture_ = texture;
        }
        if (coverageOnlySet_ != (fromAtlas ? 1 : 0)) {
            coverageOnlySet_ = fromAtlas ? 1 : 0;
            glUniform1i(coverageOnly_, coverageOnlySet_);
        }
        const std::size_t first = static_cast<std::size_t>(batch.firstQuad) * kIndicesPerQuad;
        glDrawElements(GL_TRIANGLES, batch.quadCount * kIndicesPerQuad, GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(first * sizeof(std::uint32_t)));
    }

    void End() {
        glBindVertexArray(0);
        textures_.ReleaseUnused();
    }

  private:
    void EnsureQuadIndices(int quads) {
        if (quads <= indexQuads_) {
            return;
        }
        indexQuads_ = std::max({quads, indexQuads_ * 2, 256});
        std::vector<std::uint32_t> indices;
        indices.reserve(static_cast<std::size_t>(indexQuads_) * kIndicesPerQuad);
        for (std::uint32_t q = 0; q < static_cast<std::uint32_t>(indexQuads_); ++q) {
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
    GlTextureCache textures_;
    GLuint atlas_ = 0;
    GLuint vao_ = 0;
    GLuint vertices_ = 0;
    GLuint indices_ = 0;
    GLint halfCanvas_ = -1;
    GLint coverageOnly_ = -1;
    GLint unitsPerPixel_ = -1;
    std::size_t vertexCapacity_ = 0;
    int indexQuads_ = 0;
    GLuint boundTexture_ = 0;
    int coverageOnlySet_ = -1;
};

namespace {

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
    const glm::ivec4 viewport = TargetViewport(framebufferSize);
    for (const Canvas* canvas : Canvas::ActiveCanvases()) {
        Submit(*canvas, viewport);
    }
}

void UiRenderer::Submit(const Canvas& canvas, glm::ivec4 viewport) {
    const glm::vec2 size = canvas.Size();
    const float pixelsPerUnit = static_cast<float>(viewport.w) / size.y;
    const double time = Runtime::HasCurrent() ? Runtime::Current().GameTime() : 0.0;
    builder_.Build(canvas, pixelsPerUnit, time);
    if (builder_.QuadCount() == 0) {
        return;
    }
    gpu_->Begin(builder_.Vertices(), size, pixelsPerUnit);
    for (const UiBatch& batch : builder_.Batches()) {
        gpu_->DrawBatch(batch);
        ++drawCalls_;
        triangles_ += 2 * static_cast<std::size_t>(batch.quadCount);
    }
    gpu_->End();
}

}  // namespace engine
