// zelvaro-shot: renders one frame of a course through the real engine and
// writes it as an RGB PNG; with --bench N it instead times N frames along a
// path down the course.
//
//   zelvaro-shot --data DIR --course NAME [--view start|top] [--along METRES] [--size WxH]
//                [--mirrored] [--conditions sunny|cloudy|night] [--eval SCRIPT]
//                [--frames N [--report SCRIPT]] [--bench N [--profile]] [--racers N] --out FILE.png
//   zelvaro-shot --data DIR --view splash [--size WxH] [--eval SCRIPT] --out FILE.png
//   zelvaro-shot --data DIR --view widgets [--turn DEGREES] [--size WxH] --out FILE.png
//
// --view widgets draws a menu screen of every widget kind, its character box
// showing the player's character dragged round by --turn degrees.
// --along moves the start view that many metres down the course (as the
// bench's path does), so frames along the path can be compared.
// --racers N puts N racers in a grid a few metres down the course in front
// of the start view, the player's character (the first of the character
// list, Zib, unless the game names another) first and the others in the character list's order; --view behind
// then looks at the first racer from behind and above; --input holds one
// control for them during the frames. --frames races them
// (no input) before the shot; with --bench they keep their place ahead of the
// moving view.
// The course is lit for the conditions of its first race in the catalogue
// (sunny when no race uses it) unless --conditions says otherwise.
// --frames runs N passes of the window loop before the shot, each followed by
// a scene-graph update and 1/30 s more game and animation time, as a race's
// frames do; --report is then evaluated and its result printed.
// The engine starts as the game does (options from the per-user directory,
// window, textures, "quorl_init.tcl" and "zelvaro_init.tcl") but without
// menus; the course is loaded by the game's course loader. The per-user
// options file is read, never written.
#include "core/error_util.h"
#include "platform/fps.h"
#include "config/course_mgr.h"
#include "config/game_state.h"
#include "screens/s_splash_screen.h"
#include "app/startup.h"
#include "platform/winsys.h"
#include "course/s_course.h"
#include "course/s_heightmap.h"
#include "config/game_config.h"
#include "scene/gl_state.h"
#include "scene/image.h"
#include "scene/s_cache.h"
#include "scene/s_sgnode.h"
#include "render/scene_pass.h"
#include "scene/viewfrustum.h"
#include "objsys/s_container.h"
#include "objsys/s_script.h"
#include "physics/phys_sim.h"
#include "physics/s_character_server.h"
#include "physics/s_player.h"

#include "fill_rate_probe.h"

#include <GL/gl.h>
#include <tcl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "widget_screen.h"

namespace {

const char* const k_usage =
    "usage: zelvaro-shot --data DIR --course NAME [--view start|top] [--along METRES] [--size WxH] [--mirrored]\n"
    "                    [--conditions sunny|cloudy|night] [--eval SCRIPT] [--frames N [--report SCRIPT]]\n"
    "                    [--bench N [--profile]] [--racers N [--input left|right|paddle|brake]]\n"
    "                    [--view behind] --out FILE.png\n"
    "       zelvaro-shot --data DIR --view splash [--size WxH] [--eval SCRIPT] --out FILE.png\n"
    "       zelvaro-shot --data DIR --view widgets [--turn DEGREES] [--size WxH] --out FILE.png\n";

constexpr float k_eye_height = 2.0f;

struct shot_options {
    std::string data_dir;
    std::string course;
    std::string view = "start";
    float along = 0;  // metres down the course for the start view
    float turn = 0;  // degrees the widget view's character box is dragged round
    int width = 640;
    int height = 480;
    bool mirrored = false;
    std::string conditions;  // empty: the catalogue's
    bool have_eval = false;
    std::string eval;
    int bench_frames = 0;
    int frames = 0;
    bool have_report = false;
    std::string report;
    bool profile = false;
    bool size_given = false;
    int racers = 0;
    std::string input;  // held by the racers during --frames: left, right, paddle, brake
    std::string out;
};

[[noreturn]] void usage_error(const char* what, const char* value)
{
    std::fprintf(stderr, "zelvaro-shot: %s%s\n%s", what, value, k_usage);
    std::exit(2);
}

shot_options parse_arguments(int argc, char** argv)
{
    shot_options o;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage_error("missing value after ", arg.c_str());
            return argv[++i];
        };
        if (arg == "--data") o.data_dir = value();
        else if (arg == "--course") o.course = value();
        else if (arg == "--view") o.view = value();
        else if (arg == "--out") o.out = value();
        else if (arg == "--mirrored") o.mirrored = true;
        else if (arg == "--conditions") o.conditions = value();
        else if (arg == "--profile") o.profile = true;
        else if (arg == "--along") {
            std::string v = value();
            char* end = nullptr;
            double d = std::strtod(v.c_str(), &end);
            if (!end || *end || !(d >= 0 && d <= 100000)) usage_error("bad distance: ", v.c_str());
            o.along = float(d);
        }
        else if (arg == "--turn") {
            std::string v = value();
            char* end = nullptr;
            double d = std::strtod(v.c_str(), &end);
            if (!end || *end || !(d >= -360 && d <= 360)) usage_error("bad turn (-360 to 360 degrees): ", v.c_str());
            o.turn = float(d);
        }
        else if (arg == "--eval") {
            o.eval = value();
            o.have_eval = true;
        } else if (arg == "--report") {
            o.report = value();
            o.have_report = true;
        } else if (arg == "--frames") {
            std::string v = value();
            char* end = nullptr;
            long n = std::strtol(v.c_str(), &end, 10);
            if (!end || *end || n < 0 || n > 100000) usage_error("bad frame count: ", v.c_str());
            o.frames = int(n);
        } else if (arg == "--size") {
            std::string v = value();
            char x = 0, rest = 0;
            if (std::sscanf(v.c_str(), "%d%c%d%c", &o.width, &x, &o.height, &rest) != 3 || x != 'x' || o.width < 16 ||
                o.height < 16 || o.width > 4096 || o.height > 4096)
                usage_error("bad size (WxH, 16 to 4096 each): ", v.c_str());
            o.size_given = true;
        } else if (arg == "--input") {
            o.input = value();
            if (o.input != "left" && o.input != "right" && o.input != "paddle" && o.input != "brake")
                usage_error("input must be left, right, paddle or brake: ", o.input.c_str());
        } else if (arg == "--racers") {
            std::string v = value();
            char* end = nullptr;
            long n = std::strtol(v.c_str(), &end, 10);
            if (!end || *end || n < 0 || n > MAX_PLAYERS) usage_error("bad racer count (0 to 8): ", v.c_str());
            o.racers = int(n);
        } else if (arg == "--bench") {
            std::string v = value();
            char* end = nullptr;
            long n = std::strtol(v.c_str(), &end, 10);
            if (!end || *end || n < 1 || n > 100000) usage_error("bad frame count: ", v.c_str());
            o.bench_frames = int(n);
        } else usage_error("unknown argument: ", arg.c_str());
    }
    if (o.data_dir.empty()) usage_error("missing ", "--data");
    if (o.view != "start" && o.view != "top" && o.view != "splash" && o.view != "behind" && o.view != "widgets")
        usage_error("view must be start, top, behind, splash or widgets: ", o.view.c_str());
    const bool menu_view = o.view == "splash" || o.view == "widgets";
    if (o.view == "behind" && o.racers == 0) usage_error("--view behind needs ", "--racers N");
    if (menu_view && o.bench_frames > 0) usage_error("--bench needs a course view, not ", o.view.c_str());
    if (!menu_view && !s_course_is_plain_name(o.course))
        usage_error("missing or bad course directory name: ", o.course.c_str());
    if (!o.conditions.empty() && o.conditions != "sunny" && o.conditions != "cloudy" && o.conditions != "night")
        usage_error("conditions must be sunny, cloudy or night: ", o.conditions.c_str());
    if (o.out.empty() && o.bench_frames == 0) usage_error("missing ", "--out");
    if (o.profile && o.bench_frames == 0) usage_error("--profile needs ", "--bench N");
    if (o.bench_frames > 0 && !o.size_given) {
        o.width = 800;  // the reference size of the frame-rate figures
        o.height = 600;
    }
    return o;
}

// The race the course script asks for its conditions, as race selection would set it.
void select_race(const shot_options& o)
{
    if (const race_data_t* race = find_race_on_course(o.course)) g_game.current_race = *race;
    if (o.conditions == "sunny") g_game.current_race.conditions = race_conditions::sunny;
    if (o.conditions == "cloudy") g_game.current_race.conditions = race_conditions::cloudy;
    if (o.conditions == "night") g_game.current_race.conditions = race_conditions::night;
}

s_course* load_course(const shot_options& o)
{
    s_course* course = g_game.course ? g_game.course : s_course_get_fixed();
    if (!course) handle_error(1, "no course object :course");
    std::string error;
    if (!s_course_try_load(course, o.course.c_str(), true, &error))
        handle_error(1, "cannot load course %s: %s", o.course.c_str(), error.c_str());
    if (o.mirrored) s_course_set_mirroring(course, true);
    return course;
}

void run_script(const char* option, const std::string& script)
{
    Tcl_Interp* interp = g_game.tcl_interp;
    if (Tcl_Eval(interp, script.c_str()) != TCL_OK)
        handle_error(1, "%s script failed: %s", option, Tcl_GetStringResult(interp));
    std::printf("%s\n", Tcl_GetStringResult(interp));
    std::fflush(stdout);
}

std::vector<s_player*> g_racers;

// Where racer i of n stands relative to a view point: rows of four across the course, 7 m ahead.
point racer_spot(point2d at, int i, int n)
{
    int across = std::min(n, 4);
    float x = at.x + (float(i % 4) - float(across - 1) / 2) * 1.6f;
    float z = at.y - 7 - float(i / 4) * 3;
    s_heightmap* hm = s_course_get_heightmap(g_game.course);
    return {x, s_heightmap_get_height(hm, x, z), z};
}

// The racers, each with its character, standing still at their spots.
void add_racers(s_course* course, int n)
{
    std::string first = g_game.character_name;
    if (first.empty() && g_game.character_server)
        first = s_character_server_default_character(g_game.character_server);
    std::vector<std::string> names = {first.empty() ? "Zib" : first};
    if (g_game.character_server)
        for (const std::string& name : s_character_server_names(g_game.character_server))
            if (name != names[0]) names.push_back(name);
    for (int i = 0; i < n; ++i) {
        std::string child = s_container_create_unique_child_name(g_game.players, i == 0 ? "player" : "ai");
        auto* p = static_cast<s_player*>(s_script_objnew(g_game.players, child.c_str(), s_player_get_class()));
        p->is_ai = i > 0;
        p->position = racer_spot(s_course_get_start_pt(course), i, n);
        s_player_init_physical_simulation(p);
        s_player_update_physics(p, 0);
        s_player_load_character(p, names[size_t(i) % names.size()]);
        s_player_update_sgnode(p);
        s_player_update_anim(p);
        g_racers.push_back(p);
    }
}

// One racing frame of every racer holding the input (none when empty).
void race_racers(float dt, const std::string& input)
{
    racer_input in;
    in.turn = input == "left" ? -1.0f : input == "right" ? 1.0f : 0.0f;
    in.brake = input == "brake";
    in.paddle = input == "paddle";
    for (s_player* p : g_racers) {
        s_player_set_collisions_enabled(p, false);
        s_player_set_inputs(p, in);
        s_player_update(p, dt);
        s_player_set_collisions_enabled(p, true);
        s_player_update_anim(p);
    }
}

// The first racer seen from 3.5 m behind it and 1.6 m off the slope, looking down the course past it.
scene_view behind_view()
{
    const s_player* p = g_racers.front();
    point eye = move_point(move_point(p->position, scale_vector(-3.5f, p->direction)), scale_vector(1.6f, p->plane_nml));
    return make_scene_view(eye, subtract_vectors(p->direction, scale_vector(0.35f, p->plane_nml)), p->plane_nml);
}

// Frames of a race without its racers: the window loop's pass (Tcl events and
// the three event queues), the scene-graph update, then the clocks advance.
void run_frames(const shot_options& o)
{
    const float step = 1.0f / 30;
    for (int f = 0; f < o.frames; ++f) {
        winsys_process_events_once();
        if (g_game.scene) s_sgnode_update(g_game.scene);
        race_racers(step, o.input);
        g_game.game_time += step;
        g_game.animation_time += step;
    }
    if (o.have_report) run_script("--report", o.report);
}

// The view from a point d metres down the course at eye height, looking down the slope.
scene_view start_view(s_course* course, float d)
{
    s_heightmap* hm = s_course_get_heightmap(course);
    point2d start = s_course_get_start_pt(course);
    float z = start.y - d;
    float y = s_heightmap_get_height(hm, start.x, z) + k_eye_height;
    // Parallel to the slope: the course fills the lower half of the frame, sky the upper.
    double pitch = s_heightmap_get_angle(hm) * ZV_DEG_TO_RAD;
    vector dir{0, float(-std::sin(pitch)), float(-std::cos(pitch))};
    return make_scene_view({start.x, y, z}, dir, {0, 1, 0});
}

// The whole course from above, looking straight down with downhill at the top of the picture.
scene_view top_view(s_course* course, float aspect)
{
    s_heightmap* hm = s_course_get_heightmap(course);
    float width = 0, length = 0;
    s_heightmap_get_dimensions(hm, &width, &length);
    double t = std::tan(getparam_fov() * 0.5 * ZV_DEG_TO_RAD);
    double reach = std::max(length / 2 / t, width / 2 / (t * aspect)) * 1.05;
    float top = s_heightmap_get_max_height(hm, 0);
    point eye{width / 2, float(top + reach), -length / 2};
    // Far enough for the bottom of the course.
    float depth = float(reach) + top - s_heightmap_get_base_height(hm, length) + 10;
    if (getparam_forward_clip_distance() < depth) setparam_forward_clip_distance(int(std::ceil(depth)));
    return make_scene_view(eye, {0, -1, 0}, {0, 0, -1});
}

void draw_frame(const scene_view& view, int width, int height)
{
    reshape(width, height);
    clear_rendering_context();
    set_scene_view(view);
    glLoadMatrixd(view.view_mat.data());
    setup_view_frustum(view.inv_view_mat, 0.1f, float(getparam_forward_clip_distance()));
    draw_scene(g_racers.data(), int(g_racers.size()), TERRAIN_TEXTURED);
}

void write_back_buffer(const std::string& path, int width, int height)
{
    glFinish();
    auto img = image_create(unsigned(width), unsigned(height), 3);
    // The software renderer answers black from the front buffer: read the one just drawn.
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, img->data.data());
    if (!WritePNG(path.c_str(), *img)) handle_error(1, "cannot write %s", path.c_str());
}

// The machine's limits at this size, printed first so the frame rate reads against them.
void print_fill_rate_limits(const shot_options& o)
{
    fill_rate_limits l = measure_fill_rate(o.width, o.height, 100, winsys_swap_buffers);
    reset_gl_state();  // the probe set OpenGL state behind the state manager's back
    std::printf("limits: clear %.1f  1 pass %.1f  2 passes %.1f  3 passes %.1f frames/s\n", l.clear_fps, l.pass_fps[0],
                l.pass_fps[1], l.pass_fps[2]);
}

// Average time, share and fragments per frame of each phase of the frame.
void print_profile(int frames, double swap_seconds)
{
    double total = swap_seconds;
    for (const scene_phase_stats& p : scene_pass_profile()) total += p.seconds;
    std::printf("%-26s %9s %7s %14s %15s\n", "phase", "ms/frame", "share", "fragments/frame", "triangles/frame");
    auto row = [&](const std::string& name, double seconds, unsigned long long fragments, unsigned long long triangles) {
        std::printf("%-26s %9.3f %6.1f%% %14.0f %15.0f\n", name.c_str(), 1000.0 * seconds / frames,
                    total > 0 ? 100.0 * seconds / total : 0.0, double(fragments) / frames, double(triangles) / frames);
    };
    for (const scene_phase_stats& p : scene_pass_profile()) row(p.name, p.seconds, p.fragments, p.triangles);
    row("swap", swap_seconds, 0, 0);
}

// User and system time of every thread of the process so far.
double process_cpu_seconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto sec = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return sec(u.ru_utime) + sec(u.ru_stime);
}

void run_benchmark(s_course* course, const shot_options& o)
{
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    print_fill_rate_limits(o);
    float width = 0, length = 0;
    s_heightmap_get_dimensions(s_course_get_heightmap(course), &width, &length);
    point2d start = s_course_get_start_pt(course);
    float run = std::max(0.0f, length + start.y - 10);  // stop 10 m short of the bottom
    unsigned long calls0 = gl_state_call_count();
    scene_pass_set_profiling(o.profile);
    double swap_seconds = 0;
    s_cache_reset_rebuilds();
    cache_rebuild_counts first_frame_rebuilds;
    benchmark_start();
    double cpu0 = process_cpu_seconds();
    auto t0 = std::chrono::steady_clock::now();
    for (int f = 0; f < o.bench_frames; ++f) {
        float d = o.bench_frames > 1 ? run * float(f) / float(o.bench_frames - 1) : 0;
        for (size_t i = 0; i < g_racers.size(); ++i) {
            point2d at = s_course_get_start_pt(course);
            g_racers[i]->position = racer_spot({at.x, at.y - d}, int(i), int(g_racers.size()));
            s_player_update_sgnode(g_racers[i]);
            s_player_update_anim(g_racers[i]);
        }
        draw_frame(start_view(course, d), o.width, o.height);
        glFinish();
        auto s0 = std::chrono::steady_clock::now();
        winsys_swap_buffers();
        swap_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - s0).count();
        benchmark_new_frame();
        if (f == 0) {
            first_frame_rebuilds = s_cache_rebuilds();
            s_cache_reset_rebuilds();
        }
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    double cpu = process_cpu_seconds() - cpu0;
    benchmark_finish();
    double elapsed = 0;
    int frames = 0, triangles = 0;
    benchmark_get_stats(&elapsed, &frames, &triangles);
    std::printf("renderer: %s\n", renderer ? renderer : "(unknown)");
    std::printf("course: %s  size: %dx%d  frames: %d  path: %.1f m  racers: %d\n", o.course.c_str(), o.width,
                o.height, o.bench_frames, double(run), o.racers);
    std::printf("frames/s: %.2f  ms/frame: %.2f\n", o.bench_frames / seconds, 1000.0 * seconds / o.bench_frames);
    // The work of all threads, the renderer's included: steadier than the
    // frame rate on a shared machine, so better for comparing two builds.
    std::printf("cpu ms/frame (all threads): %.2f\n", 1000.0 * cpu / o.bench_frames);
    std::printf("triangles/frame: %.0f  triangles/s: %.0f\n", double(triangles) / o.bench_frames,
                double(triangles) / seconds);
    std::printf("render-list records (last frame): %d  transparent: %d\n", scene_last_record_count(),
                scene_last_transparent_count());
    std::printf("state-manager GL calls/frame: %.1f\n", double(gl_state_call_count() - calls0) / o.bench_frames);
    const cache_rebuild_counts& later = s_cache_rebuilds();
    double later_frames = std::max(1, o.bench_frames - 1);
    std::printf("shadows: %s  shadow-cache builds, first frame: volumes %lu caps %lu; later frames, per frame: "
                "new volumes %.2f rebuilt (moved) %.2f caps %.2f; vertex-cache rebuilds/frame %.2f\n",
                getparam_draw_shadows() ? "on" : "off", first_frame_rebuilds.shadow_volume,
                first_frame_rebuilds.shadow_cap, (later.shadow_volume - later.shadow_volume_moved) / later_frames,
                later.shadow_volume_moved / later_frames, later.shadow_cap / later_frames,
                later.vertex / later_frames);
    if (o.profile) print_profile(o.bench_frames, swap_seconds);
}

}  // namespace

int main(int argc, char** argv)
{
    shot_options o = parse_arguments(argc, argv);
    char* engine_argv[] = {argv[0], nullptr};
    start_interpreter_and_options(argv[0], "");
    // The same random sizes and placements every run, so frames can be compared.
    std::srand(1);
    setparam_data_dir(o.data_dir.c_str());
    setparam_fullscreen(false);
    setparam_x_resolution(o.width);
    setparam_y_resolution(o.height);
    start_engine(1, engine_argv, false);
    run_data_script();
    if (o.view == "splash") {
        if (o.have_eval) run_script("--eval", o.eval);
        reshape(o.width, o.height);
        splash_screen_draw(g_game.splash_screen_mode);
        write_back_buffer(o.out, o.width, o.height);
        winsys_shutdown();
        return 0;
    }
    if (o.view == "widgets") {
        draw_widget_screen(o.width, o.height, o.turn);
        write_back_buffer(o.out, o.width, o.height);
        winsys_shutdown();
        return 0;
    }
    select_race(o);

    s_course* course = load_course(o);
    // From high above the whole course lies far beyond the fog's end; clear
    // air shows its layout (an --eval script may still turn fog back on).
    if (o.view == "top") Tcl_Eval(g_game.tcl_interp, "zib_fog -off");
    add_racers(course, o.racers);
    if (o.have_eval) run_script("--eval", o.eval);
    run_frames(o);
    if (o.bench_frames > 0) {
        run_benchmark(course, o);
    } else {
        float aspect = float(o.width) / float(o.height);
        scene_view view = o.view == "top"      ? top_view(course, aspect)
                          : o.view == "behind" ? behind_view()
                                               : start_view(course, o.along);
        draw_frame(view, o.width, o.height);
        write_back_buffer(o.out, o.width, o.height);
    }
    winsys_shutdown();
    return 0;
}
