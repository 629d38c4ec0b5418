/*
 * Manages the course object: it owns the heightmap child, the course lights, the leader's progress
 * log and a cached list of scene nodes that need per-frame updates. s_course_reset clears game
 * state, flushes the script containers and returns every course-owned field to its default.
 * s_course_try_load calls reset first, runs the course directory's course.tcl, checks the loaded
 * surface, then builds normals, GL arrays and the quadtree in that order. Mirroring flips the
 * heightmap, everything placed on it and the start point's x, then rebuilds the quadtree.
 * s_course_register_class exposes the fields to scripts as members and properties.
 */
#include "course/s_course.h"
#include "course/hooks.h"
#include "anim/s_event.h"

#include "core/debug.h"
#include "core/error_util.h"
#include "config/game_state.h"
#include "course/fog.h"
#include "course/s_heightmap.h"
#include "course/s_terrain.h"
#include "config/game_config.h"
#include "core/file_util.h"
#include "objsys/s_class.h"
#include "objsys/s_script.h"
#include "scene/s_sgnode.h"
#include "scene/s_object3d.h"
#include "core/string_util.h"

#include <GL/glx.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Set by s_course_register_class and returned by s_course_get_class; null until registration.
s_class* g_class = nullptr;

// Null when the path is unknown or names no object; otherwise whatever as_container gives.
s_container* lookup_container(const char* path)
{
    s_object* obj = nullptr;
    if (!s_script_lookup_object(path, &obj) || !obj) return nullptr;
    return obj->as_container();
}

// Flushes the existing containers among paths until a whole pass deletes nothing.
void flush_until_quiet(std::initializer_list<const char*> paths)
{
    // Ends only after a full pass in which no flush deletes anything.
    for (;;) {
        int deleted = 0;
        for (const char* p : paths)
            if (s_container* c = lookup_container(p)) deleted += s_container_flush(c);
        if (deleted == 0) return;
    }
}

// Warns when the container exists and still has children; true when it is empty or missing.
bool check_empty(const char* path, const char* warning)
{
    s_container* c = lookup_container(path);
    if (!c || s_container_num_children(c) == 0) return true;
    print_warning(10, "%s", warning);
    return false;
}

// Runs a palette's "delete_all_mapping" method, whatever its class, when the palette exists.
void clear_palette(const char* path)
{
    s_object* obj = nullptr;
    if (!s_script_lookup_object(path, &obj) || !obj) return;
    // Terrain palettes use their own function; other palettes run the script method with an empty
    // command, and nothing happens when their class lacks it.
    if (auto* tp = dynamic_cast<s_terrain_palette*>(obj)) return s_terrain_palette_delete_all_mappings(tp);
    s_method* m = s_class_lookup_method(obj->my_class(), "delete_all_mapping");
    s_cmd cmd;
    if (m) m->desc.fn(*obj, cmd);
}

void check_leftovers()
{
    check_empty(":scene", "Scene graph not empty after course reset");
    check_empty(":reset_points", "Reset points not empty after course reset");
    check_empty(":start_points", "Start points not empty after course reset");
    check_empty(":characters", "Some characters not flushed after course reset");
    check_empty(":objects", "Some objects not flushed after course reset");
    // Terrain indices are reset only when no terrain survived the flush.
    if (check_empty(":terrains", "Some terrains not flushed on course reset")) s_terrain_reset_indices();
    check_empty(":actions:animations", "Some animation actions not flushed after course reset");
    check_empty(":anim", "Some animations not flushed after course reset");
    check_empty(":collidables", "Some collidables not flushed after course reset");
    check_empty(":collision_responses", "Some collisions responses not flushed after course reset");
    check_empty(":players", "Some players not flushed after course reset");
}

bool gl_context_current() { return glXGetCurrentContext() != nullptr; }

// The script-loaded surface must be complete before anything derives from it.
bool check_surface(s_course* course, const char* dir, std::string* error)
{
    const s_heightmap* hm = course->heightmap.get();
    // Checked in order: elevations exist, the terrain grid has one entry per elevation, then every
    // terrain number is usable; the first failure is reported.
    if (!s_heightmap_has_elevations(hm)) {
        *error = zv_asprintf("course '%s' loaded no elevation bitmap", dir);
        return false;
    }
    if (hm->terrain_types.size() != hm->elevations.size()) {
        *error = zv_asprintf("course '%s' loaded no terrain bitmap matching its elevation bitmap", dir);
        return false;
    }
    std::string why;
    if (!s_heightmap_check_terrain_numbers(hm, &why)) {
        *error = zv_asprintf("course '%s': %s", dir, why.c_str());
        return false;
    }
    return true;
}

// Lifts the 2D start point to 3D with the surface height. Stored start {10, 30} gives (10, h(10,
// -30), -30), because the getter negates the second value.
point start_point_3d(s_course* course)
{
    point2d s = s_course_get_start_pt(course);
    return {s.x, s_heightmap_get_height(course->heightmap.get(), s.x, s.y), s.y};
}

// ---- Properties ----

using light_colour = std::array<float, 4> course_light::*;

// Registers "lightI_on" plus four 4-float lists for light I, such as "light2_diffuse". The index
// is captured by value, because the getters and setters outlive this call.
void light_properties(s_class_def<s_course>& def, int i)
{
    std::string n = "light" + std::to_string(i) + "_";
    size_t k = size_t(i);
    def.property<s_type::boolean>(
        n + "on", "on/off state", s_access::rw, [k](s_course& c) { return c.lights[k].on; },
        [k](s_course& c, const bool& v) { return c.lights[k].on = v, true; });
    // Captures def and n by reference, which is enough because it runs only inside this call;
    // field picks which array of the light it exposes.
    auto colour = [&](const char* suffix, const char* desc, light_colour field) {
        def.property<s_type::scalar_list>(
            n + suffix, desc, s_access::rw,
            [k, field](s_course& c) {
                const auto& a = c.lights[k].*field;
                return std::vector<float>(a.begin(), a.end());
            },
            [k, field](s_course& c, const std::vector<float>& v) {
                auto& a = c.lights[k].*field;
                // Copies at most four values: a shorter list leaves the remaining components
                // unchanged, and a longer one is truncated.
                std::copy_n(v.begin(), std::min<size_t>(4, v.size()), a.begin());
                return true;
            },
            4);
    };
    colour("ambient", "ambient light", &course_light::ambient);
    colour("diffuse", "diffuse light", &course_light::diffuse);
    colour("specular", "specular light", &course_light::specular);
    colour("position", "light position", &course_light::position);
}

bool set_start_pt(s_course& c, const std::vector<float>& v)
{
    float pw = 0, pl = 0;
    s_heightmap_get_play_dimensions(c.heightmap.get(), &pw, &pl);
    // Needs exactly two values with 0 ≤ x ≤ play width and 0 ≤ y ≤ play length; the negated
    // comparisons also reject NaN.
    if (v.size() != 2 || !(v[0] >= 0) || !(v[1] >= 0) || v[0] > pw || v[1] > pl)
        return s_script_set_error_msg("Course start point is out of bounds"), false;
    c.start_pt = {v[0], v[1]};
    return true;
}

std::vector<float> to_vec(const std::array<float, 4>& a) { return {a.begin(), a.end()}; }

} // namespace

// ---- Object life ----

namespace {
}


// Creates the heightmap as a script child named "heightmap" and keeps a reference to it; lights
// are reset without touching GL.
void s_course::on_create()
{
    s_container::on_create();
    course_lights_reset(lights, false);
    s_object* hm = s_script_objnew(this, "heightmap", s_heightmap_get_class());
    heightmap = s_ref<s_heightmap>(dynamic_cast<s_heightmap*>(hm));
    shadow_length = 40.0f;
}

void s_course::on_destroy()
{
    // References are dropped before the base teardown runs.
    heightmap.reset();
    update_nodes.clear();
    progress_log.clear();
    s_container::on_destroy();
}

bool s_course::can_delete()
{
    // The course's own hold on its child must not keep the course alive.
    s_heightmap* hm = heightmap.get();
    if (hm) s_object_decr_ref_count(hm);
    bool ok = s_container::can_delete();
    if (hm) s_object_incr_ref_count(hm);
    return ok;
}

namespace {

// The roots under which scripts place things on the course, in mirroring order.
std::vector<s_sgnode*> placed_roots()
{
    // Roots that are missing or are not scene-graph nodes are skipped.
    std::vector<s_sgnode*> roots;
    for (const char* path : {":scene", ":start_points", ":reset_points", ":ai_targets"}) {
        s_object* obj = nullptr;
        if (s_script_lookup_object(path, &obj))
            if (auto* node = dynamic_cast<s_sgnode*>(obj)) roots.push_back(node);
    }
    return roots;
}

// Depth first, parent before children, into scene-graph children only.
void collect_update_nodes(s_sgnode* node, std::vector<s_ref<s_object>>& out)
{
    // Pre-order, so every parent appears in the list before its children.
    if (s_sgnode_needs_update(node)) out.emplace_back(node);
    for (s_sgnode* child : node->node_children) collect_update_nodes(child, out);
}

void collect_update_nodes(s_course* course)
{
    // Rebuilt from :scene alone; without a :scene node the list stays empty.
    course->update_nodes.clear();
    s_object* scene = nullptr;
    if (s_script_lookup_object(":scene", &scene))
        if (auto* root = dynamic_cast<s_sgnode*>(scene)) collect_update_nodes(root, course->update_nodes);
}

} // namespace

// ---- Reset and load ----

void s_course_reset(s_course* course)
{
    // Clears events, progress, cached nodes and clocks first, then palettes, and then lets the
    // hooks release players and characters before the containers are flushed.
    s_event_remove_game_and_animation_events();
    course->progress_log.clear();
    course->progress_capacity = 0;
    course->update_nodes.clear();
    g_game.game_time = 0;
    g_game.animation_time = 0;
    clear_palette(":palette");
    clear_palette(":terrain_palette");
    const course_hooks& hooks = course_get_hooks();
    if (hooks.release_players) hooks.release_players();
    if (hooks.unload_characters) hooks.unload_characters();
    flush_until_quiet({":scene", ":trophy", ":characters", ":reset_points", ":start_points", ":octree", ":objects",
                       ":terrains", ":actions", ":anim", ":collidables", ":collision_responses", ":players"});
    if (hooks.octree_flush) hooks.octree_flush();
    check_leftovers();

    // Resets the start point. The roots are returned to the origin with unit scale.
    course->start_pt = {0, 0};
    // A mirrored course leaves its roots mirrored; the next one is placed un-mirrored.
    for (s_sgnode* root : placed_roots()) {
        s_sgnode_set_position(root, {0, 0, 0});
        s_sgnode_set_scale(root, {1, 1, 1});
    }
    // The data is about to go: only the flag is cleared, nothing is rebuilt.
    course_lights_reset(course->lights, gl_context_current());
    if (hooks.reset_surface_effects) hooks.reset_surface_effects();
    reset_fog();
    course->particle_colour = {1, 1, 1, 1};
    // Name and author become unset, so their getters return null.
    course->course_name.reset();
    course->author.reset();
    s_heightmap_reset(course->heightmap.get());
    course->shadow_length = 40.0f;
    course->loaded = false;
}

// Accepts one path component: "alpine" passes; "", ".", ".." and "a/b" fail.
bool s_course_is_plain_name(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

std::string s_course_dir_path(const std::string& name) { return std::string(getparam_data_dir()) + "/courses/" + name; }

bool s_course_try_load(s_course* course, const char* course_dir, bool build, std::string* error)
{
    // Resets even when the name is rejected, so a failed load always leaves an empty course.
    s_course_reset(course);
    if (!course_dir || !s_course_is_plain_name(course_dir)) {
        *error = zv_asprintf("bad course directory name '%s'", course_dir ? course_dir : "");
        return false;
    }
    std::string dir = s_course_dir_path(course_dir);
    if (!dir_exists(dir.c_str())) {
        *error = zv_asprintf("course directory %s not found", dir.c_str());
        return false;
    }
    std::string previous;
    // course.tcl is evaluated inside the course directory. Its result and errorInfo are copied
    // before the previous directory is restored.
    change_dir(dir.c_str(), &previous);
    s_object3d_seed_sizes(1);
    Tcl_Interp* interp = s_script_get_interp();
    int rc = Tcl_EvalFile(interp, "course.tcl");
    std::string result = Tcl_GetStringResult(interp);
    const char* info = Tcl_GetVar(interp, "errorInfo", TCL_GLOBAL_ONLY);
    std::string trace = info ? info : "";
    change_dir(previous.c_str(), nullptr);
    if (rc != TCL_OK) {
        *error = zv_asprintf("error evaluating %s/%s: %s\nTcl Stack Trace:\n%s", dir.c_str(), "course.tcl",
                             result.c_str(), trace.c_str());
        // What the script made before it failed must not pass for a course.
        s_course_reset(course);
        return false;
    }
    if (!check_surface(course, course_dir, error)) {
        s_course_reset(course);
        return false;
    }

    // Players are created only after the surface checks pass. Normals and the GL array come before
    // the quadtree, and the quadtree is started at the 3D start point.
    if (const auto& create_players = course_get_hooks().create_players) create_players();
    s_heightmap* hm = course->heightmap.get();
    s_heightmap_calc_normals(hm);
    s_heightmap_init_gl_array(hm);
    s_heightmap_init_quadtree(hm, build, start_point_3d(course));
    course->loaded = true;
    // Flushed only once the course is marked loaded.
    flush_until_quiet({":models", ":textures", ":music", ":sounds"});
    // One slot per two length units, rounded, plus five: length 300.4 gives int(150.7) = 150, so
    // 155 records.
    course->progress_capacity = size_t(int(hm->length * 0.5f + 0.5f)) + 5;
    course->progress_log.reserve(course->progress_capacity);
    collect_update_nodes(course);
    return true;
}

void s_course_load(s_course* course, const char* course_dir, bool build)
{
    std::string error;
    // Any load failure goes to handle_error with level 1 and the collected message.
    if (!s_course_try_load(course, course_dir, build, &error)) handle_error(1, "%s", error.c_str());
}

// ---- Accessors ----

void s_course_set_loading(s_course* course, bool loading) { course->loading = loading; }
bool s_course_is_loaded(const s_course* course) { return course->loaded; }
bool s_course_has_surface(const s_course* course)
{
    return course && s_heightmap_has_elevations(course->heightmap.get());
}

// start_pt stores a non-negative distance downhill, and the world z falls that way, so {10, 30}
// returns {10, -30}.
point2d s_course_get_start_pt(const s_course* course) { return {course->start_pt[0], -course->start_pt[1]}; }

const char* s_course_get_name(const s_course* course)
{
    return course->course_name ? course->course_name->c_str() : nullptr;
}

const char* s_course_get_author(const s_course* course) { return course->author ? course->author->c_str() : nullptr; }

s_heightmap* s_course_get_heightmap(const s_course* course) { return course->heightmap.get(); }

void s_course_set_heightmap(s_course* course, s_heightmap* hm) { course->heightmap = s_ref<s_heightmap>(hm); }

// Null when :course is unknown or is not a course.
s_course* s_course_get_fixed()
{
    s_object* obj = nullptr;
    if (!s_script_lookup_object(":course", &obj)) return nullptr;
    return dynamic_cast<s_course*>(obj);
}

// ---- Mirroring ----

bool s_course_get_mirroring(const s_course* course) { return course->heightmap && course->heightmap->mirrored; }

void s_course_set_mirroring(s_course* course, bool on)
{
    s_heightmap* hm = course->heightmap.get();
    // Does nothing without a heightmap or when it is already in the requested state.
    if (!hm || hm->mirrored == on) return;
    s_heightmap_mirror(hm);
    // Everything placed on the course follows the surface: the objects, and
    // also the start points, reset points and racing lines, or racers would
    // start, reset and steer on the other side of a mirrored course.
    for (s_sgnode* root : placed_roots()) s_sgnode_mirror(root);
    // Start x is reflected across the width: width 200, x 50 becomes 150.
    course->start_pt[0] = hm->width - course->start_pt[0];
    // The old tree is always dropped; a new one is built, with warm-up, only when there are
    // elevations.
    s_heightmap_reset_quadtree(hm);
    if (s_heightmap_has_elevations(hm)) {
        print_debug(DEBUG_QUADTREE, "mirroring quadtree");
        s_heightmap_init_quadtree(hm, true, start_point_3d(course));
    }
}

// ---- Lights ----

course_light_set& s_course_get_lights(s_course* course) { return course->lights; }

void s_course_reset_lights(s_course* course) { course_lights_reset(course->lights, gl_context_current()); }

void s_course_setup_lighting(const s_course* course, bool dimmed) { course_lights_setup(course->lights, dimmed); }

vector s_course_get_shadow_light_direction(const s_course* course)
{
    // Returns light 0's position xyz; w is not included.
    const auto& p = course->lights[0].position;
    return {p[0], p[1], p[2]};
}

bool s_course_lit_by_shadow_light_alone(const s_course* course)
{
    const course_light_set& lights = course->lights;
    // True only when light 0 is on and directional (w == 0) and every other light is off.
    if (!lights[0].on || lights[0].position[3] != 0) return false;
    return std::none_of(lights.begin() + 1, lights.end(), [](const course_light& l) { return l.on; });
}

void s_course_update_scene_graph(s_course* course)
{
    // The list holds every node that needs it, so no recursion.
    for (const s_ref<s_object>& node : course->update_nodes)
        if (auto* sg = dynamic_cast<s_sgnode*>(node.get())) s_sgnode_update_no_recurse(sg);
}

// ---- Progress log ----

void s_course_update_timestamps(s_course* course, double time, float z, float z_speed)
{
    // A record is added only when z is more than 2 below the last one; the first record is always
    // added. Last z -10: -11.5 is skipped and -12.5 is kept. NaN z is never recorded.
    auto& log = course->progress_log;
    if (!log.empty() && !(z < log.back().z - 2.0f)) return;
    // A racer beyond the grid's length would outgrow the log; later records are dropped.
    if (log.size() >= course->progress_capacity) return;
    log.push_back({time, z, z_speed});
}

// Returns the racer's time minus the time the logged leader reached z. Positive means the racer is
// behind.
double s_course_get_time_behind_leader(const s_course* course, double time, float z)
{
    const auto& log = course->progress_log;
    // Records fall strictly in z, which makes the partition_point search valid.
    if (log.empty()) return 0;
    // Records fall strictly in z: U is the first record at or below z, L the one before it.
    auto u = std::partition_point(log.begin(), log.end(), [z](const course_progress_record& r) { return r.z > z; });
    // The racer is at or behind the first record, so the leader's time there is extrapolated
    // backward. Record (time 5, z -10, speed -2) and z -6: 5 - (-4)/(-2) = 3.
    if (u == log.begin()) {
        const course_progress_record& r = log.front();
        if (r.z_speed >= 0) return time - r.time;
        return time - (r.time - double(r.z - z) / r.z_speed);
    }
    if (u != log.end()) {
        const course_progress_record& l = *(u - 1);
        // Linear interpolation between L and U: L (4, -10) and U (6, -14) at z -12 give 4 + 0.5·2
        // = 5.
        double leader = l.time + double(z - l.z) / double(u->z - l.z) * (u->time - l.time);
        return time - leader;
    }
    // The racer is past the last record, so the leader's time is extrapolated forward and the
    // result is clamped at 0. Record (10, -20, speed -4) and z -28 give 12; at time 11 that is -1,
    // which returns 0.
    const course_progress_record& r = log.back();
    if (r.z_speed >= 0) return time - r.time;
    return std::max(0.0, time - (r.time + double(z - r.z) / r.z_speed));
}

// ---- Class ----

s_class* s_course_get_class() { return g_class; }

// Inherits from the container class. Name and author read "" when unset, and start_pt writes go
// through set_start_pt's bounds check.
void s_course_register_class()
{
    using C = s_course;
    s_class_def<C> def("s_course", "Course object", s_container_get_class());
    def.member("loading", "Is a course in the process of being loaded", &C::loading, s_access::r)
        .member("loaded", "Has a course been loaded?", &C::loaded, s_access::r)
        .property<s_type::string>(
            "course_name", "course name", s_access::rw, [](C& c) { return c.course_name.value_or(""); },
            [](C& c, const std::string& v) { return c.course_name = v, true; })
        .property<s_type::string>(
            "author", "course author", s_access::rw, [](C& c) { return c.author.value_or(""); },
            [](C& c, const std::string& v) { return c.author = v, true; })
        .property<s_type::scalar_list>(
            "start_pt", "start point", s_access::rw,
            [](C& c) { return std::vector<float>{c.start_pt[0], c.start_pt[1]}; }, set_start_pt, 2);
    for (int i = 0; i < COURSE_NUM_LIGHTS; ++i) light_properties(def, i);
    def.member("shadow_length", "length of shadow volumes", &C::shadow_length)
        .property<s_type::scalar_list>(
            "fog_colour", "fog colour", s_access::rw, [](C&) { return to_vec(get_fog_colour()); },
            [](C&, const std::vector<float>& v) {
                // Starts from the current fog colour, so a partial list changes only its leading
                // components.
                std::array<float, 4> colour = get_fog_colour();
                std::copy_n(v.begin(), std::min<size_t>(4, v.size()), colour.begin());
                set_fog_colour(colour);
                return true;
            },
            4)
        .property<s_type::scalar_list>(
            "particle_colour", "particle colour", s_access::rw, [](C& c) { return to_vec(c.particle_colour); },
            [](C& c, const std::vector<float>& v) {
                std::copy_n(v.begin(), std::min<size_t>(4, v.size()), c.particle_colour.begin());
                return true;
            },
            4);
    // Until this runs, s_course_get_class returns null.
    g_class = def.register_class();
}
