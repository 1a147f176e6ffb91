// The GL renderer, in the order a frame runs:
//   collect  - walk the active renderers, trails and particle systems; cull meshes
//              against the view; opaque meshes go to one instance list per mesh and
//              program (plain or striped), everything blended becomes an item with a
//              view depth
//   arrange  - sort the blended items far to near and merge neighbours that share a
//              mesh or texture into one instanced run
//   draw     - backdrop, opaque batches near to far, blended runs far to near; each
//              instanced draw streams its instances into a buffer of its own
// Before the first frame every program meets every state it will be drawn with
// (PrimePipelines), so a software GL compiles nothing during play.
#include "engine/render/gl/gl_renderer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include <GLES3/gl3.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/gl/driver_allocation_scope.h"
#include "engine/render/gl/frustum.h"
#include "engine/render/gl/gl_mesh_cache.h"
#include "engine/render/gl/gl_program.h"
#include "engine/render/gl/gl_shader_sources.h"
#include "engine/render/gl/gl_texture_cache.h"
#include "engine/render/mesh_builders.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/sprite_renderer.h"
#include "engine/render/trail_renderer.h"

namespace engine {

namespace {

// Key light from the upper front left of the picture (the picture's left is +x).
const glm::vec3 kLightDirection = glm::normalize(glm::vec3(0.45f, 0.85f, -0.55f));
constexpr float kAmbient = 0.42f;
constexpr float kSpecular = 0.22f;
constexpr float kShininess = 36.0f;
// Distances from the eye over which the fog rises, and how far it goes.
constexpr float kFogStart = 9.0f;
constexpr float kFogEnd = 32.0f;
constexpr float kFogStrength = 0.55f;

// Room made at once for the instances of one mesh and for the meshes, so the lists
// rarely grow after the first frames.
constexpr std::size_t kInstancesPerMesh = 256;
constexpr std::size_t kMeshSlots = 32;

struct InstanceData {
    glm::mat4 model;
    glm::vec4 color;
    glm::vec4 params;  // x: emission, y: stripes
};

struct ParticleInstance {
    glm::vec4 centerSize;
    glm::vec4 color;
};

enum class Kind : std::uint8_t { Mesh, Sprite, Trail, Particles };

// Something blended, waiting to be sorted: `count` entries from `first` of its
// kind's staging list.
struct Item {
    float depth;
    Kind kind;
    int key;  // mesh slot, texture name, or 0
    std::uint32_t first;
    std::uint32_t count;
};

// An opaque mesh instance with its distance along the view, for drawing near to far:
// what is hidden behind nearer rings then fails the depth test before shading.
struct OpaqueInstance {
    float depth;
    InstanceData data;
};

// One draw: `count` instances (or trail vertices) from `first` of an upload list;
// opaque runs keep the depth of their nearest instance, and whether they are striped.
struct Run {
    Kind kind;
    int key;
    std::uint32_t first;
    std::uint32_t count;
    float depth;
    bool striped = false;
};

// Opaque instances are listed by mesh slot and program: the striped program costs more per
// pixel, so only striped surfaces pay for it.
std::size_t BatchOf(int slot, bool striped) {
    return 2 * static_cast<std::size_t>(slot) + (striped ? 1 : 0);
}

glm::vec4 ToVec4(Color c) {
    return {c.r, c.g, c.b, c.a};
}

Color Multiply(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// Grows `buffer` (never shrinks it) and writes `bytes` at its start, orphaning the
// old storage so the GPU need not finish with last frame's data first.
void Stream(GLuint buffer, std::size_t& capacity, const void* data, std::size_t bytes) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    if (bytes > capacity) {
        capacity = std::max(bytes, capacity * 2);
    }
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
    if (bytes > 0) {
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
    }
}

void Attribute(GLuint location, GLint size, std::size_t stride, std::size_t offset,
               bool perInstance) {
    glEnableVertexAttribArray(location);
    glVertexAttribPointer(location, size, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                          reinterpret_cast<const void*>(offset));
    glVertexAttribDivisor(location, perInstance ? 1 : 0);
}

// Points the bound vertex array's instance attributes at the start of `buffer`.
void BindInstances(GLuint buffer) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    for (GLuint column = 0; column < 4; ++column) {
        Attribute(3 + column, 4, sizeof(InstanceData),
                  offsetof(InstanceData, model) + column * sizeof(glm::vec4), true);
    }
    Attribute(7, 4, sizeof(InstanceData), offsetof(InstanceData, color), true);
    Attribute(8, 4, sizeof(InstanceData), offsetof(InstanceData, params), true);
}

// The three ways the renderer draws: the backdrop plain, the opaque world depth
// tested and culled, the blended things depth tested without writing depth.
void BackdropState() {
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
}

void OpaqueState() {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
}

void BlendedState() {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
}

// Locations of the uniforms every world program shares.
struct SceneUniforms {
    GLint viewProjection;
    GLint cameraPosition;
    GLint fogColor;
    GLint fog;

    explicit SceneUniforms(const GlProgram& program)
        : viewProjection(program.Uniform("uViewProjection")),
          cameraPosition(program.Uniform("uCameraPosition")),
          fogColor(program.Uniform("uFogColor")),
          fog(program.Uniform("uFog")) {}
};

}  // namespace

class GlRenderer::Frame {
  public:
    Frame();
    ~Frame();
    void Render(glm::ivec4 viewport, glm::ivec2 framebufferSize);

    Stats stats;
    GlMeshCache meshes;
    GlTextureCache textures;

  private:
    struct View {
        glm::mat4 view;
        glm::mat4 viewProjection;
        glm::vec3 eye;
        glm::vec3 right;
        glm::vec3 up;
        Color fogColor = Color::Black();
    };

    void BeginFrame();
    void Collect(const View& view, const Frustum& frustum);
    void CollectMesh(MeshRenderer& renderer, const View& view, const Frustum& frustum);
    void CollectSprite(SpriteRenderer& renderer, const View& view, const Frustum& frustum);
    void CollectTrail(const TrailRenderer& trail, const View& view);
    void CollectParticles(const ParticleSystem& system, const View& view);
    void Arrange();
    const Sprite* BackdropSprite() const;
    void Upload();
    // The next of this frame's draw buffers, holding `bytes` from `data`.
    GLuint StreamForDraw(const void* data, std::size_t bytes);
    void DrawBackground();
    void SetSceneUniforms(const SceneUniforms& uniforms, const View& view) const;
    // Makes `program` current with its scene and light uniforms, unless it is already.
    void UseLit(const GlProgram& program, const SceneUniforms& uniforms, const View& view);
    void DrawOpaque(const View& view);
    void DrawBlended(const View& view);
    void DrawInstances(const GlMesh& mesh, std::uint32_t first, std::uint32_t count);
    void DrawTrail(std::uint32_t first, std::uint32_t count);
    void DrawParticles(std::uint32_t first, std::uint32_t count);
    // A software GL compiles a variant of a program the first time a draw meets it
    // with new state (the state before it and the instance count included), which
    // takes tens of milliseconds: each is met once here, before the first frame.
    void PrimePipelines(glm::ivec2 framebufferSize);

    GlProgram lit_;
    GlProgram striped_;
    GlProgram sprite_;
    GlProgram particle_;
    GlProgram trail_;
    GlProgram background_;
    SceneUniforms litScene_;
    SceneUniforms stripedScene_;
    SceneUniforms spriteScene_;
    SceneUniforms particleScene_;
    SceneUniforms trailScene_;
    GLint lightDirection_;
    GLint light_;
    GLint stripedLightDirection_;
    GLint stripedLight_;
    GLint spriteTexture_;
    GLint cameraRight_;
    GLint cameraUp_;
    GLint trailColor_;
    GLint topColor_;
    GLint bottomColor_;

    GlMesh quad_;
    GLuint emptyArray_ = 0;
    GLuint particleArray_ = 0;
    GLuint cornerBuffer_ = 0;
    GLuint trailArray_ = 0;
    GLuint trailBuffer_ = 0;
    std::size_t trailCapacity_ = 0;
    // One buffer per instanced draw of a frame, each read from its start: a software
    // GL builds its vertex fetch for the attribute offsets it meets, so offsets that
    // vary from draw to draw would keep compiling new code.
    struct StreamBuffer {
        GLuint name = 0;
        std::size_t capacity = 0;
    };
    std::vector<StreamBuffer> drawBuffers_;
    std::size_t drawBuffersUsed_ = 0;

    // Per frame; cleared, never shrunk.
    std::vector<std::vector<OpaqueInstance>> opaque_;  // by BatchOf(mesh slot, striped)
    std::vector<InstanceData> blendedInstances_;
    std::vector<ParticleInstance> particleStaging_;
    std::vector<glm::vec4> trailVertices_;
    std::vector<Color> trailColors_;
    std::vector<Item> items_;
    std::vector<InstanceData> instanceUpload_;
    std::vector<ParticleInstance> particleUpload_;
    std::vector<Run> opaqueRuns_;
    std::vector<Run> blendedRuns_;
    const SpriteRenderer* backgroundSprite_ = nullptr;
    // The lit program the opaque pass has in use, so runs switch programs only when needed.
    const GlProgram* currentLit_ = nullptr;
    bool primed_ = false;
};

GlRenderer::Frame::Frame()
    : lit_(shaders::kLitVertex, shaders::kLitFragment, "lit"),
      striped_(shaders::kStripedVertex, shaders::kStripedFragment, "striped"),
      sprite_(shaders::kSpriteVertex, shaders::kSpriteFragment, "sprite"),
      particle_(shaders::kParticleVertex, shaders::kParticleFragment, "particle"),
      trail_(shaders::kTrailVertex, shaders::kTrailFragment, "trail"),
      background_(shaders::kBackgroundVertex, shaders::kBackgroundFragment, "background"),
      litScene_(lit_),
      stripedScene_(striped_),
      spriteScene_(sprite_),
      particleScene_(particle_),
      trailScene_(trail_),
      lightDirection_(lit_.Uniform("uLightDirection")),
      light_(lit_.Uniform("uLight")),
      stripedLightDirection_(striped_.Uniform("uLightDirection")),
      stripedLight_(striped_.Uniform("uLight")),
      spriteTexture_(sprite_.Uniform("uTexture")),
      cameraRight_(particle_.Uniform("uCameraRight")),
      cameraUp_(particle_.Uniform("uCameraUp")),
      trailColor_(trail_.Uniform("uColor")),
      topColor_(background_.Uniform("uTopColor")),
      bottomColor_(background_.Uniform("uBottomColor")) {
    quad_ = GlMeshCache::Upload(*BuildQuadMesh({1.0f, 1.0f}));
    glGenVertexArrays(1, &emptyArray_);
    glGenBuffers(1, &trailBuffer_);

    const glm::vec2 corners[4] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}};
    glGenVertexArrays(1, &particleArray_);
    glBindVertexArray(particleArray_);
    glGenBuffers(1, &cornerBuffer_);
    glBindBuffer(GL_ARRAY_BUFFER, cornerBuffer_);
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    Attribute(0, 2, sizeof(glm::vec2), 0, false);

    glGenVertexArrays(1, &trailArray_);
    glBindVertexArray(trailArray_);
    glBindBuffer(GL_ARRAY_BUFFER, trailBuffer_);
    Attribute(0, 4, sizeof(glm::vec4), 0, false);
    glBindVertexArray(0);

    // Enough for the largest tower, so the first frames need not grow them.
    opaque_.reserve(2 * kMeshSlots);
    blendedInstances_.reserve(512);
    instanceUpload_.reserve(2048);
    particleStaging_.reserve(1024);
    particleUpload_.reserve(1024);
    trailVertices_.reserve(2 * TrailRenderer::kMaxPoints);
    trailColors_.reserve(16);
    items_.reserve(512);
    opaqueRuns_.reserve(64);
    blendedRuns_.reserve(512);
    drawBuffers_.reserve(kMeshSlots * 2);
}

GlRenderer::Frame::~Frame() {
    GlMeshCache::Delete(quad_);
    glDeleteVertexArrays(1, &emptyArray_);
    glDeleteVertexArrays(1, &particleArray_);
    glDeleteVertexArrays(1, &trailArray_);
    glDeleteBuffers(1, &cornerBuffer_);
    for (const StreamBuffer& buffer : drawBuffers_) {
        glDeleteBuffers(1, &buffer.name);
    }
    glDeleteBuffers(1, &trailBuffer_);
}

void GlRenderer::Frame::Render(glm::ivec4 viewport, glm::ivec2 framebufferSize) {
    if (!primed_) {
        PrimePipelines(framebufferSize);
        primed_ = true;
    }
    BeginFrame();
    const Camera* camera = Camera::main();
    const bool drawn = camera != nullptr && viewport.z > 0 && viewport.w > 0;
    View view;
    if (drawn) {
        view.view = camera->ViewMatrix();
        const float aspect = static_cast<float>(viewport.z) / static_cast<float>(viewport.w);
        view.viewProjection = camera->ProjectionMatrix(aspect) * view.view;
        view.eye = camera->transform().Position();
        // The rows of the view matrix are the eye's axes in the world.
        view.right = glm::vec3(view.view[0][0], view.view[1][0], view.view[2][0]);
        view.up = glm::vec3(view.view[0][1], view.view[1][1], view.view[2][1]);
        Collect(view, Frustum(view.viewProjection));
        const Sprite* backdrop = BackdropSprite();
        view.fogColor = backdrop != nullptr ? backdrop->bottomColor : camera->clearColor;
        Arrange();
        Upload();
    }

    // Clearing colour costs a software rasteriser about a millisecond, and the
    // backdrop fills the picture anyway: only bars around it, or a picture with no
    // backdrop, are cleared.
    const bool backdropFills = drawn && BackdropSprite() != nullptr;
    const bool letterboxed = viewport != glm::ivec4(0, 0, framebufferSize.x, framebufferSize.y);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, framebufferSize.x, framebufferSize.y);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    // Stencil with depth: clearing only depth in a packed buffer must keep the stencil
    // bits, which is slower.
    glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT |
            (backdropFills && !letterboxed ? 0 : GL_COLOR_BUFFER_BIT));
    glViewport(viewport.x, viewport.y, viewport.z, viewport.w);
    glEnable(GL_SCISSOR_TEST);
    glScissor(viewport.x, viewport.y, viewport.z, viewport.w);
    if (drawn) {
        if (!backdropFills) {
            glClearColor(view.fogColor.r, view.fogColor.g, view.fogColor.b, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        DrawBackground();
        DrawOpaque(view);
        DrawBlended(view);
    }

    glBindVertexArray(0);
    glUseProgram(0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

void GlRenderer::Frame::BeginFrame() {
    stats = Stats{};
    meshes.ReleaseUnused();
    textures.ReleaseUnused();
    for (auto& batch : opaque_) {
        batch.clear();
    }
    blendedInstances_.clear();
    particleStaging_.clear();
    trailVertices_.clear();
    trailColors_.clear();
    items_.clear();
    instanceUpload_.clear();
    particleUpload_.clear();
    opaqueRuns_.clear();
    blendedRuns_.clear();
    drawBuffersUsed_ = 0;
    backgroundSprite_ = nullptr;
}

void GlRenderer::Frame::Collect(const View& view, const Frustum& frustum) {
    for (Renderer* renderer : Renderer::ActiveRenderers()) {
        if (!renderer->enabled() || renderer->IsDestroyed()) {
            continue;
        }
        if (auto* mesh = dynamic_cast<MeshRenderer*>(renderer)) {
            CollectMesh(*mesh, view, frustum);
        } else if (auto* sprite = dynamic_cast<SpriteRenderer*>(renderer)) {
            if (sprite->drawAsBackground) {
                backgroundSprite_ = sprite;
            } else {
                CollectSprite(*sprite, view, frustum);
            }
        }
    }
    for (const TrailRenderer* trail : TrailRenderer::ActiveTrails()) {
        CollectTrail(*trail, view);
    }
    for (const ParticleSystem* system : ParticleSystem::ActiveSystems()) {
        CollectParticles(*system, view);
    }
}

void GlRenderer::Frame::CollectMesh(MeshRenderer& renderer, const View& view,
                                    const Frustum& frustum) {
    const std::shared_ptr<const Mesh> mesh = renderer.mesh();
    if (mesh == nullptr || mesh->indices.empty()) {
        return;
    }
    // Uploaded when its renderer first shows up, seen or not, so a ring kind that
    // comes into view later costs no upload in the middle of play.
    const int slot = meshes.SlotOf(mesh);
    while (opaque_.size() < BatchOf(meshes.SlotCount(), false)) {
        opaque_.emplace_back();
    }
    const Material* material = renderer.sharedMaterial().get();
    const Color color = material != nullptr ? material->color() : Color::White();
    const bool blended = (material != nullptr && material->transparent) || color.a < 1.0f;
    const float stripes = material != nullptr ? material->stripes : 0.0f;
    // Room for its instances at first sight too, but only for a mesh drawn opaque: one only
    // ever blended (the fading ring, first seen in play) never needs it.
    std::vector<OpaqueInstance>& batch = opaque_[BatchOf(slot, stripes > 0.0f)];
    if (!blended && batch.capacity() == 0) {
        batch.reserve(kInstancesPerMesh);
    }
    const glm::mat4 model = renderer.transform().LocalToWorldMatrix();
    const Bounds bounds = mesh->bounds().Transformed(model);
    if (!frustum.Intersects(bounds)) {
        return;
    }
    const float emission = material != nullptr ? material->emission : 0.5f;
    const InstanceData instance{model, ToVec4(color), {emission, stripes, 0.0f, 0.0f}};
    const float depth = -(view.view * glm::vec4(bounds.center, 1.0f)).z;
    if (blended) {
        items_.push_back(
            {depth, Kind::Mesh, slot, static_cast<std::uint32_t>(blendedInstances_.size()), 1});
        blendedInstances_.push_back(instance);
        return;
    }
    batch.push_back({depth, instance});
}

void GlRenderer::Frame::CollectSprite(SpriteRenderer& renderer, const View& view,
                                      const Frustum& frustum) {
    const glm::mat4 world = renderer.transform().LocalToWorldMatrix();
    const Bounds bounds = renderer.LocalBounds().Transformed(world);
    if (!frustum.Intersects(bounds)) {
        return;
    }
    const Material* material = renderer.sharedMaterial().get();
    const Color tint = material != nullptr ? material->color() : Color::White();
    const Color color = Multiply(tint, renderer.color());
    if (color.a <= 0.0f) {
        return;
    }
    const glm::vec2 size = renderer.size();
    const glm::mat4 model = glm::scale(world, glm::vec3(size.x, size.y, 1.0f));
    const auto texture = static_cast<int>(textures.TextureOf(renderer.sprite()));
    const float depth = -(view.view * glm::vec4(bounds.center, 1.0f)).z;
    items_.push_back(
        {depth, Kind::Sprite, texture, static_cast<std::uint32_t>(blendedInstances_.size()), 1});
    blendedInstances_.push_back({model, ToVec4(color), glm::vec4(0.0f)});
}

void GlRenderer::Frame::CollectTrail(const TrailRenderer& trail, const View& view) {
    const auto& points = trail.points();
    if (points.size() < 2 || trail.color.a <= 0.0f) {
        return;
    }
    const auto first = static_cast<std::uint32_t>(trailVertices_.size());
    const std::size_t last = points.size() - 1;
    for (std::size_t i = 0; i <= last; ++i) {
        const glm::vec3 p = points[i].position;
        const glm::vec3 along =
            points[std::min(i + 1, last)].position - points[i == 0 ? 0 : i - 1].position;
        // Across the path and facing the eye; a standing point faces the eye sideways.
        glm::vec3 side = glm::cross(along, view.eye - p);
        const float length = glm::length(side);
        side = length > 1e-6f ? side / length : view.right;
        const float half = 0.5f * trail.WidthAt(points[i].age);
        const float fade =
            trail.time > 0.0f ? std::clamp(1.0f - points[i].age / trail.time, 0.0f, 1.0f) : 0.0f;
        trailVertices_.emplace_back(p + side * half, fade);
        trailVertices_.emplace_back(p - side * half, fade);
    }
    const float depth = -(view.view * glm::vec4(points.front().position, 1.0f)).z;
    items_.push_back({depth, Kind::Trail, static_cast<int>(trailColors_.size()), first,
                      static_cast<std::uint32_t>(trailVertices_.size()) - first});
    trailColors_.push_back(trail.color);
}

void GlRenderer::Frame::CollectParticles(const ParticleSystem& system, const View& view) {
    const auto& particles = system.particles();
    if (particles.empty()) {
        return;
    }
    const glm::mat4 toWorld =
        system.settings.worldSpace ? glm::mat4(1.0f) : system.transform().LocalToWorldMatrix();
    const auto first = static_cast<std::uint32_t>(particleStaging_.size());
    for (const ParticleSystem::Particle& particle : particles) {
        const glm::vec3 p = glm::vec3(toWorld * glm::vec4(particle.position, 1.0f));
        particleStaging_.push_back({glm::vec4(p, particle.size), ToVec4(system.ColorOf(particle))});
    }
    const float depth = -(view.view * glm::vec4(system.transform().Position(), 1.0f)).z;
    items_.push_back(
        {depth, Kind::Particles, 0, first, static_cast<std::uint32_t>(particles.size())});
}

void GlRenderer::Frame::Arrange() {
    const auto nearer = [](const auto& a, const auto& b) { return a.depth < b.depth; };
    for (std::size_t index = 0; index < opaque_.size(); ++index) {
        auto& batch = opaque_[index];
        if (batch.empty()) {
            continue;
        }
        std::sort(batch.begin(), batch.end(), nearer);
        opaqueRuns_.push_back({Kind::Mesh, static_cast<int>(index / 2), 0,
                               static_cast<std::uint32_t>(batch.size()), batch.front().depth,
                               index % 2 == 1});
    }
    std::sort(opaqueRuns_.begin(), opaqueRuns_.end(), nearer);
    for (Run& run : opaqueRuns_) {
        run.first = static_cast<std::uint32_t>(instanceUpload_.size());
        for (const OpaqueInstance& instance : opaque_[BatchOf(run.key, run.striped)]) {
            instanceUpload_.push_back(instance.data);
        }
    }

    std::sort(items_.begin(), items_.end(),
              [](const Item& a, const Item& b) { return a.depth > b.depth; });
    for (const Item& item : items_) {
        Run* run = blendedRuns_.empty() ? nullptr : &blendedRuns_.back();
        // Trails keep a draw each: their colour is a uniform.
        const bool extends = run != nullptr && run->kind == item.kind && run->key == item.key &&
                             item.kind != Kind::Trail;
        if (!extends) {
            std::uint32_t first = item.first;
            if (item.kind == Kind::Particles) {
                first = static_cast<std::uint32_t>(particleUpload_.size());
            } else if (item.kind != Kind::Trail) {
                first = static_cast<std::uint32_t>(instanceUpload_.size());
            }
            blendedRuns_.push_back({item.kind, item.key, first, 0, item.depth});
            run = &blendedRuns_.back();
        }
        run->count += item.count;
        if (item.kind == Kind::Particles) {
            const auto from = particleStaging_.begin() + item.first;
            particleUpload_.insert(particleUpload_.end(), from, from + item.count);
        } else if (item.kind != Kind::Trail) {
            const auto from = blendedInstances_.begin() + item.first;
            instanceUpload_.insert(instanceUpload_.end(), from, from + item.count);
        }
    }
}

GLuint GlRenderer::Frame::StreamForDraw(const void* data, std::size_t bytes) {
    if (drawBuffersUsed_ == drawBuffers_.size()) {
        StreamBuffer& fresh = drawBuffers_.emplace_back();
        glGenBuffers(1, &fresh.name);
    }
    StreamBuffer& buffer = drawBuffers_[drawBuffersUsed_++];
    Stream(buffer.name, buffer.capacity, data, bytes);
    return buffer.name;
}

void GlRenderer::Frame::Upload() {
    if (!trailVertices_.empty()) {
        Stream(trailBuffer_, trailCapacity_, trailVertices_.data(),
               trailVertices_.size() * sizeof(glm::vec4));
    }
}

const Sprite* GlRenderer::Frame::BackdropSprite() const {
    return backgroundSprite_ != nullptr ? backgroundSprite_->sprite().get() : nullptr;
}

void GlRenderer::Frame::DrawBackground() {
    const Sprite* sprite = BackdropSprite();
    if (sprite == nullptr) {
        return;
    }
    // First and untested: a plain fill is cheaper than testing it against the world.
    BackdropState();
    background_.Use();
    glUniform4fv(topColor_, 1, glm::value_ptr(ToVec4(sprite->topColor)));
    glUniform4fv(bottomColor_, 1, glm::value_ptr(ToVec4(sprite->bottomColor)));
    glBindVertexArray(emptyArray_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
}

void GlRenderer::Frame::SetSceneUniforms(const SceneUniforms& uniforms, const View& view) const {
    glUniformMatrix4fv(uniforms.viewProjection, 1, GL_FALSE, glm::value_ptr(view.viewProjection));
    glUniform3fv(uniforms.cameraPosition, 1, glm::value_ptr(view.eye));
    glUniform3f(uniforms.fogColor, view.fogColor.r, view.fogColor.g, view.fogColor.b);
    glUniform3f(uniforms.fog, kFogStart, kFogEnd, kFogStrength);
}

void GlRenderer::Frame::DrawInstances(const GlMesh& mesh, std::uint32_t first,
                                      std::uint32_t count) {
    glBindVertexArray(mesh.vertexArray);
    BindInstances(StreamForDraw(instanceUpload_.data() + first, count * sizeof(InstanceData)));
    glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(count));
    ++stats.drawCalls;
    stats.instances += static_cast<int>(count);
    stats.triangles += static_cast<std::size_t>(mesh.indexCount / 3) * count;
}

void GlRenderer::Frame::UseLit(const GlProgram& program, const SceneUniforms& uniforms,
                               const View& view) {
    if (currentLit_ == &program) {
        return;
    }
    program.Use();
    SetSceneUniforms(uniforms, view);
    const bool striped = &program == &striped_;
    glUniform3fv(striped ? stripedLightDirection_ : lightDirection_, 1,
                 glm::value_ptr(kLightDirection));
    glUniform3f(striped ? stripedLight_ : light_, kAmbient, kSpecular, kShininess);
    currentLit_ = &program;
}

void GlRenderer::Frame::DrawOpaque(const View& view) {
    if (opaqueRuns_.empty()) {
        return;
    }
    OpaqueState();
    currentLit_ = nullptr;
    for (const Run& run : opaqueRuns_) {
        if (run.striped) {
            UseLit(striped_, stripedScene_, view);
        } else {
            UseLit(lit_, litScene_, view);
        }
        DrawInstances(meshes.Get(run.key), run.first, run.count);
    }
}

void GlRenderer::Frame::DrawBlended(const View& view) {
    if (blendedRuns_.empty()) {
        return;
    }
    BlendedState();
    const GlProgram* current = nullptr;
    const auto use = [&](const GlProgram& program, const SceneUniforms& uniforms) {
        if (current != &program) {
            program.Use();
            SetSceneUniforms(uniforms, view);
            current = &program;
        }
    };
    for (const Run& run : blendedRuns_) {
        switch (run.kind) {
            case Kind::Mesh:
                use(lit_, litScene_);
                glUniform3fv(lightDirection_, 1, glm::value_ptr(kLightDirection));
                glUniform3f(light_, kAmbient, kSpecular, kShininess);
                // A see-through solid shows its front only: its back would double
                // the colour where the two coincide (a flattened fading ring).
                glEnable(GL_CULL_FACE);
                DrawInstances(meshes.Get(run.key), run.first, run.count);
                glDisable(GL_CULL_FACE);
                break;
            case Kind::Sprite:
                use(sprite_, spriteScene_);
                glActiveTexture(GL_TEXTURE0);
                glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(run.key));
                glUniform1i(spriteTexture_, 0);
                DrawInstances(quad_, run.first, run.count);
                // A texture left bound becomes part of the state the next draws are
                // compiled for, whatever their program samples.
                glBindTexture(GL_TEXTURE_2D, 0);
                break;
            case Kind::Trail: {
                use(trail_, trailScene_);
                const Color color = trailColors_[static_cast<std::size_t>(run.key)];
                glUniform4f(trailColor_, color.r, color.g, color.b, color.a);
                DrawTrail(run.first, run.count);
                break;
            }
            case Kind::Particles:
                use(particle_, particleScene_);
                glUniform3fv(cameraRight_, 1, glm::value_ptr(view.right));
                glUniform3fv(cameraUp_, 1, glm::value_ptr(view.up));
                DrawParticles(run.first, run.count);
                break;
        }
    }
}

void GlRenderer::Frame::DrawTrail(std::uint32_t first, std::uint32_t count) {
    glBindVertexArray(trailArray_);
    glDrawArrays(GL_TRIANGLE_STRIP, static_cast<GLint>(first), static_cast<GLsizei>(count));
    ++stats.drawCalls;
    stats.triangles += count - 2;
}

void GlRenderer::Frame::DrawParticles(std::uint32_t first, std::uint32_t count) {
    glBindVertexArray(particleArray_);
    glBindBuffer(GL_ARRAY_BUFFER,
                 StreamForDraw(particleUpload_.data() + first, count * sizeof(ParticleInstance)));
    Attribute(1, 4, sizeof(ParticleInstance), offsetof(ParticleInstance, centerSize), true);
    Attribute(2, 4, sizeof(ParticleInstance), offsetof(ParticleInstance, color), true);
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(count));
    ++stats.drawCalls;
    stats.instances += static_cast<int>(count);
    stats.triangles += 2 * static_cast<std::size_t>(count);
}

void GlRenderer::Frame::PrimePipelines(glm::ivec2 framebufferSize) {
    // Real triangles in the middle of the picture, with identity transforms: some
    // stages are only built once a triangle reaches them. The frame drawn next
    // covers them.
    const glm::mat4 identity(1.0f);
    instanceUpload_.assign(2, {identity, glm::vec4(1.0f), glm::vec4(0.5f, 0.0f, 0.0f, 0.0f)});
    particleUpload_.assign(2, {glm::vec4(0.0f, 0.0f, 0.0f, 0.5f), glm::vec4(1.0f)});
    const glm::vec4 strip[4] = {{-0.5f, -0.5f, 0.0f, 1.0f},
                                {0.5f, -0.5f, 0.0f, 1.0f},
                                {-0.5f, 0.5f, 0.0f, 1.0f},
                                {0.5f, 0.5f, 0.0f, 1.0f}};
    Stream(trailBuffer_, trailCapacity_, strip, sizeof(strip));
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, framebufferSize.x, framebufferSize.y);
    View view;
    view.viewProjection = identity;
    view.eye = glm::vec3(0.0f, 0.0f, 10.0f);
    view.right = glm::vec3(1.0f, 0.0f, 0.0f);
    view.up = glm::vec3(0.0f, 1.0f, 0.0f);

    // Each way of drawing, after each other one: which state a draw follows is part of
    // what the software GL compiles for.
    const std::function<void()> ways[] = {
        [&] {
            BackdropState();
            background_.Use();
            glBindVertexArray(emptyArray_);
            glDrawArrays(GL_TRIANGLES, 0, 3);
        },
        [&] {
            OpaqueState();
            lit_.Use();
            SetSceneUniforms(litScene_, view);
            DrawInstances(quad_, 0, 1);
            DrawInstances(quad_, 0, 2);
        },
        [&] {
            OpaqueState();
            striped_.Use();
            SetSceneUniforms(stripedScene_, view);
            DrawInstances(quad_, 0, 1);
            DrawInstances(quad_, 0, 2);
        },
        [&] {
            BlendedState();
            lit_.Use();
            glEnable(GL_CULL_FACE);
            DrawInstances(quad_, 0, 1);
            DrawInstances(quad_, 0, 2);
            glDisable(GL_CULL_FACE);
        },
        [&] {
            BlendedState();
            sprite_.Use();
            SetSceneUniforms(spriteScene_, view);
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, textures.PrimingTexture());
            glUniform1i(spriteTexture_, 0);
            DrawInstances(quad_, 0, 1);
            DrawInstances(quad_, 0, 2);
            glBindTexture(GL_TEXTURE_2D, 0);
        },
        [&] {
            BlendedState();
            trail_.Use();
            SetSceneUniforms(trailScene_, view);
            glUniform4f(trailColor_, 1.0f, 1.0f, 1.0f, 1.0f);
            DrawTrail(0, 4);
        },
        [&] {
            BlendedState();
            particle_.Use();
            SetSceneUniforms(particleScene_, view);
            glUniform3fv(cameraRight_, 1, glm::value_ptr(view.right));
            glUniform3fv(cameraUp_, 1, glm::value_ptr(view.up));
            DrawParticles(0, 1);
            DrawParticles(0, 2);
        },
    };
    for (const auto& before : ways) {
        for (const auto& way : ways) {
            before();
            way();
            drawBuffersUsed_ = 0;
        }
    }
    glFinish();
}

// The driver compiles and caches as it draws, keeping what it compiled.
GlRenderer::GlRenderer() {
    const DriverAllocationScope driver;
    frame_ = std::make_unique<Frame>();
}

GlRenderer::~GlRenderer() {
    const DriverAllocationScope driver;
    frame_.reset();
}

void GlRenderer::Render(glm::ivec4 viewport, glm::ivec2 framebufferSize) {
    const DriverAllocationScope driver;
    frame_->Render(viewport, framebufferSize);
}

const GlRenderer::Stats& GlRenderer::stats() const {
    return frame_->stats;
}

std::size_t GlRenderer::CachedMeshCount() const {
    return frame_->meshes.CachedCount();
}

std::size_t GlRenderer::CachedTextureCount() const {
    return frame_->textures.CachedCount();
}

}  // namespace engine
