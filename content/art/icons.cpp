/*
 * Draws the icons as signed-distance shapes and keeps the finished pictures. MakeIcon limits the
 * size and searches its cache; on a miss Rasterise gets a shape function from ShapeOf, evaluates
 * it at each pixel centre and turns the distance into alpha. The shapes combine primitives such as
 * Box and Polygon through Union, Subtract and Intersect, so new ones must also be negative inside
 * and measured in units of the icon square, or edges lose their one-pixel softness. Only the cache
 * is shared between calls, and a mutex guards it.
 */
#include "content/art/icons.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace brimtol {

namespace {

// Signed distances on the icon square [-1, 1]², y up: negative inside.
// (Shapes after Inigo Quilez's catalogue of 2D distance functions.)

float Circle(glm::vec2 p, glm::vec2 centre, float radius) {
    return glm::length(p - centre) - radius;
}

// `half` includes the rounding: the box is shrunk by `corner`, then grown back. With half 0.3 and
// corner 0.1, a point 0.3 right of the centre gives d.x = 0.1, and 0.1 - 0.1 = 0, on the edge.
// `corner` must not exceed the smaller half extent.
float Box(glm::vec2 p, glm::vec2 centre, glm::vec2 half, float corner = 0.0f) {
    const glm::vec2 d = glm::abs(p - centre) - half + corner;
    return glm::length(glm::max(d, 0.0f)) + std::min(std::max(d.x, d.y), 0.0f) - corner;
}

// A bar with round ends: `h` is the nearest point's place along a to b, clamped so that it stays
// between the ends. The ends must differ, or the division is 0 / 0.
float Segment(glm::vec2 p, glm::vec2 a, glm::vec2 b, float radius) {
    const glm::vec2 pa = p - a;
    const glm::vec2 ba = b - a;
    const float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
    return glm::length(pa - ba * h) - radius;
}

float Polygon(glm::vec2 p, std::initializer_list<glm::vec2> corners) {
    const glm::vec2* v = corners.begin();
    const std::size_t n = corners.size();
    float nearest = glm::dot(p - v[0], p - v[0]);
    float sign = 1.0f;
    // `j` trails `i` by one and starts at the last corner, so the outline closes itself. Corners
    // may run either way round, but neighbours must not coincide, as dot(e, e) divides.
    for (std::size_t i = 0, j = n - 1; i < n; j = i, ++i) {
        const glm::vec2 e = v[j] - v[i];
        const glm::vec2 w = p - v[i];
        const glm::vec2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
        nearest = std::min(nearest, glm::dot(b, b));
        const bool c1 = p.y >= v[i].y;
        const bool c2 = p.y < v[j].y;
        const bool c3 = e.x * w.y > e.y * w.x;
        // True when the edge crosses the level of `p` to its right; an odd number of crossings
        // leaves the sign negative, inside. The half-open tests on y count a corner shared by two
        // edges once.
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) {
            sign = -sign;
        }
    }
    return sign * std::sqrt(nearest);
}

float Ring(glm::vec2 p, glm::vec2 centre, float radius, float halfWidth) {
    return std::abs(glm::length(p - centre) - radius) - halfWidth;
}

// The part of the plane within `halfAngle` of the +x direction from `apex`.
float Wedge(glm::vec2 p, glm::vec2 apex, float halfAngle) {
    const glm::vec2 q = p - apex;
    const float s = std::sin(halfAngle);
    const float c = std::cos(halfAngle);
    // The larger of the distances to two half-planes, which gives a wedge only while `halfAngle`
    // is below a quarter turn.
    return std::max(glm::dot(glm::vec2(-s, c), q), glm::dot(glm::vec2(-s, -c), q));
}

float Ellipse(glm::vec2 p, glm::vec2 centre, glm::vec2 radii, float tiltRadians) {
    const glm::vec2 d = p - centre;
    const float s = std::sin(-tiltRadians);
    const float c = std::cos(-tiltRadians);
    const glm::vec2 q(c * d.x - s * d.y, s * d.x + c * d.y);
    // An approximation, exact only along the shorter axis. With radii 0.24 and 0.17, a point 0.01
    // beyond the long tip reads about 0.007, so the edge is slightly softer there.
    return (glm::length(q / radii) - 1.0f) * std::min(radii.x, radii.y);
}

// A five-pointed star with a point up; `inner` is the inner radius as a fraction.
float Star(glm::vec2 p, glm::vec2 centre, float radius, float inner) {
    const glm::vec2 k1(0.809016994f, -0.587785252f);
    const glm::vec2 k2(-k1.x, k1.y);
    glm::vec2 q = p - centre;
    q.x = std::abs(q.x);
    // Together with the abs calls, these two reflections fold the plane onto one half of one
    // point, so a single edge stands for all ten.
    q -= 2.0f * std::max(glm::dot(k1, q), 0.0f) * k1;
    q -= 2.0f * std::max(glm::dot(k2, q), 0.0f) * k2;
    q.x = std::abs(q.x);
    q.y -= radius;
    const glm::vec2 ba = inner * glm::vec2(-k1.y, k1.x) - glm::vec2(0.0f, 1.0f);
    // `ba` is the edge of a star of radius 1 and the tip is now the origin, so `h` runs up to
    // `radius` to cover the scaled edge.
    const float h = std::clamp(glm::dot(q, ba) / glm::dot(ba, ba), 0.0f, radius);
    const float side = q.y * ba.x - q.x * ba.y;
    return glm::length(q - ba * h) * (side < 0.0f ? -1.0f : 1.0f);
}

float Union(float a, float b) {
    return std::min(a, b);
}

float Subtract(float from, float cut) {
    return std::max(from, -cut);
}

float Intersect(float a, float b) {
    return std::max(a, b);
}

float Speaker(glm::vec2 p) {
    const float body = Box(p, {-0.58f, 0.0f}, {0.16f, 0.2f}, 0.04f);
    const float cone =
        Polygon(p, {{-0.5f, -0.2f}, {-0.12f, -0.58f}, {-0.12f, 0.58f}, {-0.5f, 0.2f}});
    return Union(body, cone);
}

float SoundOn(glm::vec2 p) {
    const glm::vec2 source(-0.1f, 0.0f);
    const float near = Intersect(Ring(p, source, 0.36f, 0.075f), Wedge(p, source, 0.8f));
    const float far = Intersect(Ring(p, source, 0.68f, 0.075f), Wedge(p, source, 0.8f));
    return Union(Speaker(p), Union(near, far));
}

float SoundOff(glm::vec2 p) {
    const glm::vec2 c(0.5f, 0.0f);
    const float cross =
        Union(Segment(p, c + glm::vec2(-0.22f, -0.22f), c + glm::vec2(0.22f, 0.22f), 0.075f),
              Segment(p, c + glm::vec2(-0.22f, 0.22f), c + glm::vec2(0.22f, -0.22f), 0.075f));
    return Union(Speaker(p), cross);
}

float Notes(glm::vec2 p) {
    const float tilt = 0.35f;
    const float heads = Union(Ellipse(p, {-0.45f, -0.5f}, {0.24f, 0.17f}, tilt),
                              Ellipse(p, {0.35f, -0.38f}, {0.24f, 0.17f}, tilt));
    const float stems =
        Union(Box(p, {-0.25f, 0.02f}, {0.045f, 0.54f}), Box(p, {0.55f, 0.16f}, {0.045f, 0.56f}));
    const float beam =
        Polygon(p, {{-0.295f, 0.38f}, {0.595f, 0.54f}, {0.595f, 0.74f}, {-0.295f, 0.58f}});
    return Union(heads, Union(stems, beam));
}

float Slashed(float shape, glm::vec2 p) {
    const glm::vec2 a(-0.78f, -0.78f);
    const glm::vec2 b(0.78f, 0.78f);
    // The cut is wider than the bar, leaving a clear gap of 0.17 - 0.075 = 0.095 on each side of
    // it.
    return Union(Subtract(shape, Segment(p, a, b, 0.17f)), Segment(p, a, b, 0.075f));
}

float MusicOn(glm::vec2 p) {
    return Notes(p);
}

float MusicOff(glm::vec2 p) {
    return Slashed(Notes(p), p);
}

float Settings(glm::vec2 p) {
    constexpr int kTeeth = 8;
    constexpr float kSector = 2.0f * 3.14159265f / kTeeth;
    const float angle = std::atan2(p.y, p.x);
    // Turns the point into the sector around +x, so one box draws all eight teeth. An angle of 100
    // degrees is nearest to tooth 2 at 90, leaving 10.
    const float local = angle - kSector * std::round(angle / kSector);
    const glm::vec2 q = glm::length(p) * glm::vec2(std::cos(local), std::sin(local));
    const float teeth = Box(q, {0.74f, 0.0f}, {0.16f, 0.13f}, 0.04f);
    const float wheel = Union(Circle(p, {0.0f, 0.0f}, 0.62f), teeth);
    return Subtract(wheel, Circle(p, {0.0f, 0.0f}, 0.26f));
}

float Services(glm::vec2 p) {
    // Starts far outside everything, so the first Union replaces it.
    float d = 1e9f;
    for (float x : {-0.42f, 0.42f}) {
        for (float y : {-0.42f, 0.42f}) {
            d = Union(d, Box(p, {x, y}, {0.3f, 0.3f}, 0.1f));
        }
    }
    return d;
}

float Share(glm::vec2 p) {
    const glm::vec2 hub(-0.5f, 0.0f);
    const glm::vec2 top(0.45f, 0.55f);
    const glm::vec2 bottom(0.45f, -0.55f);
    const float nodes =
        Union(Circle(p, hub, 0.22f), Union(Circle(p, top, 0.22f), Circle(p, bottom, 0.22f)));
    const float links = Union(Segment(p, hub, top, 0.07f), Segment(p, hub, bottom, 0.07f));
    return Union(nodes, links);
}

float Facebook(glm::vec2 p) {
    const glm::vec2 bend(0.47f, 0.28f);
    const glm::vec2 q = p - bend;
    // Keeps the ring's upper left quarter, which runs from (0.12, 0.28) to (0.47, 0.63), where the
    // stem and the top bar take over.
    const float arc = Intersect(Ring(p, bend, 0.35f, 0.12f), std::max(q.x, -q.y));
    // The stem starts at -1.2, below the square's edge at -0.86, so the cut runs out through the
    // bottom.
    const float letter = Union(Union(Segment(p, {0.12f, -1.2f}, {0.12f, 0.28f}, 0.12f), arc),
                               Union(Segment(p, {0.47f, 0.63f}, {0.6f, 0.63f}, 0.12f),
                                     Segment(p, {-0.13f, 0.08f}, {0.45f, 0.08f}, 0.11f)));
    return Subtract(Box(p, {0.0f, 0.0f}, {0.86f, 0.86f}, 0.22f), letter);
}

float Twitter(glm::vec2 p) {
    const float body =
        Union(Ellipse(p, {-0.08f, -0.12f}, {0.56f, 0.38f}, 0.3f), Circle(p, {0.4f, 0.3f}, 0.25f));
    const float beak = Polygon(p, {{0.58f, 0.4f}, {0.9f, 0.3f}, {0.6f, 0.2f}});
    const float tail = Polygon(p, {{-0.45f, -0.05f}, {-0.95f, 0.2f}, {-0.52f, -0.38f}});
    const float wing = Polygon(p, {{-0.3f, 0.05f}, {-0.62f, 0.72f}, {0.18f, 0.12f}});
    return Union(Union(body, beak), Union(tail, wing));
}

float Leaderboard(glm::vec2 p) {
    // Centre and half height differ per step but share the base: -0.35 - 0.45, -0.2 - 0.6 and -0.5
    // - 0.3 are all -0.8.
    const float podium = Union(Box(p, {-0.55f, -0.35f}, {0.24f, 0.45f}, 0.04f),
                               Union(Box(p, {0.0f, -0.2f}, {0.24f, 0.6f}, 0.04f),
                                     Box(p, {0.55f, -0.5f}, {0.24f, 0.3f}, 0.04f)));
    return Union(podium, Star(p, {0.0f, 0.66f}, 0.24f, 0.45f));
}

float Home(glm::vec2 p) {
    const float roof = Polygon(p, {{-0.88f, 0.02f}, {0.0f, 0.85f}, {0.88f, 0.02f}});
    const float house = Union(roof, Box(p, {0.0f, -0.38f}, {0.6f, 0.42f}));
    // The door reaches down to -0.9, past the wall's foot at -0.8, so no strip remains beneath it.
    return Subtract(house, Box(p, {0.0f, -0.6f}, {0.16f, 0.3f}));
}

float RateStar(glm::vec2 p) {
    // Set a little low because a star reaches further up than down: it spans about 0.86 to -0.80.
    return Star(p, {0.0f, -0.06f}, 0.92f, 0.45f);
}

float Close(glm::vec2 p) {
    return Union(Segment(p, {-0.62f, -0.62f}, {0.62f, 0.62f}, 0.14f),
                 Segment(p, {-0.62f, 0.62f}, {0.62f, -0.62f}, 0.14f));
}

using Shape = float (*)(glm::vec2);

Shape ShapeOf(Icon icon) {
    // Indexed by the enumerator's value, so the order must match Icon's; a new icon needs its
    // entry at the same position.
    static constexpr Shape kShapes[] = {SoundOn,  SoundOff, MusicOn,  MusicOff, Settings,
                                        Services, Share,    Facebook, Twitter,  Leaderboard,
                                        Home,     RateStar, Close};
    return kShapes[static_cast<int>(icon)];
}

std::shared_ptr<const engine::Sprite> Rasterise(Icon icon, int size) {
    auto sprite = std::make_shared<engine::Sprite>();
    sprite->name = "icon " + std::to_string(static_cast<int>(icon)) + " " + std::to_string(size);
    sprite->width = size;
    sprite->height = size;
    // Fills every channel with 255; the loop then overwrites only alpha, so even transparent
    // pixels stay white.
    sprite->rgba.assign(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4, 255);
    const Shape shape = ShapeOf(icon);
    const float pixelsPerUnit = static_cast<float>(size) * 0.5f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const glm::vec2 p((static_cast<float>(x) + 0.5f) / pixelsPerUnit - 1.0f,
                              1.0f - (static_cast<float>(y) + 0.5f) / pixelsPerUnit);
            // A pixel centred on the edge gets half coverage, and the ramp is one pixel wide. At
            // size 64 there are 32 pixels to a unit, so a distance of -1/64 already gives 1.
            const float coverage = std::clamp(0.5f - shape(p) * pixelsPerUnit, 0.0f, 1.0f);
            const std::size_t alpha =
                (static_cast<std::size_t>(y) * static_cast<std::size_t>(size) +
                 static_cast<std::size_t>(x)) *
                    4 +
                3;
            sprite->rgba[alpha] = static_cast<std::uint8_t>(std::lround(coverage * 255.0f));
        }
    }
    return sprite;
}

struct CachedIcon {
    Icon icon;
    int size;
    std::shared_ptr<const engine::Sprite> sprite;
};

}  // namespace

std::shared_ptr<const engine::Sprite> MakeIcon(Icon icon, int sizePixels) {
    // Clamped before the lookup, so requests for 2 and 8 pixels share one entry.
    const int size = std::clamp(sizePixels, 8, 1024);
    // Kept for the program's life (some 64 KB an icon at the buttons' size): every scene builds
    // the view manager's buttons, and the verifier a whole game for every replay it plays.
    static std::mutex mutex;
    static std::vector<CachedIcon> cache;
    // Held through the search, the drawing and the insertion, so two threads cannot both draw the
    // same icon; others wait meanwhile.
    const std::lock_guard lock(mutex);
    for (const CachedIcon& cached : cache) {
        if (cached.icon == icon && cached.size == size) {
            return cached.sprite;
        }
    }
    auto sprite = Rasterise(icon, size);
    cache.push_back({icon, size, sprite});
    return sprite;
}

}  // namespace brimtol
