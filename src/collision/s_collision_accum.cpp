/*
 * Reduces up to k_collision_accum_capacity contacts to one net contact. The result combines the
 * deepest push, the strongest push across it and the strongest signed push across both, with point
 * and friction averaged over all stored entries. The s_collision_accum script class wraps the same
 * data through reset, add and get-net functions.
 */
#include "collision/s_collision_accum.h"

#include "objsys/s_class.h"

#include <cmath>

namespace {
// Class handle, null until s_collision_accum_register_class runs.
s_class* g_class = nullptr;

float length_of(vector v) { return std::sqrt(dot_product(v, v)); }
}

void collision_accum_data::add(point pt, float depth, vector normal, float friction)
{
    // Beyond capacity, contacts are dropped silently and count stays at capacity.
    if (count >= k_collision_accum_capacity) return;
    entries[size_t(count++)] = {pt, depth, normal, friction};
}

collision_net collision_accum_data::net() const
{
    collision_net out;
    // An empty accumulator returns the default collision_net.
    if (count == 0) return out;
    // 1. The deepest push (the first of equals).
    float d1 = 0;
    vector u1{0, 0, 0};
    for (int i = 0; i < count; ++i) {
        // Only positive depths count. If none is positive, d1 stays 0 and u1 zero, and step 2 then
        // measures whole pushes.
        if (entries[size_t(i)].depth > d1) {
            d1 = entries[size_t(i)].depth;
            u1 = entries[size_t(i)].normal;
        }
    }
    // 2. The strongest push across it.
    float d2 = 0;
    vector u2{0, 0, 0};
    for (int i = 0; i < count; ++i) {
        const collision_accum_entry& e = entries[size_t(i)];
        vector w = scale_vector(e.depth, e.normal);
        vector across = subtract_vectors(w, scale_vector(dot_product(w, u1), u1));
        float len = length_of(across);
        if (len > d2) {
            d2 = len;
            u2 = scale_vector(1 / len, across);
        }
    }
    // 3. The strongest push across both, sign kept.
    vector u3 = cross_product(u1, u2);
    float d3 = 0;
    for (int i = 0; i < count; ++i) {
        const collision_accum_entry& e = entries[size_t(i)];
        float along = dot_product(scale_vector(e.depth, e.normal), u3);
        if (std::fabs(along) > std::fabs(d3)) d3 = along;
    }
    // Example: depth 1 along +y and depth 0.5 along +x give d1 = 1, d2 = 0.5 and d3 = 0, so the
    // net depth is about 1.118 with normal (0.447, 0.894, 0). Two equal opposite pushes do not
    // cancel: the first wins and the second adds nothing.
    vector n = add_vectors(add_vectors(scale_vector(d1, u1), scale_vector(d2, u2)), scale_vector(d3, u3));
    out.depth = length_of(n);
    if (out.depth > 0) out.normal = scale_vector(1 / out.depth, n);
    vector sum{0, 0, 0};
    float friction = 0;
    for (int i = 0; i < count; ++i) {
        const collision_accum_entry& e = entries[size_t(i)];
        sum = add_vectors(sum, {e.pt.x, e.pt.y, e.pt.z});
        friction += e.friction;
    }
    // The point is the plain mean of all stored points, not weighted by depth.
    out.pt = {sum.x / float(count), sum.y / float(count), sum.z / float(count)};
    out.friction = friction / float(count);
    return out;
}

void s_collision_accum_reset(s_collision_accum* accum) { accum->data.reset(); }
bool s_collision_accum_is_empty(const s_collision_accum* accum) { return accum->data.is_empty(); }

void s_collision_accum_add(s_collision_accum* accum, point pt, float depth, vector normal, float friction)
{
    accum->data.add(pt, depth, normal, friction);
}

void s_collision_accum_get_net_collision(const s_collision_accum* accum, point* pt, float* depth, vector* normal,
                                         float* friction)
{
    collision_net n = accum->data.net();
    *pt = n.pt;
    *depth = n.depth;
    *normal = n.normal;
    *friction = n.friction;
}

s_class* s_collision_accum_get_class() { return g_class; }

void s_collision_accum_register_class()
{
    g_class = s_class_def<s_collision_accum>("s_collision_accum", "Collision accumulator", s_object_get_class())
                  .register_class();
}
