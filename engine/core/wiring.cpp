#include "engine/core/wiring.h"

#include <cstdlib>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"

namespace engine {

Wiring::Wiring(std::string_view scene, const Component& component)
    : scene_(scene), component_(component) {}

void Wiring::Require(std::string_view field, const void* reference) const {
    if (reference == nullptr) {
        Missing(field);
    }
}

void Wiring::RequireInstance(std::string_view type, const void* instance) const {
    if (instance == nullptr) {
        Stop(" needs a live " + std::string(type));
    }
}

void Wiring::Missing(std::string_view field) const {
    Stop("." + std::string(field) + " is not set");
}

void Wiring::Stop(std::string_view problem) const {
    // Built before any scene was loaded: say so rather than name an empty scene.
    const std::string_view scene = scene_.empty() ? std::string_view("(none)") : scene_;
    const std::string& object = component_.gameObject().name();
    Log::Error("scene " + std::string(scene) + ": " + object + std::string(problem));
    // Not an assert: asserts are compiled out of release builds, and this must stop them too.
    std::abort();
}

}  // namespace engine
