/*
 * Measures the frame rate in blocks of 20 frames, totals frames and triangles for a benchmark run,
 * and steers the view distance or the course detail level toward the desired rate. The three parts
 * share file-level state and one clock that tests may replace. The controller acts only after a
 * measurement has completed since the last mode reset. Its step, adjust_detail_for_rate, works on
 * a detail_state_t without touching the configuration.
 */
#include "platform/fps.h"
#include "platform/hooks.h"

#include "core/clock.h"

#include "config/game_config.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <cstdlib>
#include <ctime>

namespace {
// Example: 20 frames counted over 0.5 s of clock time give a rate of 40.
constexpr int k_frames_per_measurement = 20;
// The view distance below which lengthening it is preferred, and above which shortening it is.
constexpr double k_pivot_low = 74.999999;
constexpr double k_pivot_high = 75.000001;
constexpr int k_min_setting = 40;
constexpr int k_max_setting = 100;

fps_clock_func_t g_clock = nullptr;
uniform_random_func_t g_random = nullptr;

struct fps_counter_t {
    bool started = false;
    int frames = 0;
    double last_time = 0;
    double fps = 0;
    // Gates the controller: only a measurement with positive elapsed time sets it, and each mode
    // init clears it.
    bool measured_since_init = false;
} g_fps;

struct benchmark_t {
    bool started = false;
    double start_time = 0;
    double end_time = 0;
    int frames = 0;
    int triangles = 0;
    int frame_triangles = 0;
    int last_frame_triangles = 0;
} g_bench;

// The rate error from the previous controller step, kept between calls so the next step can use
// its change.
double g_prev_error = 0;

double now() { return g_clock ? g_clock() : get_monotonic_time(); }

// rand() scaled into [0, 1); the top 24 bits keep a float conversion below 1 as well.
double default_uniform() { return static_cast<double>(std::rand() >> 7) / 16777216.0; }

double uniform() { return g_random ? g_random() : default_uniform(); }

// Rounds down or up at random, up with a probability equal to the fraction.
int stochastic_round(double d, uniform_random_func_t uniform01)
{
    // Example: 2.3 gives 3 when the draw is below 0.3, else 2; -1.25 floors to -2 and gives -1
    // with probability 0.75.
    double whole = std::floor(d);
    return static_cast<int>(whole) + (uniform01() < d - whole ? 1 : 0);
}
}

void set_fps_clock(fps_clock_func_t clock) { g_clock = clock; }

void new_frame_for_fps_calc()
{
    // The first call only starts the clock; frames counted toward a measurement begin with the
    // next call.
    if (!g_fps.started) {
        g_fps.started = true;
        g_fps.frames = 0;
        g_fps.last_time = now();
        return;
    }
    if (++g_fps.frames < k_frames_per_measurement) return;
    double t = now();
    double elapsed = t - g_fps.last_time;
    // A zero or negative span keeps the previous rate and leaves the controller gated, but the
    // count still restarts.
    if (elapsed > 0) {
        g_fps.fps = k_frames_per_measurement / elapsed;
        g_fps.measured_since_init = true;
    }
    g_fps.frames = 0;
    g_fps.last_time = t;
}

double get_fps() { return g_fps.fps; }

void fps_reset_for_mode_init()
{
    g_fps.started = false;
    g_fps.frames = 0;
    g_fps.measured_since_init = false;
}

void benchmark_start()
{
    g_bench.started = true;
    g_bench.start_time = now();
    g_bench.end_time = g_bench.start_time;
    g_bench.frames = 0;
    g_bench.triangles = 0;
}

void benchmark_new_frame()
{
    if (g_bench.started) ++g_bench.frames;
    g_bench.last_frame_triangles = g_bench.frame_triangles;
    g_bench.frame_triangles = 0;
}

void benchmark_incr_triangle_count(int count)
{
    g_bench.frame_triangles += count;
    if (g_bench.started) g_bench.triangles += count;
}

void benchmark_finish()
{
    if (!g_bench.started) return;
    g_bench.end_time = now();
    g_bench.started = false;
}

int benchmark_get_frame_triangle_count() { return g_bench.frame_triangles; }

void benchmark_get_stats(double* elapsed_seconds, int* frames, int* triangles)
{
    if (elapsed_seconds) *elapsed_seconds = g_bench.end_time - g_bench.start_time;
    if (frames) *frames = g_bench.frames;
    if (triangles) *triangles = g_bench.triangles;
}

std::vector<std::string> benchmark_report_lines()
{
    double elapsed = 0;
    int frames = 0, triangles = 0;
    benchmark_get_stats(&elapsed, &frames, &triangles);
    // Divides by a tiny span instead of zero when no time elapsed; the Time line still shows the
    // raw value.
    const double seconds = elapsed > 0 ? elapsed : 1e-9;
    char lines[6][64];
    std::snprintf(lines[0], sizeof lines[0], "Time: %.2f", elapsed);
    std::snprintf(lines[1], sizeof lines[1], "Total frames: %d", frames);
    std::snprintf(lines[2], sizeof lines[2], "Total triangles: %d", triangles);
    std::snprintf(lines[3], sizeof lines[3], "Avg FPS: %.3f", frames / seconds);
    std::snprintf(lines[4], sizeof lines[4], "Avg tris/sec: %.3f", triangles / seconds);
    std::snprintf(lines[5], sizeof lines[5], "Avg tris/frame: %.3f", frames > 0 ? double(triangles) / frames : 0.0);
    return {std::begin(lines), std::end(lines)};
}

int benchmark_get_last_frame_triangle_count() { return g_bench.last_frame_triangles; }


void set_detail_random(uniform_random_func_t uniform01) { g_random = uniform01; }

bool adjust_detail_for_rate(double measured_fps, int desired_fps, double time_step,
                            detail_state_t& state, uniform_random_func_t uniform01)
{
    double e = measured_fps - desired_fps;
    double view = state.clip_distance;
    int level = state.detail_level;
    bool change_view;
    // Running faster than desired with a short view lengthens the view, and running slower with a
    // long view shortens it. Otherwise the detail level moves if it has room in that direction,
    // and the view changes only when it has none.
    if (e > 0 && view < k_pivot_low) change_view = true;
    else if (e < 0 && view > k_pivot_high) change_view = true;
    else if (level > k_min_setting && e < 0) change_view = false;
    else if (level < k_max_setting && e > 0) change_view = false;
    else change_view = true;

    // Proportional-plus-derivative step. Example: measured 50, desired 60, previous error -8 and
    // time step 0.02 give e = -10 and d = 0.5 * -2 + 10 * 0.02 * -10 = -3.
    double d = 0.5 * (e - state.prev_error) + 10.0 * time_step * e;
    if (change_view) {
        // Continuing with view 80: the range clamp keeps -3, the rate clamp cuts it to -0.1, and
        // the rounding then lowers the view by 1 with probability 0.1.
        d = std::clamp(d, k_min_setting - view, k_max_setting - view);
        d = std::clamp(d, -5.0 * time_step, 5.0 * time_step);
        state.clip_distance += stochastic_round(d, uniform01);
    } else {
        // The level takes the whole step, clamped and truncated toward zero, so level 70 with d =
        // -3 becomes 67.
        state.detail_level = static_cast<int>(std::clamp(level + d, double(k_min_setting), double(k_max_setting)));
    }
    state.prev_error = e;
    return change_view;
}

void adjust_settings_for_desired_fps(double time_step)
{
    if (!getparam_auto_adjust_detail() || !g_fps.measured_since_init) return;
    detail_state_t state{getparam_course_detail_level(), getparam_forward_clip_distance(), g_prev_error};
    int old_distance = state.clip_distance;
    bool view_changed = adjust_detail_for_rate(get_fps(), getparam_desired_fps(), time_step, state, uniform);
    g_prev_error = state.prev_error;
    if (!view_changed) {
        setparam_course_detail_level(state.detail_level);
        return;
    }
    setparam_forward_clip_distance(state.clip_distance);
    // Runs after every view step, even one whose rounding left the distance unchanged.
    if (const auto& rescale_fog = platform_get_hooks().fog_clip_distance)
        rescale_fog(static_cast<float>(old_distance), static_cast<float>(state.clip_distance));
}
