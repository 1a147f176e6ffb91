/*
 * Checks generated ring slices, cylinders, spheres, quads and a soft dot sprite against geometry
 * worked out by hand. The mesh tests read vertices and indices directly: one helper compares each
 * triangle's winding with its corner normals, another sums the enclosed volume, and a third gives
 * the area the flat-sided outline should have. Other tests compare bounding boxes, turn one slice
 * into a full ring, or walk across the dot's alpha values. No app or scene is needed, since the
 * builders return plain data.
 */
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/gtc/constants.hpp>

#include "engine/core/transform.h"
#include "engine/render/mesh_builders.h"

namespace engine {
namespace {

void ExpectNear(glm::vec3 actual, glm::vec3 expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Volume enclosed by the triangles (divergence theorem): positive only when every
// face winds counter-clockwise seen from outside.
float SignedVolume(const Mesh& mesh) {
    // Each triangle forms a tetrahedron with the origin, of signed volume a . (b x c) / 6. In a
    // closed mesh the parts outside the surface cancel, so the origin need not lie inside. Summing
    // in double keeps the rounding of many small terms below the 1e-4 tolerances.
    double volume = 0.0;
    for (std::size_t t = 0; t < mesh.indices.size(); t += 3) {
        const glm::dvec3 a = mesh.vertices[mesh.indices[t]].position;
        const glm::dvec3 b = mesh.vertices[mesh.indices[t + 1]].position;
        const glm::dvec3 c = mesh.vertices[mesh.indices[t + 2]].position;
        volume += glm::dot(a, glm::cross(b, c)) / 6.0;
    }
    return static_cast<float>(volume);
}

// Every triangle has area and faces the same way as the normals of its corners.
void ExpectFacesAgreeWithNormals(const Mesh& mesh, const std::string& name) {
    // The loop reads t + 1 and t + 2, so a count that is no multiple of 3 has to end the helper
    // here.
    ASSERT_EQ(mesh.indices.size() % 3, 0u) << name;
    for (std::size_t t = 0; t < mesh.indices.size(); t += 3) {
        const Vertex& a = mesh.vertices[mesh.indices[t]];
        const Vertex& b = mesh.vertices[mesh.indices[t + 1]];
        const Vertex& c = mesh.vertices[mesh.indices[t + 2]];
        const glm::vec3 face = glm::cross(b.position - a.position, c.position - a.position);
        // A triangle without area has a zero cross product, which could not be normalized for the
        // dot product below.
        ASSERT_GT(glm::length(face), 0.0f) << name << " triangle " << t / 3;
        for (const Vertex* corner : {&a, &b, &c}) {
            ASSERT_NEAR(glm::length(corner->normal), 1.0f, 1e-4f) << name;
            ASSERT_GT(glm::dot(glm::normalize(face), corner->normal), 0.0f)
                << name << " triangle " << t / 3;
        }
    }
}

// Area of a regular polygon sector: n flat segments spanning `angle` at radius r.
float PolygonArea(float radius, float angle, int segments) {
    // Each segment is a triangle with two sides of length radius, so its area is half of radius
    // squared times the sine of its angle. A full turn at radius 0.5 in 24 segments gives 0.125 *
    // sin(15 degrees) * 24 = 0.776, a little under the circle's 0.785.
    return 0.5f * radius * radius * std::sin(angle / static_cast<float>(segments)) *
           static_cast<float>(segments);
}

TEST(MeshBuildersTest, ClosedMeshesWindOutwardsAndEncloseTheirVolume) {
    // Expected volumes are outline area times height, with the gap taken off the slice's angle: 8
    // slices with a gap of 4 span 45 - 4 = 41 degrees. The sphere is compared with the ideal 4/3
    // pi r^3, which its flat faces only approach, hence its wider tolerance.
    const float pi = glm::pi<float>();
    const struct {
        std::string name;
        std::shared_ptr<Mesh> mesh;
        float volume;
        float tolerance;
    } cases[] = {
        // A slice of 16 has 4 segments (3 rounded up to even); a slice of 8 has 6.
        {"slice 16", BuildRingSliceMesh(16, 1.0f, 3.0f, 0.5f),
         (PolygonArea(3, pi / 8, 4) - PolygonArea(1, pi / 8, 4)) * 0.5f, 1e-4f},
        {"slice 8 gap 4", BuildRingSliceMesh(8, 0.5f, 2.0f, 1.0f, 4.0f),
         PolygonArea(2, pi / 4 - glm::radians(4.0f), 6) -
             PolygonArea(0.5f, pi / 4 - glm::radians(4.0f), 6),
         1e-4f},
        {"slice 1", BuildRingSliceMesh(1, 1.0f, 2.0f, 1.0f, 10.0f),
         PolygonArea(2, 2 * pi - glm::radians(10.0f), 48) -
             PolygonArea(1, 2 * pi - glm::radians(10.0f), 48),
         1e-3f},
        {"cylinder", BuildCylinderMesh(0.5f, 4.0f, 24), PolygonArea(0.5f, 2 * pi, 24) * 4.0f,
         1e-4f},
        {"cylinder in bands", BuildCylinderMesh(0.5f, 4.0f, 24, 8),
         PolygonArea(0.5f, 2 * pi, 24) * 4.0f, 1e-4f},
        {"flat ring", BuildFlatRingMesh(1.0f, 1.5f, 0.1f, 32),
         (PolygonArea(1.5f, 2 * pi, 32) - PolygonArea(1.0f, 2 * pi, 32)) * 0.1f, 1e-4f},
        {"sphere", BuildSphereMesh(0.5f, 24, 32), 4.0f / 3.0f * pi * 0.125f, 0.01f},
    };
    for (const auto& c : cases) {
        ExpectFacesAgreeWithNormals(*c.mesh, c.name);
        // The tolerance is absolute up to a volume of 1 and relative above it, as float error
        // grows with the size: the cylinder of about 3.106 may be off by 3.1e-4.
        EXPECT_NEAR(SignedVolume(*c.mesh), c.volume, c.tolerance * std::max(1.0f, c.volume))
            << c.name;
    }
}

TEST(MeshBuildersTest, RingSlicePointsAlongPlusZAndIsThicknessHigh) {
    const struct {
        int slices;
        float inner;
        float outer;
        float thickness;
    } cases[] = {{6, 1.0f, 2.5f, 0.4f}, {12, 0.7f, 2.0f, 0.25f}, {16, 1.2f, 3.0f, 0.6f}};
    for (const auto& c : cases) {
        const Bounds bounds = BuildRingSliceMesh(c.slices, c.inner, c.outer, c.thickness)->bounds();
        // The slice reaches this far to either side of +z. With 6 slices it is 30 degrees, so an
        // inner radius of 1 puts the lowest z at cos(30) = 0.866 and an outer radius of 2.5 puts
        // the largest x at 2.5 * sin(30) = 1.25.
        const float half = glm::pi<float>() / static_cast<float>(c.slices);
        EXPECT_NEAR(bounds.size().y, c.thickness, 1e-5f) << c.slices;
        EXPECT_NEAR(bounds.center.y, 0.0f, 1e-5f) << c.slices;
        // Holds only if a vertex lies exactly on +z, which takes an even number of segments; with
        // an odd number a flat edge would cross the axis short of the outer radius.
        EXPECT_NEAR(bounds.max().z, c.outer, 1e-5f) << c.slices;
        // The inner arc comes closest to the origin along z at its two ends, not at its middle,
        // where z equals the inner radius.
        EXPECT_NEAR(bounds.min().z, c.inner * std::cos(half), 1e-5f) << c.slices;
        EXPECT_NEAR(bounds.max().x, c.outer * std::sin(half), 1e-5f) << c.slices;
        EXPECT_NEAR(bounds.min().x, -bounds.max().x, 1e-5f) << c.slices;
    }
}

TEST(MeshBuildersTest, SlicesTurnedByTheirShareOfTheTurnMakeAWholeRing) {
    const float outer = 2.5f;
    const float thickness = 0.4f;
    for (const int slices : {6, 8, 12, 16}) {
        const auto mesh = BuildRingSliceMesh(slices, 1.0f, outer, thickness);
        // Starts from the unturned slice and grows by each turned vertex, taken as a box of zero
        // size.
        Bounds ring = mesh->bounds();
        // The box around every turned slice's corners, and the angular span [start, end]
        // of each turned slice, in degrees from +z towards +x.
        std::vector<std::pair<float, float>> spans;
        for (int i = 0; i < slices; ++i) {
            const glm::quat turn = Transform::EulerToQuat({0, 360.0f * i / slices, 0});
            float start = 1e9f;
            float end = -1e9f;
            for (const Vertex& vertex : mesh->vertices) {
                const glm::vec3 p = turn * vertex.position;
                ring = ring.Encapsulated({p, glm::vec3(0.0f)});
                // Measured relative to the slice's own turn and wrapped to -180..180, so that a
                // slice across the atan2 seam does not split. For slice 3 of 6, a corner at 210
                // degrees reads as -150; less 180 that is -330, which wraps to 30.
                float angle = glm::degrees(std::atan2(p.x, p.z)) - 360.0f * i / slices;
                angle = std::remainder(angle, 360.0f);
                start = std::min(start, angle);
                end = std::max(end, angle);
            }
            // Adding the turn back gives spans that rise steadily with i instead of jumping at
            // 180: slice 3 of 6 runs from 150 to 210.
            spans.emplace_back(start + 360.0f * i / slices, end + 360.0f * i / slices);
        }
        // Polygonal arcs may fall short of a circle by a hair between vertices.
        ExpectNear(ring.min(), {-outer, -thickness / 2, -outer}, 0.01f * outer);
        ExpectNear(ring.max(), {outer, thickness / 2, outer}, 0.01f * outer);
        for (int i = 0; i < slices; ++i) {
            // The last slice meets slice 0 one full turn later: with 6 slices, slice 5 ends at 330
            // and slice 0 starts at -30 + 360 = 330.
            const float nextStart =
                spans[(i + 1) % slices].first + (i + 1 == slices ? 360.0f : 0.0f);
            EXPECT_NEAR(spans[i].second, nextStart, 1e-3f) << slices << " slices, slice " << i;
            // Equal ends and starts alone would allow slices of uneven width; this also fixes each
            // one at its share, 60 degrees for 6.
            EXPECT_NEAR(spans[i].second - spans[i].first, 360.0f / slices, 1e-3f) << slices;
        }
    }
}

TEST(MeshBuildersTest, AWholeRingOfSlicesStaysAFewHundredTriangles) {
    for (const int slices : {4, 6, 8, 10, 12, 16}) {
        const auto mesh = BuildRingSliceMesh(slices, 1.0f, 2.5f, 0.4f);
        // The limit is for the whole ring, so finer slicing must come with fewer segments per
        // slice. At 4 segments a slice has 4 x 8 + 4 = 36 triangles, and 16 of them make 576.
        EXPECT_LE(mesh->TriangleCount() * static_cast<std::size_t>(slices), 600u) << slices;
        EXPECT_GE(mesh->TriangleCount(), 20u) << slices;  // 2 segments: 4 faces x 4 + 2 ends x 2
    }
}

TEST(MeshBuildersTest, CylinderSphereAndQuadAreCentredWithTheirSizes) {
    const struct {
        std::string name;
        std::shared_ptr<Mesh> mesh;
        glm::vec3 size;
    } cases[] = {
        {"cylinder", BuildCylinderMesh(0.75f, 10.0f, 32), {1.5f, 10.0f, 1.5f}},
        {"sphere", BuildSphereMesh(0.5f, 12, 16), {1.0f, 1.0f, 1.0f}},
        {"quad", BuildQuadMesh({2.0f, 3.0f}), {2.0f, 3.0f, 0.0f}},
        {"flat ring", BuildFlatRingMesh(1.0f, 1.5f, 0.1f, 32), {3.0f, 0.1f, 3.0f}},
    };
    for (const auto& c : cases) {
        ExpectNear(c.mesh->bounds().center, {0, 0, 0});
        ExpectNear(c.mesh->bounds().size(), c.size);
    }
    // The quad is open and encloses no volume, so its winding and normals are checked here rather
    // than among the closed meshes.
    const auto quad = BuildQuadMesh({2.0f, 3.0f});
    ExpectFacesAgreeWithNormals(*quad, "quad");
    EXPECT_EQ(quad->TriangleCount(), 2u);
    EXPECT_EQ(quad->vertices.front().normal, glm::vec3(0, 0, 1));
}

// Alpha of the pixel at (x, y).
int AlphaAt(const Sprite& sprite, int x, int y) {
    // Pixels are stored row by row with four bytes each, alpha last: (16, 16) in a sprite 32 wide
    // is byte (16 * 32 + 16) * 4 + 3 = 2115.
    return sprite.rgba[static_cast<std::size_t>((y * sprite.width + x) * 4 + 3)];
}

TEST(MeshBuildersTest, SoftDotFadesFromItsMiddleToNothingAtTheRim) {
    const int size = 32;
    const auto dot = BuildSoftDotSprite(size);
    // Has to hold before AlphaAt indexes the buffer, which it does without a bounds check.
    ASSERT_EQ(dot->rgba.size(), static_cast<std::size_t>(size * size * 4));
    EXPECT_GE(AlphaAt(*dot, size / 2, size / 2), 250);
    // One above the largest byte, so the first pixel passes whatever its alpha.
    int previous = 256;
    for (int x = size / 2; x < size; ++x) {
        const int alpha = AlphaAt(*dot, x, size / 2);
        EXPECT_LE(alpha, previous) << x;
        previous = alpha;
    }
    // The last pixel of the middle row may keep a trace of alpha, while the corner lies well
    // outside the circle and has to be exactly 0.
    EXPECT_LE(AlphaAt(*dot, size - 1, size / 2), 2);
    EXPECT_EQ(AlphaAt(*dot, 0, 0), 0);
}

}  // namespace
}  // namespace engine
