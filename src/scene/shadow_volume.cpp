/*
 * Builds shadow-volume geometry in model space. shadow_extrusion turns a light direction into e,
 * shadow_lit_faces marks faces against e, and shadow_silhouette_quads and shadow_cap_indices both
 * use those same flags, so all three calls must share one mesh and one e. shadow_reach works out a
 * shorter length to pass to shadow_extrusion.
 */
#include "scene/shadow_volume.h"

#include <algorithm>
#include <cmath>

bool shadow_extrusion(const matrix& world, vector towards_light, float length, vector* e)
{
    // Writing !(length > 0) also rejects NaN.
    if (!(length > 0) || normalize_vector(&towards_light) == 0) return false;
    vector in_model{0, 0, 0};
    // A nonzero result means the world matrix could not be inverted.
    if (p_transform_vector_by_inverse(&in_model, world, &towards_light) != 0) return false;
    *e = scale_vector(-length, in_model);
    return true;
}

std::vector<char> shadow_lit_faces(const model_mesh& mesh, vector e)
{
    std::vector<char> lit(mesh.faces.size());
    for (size_t f = 0; f < mesh.faces.size(); ++f) {
        const plane& p = mesh.face_planes[f];
        // face_planes must have one plane for each face, in the same order.
        lit[f] = p.nx * e.x + p.ny * e.y + p.nz * e.z <= 1e-6f;
    }
    return lit;
}

std::vector<point> shadow_silhouette_quads(const model_mesh& mesh, const std::vector<char>& lit, vector e)
{
    std::vector<point> quads;
    for (size_t f = 0; f < mesh.faces.size(); ++f) {
        if (!lit[f]) continue;
        const model_face& face = mesh.faces[f];
        for (int j = 0; j < 3; ++j) {
            int other = face.neighbours[j];
            // An edge shared with another lit face is inside the lit region and is skipped; open
            // edges (neighbour −1) and edges next to unlit faces each add four points.
            if (other >= 0 && lit[size_t(other)]) continue;
            point a = mesh.vertices[size_t(face.vertices[j])];
            point b = mesh.vertices[size_t(face.vertices[(j + 1) % 3])];
            quads.insert(quads.end(), {b, a, move_point(b, e), move_point(a, e)});
        }
    }
    return quads;
}

std::vector<std::uint16_t> shadow_cap_indices(const model_mesh& mesh, const std::vector<char>& lit)
{
    std::vector<std::uint16_t> out;
    for (size_t f = 0; f < mesh.faces.size(); ++f)
        if (lit[f]) out.insert(out.end(), mesh.faces[f].indices, mesh.faces[f].indices + 3);
    return out;
}

float shadow_reach(const matrix& world, point box_min, point box_max, vector away_from_light, float max_length,
                   const shadow_ground_height& ground)
{
    // Metres added past the ground, and the marching step.
    constexpr float k_margin = 3.0f, k_step = 0.5f;
    if (!ground || !(max_length > 0)) return max_length;
    float needed = 0;
    for (int c = 0; c < 8; ++c) {
        // The bits of c choose min or max on each axis; for example, c = 5 (binary 101) gives
        // (max.x, min.y, max.z).
        point corner{c & 1 ? box_max.x : box_min.x, c & 2 ? box_max.y : box_min.y, c & 4 ? box_max.z : box_min.z};
        point p = transform_point(world, corner);
        float t = 0;
        for (;; t += k_step) {
            // A corner still above the ground at max_length keeps the full length.
            if (t >= max_length) return max_length;
            point q = move_point(p, scale_vector(t, away_from_light));
            float h = 0;
            if (!ground(q.x, q.z, &h)) return max_length;  // off the course: keep the full volume
            if (q.y < h) break;
        }
        needed = std::max(needed, t);
    }
    // Example: corners that go below the ground at t = 1.5 and t = 2.0, with max_length 20, give
    // 2.0 + 3 = 5.
    return std::min(max_length, needed + k_margin);
}
