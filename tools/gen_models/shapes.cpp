/*
 * Builds meshes for the course models: an axis-aligned box, a solid of revolution from a
 * radius/height profile, and a noisy rock from a subdivided icosahedron. Each function fills a
 * fresh Mesh by first adding positions, normals and uvs, then emitting quads, strips or triangles
 * whose corners are (position, uv, normal) index triples into those lists. Offsets such as
 * first[], normal_first[] and uv_first[] record where each group starts, so corners can be indexed
 * without searching.
 */
#include "shapes.h"

#include "common/noise.h"

#include <cmath>
#include <array>
#include <map>

namespace zv_tools {

Mesh make_box(const Vec3& lo, const Vec3& hi, const UvRect& uv)
{
    Mesh m;
    int p[8];
    for (int i = 0; i < 8; ++i) {
        // Bit 0 of i selects x, bit 1 y, bit 2 z from hi or lo; for example p[5] is (hi.x, lo.y,
        // hi.z).
        p[i] = m.add_position({(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z});
    }
    // Four uv corners shared by every face, so each face shows the whole rectangle starting from
    // t00 at its first corner.
    const int t00 = m.add_uv(uv.u0, uv.v0), t10 = m.add_uv(uv.u1, uv.v0);
    const int t11 = m.add_uv(uv.u1, uv.v1), t01 = m.add_uv(uv.u0, uv.v1);
    // Each face: outward normal and its corners counter-clockwise from outside,
    // starting bottom-left as seen from outside.
    struct Face {
        Vec3 n;
        int c[4];
    };
    const Face faces[6] = {
        {{0, 0, 1}, {4, 5, 7, 6}},  // +z
        {{0, 0, -1}, {1, 0, 2, 3}},  // -z
        {{1, 0, 0}, {5, 1, 3, 7}},  // +x
        {{-1, 0, 0}, {0, 4, 6, 2}},  // -x
        {{0, 1, 0}, {6, 7, 3, 2}},  // +y
        {{0, -1, 0}, {0, 1, 5, 4}},  // -y
    };
    for (const Face& f : faces) {
        // A separate normal per face keeps the box edges hard instead of smoothing them across
        // faces.
        const int n = m.add_normal(f.n);
        m.add_quad({p[f.c[0]], t00, n}, {p[f.c[1]], t10, n}, {p[f.c[2]], t11, n}, {p[f.c[3]], t01, n});
    }
    return m;
}

Mesh make_lathe(const std::vector<std::pair<float, float>>& profile, int segments, const UvRect& uv, const Vec3& offset)
{
    Mesh m;
    const int rings = static_cast<int>(profile.size());
    constexpr float kTau = 6.2831853f;
    std::vector<int> first(rings);  // first position index of each ring
    for (int i = 0; i < rings; ++i) {
        const float r = profile[i].first, y = profile[i].second;
        first[i] = static_cast<int>(m.positions().size());
        // A ring of radius 0 is a pole: it gets a single position, and pos() maps every k to it.
        const int count = r > 0.0f ? segments : 1;
        for (int k = 0; k < count; ++k) {
            const float a = kTau * k / segments;
            m.add_position(offset + Vec3{r * std::sin(a), y, r * std::cos(a)});
        }
    }
    // k wraps modulo segments, so the seam column k == segments reuses the first position while
    // keeping its own uv column.
    auto pos = [&](int ring, int k) { return profile[ring].first > 0.0f ? first[ring] + k % segments : first[ring]; };
    // Side normals from the profile's tangent, averaged at inner rings.
    std::vector<std::pair<float, float>> slope(rings);
    for (int i = 0; i < rings; ++i) {
        // End rings use a one-sided difference and inner rings span both neighbours; for the
        // profile {0.22, 0}, {0.17, 1.1}, dr = -0.05 and dy = 1.1 give a slope of about (0.999,
        // 0.045), an almost vertical wall leaning slightly up.
        const int a = i > 0 ? i - 1 : i, b = i + 1 < rings ? i + 1 : i;
        const float dr = profile[b].first - profile[a].first;
        const float dy = profile[b].second - profile[a].second;
        const float l = std::sqrt(dr * dr + dy * dy);
        slope[i] = {dy / l, -dr / l};  // (radial, up) outward
    }
    std::vector<int> normal_first(rings), uv_first(rings);
    for (int i = 0; i < rings; ++i) {
        normal_first[i] = static_cast<int>(m.normals().size());
        for (int k = 0; k < segments; ++k) {
            const float a = kTau * k / segments;
            m.add_normal({slope[i].first * std::sin(a), slope[i].second, slope[i].first * std::cos(a)});
        }
        uv_first[i] = static_cast<int>(m.uvs().size() / 2);
        const float v = uv.v0 + (uv.v1 - uv.v0) * i / (rings - 1);
        // segments + 1 columns so the last quad of a ring reaches u1 rather than wrapping back to
        // u0.
        for (int k = 0; k <= segments; ++k) {
            m.add_uv(uv.u0 + (uv.u1 - uv.u0) * k / segments, v);
        }
    }
    for (int i = 0; i + 1 < rings; ++i) {
        std::vector<Corner> strip;
        for (int k = 0; k <= segments; ++k) {
            // Upper ring before lower ring in each pair, which sets the strip's winding.
            strip.push_back({pos(i + 1, k), uv_first[i + 1] + k, normal_first[i + 1] + k % segments});
            strip.push_back({pos(i, k), uv_first[i] + k, normal_first[i] + k % segments});
        }
        m.add_strip(std::move(strip));
    }
    // Flat caps where an end ring is open.
    const int centre_uv = m.add_uv((uv.u0 + uv.u1) * 0.5f, (uv.v0 + uv.v1) * 0.5f);
    for (int end = 0; end < 2; ++end) {
        const int ring = end == 0 ? 0 : rings - 1;
        // A zero-radius end already closes at its pole, so it gets no cap.
        if (profile[ring].first <= 0.0f) {
            continue;
        }
        const int centre = m.add_position(offset + Vec3{0.0f, profile[ring].second, 0.0f});
        const int n = m.add_normal({0.0f, end == 0 ? -1.0f : 1.0f, 0.0f});
        for (int k = 0; k < segments; ++k) {
            const Corner a{pos(ring, k), uv_first[ring] + k, n};
            const Corner b{pos(ring, k + 1), uv_first[ring] + k + 1, n};
            const Corner c{centre, centre_uv, n};
            // The bottom cap takes its corners in the opposite order to the top, so each cap winds
            // to match its own normal (-y below, +y above).
            if (end == 0) {
                m.add_triangle(b, a, c);
            } else {
                m.add_triangle(a, b, c);
            }
        }
    }
    return m;
}

Mesh make_boulder(const Vec3& radii, std::uint32_t seed, int subdivisions, const UvRect& uv)
{
    // The golden ratio; with it, these 12 points and 20 faces form an icosahedron.
    const float t = 1.6180340f;
    std::vector<Vec3> v = {{-1, t, 0},  {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
                           {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
    std::vector<std::array<int, 3>> f = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11},
                                         {1, 5, 9},  {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                         {3, 9, 4},  {3, 4, 2},  {3, 2, 6},   {3, 6, 8},  {3, 8, 9},
                                         {4, 9, 5},  {2, 4, 11}, {6, 2, 10},  {8, 6, 7},  {9, 8, 1}};
    for (Vec3& p : v) {
        // Projecting onto the unit sphere makes every vertex radius 1 before noise scales it.
        p = normalised(p);
    }
    for (int s = 0; s < subdivisions; ++s) {
        // Each pass keeps its own edge-midpoint map, so an edge shared by two triangles gets one
        // new vertex and leaves no crack. Every pass turns each triangle into four: 20, then 80,
        // then 320 faces for two subdivisions.
        std::map<std::pair<int, int>, int> mid;
        auto midpoint = [&](int a, int b) {
            const auto key = std::make_pair(std::min(a, b), std::max(a, b));
            auto it = mid.find(key);
            if (it != mid.end()) {
                return it->second;
            }
            v.push_back(normalised((v[a] + v[b]) * 0.5f));
            const int id = static_cast<int>(v.size()) - 1;
            mid[key] = id;
            return id;
        };
        std::vector<std::array<int, 3>> next;
        for (const auto& tri : f) {
            const int a = midpoint(tri[0], tri[1]), b = midpoint(tri[1], tri[2]), c = midpoint(tri[2], tri[0]);
            next.push_back({tri[0], a, c});
            next.push_back({tri[1], b, a});
            next.push_back({tri[2], c, b});
            next.push_back({a, b, c});
        }
        f = std::move(next);
    }
    Mesh m;
    std::vector<Vec3> placed;
    for (const Vec3& p : v) {
        const float n = fbm2(p.x * 1.7f + p.z * 0.9f, p.y * 1.7f - p.z * 0.6f, seed, 3);
        // Noise scales the radius along the vertex's direction by 1 + 0.28 n.
        const float k = 1.0f + 0.28f * n;
        // Flatten the underside so the boulder sits on the ground.
        const float y = p.y < -0.4f ? -0.4f - (p.y + 0.4f) * 0.25f : p.y;
        // Adding 0.4 puts the ring at p.y = -0.4 at height 0.
        placed.push_back({p.x * radii.x * k, (y + 0.4f) * radii.y * k, p.z * radii.z * k});
        m.add_position(placed.back());
    }
    std::vector<Vec3> normal(placed.size());
    for (const auto& tri : f) {
        // The raw cross product is summed into every corner's normal, so larger faces weigh more.
        const Vec3 n = cross(placed[tri[1]] - placed[tri[0]], placed[tri[2]] - placed[tri[0]]);
        for (int i : tri) {
            normal[i] = normal[i] + n;
        }
    }
    for (std::size_t i = 0; i < placed.size(); ++i) {
        m.add_normal(normal[i]);
        // Planar projection is enough for the rock texture.
        m.add_uv(uv.u0 + (uv.u1 - uv.u0) * (v[i].x * 0.5f + 0.5f), uv.v0 + (uv.v1 - uv.v0) * (v[i].y * 0.5f + 0.5f));
    }
    for (const auto& tri : f) {
        // One position, uv and normal were added per vertex in the same order, so one index serves
        // all three.
        m.add_triangle({tri[0], tri[0], tri[0]}, {tri[1], tri[1], tri[1]}, {tri[2], tri[2], tri[2]});
    }
    return m;
}

}  // namespace zv_tools
