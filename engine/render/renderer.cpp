/*
 * Keeps the list of active renderers and decides whether each one shares its material or owns it.
 * ownsMaterial_ carries that decision between the setters and material(), which copies at most
 * once until a material is shared again.
 */
#include "engine/render/renderer.h"

#include <algorithm>
#include <utility>

#include "engine/core/game_context.h"
#include "engine/core/transform.h"

namespace engine {

namespace {

std::vector<Renderer*>& EnabledList() {
    return engine::GameContext::Current().Components<Renderer>();
}

}  // namespace

void Renderer::SetSharedMaterial(std::shared_ptr<Material> material) {
    material_ = std::move(material);
    ownsMaterial_ = false;
}

void Renderer::SetMaterial(std::shared_ptr<Material> material) {
    material_ = std::move(material);
    ownsMaterial_ = true;
}

Material& Renderer::material() {
    if (!ownsMaterial_) {
        // Copying before handing out a mutable reference keeps edits away from other renderers
        // that hold the shared material.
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
    EnabledList().push_back(this);
}

void Renderer::OnDisable() {
    // Only OnEnable and OnDisable change this list; SetEnabled(false) leaves a renderer in it.
    auto& renderers = EnabledList();
    const auto found = std::find(renderers.begin(), renderers.end(), this);
    if (found != renderers.end()) {
        renderers.erase(found);
    }
}

const std::vector<Renderer*>& Renderer::ActiveRenderers() {
    return EnabledList();
}

}  // namespace engine
