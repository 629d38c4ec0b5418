// Per-node caches: work that depends only on a node's world matrix, the
// light or the eye, kept in small objects that sit in the scene node's three
// cache slots (s_sgnode's vertex_cache, shadow_cache, render_cache).
//
// - s_vertex_cache: world-space vertices and face planes for collisions.
// - s_shadow_cache: display lists of a shadow volume and of its caps.
// - s_render_cache: tangent-space light and half-angle vectors for the bump
//   passes, a back-to-front triangle order for transparent models, and the
//   faces turned towards the light.
//
// A cache is an unnamed object without parent. The node owns whatever sits in
// its slots and deletes it on destruction and after a new OpenGL context; the
// code that fills a slot goes through s_cache_obtain, which replaces a cache
// made for another model. A cache records the model it was made for without
// counting a reference, plus that model's load serial: a model freed and
// another loaded at the same address (or the same model reloaded) never meets
// the old cache. Each refresh compares the exact inputs it was built for and
// is counted in s_cache_rebuilds, so a static scene shows no rebuilds after
// its first frame. Display lists are made only here and need a current
// OpenGL context; everything else works without one.
#pragma once

#include "math/alglib.h"
#include "objsys/s_object.h"
#include "scene/model_collide.h"

#include <cstdint>
#include <vector>

class s_class;

class s_cache : public s_object {
public:
    s_object* model = nullptr;       // the model the cache was made for (not counted)
    unsigned long model_serial = 0;  // that model's load serial when the cache was made
};

// World-space vertices and face planes of one mesh model under one world matrix.
class s_vertex_cache : public s_cache {
public:
    model_world_cache data;
};

// A shadow volume and its caps as display lists, for one world matrix.
class s_shadow_cache : public s_cache {
public:
    void on_destroy() override;

    bool built = false;         // built for `world` (possibly as "no volume")
    matrix world{};
    vector extrusion{0, 0, 0};  // model space, away from the light
    bool extrudable = false;    // false: singular placement or no light, nothing is drawn
    std::vector<char> lit;      // per face, for the current extrusion
    unsigned volume_list = 0;
    int volume_triangles = 0;
    unsigned cap_list = 0;
    int cap_triangles = 0;
    bool failed = false;        // no display-list name could be had for the current matrix
    unsigned long context = 0;  // the OpenGL context the lists belong to
};

// One triangle of a transparent model in the persistent back-to-front order.
struct depth_sorted_tri {
    int face = 0;
    point centroid{0, 0, 0};
    float distance = 0;
};

// Part of a strip: indices first .. first + count - 1 of strip number `strip`.
struct model_strip_run {
    int strip = 0;
    int first = 0;
    int count = 0;
};

// Per-vertex vectors for the bump passes and the transparent triangle order.
class s_render_cache : public s_cache {
public:
    std::vector<vector> light_array;
    vector light_for{0, 0, 0};
    bool light_valid = false;
    std::vector<vector> halfangle_array;
    vector half_light_for{0, 0, 0};
    point half_eye_for{0, 0, 0};
    bool half_valid = false;
    std::vector<depth_sorted_tri> tris;
    std::vector<std::uint16_t> sorted_indices;
    std::vector<model_strip_run> lit_runs;  // strip pieces with a corner turned towards lit_for
    vector lit_for{0, 0, 0};
    bool lit_valid = false;
};

// How often each kind of cache was rebuilt since the last reset.
struct cache_rebuild_counts {
    unsigned long vertex = 0;
    unsigned long shadow_volume = 0;        // every build, the first ones included
    unsigned long shadow_volume_moved = 0;  // builds of a cache already built for another matrix
    unsigned long shadow_cap = 0;
    unsigned long light = 0;
    unsigned long halfangle = 0;
    unsigned long lit_faces = 0;
};
const cache_rebuild_counts& s_cache_rebuilds();
void s_cache_reset_rebuilds();
// Counts a vertex-cache rebuild (the vertex cache refreshes inside the collision code).
void s_cache_count_vertex_rebuild();

// The slot rule: the cache in *slot if it is of the kind asked for and was
// made for model at serial; otherwise the old one is deleted and a fresh one
// stored in the slot.
s_vertex_cache* s_vertex_cache_obtain(s_object** slot, s_object* model, unsigned long serial);
// The shadow cache in *slot for model at serial.
s_shadow_cache* s_shadow_cache_obtain(s_object** slot, s_object* model, unsigned long serial);
// The render cache in *slot for model at serial.
s_render_cache* s_render_cache_obtain(s_object** slot, s_object* model, unsigned long serial);

// True when the volume was built for exactly this world matrix (a change of
// light or shadow length alone keeps it).
bool s_shadow_cache_is_shadow_volume_valid(const s_shadow_cache* cache, const matrix& world);
// Rebuilds the volume of mesh under world for the direction towards the light
// (world space) and shadow_length; a singular world matrix leaves no volume.
void s_shadow_cache_update_shadow_volume(s_shadow_cache* cache, const model_mesh& mesh, const matrix& world,
                                         vector towards_light, float shadow_length);
// Rebuilds the cap list from the lit faces (recomputed unless lit_current).
void s_shadow_cache_update_shadow_cap(s_shadow_cache* cache, const model_mesh& mesh, bool lit_current);
// Calls the volume list and counts its triangles.
void s_shadow_cache_draw_shadow_volume(const s_shadow_cache* cache);
// Calls the cap list in place and, with the culled face swapped, moved along the extrusion.
void s_shadow_cache_draw_shadow_caps(const s_shadow_cache* cache);
// Forgets every display list made so far without deleting it: their context is gone.
void s_shadow_cache_context_lost();

// True when the light array was built for exactly this model-space light.
bool s_render_cache_is_light_array_valid(const s_render_cache* cache, vector light, const model_mesh& mesh);
// Per combination (L·T, L·B, L·N) for the model-space light L.
void s_render_cache_update_light_array(s_render_cache* cache, vector light, const model_mesh& mesh);
const std::vector<vector>& s_render_cache_get_light_array(const s_render_cache* cache);
// True when the half-angle array was built for exactly this light and eye.
bool s_render_cache_is_halfangle_array_valid(const s_render_cache* cache, vector light, point eye,
                                             const model_mesh& mesh);
// Per combination: the unit tangent-space direction to the eye plus the light
// array's entry, normalised; the light array must be current.
void s_render_cache_update_halfangle_array(s_render_cache* cache, vector light, point eye, const model_mesh& mesh);
const std::vector<vector>& s_render_cache_get_halfangle_array(const s_render_cache* cache);
// The pieces of the mesh's strips that hold every triangle with a corner whose
// normal is turned towards the model-space light, or nearly so; rebuilt only
// for another light. The triangles left out get no diffuse or specular light
// from it, so they look the same whether that light is dimmed or not. Each
// piece starts on an even triangle of its strip, so its triangles keep the
// strip's own vertex order and are rasterised exactly as the whole strip's.
const std::vector<model_strip_run>& s_render_cache_strips_towards_light(s_render_cache* cache, vector light,
                                                                        const model_mesh& mesh);
// Re-sorts the faces farthest first from the model-space eye (stable, reusing
// the previous order) and fills the index array, three indices a face.
void s_render_cache_update_depth_sorted_tris(s_render_cache* cache, point eye, const model_mesh& mesh);
const std::vector<std::uint16_t>& s_render_cache_get_depth_sorted_tris(const s_render_cache* cache);

s_class* s_cache_get_class();
s_class* s_vertex_cache_get_class();
s_class* s_shadow_cache_get_class();
s_class* s_render_cache_get_class();
void s_cache_register_class();
void s_vertex_cache_register_class();
void s_shadow_cache_register_class();
void s_render_cache_register_class();
