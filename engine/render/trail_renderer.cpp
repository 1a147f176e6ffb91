/*
 * Records an object's path as points sorted from newest to oldest, each with its age. LateUpdate
 * ages them, trims the back and inserts at the front, so expiry only has to look at the last
 * point.
 */
#include "engine/render/trail_renderer.h"

#include <algorithm>

#include "engine/core/game_context.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"

namespace engine {

namespace {

std::vector<TrailRenderer*>& EnabledList() {
    return engine::GameContext::Current().Components<TrailRenderer>();
}

}  // namespace

TrailRenderer::TrailRenderer() {
    points_.reserve(kMaxPoints);
}

float TrailRenderer::WidthAt(float age) const {
    // A time of zero or less gives endWidth without dividing.
    const float t = time > 0.0f ? std::clamp(age / time, 0.0f, 1.0f) : 1.0f;
    return startWidth + (endWidth - startWidth) * t;
}

void TrailRenderer::OnEnable() {
    Clear();
    EnabledList().push_back(this);
}

void TrailRenderer::OnDisable() {
    auto& trails = EnabledList();
    const auto found = std::find(trails.begin(), trails.end(), this);
    if (found != trails.end()) {
        trails.erase(found);
    }
}

void TrailRenderer::LateUpdate() {
    const float dt = Time::DeltaTime();
    for (Point& point : points_) {
        point.age += dt;
    }
    // Oldest at the back: drop from there.
    while (!points_.empty() && points_.back().age > time) {
        points_.pop_back();
    }
    // Makes room before the insert, so the count stays within the kMaxPoints reserved by the
    // constructor and the buffer does not reallocate.
    if (points_.size() == kMaxPoints) {
        points_.pop_back();
    }
    points_.insert(points_.begin(), Point{transform().Position(), 0.0f});
}

const std::vector<TrailRenderer*>& TrailRenderer::ActiveTrails() {
    return EnabledList();
}

}  // namespace engine
