#pragma once

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/render/bounds.h"
#include "engine/render/material.h"

namespace engine {

// Something the backend draws for its object. Renderers share their material
// unless one asks for its own copy through material().
class Renderer : public Component {
  public:
    // The material drawn with: the shared one, or this renderer's own copy once
    // material() made it.
    std::shared_ptr<Material> sharedMaterial() const { return material_; }
    // Shares `material` again; a copy made earlier is dropped.
    void SetSharedMaterial(std::shared_ptr<Material> material);
    // Gives this renderer `material` for its own, as if material() had copied it: a renderer
    // that is recoloured in play gets its own material when it is made, not on first use.
    void SetMaterial(std::shared_ptr<Material> material);
    // This renderer's own copy of its material, made (from the shared one, or a
    // default Material when there is none) on the first call; later calls return it.
    Material& material();

    // The visible flag: a hidden renderer keeps its data but is not drawn.
    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }

    virtual Bounds LocalBounds() const = 0;
    // LocalBounds through the object's world matrix: an axis-aligned world box.
    Bounds WorldBounds() const;

    void OnEnable() override;
    void OnDisable() override;
    // Renderers whose objects are active in the hierarchy, in the order they became
    // so; what the backend walks to draw a frame.
    static const std::vector<Renderer*>& ActiveRenderers();

  private:
    std::shared_ptr<Material> material_;
    bool ownsMaterial_ = false;
    bool enabled_ = true;
};

}  // namespace engine
