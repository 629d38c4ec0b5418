// zv_record_targets <data dir> [--out <dir>] [course dir ...]: records the
// computer opponents' racing lines of the courses (all that have a
// racing_line.txt when none is named) and writes them as ai_targets.tcl in
// each course directory, or in <dir>/<course dir>/ with --out (the data tree
// is then left as it is).
//
// For every difficulty a racer is driven down the course through the game's
// own engine (the headless race rig: course scripts, terrain, objects,
// collisions and the racer physics the race uses) by a simple line-following
// driver over the generator's racing line: it aims at a point of the line a
// little ahead, holds its difficulty's speed (paddling up to it, braking above
// it), brakes into sharp turns and jumps at the lips. Every few metres of the
// run become a target. Hard runs fast and tight (a short look-ahead, a target
// every 10 m), easy slowly with a long look-ahead and sparser targets.
// The runs are deterministic, so the files are the same on every build.
// Run times are printed and written to run_times.txt; the catalogue sets the
// races' time limits from them.
#include "racing_line.h"

#include "ai/ai_line.h"
#include "app/class_table.h"
#include "app/startup.h"
#include "app/wiring.h"
#include "config/game_config.h"
#include "config/game_state.h"
#include "course/s_heightmap.h"
#include "course/s_terrain.h"
#include "objsys/s_script.h"
#include "physics/phys_sim.h"
#include "physics/race_rig.h"
#include "physics/s_player.h"
#include "physics/wind.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using zv_tools::RacingLine;

struct Style {
    const char* name;   // the difficulty, as the course library names its line
    float top_speed;    // m/s
    float sideways;     // the sideways acceleration (m/s²) it takes turns with at most
    float grip;         // ... and per unit of the surface's friction
    float look_ahead;   // seconds of travel to the aim point
    float spacing;      // metres between targets
    bool turn_brakes;   // brakes into sharp turns
    bool holds_back;    // paddles against the motion while braking (see drive)
};

const Style k_styles[] = {
    {"easy", 12.5f, 2.0f, 8, 0.9f, 18, true, true},
    {"normal", 18, 3.0f, 14, 0.75f, 14, true, true},
    {"hard", 60, 5.0f, 22, 0.6f, 10, false, false},
};

// Friction of the surface at (x, d).
float friction_at(float x, float d)
{
    s_surface_weight w[3];
    int n = s_heightmap_get_surface_type(physics_get_surface(), x, -d, w);
    float mu = 0;
    for (int i = 0; i < n; ++i) mu += w[i].weight * (w[i].terrain ? s_terrain_get_friction(w[i].terrain) : 0);
    return n > 0 ? mu : 0.35f;
}

// The fastest speed at which the line's bends over the next `seconds` can be held on its surfaces.
float bend_speed(const RacingLine& line, const Style& style, float d, float speed, float seconds)
{
    const float h = 4;
    float slowest = 1e9f;
    for (float a = d; a <= d + std::max(10.0f, speed * seconds); a += 2) {
        float curvature = std::fabs(line.x_at(a + h) - 2 * line.x_at(a) + line.x_at(a - h)) / (h * h);
        float sideways = std::min(style.sideways, style.grip * friction_at(line.x_at(a), a));
        if (curvature > 1e-6f) slowest = std::min(slowest, std::sqrt(sideways / curvature));
    }
    return slowest;
}

constexpr float k_dt = 1.0f / 60;
constexpr float k_time_limit = 300;
constexpr float k_charge_distance = 30;  // the charge starts this far before a lip
constexpr float k_release_distance = 1.5f;  // and is let go this far before it

struct Run {
    std::vector<racer_sample> samples;
    bool finished = false;
    float time = 0;
    float average_kmh = 0;
    float max_off_line = 0;
    int crashes = 0;
};

Run drive(const RacingLine& line, const Style& style)
{
    Run out;
    race_rig rig;
    s_heightmap* surface = physics_get_surface();
    const float x0 = line.x_at(line.start), z0 = -line.start;
    s_player* p = nullptr;
    bool charging = false, crashing = false;
    p = rig.add_racer("recorder", {x0, s_heightmap_get_height(surface, x0, z0), z0}, [&](float t) {
        racer_input in;
        const float d = -p->position.z;
        const vector v = p->velocity;
        const float speed = std::sqrt(dot_product(v, v));
        const float reach = std::max(4.0f, style.look_ahead * speed);
        const float ax = line.x_at(d + reach) - p->position.x, az = -reach;
        const float flat = std::sqrt(v.x * v.x + v.z * v.z);
        // Signed angle from the motion to the aim point, positive to the right (+x going down).
        const float phi = flat > 0.1f ? std::atan2(az * v.x - ax * v.z, ax * v.x + az * v.z) : 0.0f;
        in.turn = std::clamp(3.0f * phi, -1.0f, 1.0f);
        const bool turn_brake = style.turn_brakes && !p->airborne && std::fabs(phi) > 0.45f && speed > 10;
        const float top = std::min(style.top_speed, bend_speed(line, style, d, speed, 1.5f));
        in.brake = turn_brake || (!p->airborne && speed > top * 1.02f);
        // Paddling beyond the speed it helps at holds the racer back: with the brake it slows a racer
        // that braking alone cannot on icy or steep pitches.
        in.paddle = (!in.brake && speed < top && speed < p->max_paddling_speed) ||
                    (style.holds_back && in.brake && speed > p->max_paddling_speed);
        for (float lip : line.jumps)
            in.charge = in.charge || (d >= lip - k_charge_distance && d < lip - k_release_distance);
        out.samples.push_back({t, p->position, v, charging && !in.charge, turn_brake});
        charging = in.charge;
        out.max_off_line = std::max(out.max_off_line, std::fabs(line.x_at(d) - p->position.x));
        bool now_crashing = p->mode == player_mode::crashing;
        out.crashes += now_crashing && !crashing;
        crashing = now_crashing;
        return in;
    });
    rig.start();
    rig.run({k_dt}, k_time_limit);
    out.finished = p->finished;
    out.time = p->finished ? p->finish_time : rig.time();
    out.average_kmh = p->weighted_speed;
    return out;
}

bool read_file(const fs::path& path, std::string* text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    *text = s.str();
    return static_cast<bool>(in) || in.eof();
}

std::string format_line(const char* name, const std::vector<ai_target_record>& targets)
{
    std::string out = std::string("ZV::course::ai_line ") + name + " {\n";
    char buf[192];
    for (const ai_target_record& t : targets) {
        std::snprintf(buf, sizeof buf, "    {{%.3f %.3f %.3f} {%.3f %.3f %.3f} %.3f %d %d}\n", t.position.x,
                      t.position.y, t.position.z, t.velocity.x, t.velocity.y, t.velocity.z, t.time, t.jump ? 1 : 0,
                      t.brake ? 1 : 0);
        out += buf;
    }
    return out + "}\n";
}

// Writes text to path through a partial file renamed over it, so a reader
// never meets half a file; false with a message.
bool write_replacing(const fs::path& path, const std::string& text, std::string* error)
{
    fs::path partial = path;
    partial += ".part";
    {
        std::ofstream out(partial, std::ios::binary);
        out << text;
        if (!out) {
            *error = "cannot write " + partial.string();
            return false;
        }
    }
    std::error_code ec;
    fs::rename(partial, path, ec);
    if (ec) {
        *error = "cannot write " + path.string() + ": " + ec.message();
        return false;
    }
    return true;
}

// Records the three lines of one course into out_dir (and the three run
// times into run_times.txt beside them); false with a message.
bool record_course(const fs::path& data_dir, const std::string& dir, const fs::path& out_dir, std::string* error)
{
    const fs::path course = data_dir / "courses" / dir;
    const fs::path output = out_dir / "ai_targets.tcl";
    std::string text;
    if (!read_file(course / "racing_line.txt", &text)) {
        *error = "cannot read " + (course / "racing_line.txt").string();
        return false;
    }
    RacingLine line;
    if (!zv_tools::parse_racing_line(text, (course / "racing_line.txt").string(), &line, error)) return false;
    // The lines are made from the course alone, never from an earlier recording.
    std::error_code ignored;
    if (out_dir == course) fs::remove(output, ignored);

    std::string file = "# AI racing lines of " + dir +
                       ": written by zv_record_targets from runs of its line-following driver.\n"
                       "# Regenerated by every build; change the tool, not this file.\n";
    std::string lines;
    std::string times;  // "easy 41.78 normal 31.38 hard 25.83": the catalogue sets its time limits from them
    for (const Style& style : k_styles) {
        // A fresh course for every run: the herring collected by one run stay for the next.
        if (!rig_load_course(dir, error)) return false;
        Run run = drive(line, style);
        if (!run.finished) {
            char buf[160];
            std::snprintf(buf, sizeof buf, "%s %s: the driver did not finish within %.0f s (stuck at %.0f m)",
                          dir.c_str(), style.name, k_time_limit, -run.samples.back().position.z);
            *error = buf;
            return false;
        }
        std::vector<ai_target_record> targets = ai_pick_targets(run.samples, style.spacing);
        char buf[200];
        std::snprintf(buf, sizeof buf, "# %s: %zu targets, run %.2f s, average %.1f km/h, %.2f m off the line at most\n",
                      style.name, targets.size(), run.time, run.average_kmh, run.max_off_line);
        file += buf;
        std::printf("%-16s %-6s %6.2f s  %5.1f km/h  %3zu targets  %.2f m off the line  %d crashes\n", dir.c_str(),
                    style.name, run.time, run.average_kmh, targets.size(), run.max_off_line, run.crashes);
        lines += format_line(style.name, targets);
        std::snprintf(buf, sizeof buf, "%s%s %.2f", times.empty() ? "" : " ", style.name, run.time);
        times += buf;
    }
    file += lines;
    fs::create_directories(out_dir, ignored);
    if (!write_replacing(out_dir / "run_times.txt", times + "\n", error)) return false;
    return write_replacing(output, file, error);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <data dir> [--out <dir>] [course dir ...]\n", argv[0]);
        return 2;
    }
    const fs::path data_dir = fs::absolute(argv[1]);
    fs::path out_root;
    std::vector<std::string> courses;
    for (int i = 2; i < argc; ++i) {
        if (std::string(argv[i]) == "--out" && i + 1 < argc) out_root = fs::absolute(argv[++i]);
        else courses.push_back(argv[i]);
    }
    if (courses.empty()) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(data_dir / "courses", ec))
            if (fs::exists(entry.path() / "racing_line.txt")) courses.push_back(entry.path().filename().string());
        std::sort(courses.begin(), courses.end());
    }

    Tcl_FindExecutable(argv[0]);
    Tcl_Interp* interp = Tcl_CreateInterp();
    s_script_init(interp, register_all_classes, data_dir.string());
    g_game.tcl_interp = interp;
    initialize_object_hierarchy();
    install_program_hooks();
    setparam_data_dir(data_dir.string().c_str());
    setparam_ode_solver(1);
    setparam_draw_particles(false);
    setparam_speed_mode(false);
    wind_set_race_windy(false);

    int status = 0;
    for (const std::string& dir : courses) {
        std::string error;
        const fs::path out_dir = out_root.empty() ? data_dir / "courses" / dir : out_root / dir;
        if (!record_course(data_dir, dir, out_dir, &error)) {
            std::fprintf(stderr, "zv_record_targets: %s\n", error.c_str());
            status = 1;
        }
    }
    return status;
}
