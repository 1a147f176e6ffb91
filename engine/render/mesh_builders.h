#pragma once

#include <memory>

#include <glm/glm.hpp>

#include "engine/render/mesh.h"
#include "engine/render/sprite.h"

namespace engine {

// Procedural meshes, centred on the local origin with y up. Faces carry outward
// normals and wind counter-clockwise seen from outside; bounds are computed.

// One slice of a ring of `slices` equal slices: an annular sector between the two
// radii whose middle direction is local +z, `thickness` high and centred on y = 0.
// `gapDegrees` is left empty between neighbouring slices (half on each side), so
// slice i turned by i * 360 / slices about y rebuilds the ring. A 16-slice ring is
// under 500 triangles.
std::shared_ptr<Mesh> BuildRingSliceMesh(int slices, float innerRadius, float outerRadius,
                                         float thickness, float gapDegrees = 0.0f);
// A closed cylinder around the y axis, from y = -height / 2 to +height / 2, its wall in
// `bands` equal rows: what is shaded per vertex (the fog) needs vertices along a cylinder
// that is stretched far.
std::shared_ptr<Mesh> BuildCylinderMesh(float radius, float height, int segments, int bands = 1);
// A sphere of `rings` bands from pole to pole and `segments` around the y axis.
std::shared_ptr<Mesh> BuildSphereMesh(float radius, int rings, int segments);
// A whole annulus of the given thickness centred on y = 0.
std::shared_ptr<Mesh> BuildFlatRingMesh(float innerRadius, float outerRadius, float thickness,
                                        int segments);
// A quad in the x-y plane facing +z; uv (0, 0) at its top left, like sprite rows.
std::shared_ptr<Mesh> BuildQuadMesh(glm::vec2 size);

// A soft round splat with ragged edges and a few droplets: `size` x `size` white
// pixels whose alpha gives the shape. The same every time.
// A round particle, opaque in the middle and fading to nothing at the rim.
std::shared_ptr<Sprite> BuildSoftDotSprite(int size);

}  // namespace engine
