// Mesh builders for the course models: boxes, surfaces of revolution, cones
// and noisy boulders. All produce closed meshes (shared positions along seams
// and caps) wound counter-clockwise seen from outside, so they cast clean
// shadow volumes.
#pragma once

#include "common/strip_model.h"

#include <cstdint>
#include <vector>

namespace zv_tools {

// Rectangle of the texture a part uses: u0..u1, v0..v1.
struct UvRect {
    float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
};

// Axis-aligned box from lo to hi; every face maps the whole rectangle.
Mesh make_box(const Vec3& lo, const Vec3& hi, const UvRect& uv);

// Surface of revolution about the y axis through `profile` points (radius,
// height) from bottom to top; a first or last radius of 0 closes that end in
// a point, otherwise a flat cap closes it.
Mesh make_lathe(const std::vector<std::pair<float, float>>& profile, int segments, const UvRect& uv,
                const Vec3& offset = {});

// Boulder: a subdivided icosahedron pushed in and out by noise, then squashed
// by `squash` (x, y, z radii).
Mesh make_boulder(const Vec3& radii, std::uint32_t seed, int subdivisions, const UvRect& uv);

}  // namespace zv_tools
