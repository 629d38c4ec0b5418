/*
 * Loads a triangle-strip mesh from a model file, compiles it into an OpenGL display list and draws
 * it in several ways: whole, depth-sorted, light-facing only, or in bump-mapped passes. It also
 * draws shadow volumes and answers collision tests. Data derived per call lives in cache objects
 * reached through the caller's slot, or through a scratch slot freed when the call ends. Those
 * caches are obtained with the model's generation, which every load and unload bumps. When no
 * context is current, the display list is deferred through list_pending, and draw builds it on
 * first use once a context exists.
 */
#include "scene/s_model_obj.h"

#include "core/error_util.h"
#include "platform/fps.h"
#include "scene/gl_caps.h"
#include "scene/gl_state.h"
#include "scene/s_cache.h"
#include "scene/shadow_volume.h"
#include "scene/s_sgnode.h"
#include "objsys/s_script.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>

// The client arrays hand these vectors to OpenGL as packed floats, so the types must hold exactly
// three or two floats with no padding.
static_assert(sizeof(point) == 3 * sizeof(GLfloat) && sizeof(vector) == 3 * sizeof(GLfloat));
static_assert(sizeof(point2d) == 2 * sizeof(GLfloat));

namespace {
s_class* g_class = nullptr;
// Shared by all models, so each load or unload anywhere gets a generation no mesh has had before.
unsigned long g_generation = 0;

// Texture coordinates on unit 1 need the multitexture entry points.
bool can_use_unit1() { return have_multitexture() && gl_procs().glClientActiveTextureARB; }

void set_unit1_texcoords(GLint size, const void* data)
{
    // Switching back to unit 0 afterwards matters because the other glTexCoordPointer calls here
    // are meant for unit 0.
    gl_procs().glClientActiveTextureARB(GL_TEXTURE1_ARB);
    if (data) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(size, GL_FLOAT, 0, data);
    } else {
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    gl_procs().glClientActiveTextureARB(GL_TEXTURE0_ARB);
}

// Points the client arrays at the mesh; unit1: the coordinates for texture unit 1
// (null: the model's UVs again when multitexturing exists, or none).
void bind_arrays(const model_mesh& mesh, const vector* unit1)
{
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, mesh.gl_positions.data());
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, 0, mesh.gl_normals.data());
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, 0, mesh.gl_uvs.data());
    // Without multitexture, unit 1 is left untouched.
    if (!can_use_unit1()) return;
    if (unit1) set_unit1_texcoords(3, unit1);
    else set_unit1_texcoords(2, mesh.gl_uvs.data());
}

void unbind_arrays()
{
    // Unit 1 is cleared first while the client-active switch is still usable, then unit 0's
    // arrays.
    if (can_use_unit1()) set_unit1_texcoords(0, nullptr);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void draw_strips(const model_mesh& mesh)
{
    for (const model_strip& strip : mesh.strips) {
        // Empty strips are skipped rather than drawn with a count of 0.
        if (strip.indices.empty()) continue;
        glDrawElements(GL_TRIANGLE_STRIP, static_cast<GLsizei>(strip.indices.size()), GL_UNSIGNED_SHORT,
                       strip.indices.data());
    }
}

// Compiles the strips into a new display list; 0 when none is available.
unsigned compile_display_list(const model_mesh& mesh)
{
    // Nothing loaded means no list, and draw then draws nothing.
    if (!s_model_have_gl_context() || mesh.gl_positions.empty()) return 0;
    GLuint list = glGenLists(1);
    if (list == 0) {
        print_warning(10, "Out of display lists");
        return 0;
    }
    // The arrays are bound before glNewList because glDrawElements reads the vertex data while
    // compiling, so the list keeps its own copy and no longer needs the mesh arrays.
    bind_arrays(mesh, nullptr);
    glNewList(list, GL_COMPILE);
    draw_strips(mesh);
    glEndList();
    unbind_arrays();
    return list;
}

void delete_display_list(s_model_obj* model)
{
    if (model->display_list && s_model_have_gl_context()) glDeleteLists(model->display_list, 1);
    model->display_list = 0;
}

void draw_bump_pass(const model_mesh& mesh, const std::vector<vector>& unit1)
{
    // Without texture unit 1 the whole pass is skipped, since its per-vertex vectors would have
    // nowhere to go.
    if (!can_use_unit1() || mesh.gl_positions.empty()) return;
    bind_arrays(mesh, unit1.data());
    draw_strips(mesh);
    unbind_arrays();
}

// The culling state a draw asks for, restored through the state manager afterwards.
class cull_face_scope {
public:
    // Records the state as the tgl state manager sees it, so the destructor puts back exactly
    // that, whichever way cull asked.
    explicit cull_face_scope(bool cull) : was_(tglIsEnabled(GL_CULL_FACE))
    {
        if (cull) tglEnable(GL_CULL_FACE);
        else tglDisable(GL_CULL_FACE);
    }
    ~cull_face_scope()
    {
        if (was_) tglEnable(GL_CULL_FACE);
        else tglDisable(GL_CULL_FACE);
    }
    cull_face_scope(const cull_face_scope&) = delete;
    cull_face_scope& operator=(const cull_face_scope&) = delete;

private:
    GLboolean was_;
};

} // namespace

// ---- Loading ----------------------------------------------------------------------

bool s_model_obj_load(s_model_obj* model, const std::string& path)
{
    // Loading the path already loaded keeps the current mesh and list without reading the file
    // again.
    if (!model->filename.empty() && model->filename == path) return true;
    model_mesh fresh;
    // The file is parsed into a separate mesh, so a failed read leaves the current model
    // untouched.
    model_parse_result result = read_model_file(path, fresh);
    for (const std::string& w : result.warnings) print_warning(10, "%s", w.c_str());
    if (!result.ok) {
        print_warning(10, "%s", result.error.c_str());
        return false;
    }
    // The old mesh is unloaded only after a successful parse, which deletes its list and bumps the
    // generation before the new one is set.
    s_model_obj_unload(model);
    model->mesh = std::move(fresh);
    model->filename = path;
    model->generation = ++g_generation;
    model->display_list = compile_display_list(model->mesh);
    // Without a context, compile gave 0, and pending makes draw compile once a context is current.
    model->list_pending = !s_model_have_gl_context();
    return true;
}

void s_model_obj_unload(s_model_obj* model)
{
    delete_display_list(model);
    model->mesh = model_mesh{};
    model->filename.clear();
    model->list_pending = false;
    // Even an unload takes a new generation, so an emptied model never shares one with the mesh it
    // had.
    model->generation = ++g_generation;
}

unsigned s_model_obj_get_display_list(const s_model_obj* model) { return model->display_list; }

const model_mesh& s_model_obj_get_mesh(const s_model_obj* model) { return model->mesh; }

void s_model_obj::on_destroy()
{
    s_model_obj_unload(this);
    s_model::on_destroy();
}

void s_model_obj::recreate_display_list()
{
    // The old name belonged to the old context: forget it, never delete it in the new one.
    display_list = compile_display_list(mesh);
    // If this runs with no context current, the list stays 0 and draw compiles it later.
    list_pending = !s_model_have_gl_context();
}


// ---- Drawing ------------------------------------------------------------------------

void s_model_obj::draw()
{
    // This is the deferred compile for a load or rebuild done while no context was current.
    if (list_pending && s_model_have_gl_context()) {
        display_list = compile_display_list(mesh);
        list_pending = false;
    }
    {
        // The inner block limits the culling change to the list call; the scope restores the
        // previous state before the count.
        cull_face_scope cull(backface_culling);
        if (display_list) glCallList(display_list);
    }
    benchmark_incr_triangle_count(mesh.face_count);
}

model_bounds s_model_obj::get_bounding_volume()
{
    model_bounds b;
    // A mesh with no defined box reports kind none, so no bounding-volume object is made for it.
    if (!mesh.box.defined) return b;
    b.kind = model_bounds_kind::box;
    b.min = mesh.box.min;
    b.max = mesh.box.max;
    return b;
}

namespace {

// The node's cache slot, or a scratch slot emptied again at the end of the call (a draw without a node).
class slot_or_scratch {
public:
    // A null slot points at scratch_, and whatever cache the model puts there is deleted by the
    // destructor, so it lasts only for this call.
    explicit slot_or_scratch(s_object** slot) : slot_(slot ? slot : &scratch_) {}
    ~slot_or_scratch()
    {
        if (scratch_) s_script_objdel(scratch_);
    }
    slot_or_scratch(const slot_or_scratch&) = delete;
    slot_or_scratch& operator=(const slot_or_scratch&) = delete;
    s_object** get() const { return slot_; }

private:
    s_object* scratch_ = nullptr;
    s_object** slot_;
};

} // namespace

void s_model_obj::draw_transparent(point eye, s_object** render_slot)
{
    if (mesh.faces.empty()) return;
    slot_or_scratch slot(render_slot);
    s_render_cache* cache = s_render_cache_obtain(slot.get(), this, generation);
    s_render_cache_update_depth_sorted_tris(cache, eye, mesh);
    const std::vector<std::uint16_t>& indices = s_render_cache_get_depth_sorted_tris(cache);
    bind_arrays(mesh, nullptr);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_SHORT, indices.data());
    unbind_arrays();
    // The indices come in threes, for example 12 indices count as 4 triangles.
    benchmark_incr_triangle_count(int(indices.size() / 3));
}

void s_model_obj::draw_towards_light(vector light_direction, s_object** render_slot)
{
    if (mesh.faces.empty()) return;
    slot_or_scratch slot(render_slot);
    s_render_cache* cache = s_render_cache_obtain(slot.get(), this, generation);
    const std::vector<model_strip_run>& runs = s_render_cache_strips_towards_light(cache, light_direction, mesh);
    // When no face turns towards the light, it returns before touching culling or the client
    // arrays.
    if (runs.empty()) return;
    cull_face_scope cull(backface_culling);
    bind_arrays(mesh, nullptr);
    int triangles = 0;
    for (const model_strip_run& r : runs) {
        // Each run draws count indices starting at offset first in its strip; n strip indices make
        // n - 2 triangles, so a run of 6 adds 4.
        glDrawElements(GL_TRIANGLE_STRIP, r.count, GL_UNSIGNED_SHORT,
                       mesh.strips[size_t(r.strip)].indices.data() + r.first);
        triangles += r.count - 2;
    }
    unbind_arrays();
    benchmark_incr_triangle_count(triangles);
}

void s_model_obj::draw_diffuse_bump_map_pass(vector light_direction, s_object** render_slot)
{
    // Normalised first, so the validity check and the built array both see a unit vector whatever
    // length the caller passed.
    normalize_vector(&light_direction);
    slot_or_scratch slot(render_slot);
    s_render_cache* cache = s_render_cache_obtain(slot.get(), this, generation);
    // The array is rebuilt only when the cache reports that it does not match this light.
    if (!s_render_cache_is_light_array_valid(cache, light_direction, mesh))
        s_render_cache_update_light_array(cache, light_direction, mesh);
    draw_bump_pass(mesh, s_render_cache_get_light_array(cache));
}

void s_model_obj::draw_specular_bump_map_pass(vector light_direction, point eye, s_object** render_slot)
{
    normalize_vector(&light_direction);
    slot_or_scratch slot(render_slot);
    s_render_cache* cache = s_render_cache_obtain(slot.get(), this, generation);
    if (!s_render_cache_is_halfangle_array_valid(cache, light_direction, eye, mesh))
        s_render_cache_update_halfangle_array(cache, light_direction, eye, mesh);
    draw_bump_pass(mesh, s_render_cache_get_halfangle_array(cache));
}

float s_model_obj::shadow_reach(const matrix& world, vector light_direction, float max_length)
{
    // Reach is measured away from the light; a zero or non-numeric direction fails the > 0 test
    // and returns max_length unchanged.
    vector away = scale_vector(-1, light_direction);
    if (!mesh.box.defined || !(normalize_vector(&away) > 0)) return max_length;
    // The qualified name calls the free function with the mesh's model-space box, the world matrix
    // and the terrain-height hook, not this member.
    return ::shadow_reach(world, mesh.box.min, mesh.box.max, away, max_length, scene_get_hooks().terrain_height);
}

void s_model_obj::draw_shadow_volume(const matrix& world, vector light_direction, bool cap, s_object** shadow_slot)
{
    if (mesh.faces.empty()) return;
    const scene_hooks& env = scene_get_hooks();
    slot_or_scratch slot(shadow_slot);
    s_shadow_cache* cache = s_shadow_cache_obtain(slot.get(), this, generation);
    bool rebuilt = false;
    if (!s_shadow_cache_is_shadow_volume_valid(cache, world)) {
        // The length comes from the shadow_length hook, or 0 when the hook is absent, then is
        // limited to what this box can reach.
        float length = shadow_reach(world, light_direction, env.shadow_length ? env.shadow_length() : 0.0f);
        s_shadow_cache_update_shadow_volume(cache, mesh, world, light_direction, length);
        rebuilt = true;
    }
    if (cap) {
        // The caps follow the lit faces, which change only with the volume.
        if (rebuilt || !cache->cap_list) s_shadow_cache_update_shadow_cap(cache, mesh, rebuilt);
        s_shadow_cache_draw_shadow_caps(cache);
    }
    // The caps, when asked for, are drawn before the side volume.
    s_shadow_cache_draw_shadow_volume(cache);
}

// ---- Collision --------------------------------------------------------------------

bool s_model_obj_collide(s_model_obj* model, const matrix& world, point centre, float radius, bool two_sided,
                         model_world_cache* cache, model_contacts* result)
{
    // An unloaded model, whose filename is empty, never collides.
    if (!model || model->filename.empty()) return false;
    // A true return means refresh rebuilt the world-space vertices, which is counted as a vertex
    // rebuild.
    if (model_world_cache_refresh(*cache, model->mesh, model->generation, world)) s_cache_count_vertex_rebuild();
    return model_collide_sphere(*cache, centre, radius, two_sided, *result);
}

bool s_model_obj_camera_collide(s_model_obj* model, const matrix& world, ray r, model_world_cache* cache,
                                float* distance)
{
    if (!model || model->filename.empty()) return false;
    if (model_world_cache_refresh(*cache, model->mesh, model->generation, world)) s_cache_count_vertex_rebuild();
    return model_ray_test(*cache, r, distance);
}

// ---- Script interface ---------------------------------------------------------------

namespace {

bool set_filename(s_model_obj& m, const std::string& path)
{
    // An empty path is how a script unloads through the property; it always succeeds.
    if (path.empty()) {
        s_model_obj_unload(&m);
        return true;
    }
    if (s_model_obj_load(&m, path)) return true;
    s_script_set_error_msg("failed to load '%s'", path.c_str());
    return false;
}

point list_point(const s_cmd& cmd, int index)
{
    const std::vector<float>& v = s_cmd_get_scalar_list(cmd, index);
    // Each argument read here is declared with exactly three scalars, so v has indices 0 to 2.
    return {v[0], v[1], v[2]};
}

} // namespace

s_class* s_model_obj_get_class() { return g_class; }

void s_model_obj_register_class()
{
    // All five test_ray_tri arguments share this three-scalar description and differ only in name.
    s_input_arg_desc vec3{s_type::scalar_list, 3, ""};
    auto arg = [vec3](const char* name) {
        s_input_arg_desc d = vec3;
        d.description = name;
        return d;
    };
    g_class =
        s_class_def<s_model_obj>("s_model_obj", "A polygonal model", s_model_get_class())
            .property<s_type::integer>("display_list", "Display list", s_access::r,
                                       [](s_model_obj& m) { return static_cast<int>(m.display_list); }, nullptr)
            .property<s_type::filename>("filename", "Model file name", s_access::rw,
                                        [](s_model_obj& m) { return m.filename; }, set_filename)
            .property<s_type::integer>("num_faces", "Number of polygons", s_access::r,
                                       [](s_model_obj& m) { return m.mesh.face_count; }, nullptr)
            .member("backface_culling", "Should we cull backfaces for this model?", &s_model_obj::backface_culling)
            .method("load", "Load a model file", "True if load succeeds, False otherwise",
                    {{s_type::string, 1, "filename"}},
                    [](s_model_obj& m, s_cmd& cmd) {
                        const std::string& path = s_cmd_get_string(cmd, 0);
                        // On failure the script gets an error message and false, with no bool put
                        // in the command.
                        if (!s_model_obj_load(&m, path)) {
                            s_script_set_error_msg("failed to load '%s'", path.c_str());
                            return false;
                        }
                        s_cmd_put_bool(cmd, true);
                        return true;
                    })
            .method("unload", "Free up memory used by model", "True if load succeeds, False otherwise", {},
                    [](s_model_obj& m, s_cmd& cmd) {
                        s_model_obj_unload(&m);
                        s_cmd_put_bool(cmd, true);
                        return true;
                    })
            .method("test_ray_tri", "Test ray intersect triangle", "distance",
                    {arg("v1"), arg("v2"), arg("v3"), arg("ray_start"), arg("ray_dir")},
                    [](s_model_obj&, s_cmd& cmd) {
                        point start = list_point(cmd, 3), dir = list_point(cmd, 4);
                        // The direction is copied into the ray as given, without normalising.
                        ray r{start, {dir.x, dir.y, dir.z}};
                        s_cmd_put_scalar(cmd, model_test_ray_triangle(list_point(cmd, 0), list_point(cmd, 1),
                                                                      list_point(cmd, 2), r));
                        return true;
                    })
            .register_class();
}
