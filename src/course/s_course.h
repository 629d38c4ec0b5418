// The course object ":course": the one course loaded at the moment.
//
// It lives for the whole run and is loaded and reset many times. It owns its
// heightmap (child "heightmap", created with the course), its eight lights,
// the start point, name, author and shadow length, the leader's progress log
// and the list of scene nodes updated every frame.
//
// Loading (s_course_load) first resets: it flushes what the previous course
// left in the object tree and warns about leftovers, then evaluates
// "<data_dir>/courses/<dir>/course.tcl" with that directory as the working
// directory, checks that the script loaded a usable surface, and builds the
// derived terrain data. Containers of the tree are found by path at load time;
// the ones that do not exist are skipped.
//
// "Loaded" for queries that run while course.tcl executes (object placement,
// height above terrain) means s_course_has_surface: the elevation grid is in.
// s_course_is_loaded is the flag set once the whole load is done.
#pragma once

#include "course/course_lights.h"
#include "objsys/s_container.h"
#include "math/alglib.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class s_class;
class s_heightmap;

// One record of the leader's progress down the course.
struct course_progress_record {
    double time = 0;
    float z = 0;
    float z_speed = 0;
};

class s_course : public s_container {
public:
    void on_create() override;
    void on_destroy() override;
    bool can_delete() override;

    course_light_set lights{};
    s_ref<s_heightmap> heightmap;
    float shadow_length = 40.0f;
    bool loaded = false;
    bool loading = false;
    std::array<float, 2> start_pt{0, 0};  // (x, d), both >= 0
    std::optional<std::string> author;
    std::optional<std::string> course_name;
    std::vector<course_progress_record> progress_log;  // capacity fixed at load
    size_t progress_capacity = 0;
    std::vector<s_ref<s_object>> update_nodes;
    // The course object's "particle_colour" property, kept for scripts that set and read it;
    // the colour particles are drawn in is the particle module's (zib_particle_colour).
    std::array<float, 4> particle_colour{1, 1, 1, 1};
};

// A course is named by its directory under the data directory's "courses":
// one plain path component (no separator, not "." or "..").
bool s_course_is_plain_name(const std::string& name);
// The directory of the named course: "<data_dir>/courses/<name>".
std::string s_course_dir_path(const std::string& name);
// Loads the course in directory course_dir under "<data_dir>/courses"; any
// failure is fatal (a Tcl error with its stack trace, or unusable course data).
void s_course_load(s_course* course, const char* course_dir, bool build);
// As s_course_load, but a failure returns false with the fatal message in *error.
bool s_course_try_load(s_course* course, const char* course_dir, bool build, std::string* error);
// Clears everything the loaded course left; warnings (level 10) name leftovers.
void s_course_reset(s_course* course);

void s_course_set_loading(s_course* course, bool loading);
bool s_course_is_loaded(const s_course* course);
// True once the course's elevation grid exists (also while course.tcl runs).
bool s_course_has_surface(const s_course* course);
// The start point as world (x, z) = (x, -d).
point2d s_course_get_start_pt(const s_course* course);
// Name and author, or null when unset.
const char* s_course_get_name(const s_course* course);
const char* s_course_get_author(const s_course* course);
// Mirrors the course left–right (its own inverse); nothing when already in that state.
void s_course_set_mirroring(s_course* course, bool on);
bool s_course_get_mirroring(const s_course* course);
course_light_set& s_course_get_lights(s_course* course);
void s_course_reset_lights(s_course* course);
// Sets up the OpenGL lights, dimmed for shadowed surfaces (needs a GL context).
void s_course_setup_lighting(const s_course* course, bool dimmed);
vector s_course_get_shadow_light_direction(const s_course* course);
// True when light 0, the shadow light, is on and directional and no other light is on.
bool s_course_lit_by_shadow_light_alone(const s_course* course);
// Runs the update hook of every listed scene node once.
void s_course_update_scene_graph(s_course* course);
// Appends a leader record when the log is empty or z is 2 units below the last record.
void s_course_update_timestamps(s_course* course, double time, float z, float z_speed);
// Seconds the racer at z at time is behind the leader (0 with an empty log).
double s_course_get_time_behind_leader(const s_course* course, double time, float z);
// Replaces the held heightmap.
void s_course_set_heightmap(s_course* course, s_heightmap* hm);
s_heightmap* s_course_get_heightmap(const s_course* course);
// The course ":course", or null when it does not exist.
s_course* s_course_get_fixed();

s_class* s_course_get_class();
void s_course_register_class();
