// Frame-rate counter, benchmark counters and the automatic detail controller,
// driven by a fake clock and a fixed random source.
#include "platform/hooks.h"
#include "platform/fps.h"
#include "config/game_config.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The fake clock: tests move g_now by hand, so every frame lasts exactly the step they choose and
// the rates come out exact.
double g_now = 0;
double fake_clock() { return g_now; }
// The controller's chance-based choices read this value through fixed_random, so each test or row
// fixes the outcome by setting g_random_value.
double g_random_value = 0;
double fixed_random() { return g_random_value; }
// Each call to the fog hook is logged as (old distance, new distance), so a test can check both
// that the clip distance changed and that the hook was told.
std::vector<std::pair<float, float>> g_fog_calls;
void record_fog(float old_distance, float new_distance) { g_fog_calls.emplace_back(old_distance, new_distance); }

class Fps : public ::testing::Test {
protected:
    // Configuration is reset first, then the fake clock, random source and fog hook are installed,
    // and only then is the measurement restarted, so each test's first frame is timed by the fake
    // clock.
    void SetUp() override
    {
        init_game_configuration();
        g_now = 0;
        g_fog_calls.clear();
        set_fps_clock(fake_clock);
        set_detail_random(fixed_random);
        platform_set_hooks({.fog_clip_distance = record_fog});
        fps_reset_for_mode_init();
    }
    // Clears the fake sources and hooks and resets the measurement and configuration, so no later
    // test inherits this one's clock, rate or settings.
    void TearDown() override
    {
        set_fps_clock(nullptr);
        set_detail_random(nullptr);
        platform_set_hooks({});
        fps_reset_for_mode_init();
        init_game_configuration();
    }
    // Runs frames, advancing the clock by step before each.
    static void frames(int count, double step)
    {
        for (int i = 0; i < count; ++i) {
            g_now += step;
            new_frame_for_fps_calc();
        }
    }
};

// The first call only records the clock. The rate is measured on every twentieth frame after it:
// 20 frames of 0.025 s take 0.5 s, giving 40 fps, and the next 20 frames of 0.05 s take 1 s,
// giving 20 fps.
TEST_F(Fps, MeasuresEveryTwentiethFrameAfterTheFirstCall)
{
    double before = get_fps();
    g_now = 1000;
    new_frame_for_fps_calc();  // only records the clock
    // After only 19 frames there is no measurement yet, so the rate is unchanged.
    frames(19, 0.025);
    EXPECT_EQ(get_fps(), before);
    frames(1, 0.025);
    EXPECT_NEAR(get_fps(), 40.0, 1e-6);
    frames(20, 0.05);
    EXPECT_NEAR(get_fps(), 20.0, 1e-6);
}

// After the reset, the 300 s gap is never counted. The next call only records the clock, then 20
// frames of 0.1 s take 2 s, giving 10 fps, while 40 fps stays shown in between.
TEST_F(Fps, ModeInitRestartsTheMeasurementButKeepsTheDisplayedRate)
{
    new_frame_for_fps_calc();
    frames(20, 0.025);
    ASSERT_NEAR(get_fps(), 40.0, 1e-6);
    fps_reset_for_mode_init();
    g_now += 300;  // time spent in menus that count no frames
    new_frame_for_fps_calc();
    EXPECT_NEAR(get_fps(), 40.0, 1e-6);
    frames(20, 0.1);
    EXPECT_NEAR(get_fps(), 10.0, 1e-6);
}

// The last-frame triangle count rolls over on every new frame, started or not. The totals count
// only between start and finish: 3 + 4 + 1 = 8 triangles over 2 frames in 12.5 − 10 = 2.5 s, and
// the later 100 is left out.
TEST_F(Fps, BenchmarkCountsOnlyWhileStartedAndRollsFrameTrianglesAlways)
{
    benchmark_incr_triangle_count(5);
    benchmark_new_frame();
    EXPECT_EQ(benchmark_get_last_frame_triangle_count(), 5);

    g_now = 10;
    benchmark_start();
    benchmark_incr_triangle_count(3);
    benchmark_new_frame();
    benchmark_incr_triangle_count(4);
    benchmark_incr_triangle_count(1);
    benchmark_new_frame();
    EXPECT_EQ(benchmark_get_last_frame_triangle_count(), 5);
    g_now = 12.5;
    benchmark_finish();

    benchmark_incr_triangle_count(100);
    benchmark_new_frame();
    EXPECT_EQ(benchmark_get_last_frame_triangle_count(), 100);
    benchmark_new_frame();
    EXPECT_EQ(benchmark_get_last_frame_triangle_count(), 0);

    double elapsed = 0;
    int frame_count = 0, triangles = 0;
    benchmark_get_stats(&elapsed, &frame_count, &triangles);
    EXPECT_DOUBLE_EQ(elapsed, 2.5);
    EXPECT_EQ(frame_count, 2);
    EXPECT_EQ(triangles, 8);
}

// One controller step: the measured fps, the detail level and view (clip distance) going in, dt,
// the previous error and the random draw, then the expected level, view and whether the view was
// the setting chosen.
struct DetailRow {
    const char* what;
    double fps;
    int level, view;
    double dt, prev_error, random;
    int want_level, want_view;
    bool want_view_chosen;
};

// Every row also checks that prev_error becomes fps − 30, whichever setting moved.
TEST(DetailController, Steps)
{
    // desired rate 30 throughout; e = fps - 30
    const DetailRow rows[] = {
        {"fast, short view: view grows by at most 5*dt", 40, 75, 60, 0.02, 10, 0.05, 75, 61, true},
        {"same, random above the fraction: no change", 40, 75, 60, 0.02, 10, 0.5, 75, 60, true},
        {"fast, view 74 is below the pivot", 40, 75, 74, 0.02, 10, 0.0, 75, 75, true},
        {"fast, view 75: detail rises", 40, 75, 75, 0.02, 0, 0.0, 82, 75, false},
        {"fast, view 76: detail rises", 40, 75, 76, 0.02, 0, 0.0, 82, 76, false},
        {"fast, detail at 100: view after all", 40, 100, 75, 0.02, 0, 0.0, 100, 76, true},
        {"slow, view 76: view shrinks (floor, then chance of +1)", 20, 75, 76, 0.02, -10, 0.5, 75, 76, true},
        {"slow, view 76, random above the fraction", 20, 75, 76, 0.02, -10, 0.95, 75, 75, true},
        {"slow, view 75: detail drops", 20, 75, 75, 0.02, 0, 0.0, 68, 75, false},
        {"slow, detail at 40: view after all", 20, 40, 75, 0.02, 0, 0.95, 40, 74, true},
        {"detail clamped at 100", 130, 95, 75, 0.02, 0, 0.0, 100, 75, false},
        {"detail clamped at 40", -70, 45, 75, 0.02, 0, 0.0, 40, 75, false},
        {"small rise truncated away", 31, 75, 75, 0.01, 0.6, 0.0, 75, 75, false},
        {"small drop always lands", 29, 75, 75, 0.01, -0.6, 0.0, 74, 75, false},
        {"range limit before the 5*dt limit", 20, 40, 120, 0.02, 0, 0.95, 40, 119, true},
        {"range limit keeps 40", 20, 40, 41, 1.0, 0, 0.0, 40, 40, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        g_random_value = row.random;
        detail_state_t state{row.level, row.view, row.prev_error};
        bool view_chosen = adjust_detail_for_rate(row.fps, 30, row.dt, state, fixed_random);
        EXPECT_EQ(view_chosen, row.want_view_chosen);
        EXPECT_EQ(state.detail_level, row.want_level);
        EXPECT_EQ(state.clip_distance, row.want_view);
        EXPECT_DOUBLE_EQ(state.prev_error, row.fps - 30);
    }
}

// The view changes only when auto-adjust is on and twenty frames have been timed since the mode
// init. Then 40 fps is above the desired 30, so the view goes from 60 to 61, the fog hook is told
// (60, 61), and the detail level stays at 75.
TEST_F(Fps, SettingsChangeOnlyWhenEnabledAndMeasuredSinceModeInit)
{
    setparam_forward_clip_distance(60);
    setparam_desired_fps(30);
    g_random_value = 0.0;

    setparam_auto_adjust_detail(false);
    new_frame_for_fps_calc();
    frames(20, 0.025);  // 40 fps
    adjust_settings_for_desired_fps(0.02);
    EXPECT_EQ(getparam_forward_clip_distance(), 60);

    setparam_auto_adjust_detail(true);
    fps_reset_for_mode_init();
    new_frame_for_fps_calc();
    frames(19, 0.025);
    adjust_settings_for_desired_fps(0.02);
    EXPECT_EQ(getparam_forward_clip_distance(), 60) << "no measurement yet in this mode";
    EXPECT_TRUE(g_fog_calls.empty());

    frames(1, 0.025);
    adjust_settings_for_desired_fps(0.02);
    EXPECT_EQ(getparam_forward_clip_distance(), 61);
    ASSERT_EQ(g_fog_calls.size(), 1u);
    EXPECT_EQ(g_fog_calls[0], std::make_pair(60.0f, 61.0f));
    EXPECT_EQ(getparam_course_detail_level(), 75);
}

}  // namespace
