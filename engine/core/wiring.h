#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Component;

// What one component needs from the builder that made it, checked once when its scene setup or
// prefab build has finished and the new components have woken. A reference left unset there is
// the builder's mistake, not bad input: the first one found is reported as one line naming the
// scene, the object and the field ("scene Ingame: IngameManager.centerPillarControl is not
// set"), and the program stops, in release builds too.
class Wiring {
  public:
    Wiring(std::string_view scene, const Component& component);

    void Require(std::string_view field, const void* reference) const;
    template <class T>
    void Require(std::string_view field, const std::shared_ptr<T>& reference) const {
        Require(field, static_cast<const void*>(reference.get()));
    }
    // A prefab or handler: the function must be set.
    template <class R, class... Args>
    void Require(std::string_view field, const std::function<R(Args...)>& function) const {
        if (!function) {
            Missing(field);
        }
    }
    // Every entry must be set; an empty list is fine.
    template <class T>
    void RequireEach(std::string_view field, const std::vector<T*>& references) const {
        for (std::size_t i = 0; i < references.size(); ++i) {
            if (references[i] == nullptr) {
                Missing(std::string(field) + "[" + std::to_string(i) + "]");
            }
        }
    }
    // The single instance of `type` that this component relies on must be live.
    void RequireInstance(std::string_view type, const void* instance) const;

  private:
    [[noreturn]] void Missing(std::string_view field) const;
    [[noreturn]] void Stop(std::string_view problem) const;

    std::string_view scene_;
    const Component& component_;
};

}  // namespace engine
