// Frame-rate counter, benchmark counters and automatic detail control.
//
// All three read one monotonic clock (seconds, never jumping with the wall
// clock); tests may replace it with set_fps_clock. The game loops call
// new_frame_for_fps_calc and benchmark_new_frame once per frame; the racing,
// intro and editor loops also call adjust_settings_for_desired_fps. The mode
// switch calls fps_reset_for_mode_init when a mode's init runs, so that the
// first measurement of a mode never spans time spent in other modes and the
// detail controller waits for a real measurement before it acts.
//
// The view-distance change has to re-scale the fog, which belongs to course
// rendering: it goes through the platform fog_clip_distance hook
// (platform/hooks.h). Until that is installed the fog is simply left alone.
#pragma once

#include <string>
#include <vector>

using fps_clock_func_t = double (*)();
// Replaces the clock of the counters (nullptr restores the monotonic clock).
void set_fps_clock(fps_clock_func_t clock);

// Counts a frame; every 20th frame after the first call measures the rate.
void new_frame_for_fps_calc();

// The last measured rate in frames per second (0 before the first measurement).
double get_fps();

// Restarts the measurement for a new mode and holds the detail controller until the next one.
void fps_reset_for_mode_init();

// Starts the benchmark: records the start time and clears the totals.
void benchmark_start();

// Ends the frame: counts it while started and moves the frame's triangles to the last-frame count.
void benchmark_new_frame();

// Adds triangles to the current frame (and to the total while started).
void benchmark_incr_triangle_count(int count);

// Records the end time and stops counting.
void benchmark_finish();

// Elapsed seconds, frames and triangles between benchmark_start and benchmark_finish.
void benchmark_get_stats(double* elapsed_seconds, int* frames, int* triangles);

// The benchmark's report, one line each: "Time: %.2f", "Total frames: %d",
// "Total triangles: %d", "Avg FPS: %.3f", "Avg tris/sec: %.3f", "Avg tris/frame: %.3f".
std::vector<std::string> benchmark_report_lines();

// Triangles drawn in the last complete frame.
int benchmark_get_last_frame_triangle_count();
// Triangles counted so far in the frame being drawn.
int benchmark_get_frame_triangle_count();


// The controller's inputs and outputs for one frame.
struct detail_state_t {
    int detail_level;        // course_detail_level
    int clip_distance;       // forward_clip_distance
    double prev_error;       // the rate error of the previous adjustment
};

using uniform_random_func_t = double (*)();
// One controller step for a measured rate: updates the state and returns true when it chose the
// view distance (false: the detail level); uniform01 returns values in [0, 1).
bool adjust_detail_for_rate(double measured_fps, int desired_fps, double time_step,
                            detail_state_t& state, uniform_random_func_t uniform01);

// When `auto_adjust_detail` is on and a rate was measured since the mode's init, moves
// `course_detail_level` or `forward_clip_distance` towards `desired_fps`.
void adjust_settings_for_desired_fps(double time_step);

// Replaces the random source of the view-distance rounding (nullptr restores the default).
void set_detail_random(uniform_random_func_t uniform01);
