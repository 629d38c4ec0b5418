/*
 * Implements the per-node caches: a shared slot rule decides whether a slot's cache can be reused
 * or must be replaced, then each kind refreshes its contents only when the exact inputs it records
 * differ. Shadow volumes and caps are compiled into display lists tagged with a context counter,
 * so lists from a replaced OpenGL context are forgotten rather than deleted or called. Render
 * caches hold per-vertex tangent-space vectors, lit strip pieces and a persistent back-to-front
 * face order, and the half-angle array is built from the light array. Every rebuild bumps one
 * shared tally.
 */
#include "scene/s_cache.h"

#include "objsys/s_class.h"
#include "objsys/s_script.h"
#include "platform/fps.h"
#include "scene/gl_state.h"
#include "scene/s_model.h"
#include "scene/shadow_volume.h"

#include <GL/gl.h>

#include <cmath>

namespace {
// Null until the matching register function runs; obtain passes them to the object system when it
// creates a cache.
s_class* g_cache_class = nullptr;
s_class* g_vertex_cache_class = nullptr;
s_class* g_shadow_cache_class = nullptr;
s_class* g_render_cache_class = nullptr;
// One tally for all caches of all nodes; s_cache_rebuilds hands out a reference, so readers see
// later increments too.
cache_rebuild_counts g_rebuilds;
// Bumped when the OpenGL context is replaced; lists of an older one are never deleted.
unsigned long g_context = 1;

// Reuses *slot only when it is a T made for this model at this serial; anything else in the slot,
// even a cache of another kind, is deleted. Example: a render cache made at serial 3, asked for at
// serial 4, is replaced by a fresh unnamed, parentless cache stamped with serial 4.
template <class T>
T* obtain(s_object** slot, s_object* model, unsigned long serial, s_class* cls)
{
    auto* cache = dynamic_cast<T*>(*slot);
    if (cache && cache->model == model && cache->model_serial == serial) return cache;
    if (*slot) s_script_objdel(*slot);
    *slot = nullptr;
    cache = s_script_objnew_as<T>(nullptr, nullptr, cls);
    cache->model = model;
    cache->model_serial = serial;
    *slot = cache;
    return cache;
}

// A list of an older context is only forgotten, never passed to glDeleteLists. The name is always
// zeroed, so the draw functions skip it afterwards.
void delete_list(unsigned& list, unsigned long context)
{
    if (list && context == g_context && s_model_have_gl_context()) glDeleteLists(list, 1);
    list = 0;
}

// A fresh display-list name in place of *list; false (and the failure flag set) when none is left.
bool renew_list(s_shadow_cache* cache, unsigned& list)
{
    // Frees the old name first, so a slot never holds more than one list.
    delete_list(list, cache->context);
    // Without a context the name stays 0 and the draw functions do nothing.
    if (!s_model_have_gl_context()) return false;
    list = glGenLists(1);
    if (list == 0) {
        cache->failed = true;
        return false;
    }
    // The tag lets the draw functions and delete_list accept this cache's lists under the current
    // context.
    cache->context = g_context;
    return true;
}

// Exact float equality: any change in a component, however small, counts as a new input and forces
// a rebuild.
bool same(vector a, vector b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
bool same(point a, point b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

} // namespace

const cache_rebuild_counts& s_cache_rebuilds() { return g_rebuilds; }
void s_cache_reset_rebuilds() { g_rebuilds = {}; }
void s_cache_count_vertex_rebuild() { ++g_rebuilds.vertex; }

s_vertex_cache* s_vertex_cache_obtain(s_object** slot, s_object* model, unsigned long serial)
{
    return obtain<s_vertex_cache>(slot, model, serial, g_vertex_cache_class);
}

s_shadow_cache* s_shadow_cache_obtain(s_object** slot, s_object* model, unsigned long serial)
{
    return obtain<s_shadow_cache>(slot, model, serial, g_shadow_cache_class);
}

s_render_cache* s_render_cache_obtain(s_object** slot, s_object* model, unsigned long serial)
{
    return obtain<s_render_cache>(slot, model, serial, g_render_cache_class);
}

// ---- Shadow cache -------------------------------------------------------------------

void s_shadow_cache::on_destroy()
{
    delete_list(volume_list, context);
    delete_list(cap_list, context);
    s_cache::on_destroy();
}

void s_shadow_cache_context_lost() { ++g_context; }

// Only the matrix is compared; the light direction and shadow length are not stored, so callers
// that change them must call the update themselves.
bool s_shadow_cache_is_shadow_volume_valid(const s_shadow_cache* cache, const matrix& world)
{
    return cache->built && matrix_cmp(cache->world, world);
}

void s_shadow_cache_update_shadow_volume(s_shadow_cache* cache, const model_mesh& mesh, const matrix& world,
                                         vector towards_light, float shadow_length)
{
    ++g_rebuilds.shadow_volume;
    if (cache->built) ++g_rebuilds.shadow_volume_moved;
    cache->built = true;
    cache->world = world;
    cache->failed = false;
    cache->volume_triangles = 0;
    // The caps follow the lit faces of the previous extrusion, so their list is dropped and
    // cap_triangles zeroed until s_shadow_cache_update_shadow_cap runs again.
    delete_list(cache->cap_list, cache->context);
    cache->cap_triangles = 0;
    // A singular placement has no direction to extrude along: the node casts nothing.
    cache->extrudable = shadow_extrusion(world, towards_light, shadow_length, &cache->extrusion);
    if (!cache->extrudable) {
        delete_list(cache->volume_list, cache->context);
        cache->lit.clear();
        return;
    }
    // Computed before a list is requested, so a later cap update can reuse it even when no list
    // could be made.
    cache->lit = shadow_lit_faces(mesh, cache->extrusion);
    // On failure volume_list stays 0 and built stays true, so the same matrix counts as valid and
    // draws nothing until the matrix changes.
    if (!renew_list(cache, cache->volume_list)) return;
    std::vector<point> quads = shadow_silhouette_quads(mesh, cache->lit, cache->extrusion);
    glNewList(cache->volume_list, GL_COMPILE);
    // Each strip P(j+1), P(j), P(j+1)+e, P(j)+e as one quad of the same winding.
    glBegin(GL_QUADS);
    // Four points per quad; a trailing group of fewer than four is skipped. Emitting corners 0, 1,
    // 3, 2 gives P(j+1), P(j), P(j)+e, P(j+1)+e, which is the quad's perimeter order.
    for (size_t q = 0; q + 3 < quads.size(); q += 4)
        for (size_t k : {0, 1, 3, 2}) glVertex3f(quads[q + k].x, quads[q + k].y, quads[q + k].z);
    glEnd();
    glEndList();
    // Each quad counts as two triangles: 12 points are 3 quads, so 6 triangles.
    cache->volume_triangles = int(quads.size() / 2);
}

void s_shadow_cache_update_shadow_cap(s_shadow_cache* cache, const model_mesh& mesh, bool lit_current)
{
    // Nothing is capped without an extrusion, and this does not count as a rebuild.
    if (!cache->extrudable) return;
    ++g_rebuilds.shadow_cap;
    // The size check also forces a recompute when the lit array does not match the mesh's face
    // count.
    if (!lit_current || cache->lit.size() != mesh.faces.size())
        cache->lit = shadow_lit_faces(mesh, cache->extrusion);
    cache->cap_triangles = 0;
    if (!renew_list(cache, cache->cap_list)) return;
    std::vector<std::uint16_t> indices = shadow_cap_indices(mesh, cache->lit);
    glNewList(cache->cap_list, GL_COMPILE);
    glBegin(GL_TRIANGLES);
    for (std::uint16_t i : indices) glVertex3f(mesh.gl_positions[i].x, mesh.gl_positions[i].y, mesh.gl_positions[i].z);
    glEnd();
    glEndList();
    // Three indices make one triangle.
    cache->cap_triangles = int(indices.size() / 3);
}

void s_shadow_cache_draw_shadow_volume(const s_shadow_cache* cache)
{
    // Lists from a replaced context are skipped because their names may mean nothing in the
    // current one.
    if (!cache->volume_list || cache->context != g_context) return;
    glCallList(cache->volume_list);
    benchmark_incr_triangle_count(cache->volume_triangles);
}

void s_shadow_cache_draw_shadow_caps(const s_shadow_cache* cache)
{
    if (!cache->cap_list || cache->context != g_context) return;
    glCallList(cache->cap_list);
    // The second call, moved along the extrusion, draws the far cap with the same winding, so the
    // culled face is swapped for it and swapped back afterwards. Both copies are counted, hence
    // twice cap_triangles.
    tglSwapCulledFace();
    glPushMatrix();
    glTranslatef(cache->extrusion.x, cache->extrusion.y, cache->extrusion.z);
    glCallList(cache->cap_list);
    glPopMatrix();
    tglSwapCulledFace();
    benchmark_incr_triangle_count(2 * cache->cap_triangles);
}

// ---- Render cache -------------------------------------------------------------------

bool s_render_cache_is_light_array_valid(const s_render_cache* cache, vector light, const model_mesh& mesh)
{
    // The size check catches a mesh whose vertex count differs from the one the array was built
    // for.
    return cache->light_valid && cache->light_array.size() == mesh.gl_positions.size() &&
           same(cache->light_for, light);
}

void s_render_cache_update_light_array(s_render_cache* cache, vector light, const model_mesh& mesh)
{
    ++g_rebuilds.light;
    size_t n = mesh.gl_positions.size();
    cache->light_array.resize(n);
    // Dot products with the vertex's tangent, binormal and normal express L in that vertex's
    // frame. L is not normalised here, so its length scales every entry.
    for (size_t i = 0; i < n; ++i)
        cache->light_array[i] = {dot_product(light, mesh.tangents[i]), dot_product(light, mesh.binormals[i]),
                                 dot_product(light, mesh.gl_normals[i])};
    cache->light_for = light;
    cache->light_valid = true;
    cache->half_valid = false;  // it reads the light array
}

const std::vector<vector>& s_render_cache_get_light_array(const s_render_cache* cache) { return cache->light_array; }

const std::vector<model_strip_run>& s_render_cache_strips_towards_light(s_render_cache* cache, vector light,
                                                                        const model_mesh& mesh)
{
    // Keyed on the light as passed in, before the normalisation below, so the same direction at
    // another length triggers a rebuild.
    if (cache->lit_valid && same(cache->lit_for, light)) return cache->lit_runs;
    ++g_rebuilds.lit_faces;
    cache->lit_for = light;
    // The margin keeps triangles at the edge of the light, where the renderer's
    // own product in eye space might come out a hair above zero.
    normalize_vector(&light);
    // A vertex counts as facing the light when N·L > -0.001 with L normalised. For example, N·L =
    // -0.0005 still counts.
    constexpr float k_margin = -1e-3f;
    auto towards = [&](std::uint16_t i) { return dot_product(mesh.gl_normals[i], light) > k_margin; };
    cache->lit_runs.clear();
    for (size_t s = 0; s < mesh.strips.size(); ++s) {
        const std::vector<std::uint16_t>& idx = mesh.strips[s].indices;
        // A strip of n indices holds n - 2 triangles, and triangle k uses indices k, k+1 and k+2.
        // A strip with fewer than three indices adds no run.
        int triangles = int(idx.size()) - 2;
        int run = -1;  // first triangle of the open run
        // The extra pass at k == triangles is never lit, which closes a run that reaches the end
        // of the strip.
        for (int k = 0; k <= triangles; ++k) {
            bool lit = k < triangles && (towards(idx[size_t(k)]) || towards(idx[size_t(k) + 1]) ||
                                         towards(idx[size_t(k) + 2]));
            // Rounding the start down to even keeps the strip's winding. For example, a run first
            // lit at triangle 5 starts at 4 and carries one unlit triangle along.
            if (lit && run < 0) run = k - k % 2;
            if (!lit && run >= 0) {
                // Triangles run to k-1 need indices run to k+1. Example: run 4 closed at k 7 gives
                // 5 indices, covering triangles 4, 5 and 6.
                cache->lit_runs.push_back({int(s), run, k - run + 2});
                run = -1;
            }
        }
    }
    cache->lit_valid = true;
    return cache->lit_runs;
}

bool s_render_cache_is_halfangle_array_valid(const s_render_cache* cache, vector light, point eye,
                                             const model_mesh& mesh)
{
    return cache->half_valid && cache->halfangle_array.size() == mesh.gl_positions.size() &&
           same(cache->half_light_for, light) && same(cache->half_eye_for, eye);
}

void s_render_cache_update_halfangle_array(s_render_cache* cache, vector light, point eye, const model_mesh& mesh)
{
    // A stale light array is rebuilt first, which clears half_valid; the flag is set again at the
    // end of this function.
    if (!s_render_cache_is_light_array_valid(cache, light, mesh)) s_render_cache_update_light_array(cache, light, mesh);
    ++g_rebuilds.halfangle;
    size_t n = mesh.gl_positions.size();
    cache->halfangle_array.resize(n);
    for (size_t i = 0; i < n; ++i) {
        // The vertex-to-eye vector is put into the vertex's frame and normalised before the light
        // entry is added, and the sum is normalised again.
        vector to_eye = subtract_points(eye, mesh.gl_positions[i]);
        vector h{dot_product(to_eye, mesh.tangents[i]), dot_product(to_eye, mesh.binormals[i]),
                 dot_product(to_eye, mesh.gl_normals[i])};
        normalize_vector(&h);
        h = add_vectors(h, cache->light_array[i]);
        normalize_vector(&h);
        cache->halfangle_array[i] = h;
    }
    cache->half_light_for = light;
    cache->half_eye_for = eye;
    cache->half_valid = true;
}

const std::vector<vector>& s_render_cache_get_halfangle_array(const s_render_cache* cache)
{
    return cache->halfangle_array;
}

void s_render_cache_update_depth_sorted_tris(s_render_cache* cache, point eye, const model_mesh& mesh)
{
    std::vector<depth_sorted_tri>& tris = cache->tris;
    // The face list is rebuilt only when the face count changes. Otherwise the previous frame's
    // order is the starting point for the sort.
    if (tris.size() != mesh.faces.size()) {
        // Newest first: the list starts in reverse face order.
        tris.assign(mesh.faces.size(), {});
        for (size_t f = 0; f < mesh.faces.size(); ++f) {
            const model_face& face = mesh.faces[f];
            point c{0, 0, 0};
            for (int i = 0; i < 3; ++i) {
                point p = mesh.gl_positions[face.indices[i]];
                // Summing thirds of each corner gives the centroid. For example, corners at x = 0,
                // 3 and 6 give x = 3.
                c = {c.x + p.x / 3, c.y + p.y / 3, c.z + p.z / 3};
            }
            tris[mesh.faces.size() - 1 - f] = {int(f), c, 0};
        }
    }
    for (depth_sorted_tri& t : tris) {
        vector d = subtract_points(eye, t.centroid);
        t.distance = std::sqrt(dot_product(d, d));
    }
    // Stable insertion sort, farthest first: nearly sorted from the last frame, so about one pass.
    for (size_t i = 1; i < tris.size(); ++i) {
        // A triangle no farther than its predecessor is already in place. Equal distances never
        // move, which keeps the sort stable.
        if (!(tris[i].distance > tris[i - 1].distance)) continue;
        depth_sorted_tri moving = tris[i];
        size_t j = i;
        while (j > 0 && tris[j - 1].distance < moving.distance) {
            tris[j] = tris[j - 1];
            --j;
        }
        tris[j] = moving;
    }
    // Three indices per face, in the sorted order, ready for a single draw of the whole mesh.
    cache->sorted_indices.resize(3 * tris.size());
    for (size_t k = 0; k < tris.size(); ++k)
        for (int i = 0; i < 3; ++i) cache->sorted_indices[3 * k + size_t(i)] = mesh.faces[size_t(tris[k].face)].indices[i];
}

const std::vector<std::uint16_t>& s_render_cache_get_depth_sorted_tris(const s_render_cache* cache)
{
    return cache->sorted_indices;
}

// ---- Classes ------------------------------------------------------------------------

s_class* s_cache_get_class() { return g_cache_class; }
s_class* s_vertex_cache_get_class() { return g_vertex_cache_class; }
s_class* s_shadow_cache_get_class() { return g_shadow_cache_class; }
s_class* s_render_cache_get_class() { return g_render_cache_class; }

void s_cache_register_class()
{
    // The base is not script-creatable. The derived classes take g_cache_class as their parent, so
    // this must run before their registrations.
    g_cache_class = s_class_def<s_cache>("s_cache", "cache virtual base class", s_object_get_class())
                        .not_script_creatable()
                        .register_class();
}

void s_vertex_cache_register_class()
{
    g_vertex_cache_class =
        s_class_def<s_vertex_cache>("s_vertex_cache", "vertex cache", g_cache_class).register_class();
}

void s_shadow_cache_register_class()
{
    g_shadow_cache_class =
        s_class_def<s_shadow_cache>("s_shadow_cache", "cache for shadow volume display lists", g_cache_class)
            .register_class();
}

void s_render_cache_register_class()
{
    g_render_cache_class =
        s_class_def<s_render_cache>("s_render_cache", "cache for rendering objects", g_cache_class).register_class();
}
