#pragma once

#include <cstddef>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/color.h"
#include "engine/core/component.h"

namespace engine {

// A ribbon along the recent path of its object: one point per frame, kept for
// `time` seconds. The backend draws it from points(), narrowing from startWidth at
// the newest point to endWidth at the oldest.
class TrailRenderer : public Component {
  public:
    static constexpr std::size_t kMaxPoints = 256;

    // Seconds a point lives.
    float time = 0.3f;
    float startWidth = 0.5f;
    float endWidth = 0.0f;
    Color color = Color::White();

    struct Point {
        glm::vec3 position;
        float age;
    };

    TrailRenderer();
    // Newest first, at most kMaxPoints (the oldest give way first).
    const std::vector<Point>& points() const { return points_; }
    void Clear() { points_.clear(); }
    // The ribbon's width at a point of this age: startWidth at 0, endWidth at `time`.
    float WidthAt(float age) const;

    // Clears, so a trail switched back on does not jump from where it was.
    void OnEnable() override;
    void OnDisable() override;
    // Records the object's world position and drops points older than `time`.
    void LateUpdate() override;
    // Trails whose objects are active in the hierarchy; what the backend draws.
    static const std::vector<TrailRenderer*>& ActiveTrails();

  private:
    std::vector<Point> points_;
};

}  // namespace engine
