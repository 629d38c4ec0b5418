/*
 * Answers sphere and ray queries against a mesh's triangles using a world-space cache.
 * model_world_cache_refresh rebuilds that cache only when the mesh, its generation or the world
 * matrix changes. A refresh transforms every vertex and derives each face's unnormalised plane
 * from its three transformed corners; both queries then walk all faces in order, reading corners
 * from cache.vertices and planes from cache.planes. A cache that is not valid, or has no mesh,
 * answers false. model_test_ray_triangle applies the same ray test to a single triangle without
 * any cache.
 */
#include "scene/model_collide.h"

#include <algorithm>
#include <cmath>

namespace {

vector plane_normal(const plane& p) { return {p.nx, p.ny, p.nz}; }

float length_of(vector v) { return std::sqrt(dot_product(v, v)); }

plane triangle_plane(point p0, point p1, point p2)
{
    vector n = cross_product(subtract_points(p1, p0), subtract_points(p2, p0));
    // The plane satisfies n·p + d = 0 for points on it, and |n| is twice the area. For example,
    // (0,0,0), (1,0,0), (0,1,0) gives n = (0,0,1) and d = 0; the corners turn anticlockwise when
    // seen from +z.
    return {n.x, n.y, n.z, -(n.x * p0.x + n.y * p0.y + n.z * p0.z)};
}

// True when q (in the triangle's plane) lies inside the triangle p0 p1 p2 of normal n.
bool inside_triangle(point q, const point p[3], vector n)
{
    vector e1 = subtract_points(p[1], p[0]);
    vector e2 = subtract_points(p[2], p[0]);
    vector w = subtract_points(q, p[0]);
    float denom = dot_product(n, n);
    // Barycentric coordinates from cross products divided by |n|². For q = (0.25, 0.25, 0) in the
    // triangle above, u = v = 0.25, so q is inside; points on an edge also count as inside.
    float u = dot_product(cross_product(w, e2), n) / denom;
    float v = dot_product(cross_product(e1, w), n) / denom;
    return u >= 0 && u <= 1 && v >= 0 && v <= 1 && u + v <= 1;
}

point closest_on_segment(point a, point b, point k)
{
    vector ab = subtract_points(b, a);
    float len2 = dot_product(ab, ab);
    // A zero-length segment has no direction, so its start point is the closest point.
    if (len2 <= 0) return a;
    float t = std::clamp(dot_product(subtract_points(k, a), ab) / len2, 0.0f, 1.0f);
    return move_point(a, scale_vector(t, ab));
}

// The contact of the sphere with one face, if any. The face's outside is the
// side its corners turn anticlockwise on, or the other side when reflected.
bool face_contact(const point p[3], const plane& pl, point k, float r, bool two_sided, bool reflected,
                  model_contact& out)
{
    vector n = plane_normal(pl);
    float len = length_of(n);
    // Also rejects a NaN length, which is how zero-area faces drop out.
    if (!(len > 0)) return false;
    const float out_side = reflected ? -1.0f : 1.0f;
    // The signed distance of the centre from the plane, positive on the face's outside.
    float s = out_side * (dot_product(n, {k.x, k.y, k.z}) + pl.d) / len;
    // Two-sided accepts either side within r. One-sided needs the centre in front and within r, so
    // a centre on the plane or behind it is refused. With r = 1 and s = −0.5, only two-sided
    // accepts.
    if (two_sided ? std::fabs(s) > r : !(s > 0 && s <= r)) return false;
    vector unit = scale_vector(out_side / len, n);
    // For a centre behind the face, the normal is flipped so it still points towards the centre.
    vector contact_normal = s < 0 ? scale_vector(-1, unit) : unit;
    float area = 0.5f * len;

    // Projects the centre onto the plane.
    point q = point_minus_vector(k, scale_vector(s, unit));
    if (inside_triangle(q, p, n)) {
        // The depth is r − |s|; for example r = 1 and s = 0.3 give 0.7.
        out = {q, contact_normal, r - std::fabs(s), area};
        return true;
    }
    for (int e = 0; e < 3; ++e) {
        point c = closest_on_segment(p[e], p[(e + 1) % 3], k);
        vector to_centre = subtract_points(k, c);
        float dist = length_of(to_centre);
        if (dist > r) continue;
        // The first edge within reach gives the contact, not the nearest.
        vector dir = dist > 0 ? scale_vector(1 / dist, to_centre) : contact_normal;
        // The depth is scaled by how closely the edge direction follows the face normal. For
        // example, dist 0.5 and r 1 at 60° from the normal give 0.5 × 0.5 = 0.25.
        out = {c, dir, (r - dist) * dot_product(dir, contact_normal), area};
        return true;
    }
    return false;
}

// The ray parameter of a hit on the face inside all three edges, if within [0, best].
bool face_ray_hit(const point p[3], const plane& pl, ray r, float best, float* t)
{
    vector n = plane_normal(pl);
    float denom = dot_product(n, r.vec);
    // Skips a face with a zero or NaN normal, and a ray parallel to the plane.
    if (!(dot_product(n, n) > 0) || denom == 0) return false;
    // t is measured in multiples of r.vec, which is not normalised.
    float hit_t = -(dot_product(n, {r.pt.x, r.pt.y, r.pt.z}) + pl.d) / denom;
    // Written so that a NaN t also fails.
    if (!(hit_t >= 0 && hit_t <= best)) return false;
    point h = move_point(r.pt, scale_vector(hit_t, r.vec));
    for (int e = 0; e < 3; ++e) {
        vector edge = subtract_points(p[(e + 1) % 3], p[e]);
        // The edge test uses the face's own normal, so either winding works; a hit exactly on an
        // edge counts.
        if (dot_product(cross_product(edge, subtract_points(h, p[e])), n) < 0) return false;
    }
    *t = hit_t;
    return true;
}

void face_points(const model_world_cache& cache, const model_face& face, point out[3])
{
    // Vertex numbers must index into cache.vertices.
    for (int i = 0; i < 3; ++i) out[i] = cache.vertices[static_cast<size_t>(face.vertices[i])];
}

// The sign of the upper 3 x 3 determinant: negative when the matrix mirrors.
bool mirrors(const matrix& m)
{
    // A matrix and its transpose share a determinant, so the value does not depend on which index
    // is the row; a scale of (−1, 1, 1) gives −1.
    double det = m[0][0] * (m[1][1] * m[2][2] - m[2][1] * m[1][2]) - m[1][0] * (m[0][1] * m[2][2] - m[2][1] * m[0][2]) +
                 m[2][0] * (m[0][1] * m[1][2] - m[1][1] * m[0][2]);
    return det < 0;
}

} // namespace

bool model_world_cache_refresh(model_world_cache& cache, const model_mesh& mesh, unsigned long generation,
                               const matrix& world)
{
    // Unchanged inputs leave the cache untouched and return false.
    if (cache.valid && cache.mesh == &mesh && cache.generation == generation && matrix_cmp(cache.world, world))
        return false;
    cache.mesh = &mesh;
    cache.generation = generation;
    cache.world = world;
    cache.reflected = mirrors(world);
    cache.vertices.resize(mesh.vertices.size());
    for (size_t i = 0; i < mesh.vertices.size(); ++i) cache.vertices[i] = transform_point(world, mesh.vertices[i]);
    cache.planes.resize(mesh.faces.size());
    for (size_t f = 0; f < mesh.faces.size(); ++f) {
        point p[3];
        face_points(cache, mesh.faces[f], p);
        // The planes come from transformed corners, so a mirroring matrix reverses their
        // direction; face_contact makes up for that through reflected.
        cache.planes[f] = triangle_plane(p[0], p[1], p[2]);
    }
    // Set only once the vertices and planes are complete.
    cache.valid = true;
    return true;
}

bool model_collide_sphere(const model_world_cache& cache, point centre, float radius, bool two_sided,
                          model_contacts& out)
{
    if (!cache.valid || !cache.mesh) return false;
    bool found = false;
    const std::vector<model_face>& faces = cache.mesh->faces;
    for (size_t f = 0; f < faces.size(); ++f) {
        // The cap also counts contacts already in out from earlier calls, so out.list accumulates
        // across queries.
        if (static_cast<int>(out.list.size()) >= k_model_max_contacts) break;
        point p[3];
        face_points(cache, faces[f], p);
        model_contact contact{};
        if (!face_contact(p, cache.planes[f], centre, radius, two_sided, cache.reflected, contact)) continue;
        out.list.push_back(contact);
        found = true;
    }
    return found;
}

bool model_ray_test(const model_world_cache& cache, ray r, float* best_t)
{
    if (!cache.valid || !cache.mesh) return false;
    bool hit = false;
    const std::vector<model_face>& faces = cache.mesh->faces;
    for (size_t f = 0; f < faces.size(); ++f) {
        point p[3];
        face_points(cache, faces[f], p);
        float t = 0;
        // Passing the current best makes each later hit no farther than the last, so the nearest
        // one remains.
        if (!face_ray_hit(p, cache.planes[f], r, *best_t, &t)) continue;
        *best_t = t;
        hit = true;
    }
    return hit;
}

float model_test_ray_triangle(point v1, point v2, point v3, ray r)
{
    point p[3] = {v1, v2, v3};
    float t = 1.0f;
    // Searches only up to 1.0, so a hit beyond it, or no hit at all, returns 1.0.
    return face_ray_hit(p, triangle_plane(v1, v2, v3), r, 1.0f, &t) ? t : 1.0f;
}
