/*
 * Builds and drives headless races. It can write a synthetic course straight into the course's
 * heightmap, terrains and reset points, or load a bundled course through the game's Tcl scripts,
 * and it finds start positions on whichever course is current. race_rig keeps one entry per racer,
 * holding the racer, its input script and its sampled trajectory. start() zeroes the clocks and
 * puts every racer into its racing start state. frame() gathers inputs, runs race_step and appends
 * one sample per racer, and run() repeats frames over a cycled list of frame times.
 */
#include "physics/race_rig.h"

#include "collision/s_octree_node.h"
#include "config/game_config.h"
#include "config/game_state.h"
#include "course/fog.h"
#include "course/s_course.h"
#include "course/s_heightmap.h"
#include "course/s_terrain.h"
#include "objsys/s_script.h"
#include "physics/phys_sim.h"
#include "physics/s_player.h"
#include "physics/wind.h"
#include "scene/s_sgnode.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The band of a synthetic course at z (the last band covers what none does).
const rig_terrain_band* band_at(const synthetic_course& c, size_t* index, float z)
{
    // Returns the first band whose range holds z and writes its index; a z in a gap or outside
    // every band falls to the last band. There must be at least one band, which
    // rig_make_synthetic_course checks before calling this.
    for (size_t i = 0; i < c.bands.size(); ++i)
        if (z <= c.bands[i].z_top && z >= c.bands[i].z_bottom) return *index = i, &c.bands[i];
    *index = c.bands.size() - 1;
    return &c.bands.back();
}

bool eval(const std::string& script, std::string* error)
{
    // Scripts run at global level; on failure the interpreter's result string becomes the error
    // message.
    if (Tcl_EvalEx(g_game.tcl_interp, script.c_str(), -1, TCL_EVAL_GLOBAL) == TCL_OK) return true;
    *error = Tcl_GetStringResult(g_game.tcl_interp);
    return false;
}

} // namespace

std::function<float(float, float)> rig_jump_lip(float z_lip, float length, float height)
{
    return [=](float, float z) {
        // Example: z_lip -100, length 10, height 2 at z -95 gives into 5 and height 1. The full
        // height sits at the lip and falls to 0 at z_lip + length, so the ramp rises as the racer
        // goes downhill.
        float into = z - z_lip;  // 0 at the lip, length at the ramp's foot (up the slope)
        if (into < 0 || into > length) return 0.0f;
        return height * (1 - into / length);
    };
}

std::function<float(float, float)> rig_bumps(float amplitude)
{
    // The product of a sine across x and a cosine along z, so heights stay within ±amplitude.
    return [=](float x, float z) { return amplitude * std::sin(x * 0.35f) * std::cos(z * 0.21f); };
}

bool rig_make_synthetic_course(const synthetic_course& c, std::string* error)
{
    s_course* course = g_game.course;
    if (!course || !g_game.terrains || !g_game.reset_points) {
        *error = "the fixed objects do not exist";
        return false;
    }
    // The !(x > 0) form rejects NaN sizes as well as zero and negative ones.
    if (c.angle < 5 || c.bands.empty() || !(c.width > 0) || !(c.length > 0) || !(c.spacing > 0)) {
        *error = "bad synthetic course (angle >= 5, one band at least, positive sizes)";
        return false;
    }
    // After the reset, one terrain object per band is created under the terrains container, named
    // band0, band1 and so on, carrying that band's friction and compression depth.
    s_course_reset(course);
    std::vector<s_terrain*> terrains;
    for (size_t i = 0; i < c.bands.size(); ++i) {
        std::string name = "band" + std::to_string(i);
        auto* t = static_cast<s_terrain*>(s_script_objnew(g_game.terrains, name.c_str(), s_terrain_get_class()));
        t->friction = c.bands[i].friction;
        t->comp_depth = c.bands[i].comp_depth;
        terrains.push_back(t);
    }
    s_heightmap* hm = s_course_get_heightmap(course);
    hm->width = c.width;
    hm->length = c.length;
    hm->play_width = c.play_width > 0 ? c.play_width : c.width;
    hm->play_length = c.play_length > 0 ? c.play_length : c.length;
    hm->angle = c.angle;
    // A grid node sits on each edge, hence the +1: a width of 40 at spacing 1 gives 41 columns.
    hm->nx = int(std::lround(c.width / c.spacing)) + 1;
    hm->nz = int(std::lround(c.length / c.spacing)) + 1;
    hm->elevations.assign(size_t(hm->nx) * size_t(hm->nz), 0);
    hm->terrain_types.assign(hm->elevations.size(), nullptr);
    const float slope = std::tan(c.angle * float(ZV_DEG_TO_RAD));
    for (int j = 0; j < hm->nz; ++j) {
        // Rows run from z 0 at the top down to -length, and each row takes the terrain of the band
        // holding its z.
        float z = -float(j) / float(hm->nz - 1) * c.length;
        size_t band = 0;
        band_at(c, &band, z);
        for (int i = 0; i < hm->nx; ++i) {
            float x = float(i) / float(hm->nx - 1) * c.width;
            size_t k = size_t(j) * size_t(hm->nx) + size_t(i);
            // Example: at an angle of 20 degrees, z -100 gives about -36.4 plus the bump height
            // there.
            hm->elevations[k] = z * slope + (c.bump ? c.bump(x, z) : 0.0f);
            hm->terrain_types[k] = terrains[band];
        }
    }
    // Normals and the cached heights depend on the elevations, so both are rebuilt after the grid
    // is filled.
    s_heightmap_calc_normals(hm);
    s_heightmap_invalidate_height_cache(hm);
    // The octree's centre and half size are moved to cover the new heightmap.
    if (g_game.octree) {
        point centre;
        float half_size = 1;
        s_heightmap_get_octree_bounds(hm, &centre, &half_size);
        s_octree_node_set_middle(g_game.octree, centre);
        s_octree_node_set_half_size(g_game.octree, half_size);
    }
    for (size_t i = 0; i < c.reset_points.size(); ++i) {
        std::string name = "reset" + std::to_string(i);
        auto* node = static_cast<s_sgnode*>(s_script_objnew(g_game.reset_points, name.c_str(), s_sgnode_get_class()));
        // Each reset point lies on the centre line at ground height for its z.
        float x = c.width / 2, z = c.reset_points[i];
        s_sgnode_set_position(node, {x, s_heightmap_get_height(hm, x, z), z});
    }
    // The start point is the top centre of the course; its second component is a z coordinate.
    course->start_pt = {c.width / 2, 0};
    course->loaded = true;
    return true;
}

bool rig_load_course(const std::string& dir, std::string* error)
{
    // Static, so the course scripts are sourced at most once per process, and only after a
    // sourcing run succeeds.
    static bool scripts_ready = false;
    if (!g_game.course || !g_game.tcl_interp) {
        *error = "the object system or the fixed objects do not exist";
        return false;
    }
    // Without OpenGL no image becomes a texture: the texture commands only
    // make the (empty) texture objects that course objects refer to.
    if (!eval("proc zib_load_texture {name file {repeatable 1}} {\n"
              "    if {![objexists :textures:$name]} { objnew s_texture :textures $name }\n"
              "}\n"
              "proc zib_bind_texture {binding name} {}",
              error))
        return false;
    if (!scripts_ready) {
        register_fog_callbacks(g_game.tcl_interp);
        Tcl_Obj* data = Tcl_NewStringObj(getparam_data_dir(), -1);
        Tcl_IncrRefCount(data);
        // The data directory is handed over as a value, never pasted into the script.
        Tcl_SetVar2Ex(g_game.tcl_interp, "::ZV_rig_data", nullptr, data, 0);
        Tcl_DecrRefCount(data);
        // catch keeps a sourcing error from skipping the cd back, so the working directory is
        // restored before the error is raised again.
        if (!eval("set ::ZV_rig_cwd [pwd]; cd $::ZV_rig_data; "
                  "set ::ZV_rig_rc [catch {source quorl_init.tcl; source tcl/util.tcl; source tcl/textures.tcl; "
                  "source tcl/courselib.tcl; source tcl/loading.tcl} ::ZV_rig_msg]; "
                  "cd $::ZV_rig_cwd; if {$::ZV_rig_rc} {error $::ZV_rig_msg}",
                  error))
            return false;
        scripts_ready = true;
    }
    return s_course_try_load(g_game.course, dir.c_str(), false, error);
}

point rig_start_position(int index)
{
    // An existing start point node of that index wins. Otherwise racers are spread 2 units apart
    // across the slope, 2 units below the course start, at ground height: index 3 stands at x + 6.
    if (g_game.start_points) {
        std::vector<s_object*> starts = s_container_get_children(g_game.start_points);
        if (index >= 0 && size_t(index) < starts.size())
            if (auto* node = dynamic_cast<s_sgnode*>(starts[size_t(index)])) return s_sgnode_get_world_position(node);
    }
    point2d s = s_course_get_start_pt(g_game.course);
    s_heightmap* hm = physics_get_surface();
    float x = s.x + 2.0f * float(index), z = s.y - 2;
    return {x, hm ? s_heightmap_get_height(hm, x, z) : 0.0f, z};
}

struct race_rig::entry {
    std::string name;
    s_player* player = nullptr;
    rig_script script;
    std::vector<racer_sample> samples;
    // Holds the previous frame's charge input, so frame() can tell when the charge was let go.
    bool charging = false;  // the last frame's charge input
};

race_rig::race_rig() = default;

race_rig::~race_rig()
{
    // The course may have been reset meanwhile (which deletes the racers): look them up by name.
    for (auto& e : racers_) {
        s_object* obj = nullptr;
        if (s_script_lookup_object(e->name.c_str(), &obj) && obj == e->player) s_script_objdel(obj);
    }
}

s_player* race_rig::add_racer(const std::string& name, point position, rig_script script, s_class* cls)
{
    // A null cls means the s_player class. An object that is not an s_player is deleted again and
    // nullptr is returned.
    s_object* obj = s_script_objnew(g_game.players, name.c_str(), cls ? cls : s_player_get_class());
    auto* p = dynamic_cast<s_player*>(obj);
    if (!p) {
        s_script_objdel(obj);
        return nullptr;
    }
    p->position = position;
    auto e = std::make_unique<entry>();
    // The stored name comes from the created object, and the destructor looks the racer up by it.
    e->name = s_object_get_name(p);
    e->player = p;
    e->script = std::move(script);
    racers_.push_back(std::move(e));
    return p;
}

void race_rig::start()
{
    // The fixed seed makes every run of the same setup repeat exactly.
    std::srand(1);
    g_game.game_time = 0;
    g_game.animation_time = 0;
    g_game.num_finished = 0;
    time_ = 0;
    init_physical_simulation();
    for (auto& e : racers_) {
        s_player_set_racing(e->player);
        // Resets the racer's max_speed and weighted_speed, so each run measures them anew.
        e->player->max_speed = e->player->weighted_speed = 0;
        e->samples.clear();
        e->charging = false;
    }
}

void race_rig::frame(float dt)
{
    race_field field;
    std::vector<std::optional<racer_input>> inputs;
    std::vector<s_player*> people;
    for (auto& e : racers_) {
        s_player* p = e->player;
        field.racers.push_back(p);
        // Computer racers get an empty input, while scripted racers get their script's input or a
        // default one, and only the scripted racers are judged.
        if (p->is_ai) {  // as in the racing mode, computer racers steer themselves
            inputs.emplace_back();
            continue;
        }
        inputs.emplace_back(e->script ? e->script(time_) : racer_input{});
        people.push_back(p);
    }
    race_frame_calls calls;
    calls.judged = [&people] { return people; };
    race_step(field, inputs, dt, calls);
    time_ += dt;
    for (auto& e : racers_) {
        const s_player* p = e->player;
        // A release is a frame where the charge was held in the previous frame and no longer is.
        const bool released = e->charging && !p->inputs.charge;
        e->charging = p->inputs.charge;
        e->samples.push_back({time_, p->position, p->velocity, released, p->inputs.brake});
    }
}

void race_rig::run(const std::vector<float>& frame_times, float time)
{
    // Without any positive frame time, time_ would never grow and the loop below would never end.
    if (std::none_of(frame_times.begin(), frame_times.end(), [](float dt) { return dt > 0; })) return;
    size_t i = 0;
    while (time_ < time) {
        // An empty rig never counts as all finished, so it runs until the time is reached.
        bool all_finished = !racers_.empty();
        for (auto& e : racers_) all_finished = all_finished && e->player->finished;
        if (all_finished) break;
        frame(frame_times[i]);
        // The frame times are cycled: with {a, b}, frames take a, b, a, b and so on.
        i = (i + 1) % frame_times.size();
    }
}

// racer must lie in [0, num_racers()); the same holds for racer(index).
const std::vector<racer_sample>& race_rig::trajectory(int racer) const { return racers_[size_t(racer)]->samples; }
s_player* race_rig::racer(int index) const { return racers_[size_t(index)]->player; }
int race_rig::num_racers() const { return int(racers_.size()); }
float race_rig::time() const { return time_; }
