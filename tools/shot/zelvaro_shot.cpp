// zelvaro-shot: renders one frame of a course through the real engine and
// writes it as an RGB PNG; with --bench N it instead times N frames along a
// path down the course.
//
//   zelvaro-shot --data DIR --course NAME [--view start|top] [--along METRES] [--size WxH]
//                [--mirrored] [--conditions sunny|cloudy|night] [--eval SCRIPT]
//                [--frames N [--report SCRIPT]] [--bench N [--profile]] --out FILE.png
//   zelvaro-shot --data DIR --view splash [--size WxH] [--eval SCRIPT] --out FILE.png
//
// --along moves the start view that many metres down the course (as the
// bench's path does), so frames along the path can be compared.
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

namespace {

const char* const k_usage =
    "usage: zelvaro-shot --data DIR --course NAME [--view start|top] [--along METRES] [--size WxH] [--mirrored]\n"
    "                    [--conditions sunny|cloudy|night] [--eval SCRIPT] [--frames N [--report SCRIPT]]\n"
    "                    [--bench N [--profile]] --out FILE.png\n"
    "       zelvaro-shot --data DIR --view splash [--size WxH] [--eval SCRIPT] --out FILE.png\n";

constexpr float k_eye_height = 2.0f;

struct shot_options {
    std::string data_dir;
    std::string course;
    std::string view = "start";
    float along = 0;  // metres down the course for the start view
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
    std::string out;
};

[[noreturn]] void usage_error(const char* what, const char* value)
{
    std::fprintf(stderr, "zelvaro-shot: %s%s\n%s", what, value, k_usage);
    std::exit(2);
}

// A course is named by its directory under courses/: one plain path component.
bool is_plain_name(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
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
        } else if (arg == "--bench") {
            std::string v = value();
            char* end = nullptr;
            long n = std::strtol(v.c_str(), &end, 10);
            if (!end || *end || n < 1 || n > 100000) usage_error("bad frame count: ", v.c_str());
            o.bench_frames = int(n);
        } else usage_error("unknown argument: ", arg.c_str());
    }
    if (o.data_dir.empty()) usage_error("missing ", "--data");
    if (o.view != "start" && o.view != "top" && o.view != "splash")
        usage_error("view must be start, top or splash: ", o.view.c_str());
    if (o.view == "splash" && o.bench_frames > 0) usage_error("--bench needs a course view, not ", "splash");
    if (o.view != "splash" && !is_plain_name(o.course))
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

// Frames of a race without its racers: the window loop's pass (Tcl events and
// the three event queues), the scene-graph update, then the clocks advance.
void run_frames(const shot_options& o)
{
    const float step = 1.0f / 30;
    for (int f = 0; f < o.frames; ++f) {
        winsys_process_events_once();
        if (g_game.scene) s_sgnode_update(g_game.scene);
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
    draw_scene(nullptr, 0, TERRAIN_TEXTURED);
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
    std::printf("%-26s %9s %7s %14s\n", "phase", "ms/frame", "share", "fragments/frame");
    auto row = [&](const std::string& name, double seconds, unsigned long long fragments) {
        std::printf("%-26s %9.3f %6.1f%% %14.0f\n", name.c_str(), 1000.0 * seconds / frames,
                    total > 0 ? 100.0 * seconds / total : 0.0, double(fragments) / frames);
    };
    for (const scene_phase_stats& p : scene_pass_profile()) row(p.name, p.seconds, p.fragments);
    row("swap", swap_seconds, 0);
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
    auto t0 = std::chrono::steady_clock::now();
    for (int f = 0; f < o.bench_frames; ++f) {
        float d = o.bench_frames > 1 ? run * float(f) / float(o.bench_frames - 1) : 0;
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
    benchmark_finish();
    double elapsed = 0;
    int frames = 0, triangles = 0;
    benchmark_get_stats(&elapsed, &frames, &triangles);
    std::printf("renderer: %s\n", renderer ? renderer : "(unknown)");
    std::printf("course: %s  size: %dx%d  frames: %d  path: %.1f m\n", o.course.c_str(), o.width, o.height,
                o.bench_frames, double(run));
    std::printf("frames/s: %.2f  ms/frame: %.2f\n", o.bench_frames / seconds, 1000.0 * seconds / o.bench_frames);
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
    start_interpreter_and_options(1, engine_argv);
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
    select_race(o);

    s_course* course = load_course(o);
    // From high above the whole course lies far beyond the fog's end; clear
    // air shows its layout (an --eval script may still turn fog back on).
    if (o.view == "top") Tcl_Eval(g_game.tcl_interp, "zib_fog -off");
    if (o.have_eval) run_script("--eval", o.eval);
    run_frames(o);
    if (o.bench_frames > 0) {
        run_benchmark(course, o);
    } else {
        float aspect = float(o.width) / float(o.height);
        draw_frame(o.view == "top" ? top_view(course, aspect) : start_view(course, o.along), o.width, o.height);
        write_back_buffer(o.out, o.width, o.height);
    }
    winsys_shutdown();
    return 0;
}
