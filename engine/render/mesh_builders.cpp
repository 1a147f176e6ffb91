/*
 * Builds closed solids and flat shapes out of one primitive, a strip of quads between two equally
 * long rows of vertices. Each builder computes rows with positions, normals and texture
 * coordinates, and the strip step appends them, drops collapsed triangles and settles the winding
 * from the normals. Builders therefore need correct normals but may give rows in either order.
 * Strips never share vertices, which keeps hard edges between faces, and bounds are computed last,
 * once every strip is in.
 */
#include "engine/render/mesh_builders.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <vector>

#include <glm/gtc/constants.hpp>

#include "engine/core/portable_math.h"
#include "engine/render/sprite_builder.h"

namespace engine {

namespace {

// ---- Meshes ---------------------------------------------------------------------

constexpr int kRingSegmentsPerTurn = 48;

// Appends the quads between two rows of vertices, a[k] a[k+1] b[k+1] b[k], as
// triangles wound so that they face the rows' normals. Triangles of zero area (at a
// pole or the centre of a fan) are left out.
void AddStrip(Mesh& mesh, const std::vector<Vertex>& a, const std::vector<Vertex>& b) {
    assert(a.size() == b.size() && a.size() >= 2);
    const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
    const auto count = static_cast<std::uint32_t>(a.size());
    mesh.vertices.insert(mesh.vertices.end(), a.begin(), a.end());
    mesh.vertices.insert(mesh.vertices.end(), b.begin(), b.end());

    std::vector<std::uint32_t> triangles;
    // Sums how far the triangles agree with their vertices' normals. The cross product's length
    // grows with area, so large triangles weigh more than thin ones.
    float facing = 0.0f;
    const auto add = [&](std::uint32_t i, std::uint32_t j, std::uint32_t k) {
        const glm::vec3 p = mesh.vertices[i].position;
        const glm::vec3 e1 = mesh.vertices[j].position - p;
        const glm::vec3 e2 = mesh.vertices[k].position - p;
        const glm::vec3 normal = glm::cross(e1, e2);
        const float longest = std::max(glm::dot(e1, e1), glm::dot(e2, e2));
        // Both sides grow with the fourth power of length, so the test judges shape and not size:
        // a tiny mesh loses no triangles that a large one of the same form would keep.
        if (glm::dot(normal, normal) <= 1e-12f * longest * longest) {
            return;
        }
        facing += glm::dot(
            normal, mesh.vertices[i].normal + mesh.vertices[j].normal + mesh.vertices[k].normal);
        triangles.insert(triangles.end(), {i, j, k});
    };
    // With base 0 and rows of three, the first step has a0 = 0, a1 = 1, b0 = 3, b1 = 4 and adds
    // (0, 1, 4) and (0, 4, 3).
    for (std::uint32_t k = 0; k + 1 < count; ++k) {
        const std::uint32_t a0 = base + k;
        const std::uint32_t a1 = a0 + 1;
        const std::uint32_t b0 = base + count + k;
        const std::uint32_t b1 = b0 + 1;
        add(a0, a1, b1);
        add(a0, b1, b0);
    }
    // The strip is turned as a whole, never triangle by triangle, so its normals must lie on one
    // side throughout. Swapping two corners reverses a triangle.
    if (facing < 0.0f) {
        for (std::size_t t = 0; t < triangles.size(); t += 3) {
            std::swap(triangles[t + 1], triangles[t + 2]);
        }
    }
    mesh.indices.insert(mesh.indices.end(), triangles.begin(), triangles.end());
}

// Horizontal direction at `angle` radians from +z towards +x.
glm::vec3 Direction(float angle) {
    return {portable::Sin(angle), 0.0f, portable::Cos(angle)};
}

// An upright arc of a ring. A full turn needs no end caps because its ends meet.
struct Sector {
    float from;  // radians
    float to;
    int segments;
    float inner;
    float outer;
    float thickness;
    bool endCaps;
};

// A row of `segments + 1` vertices along the arc at `radius` and height `y`.
std::vector<Vertex> Arc(const Sector& s, float radius, float y, float v, bool radialNormal,
                        float normalSign) {
    std::vector<Vertex> row;
    row.reserve(static_cast<std::size_t>(s.segments) + 1);
    // One vertex more than segments. On a full turn the last lies where the first does but carries
    // u = 1 instead of 0, so the texture does not run backwards across the seam.
    for (int k = 0; k <= s.segments; ++k) {
        const float u = static_cast<float>(k) / static_cast<float>(s.segments);
        const glm::vec3 direction = Direction(s.from + (s.to - s.from) * u);
        const glm::vec3 normal =
            radialNormal ? direction * normalSign : glm::vec3(0, normalSign, 0);
        row.push_back({direction * radius + glm::vec3(0, y, 0), normal, {u, v}});
    }
    return row;
}

// The flat end of a sector at `angle`, facing `normal`.
void AddEndCap(Mesh& mesh, const Sector& s, float angle, glm::vec3 normal) {
    const glm::vec3 direction = Direction(angle);
    const float half = s.thickness * 0.5f;
    const auto corner = [&](float radius, float y, glm::vec2 uv) {
        return Vertex{direction * radius + glm::vec3(0, y, 0), normal, uv};
    };
    AddStrip(mesh, {corner(s.inner, -half, {0, 1}), corner(s.outer, -half, {1, 1})},
             {corner(s.inner, half, {0, 0}), corner(s.outer, half, {1, 0})});
}

// Top, bottom, outer wall and inner wall, each with rows of its own so that the normals break
// sharply at the edges. The inner wall's normals point towards the axis, out of the solid.
void AddSector(Mesh& mesh, const Sector& s) {
    const float half = s.thickness * 0.5f;
    AddStrip(mesh, Arc(s, s.inner, half, 0, false, 1), Arc(s, s.outer, half, 1, false, 1));
    AddStrip(mesh, Arc(s, s.inner, -half, 0, false, -1), Arc(s, s.outer, -half, 1, false, -1));
    AddStrip(mesh, Arc(s, s.outer, -half, 1, true, 1), Arc(s, s.outer, half, 0, true, 1));
    AddStrip(mesh, Arc(s, s.inner, -half, 1, true, -1), Arc(s, s.inner, half, 0, true, -1));
    if (s.endCaps) {
        const auto tangent = [](float angle) {
            // The derivative of Direction, pointing the way the angle grows: at angle 0 it is +x.
            // The starting cap faces against it and the closing cap along it.
            return glm::vec3(portable::Cos(angle), 0, -portable::Sin(angle));
        };
        AddEndCap(mesh, s, s.from, -tangent(s.from));
        AddEndCap(mesh, s, s.to, tangent(s.to));
    }
}

std::shared_ptr<Mesh> Finish(std::shared_ptr<Mesh> mesh) {
    mesh->RecalculateBounds();
    return mesh;
}

}  // namespace

std::shared_ptr<Mesh> BuildRingSliceMesh(int slices, float innerRadius, float outerRadius,
                                         float thickness, float gapDegrees) {
    assert(slices >= 1);
    // Half of a slice's angle less half the gap: 16 slices with a gap of 2 degrees give 11.25 - 1
    // = 10.25 degrees to each side. The lower limit keeps a sliver when the gap would swallow the
    // slice.
    const float halfSpan = std::max(
        1e-4f, glm::pi<float>() / static_cast<float>(slices) - glm::radians(gapDegrees) * 0.5f);
    // An even count puts a vertex on the middle direction, so the bounds reach the
    // outer radius along +z.
    int segments = std::max(2, kRingSegmentsPerTurn / slices);
    // For 16 slices, 48 / 16 = 3 becomes 4.
    segments += segments % 2;
    auto mesh = std::make_shared<Mesh>();
    AddSector(*mesh, {-halfSpan, halfSpan, segments, innerRadius, outerRadius, thickness, true});
    return Finish(mesh);
}

std::shared_ptr<Mesh> BuildFlatRingMesh(float innerRadius, float outerRadius, float thickness,
                                        int segments) {
    auto mesh = std::make_shared<Mesh>();
    AddSector(*mesh, {0.0f, glm::two_pi<float>(), std::max(3, segments), innerRadius, outerRadius,
                      thickness, false});
    return Finish(mesh);
}

std::shared_ptr<Mesh> BuildCylinderMesh(float radius, float height, int segments, int bands) {
    auto mesh = std::make_shared<Mesh>();
    // Arc reads only the angles and segment count from this; radius and height are passed to it
    // separately.
    const Sector wall{0.0f, glm::two_pi<float>(), std::max(3, segments), 0.0f, radius, height,
                      false};
    const float half = height * 0.5f;
    bands = std::max(1, bands);
    // A height of 10 in two bands gives rows at -5 and 0, then 0 and 5. Neighbouring bands repeat
    // the row between them.
    for (int band = 0; band < bands; ++band) {
        const float from = static_cast<float>(band) / static_cast<float>(bands);
        const float to = static_cast<float>(band + 1) / static_cast<float>(bands);
        AddStrip(*mesh, Arc(wall, radius, height * from - half, 1.0f - from, true, 1),
                 Arc(wall, radius, height * to - half, 1.0f - to, true, 1));
    }
    // Each cap is a fan: a strip from the centre to the rim.
    AddStrip(*mesh, Arc(wall, 0.0f, half, 0, false, 1), Arc(wall, radius, half, 1, false, 1));
    AddStrip(*mesh, Arc(wall, 0.0f, -half, 0, false, -1), Arc(wall, radius, -half, 1, false, -1));
    return Finish(mesh);
}

std::shared_ptr<Mesh> BuildSphereMesh(float radius, int rings, int segments) {
    rings = std::max(2, rings);
    segments = std::max(3, segments);
    const auto row = [&](int ring) {
        // Runs from the south pole up: with 4 rings, ring 1 has v = 0.25 and lies at latitude -45
        // degrees. The texture's v is turned over, so 0 is at the north pole.
        const float v = static_cast<float>(ring) / static_cast<float>(rings);
        const float latitude = glm::pi<float>() * (v - 0.5f);
        // Exact poles, so the triangles that meet there collapse and are left out.
        const float radial = ring == 0 || ring == rings ? 0.0f : portable::Cos(latitude);
        std::vector<Vertex> vertices;
        vertices.reserve(static_cast<std::size_t>(segments) + 1);
        for (int k = 0; k <= segments; ++k) {
            const float u = static_cast<float>(k) / static_cast<float>(segments);
            // Cosine sideways and sine upwards make a vector of length one, so it serves as the
            // normal and, scaled by the radius, as the position.
            const glm::vec3 normal = Direction(glm::two_pi<float>() * u) * radial +
                                     glm::vec3(0.0f, portable::Sin(latitude), 0.0f);
            vertices.push_back({normal * radius, normal, {u, 1.0f - v}});
        }
        return vertices;
    };
    auto mesh = std::make_shared<Mesh>();
    for (int ring = 0; ring < rings; ++ring) {
        // Inner rows are computed twice, once for the band on each side.
        AddStrip(*mesh, row(ring), row(ring + 1));
    }
    return Finish(mesh);
}

std::shared_ptr<Mesh> BuildQuadMesh(glm::vec2 size) {
    const glm::vec2 half = size * 0.5f;
    const glm::vec3 normal(0, 0, 1);
    auto mesh = std::make_shared<Mesh>();
    AddStrip(*mesh,
             {{{-half.x, -half.y, 0}, normal, {0, 1}}, {{half.x, -half.y, 0}, normal, {1, 1}}},
             {{{-half.x, half.y, 0}, normal, {0, 0}}, {{half.x, half.y, 0}, normal, {1, 0}}});
    return Finish(mesh);
}

std::shared_ptr<Sprite> BuildSoftDotSprite(int size) {
    return BuildWhiteSprite("SoftDot", size, [](glm::vec2 p, float) {
        // Alpha is the square of 1 - r * r, which flattens out towards the rim instead of ending
        // in a visible edge: r = 0.5 gives 0.75 squared, 0.5625. The clamp must come before
        // squaring, or points beyond r = 1 would turn opaque again.
        const float falloff = std::max(0.0f, 1.0f - glm::dot(p, p));
        return falloff * falloff;
    });
}

}  // namespace engine
