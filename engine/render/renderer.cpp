#include "engine/render/renderer.h"

#include <algorithm>
#include <utility>

#include "engine/core/transform.h"

namespace engine {

namespace {

std::vector<Renderer*>& Registry() {
    static std::vector<Renderer*> renderers = [] {
        std::vector<Renderer*> list;
        list.reserve(1024);
        return list;
    }();
    return renderers;
}

}  // namespace

void Renderer::SetSharedMaterial(std::shared_ptr<Material> material) {
    material_ = std::move(material);
    ownsMaterial_ = false;
}

Material& Renderer::material() {
    if (!ownsMaterial_) {
        material_ =
            material_ ? std::make_shared<Material>(*material_) : std::make_shared<Material>();
        ownsMaterial_ = true;
    }
    return *material_;
}

Bounds Renderer::WorldBounds() const {
    return LocalBounds().Transformed(transform().LocalToWorldMatrix());
}

void Renderer::OnEnable() {
    Registry().push_back(this);
}

void Renderer::OnDisable() {
    auto& renderers = Registry();
    const auto found = std::find(renderers.begin(), renderers.end(), this);
    if (found != renderers.end()) {
        renderers.erase(found);
    }
}

const std::vector<Renderer*>& Renderer::ActiveRenderers() {
    return Registry();
}

}  // namespace engine
