// Collision queries against strip-model meshes: a sphere against the
// triangles (players) and a ray against the triangles (the camera).
//
// Queries run on a model_world_cache, a world-space copy of one mesh's
// positions and face planes under one world matrix. The scene node that places
// the model owns the cache and hands it to every query; refreshing it is
// skipped while the mesh and the matrix stay the same, so static objects pay
// the transform once. A world matrix that mirrors (a mirrored course negates
// one scale) reverses the turn of every face's corners, which would turn the
// faces inside out: such a cache takes the other side of each face as its
// outside, so a mirrored model collides as the mirror image of the plain one.
// Zero-area faces take no part in any query (their plane
// has no direction), so a degenerate face never yields a NaN contact.
// Nothing here needs OpenGL.
#pragma once

#include "math/alglib.h"
#include "scene/model_reader.h"

#include <vector>

// At most this many contacts are kept from one sphere query.
inline constexpr int k_model_max_contacts = 40;

struct model_contact {
    point pt;
    vector normal;  // unit, pointing from the face towards the sphere centre
    float depth;    // penetration
    float area;     // area of the face touched
};

struct model_contacts {
    point reference{-999, -999, -999};
    std::vector<model_contact> list;
};

struct model_world_cache {
    const model_mesh* mesh = nullptr;
    unsigned long generation = 0;  // the mesh's load serial at the last refresh
    bool valid = false;
    matrix world{};
    bool reflected = false;        // the world matrix mirrors: the faces' outsides are reversed
    std::vector<point> vertices;   // by vertex number
    std::vector<plane> planes;     // by face, unnormalised as in the mesh
};

// Brings the cache up to date for mesh (loaded as `generation`) under world;
// true when it had to be rebuilt (cheap when nothing changed).
bool model_world_cache_refresh(model_world_cache& cache, const model_mesh& mesh, unsigned long generation,
                               const matrix& world);

// Adds at most one contact per face (up to k_model_max_contacts in all); true when any was found.
bool model_collide_sphere(const model_world_cache& cache, point centre, float radius, bool two_sided,
                          model_contacts& out);

// Lowers *best_t to the nearest face hit with 0 <= t <= *best_t; true when any face was hit.
bool model_ray_test(const model_world_cache& cache, ray r, float* best_t);

// The ray parameter of the hit on triangle (v1, v2, v3), or 1.0 when it misses or lies beyond 1.
float model_test_ray_triangle(point v1, point v2, point v3, ray r);
