// The snow's maths without a window: the screen/world projection both ways,
// the menu step (drift, drag, wind, wrap-around, recycling, the pointer's
// push and flakes made by dragging), the game step's recycling and the
// hand-over of screen positions between menus and races. Randomness comes
// from a seeded generator and the wall clock from a variable.
#include "config/game_config.h"
#include "platform/game_mode.h"
#include "ui/snow_pool.h"
#include "ui/ui_mgr.h"
#include "ui/ui_snow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

struct seeded_random {
    std::mt19937 engine{12345};
    float operator()() { return std::uniform_real_distribution<float>(0.0f, 0.99999f)(engine); }
};

class Snow : public ::testing::Test {
protected:
    double clock = 100;
    seeded_random random;
    snow_pool pool{[this] { return random(); }, [this] { return clock; }};
    void SetUp() override { pool.init(); }
};

snow_view looking(point eye, vector dir, vector up) { return {eye, dir, up}; }

TEST(SnowProjection, ScreenToWorldAndBackForSeveralViews)
{
    const struct {
        const char* name;
        snow_view view;
        float fov, aspect;
    } views[] = {
        {"down -z", looking({0, 0, 0}, {0, 0, -1}, {0, 1, 0}), 60, 4.0f / 3},
        {"tilted down a slope", looking({10, 20, -30}, {0.3f, -0.5f, -1}, {0, 1, 0}), 45, 4.0f / 3},
        {"up not perpendicular", looking({-5, 2, 7}, {1, 0.2f, -0.4f}, {0.5f, 1, 0.3f}), 70, 640.0f / 240},
        {"looking straight down", looking({0, 50, 0}, {0, -1, 0}, {0, 0, -1}), 60, 4.0f / 3},
    };
    const float samples[][3] = {{0.5f, 0.5f, 5}, {0.1f, 0.9f, 1}, {0.95f, 0.05f, 11}, {-0.08f, 1.08f, 30}, {0.7f, 0.3f, 2.5f}};
    for (const auto& v : views) {
        SCOPED_TRACE(v.name);
        const snow_camera cam = make_snow_camera(v.view, v.fov, v.aspect);
        for (const auto& s : samples) {
            const snow_screen_pos back = snow_world_to_screen(cam, snow_screen_to_world(cam, s[0], s[1], s[2]));
            EXPECT_NEAR(back.x, s[0], 1e-4f);
            EXPECT_NEAR(back.y, s[1], 1e-4f);
            EXPECT_NEAR(back.size, s[2], 1e-4f * s[2]);
        }
    }
}

TEST(SnowProjection, RightIsRightAndUpIsUp)
{
    // Looking along -z with y up, the right of the screen is +x and its top +y.
    const snow_camera cam = make_snow_camera(looking({0, 0, 0}, {0, 0, -1}, {0, 1, 0}), 60, 4.0f / 3);
    const point right_top = snow_screen_to_world(cam, 0.9f, 0.9f, 10);
    EXPECT_GT(right_top.x, 0);
    EXPECT_GT(right_top.y, 0);
    EXPECT_LT(right_top.z, 0);
    EXPECT_NEAR(std::sqrt(right_top.x * right_top.x + right_top.y * right_top.y + right_top.z * right_top.z), 15.5f, 1e-3f);
    // The screen edge is the edge of the field of view: 30 degrees above the axis.
    const point top = snow_screen_to_world(cam, 0.5f, 1, 1);
    EXPECT_NEAR(std::atan2(top.y, -top.z), 30 * 3.14159265f / 180, 1e-4f);
}

TEST(SnowProjection, AtLevelWithOrBehindTheEyeIsOffTheScreen)
{
    const snow_camera cam = make_snow_camera(looking({1, 2, 3}, {0, 0, -1}, {0, 1, 0}), 60, 4.0f / 3);
    for (point p : {point{1, 2, 3}, point{5, 2, 3}, point{1, 2, 10}, point{1.2f, 2.1f, 3.5f}}) {
        const snow_screen_pos s = snow_world_to_screen(cam, p);
        EXPECT_TRUE(std::isnan(s.x) && std::isnan(s.y) && std::isnan(s.size)) << p.x << " " << p.y << " " << p.z;
    }
}

TEST_F(Snow, NewFlakesHaveTheirSizeSpeedAndAQuarterOfTheAtlas)
{
    ASSERT_EQ(pool.count(), snow_pool::start_count);
    for (int i = 0; i < pool.count(); ++i) {
        const snow_flake& f = pool.flake(i);
        ASSERT_GE(f.size, 1);
        ASSERT_LE(f.size, 11);
        // size = (1 - t) 10 + 1 and vy = -0.05 - 0.02 t: the near flakes fall slower on the screen's scale.
        const float t = 1 - (f.size - 1) / 10;
        EXPECT_NEAR(f.vy, -0.05f - 0.02f * t, 1e-5f);
        EXPECT_EQ(f.vx, 0);
        EXPECT_NEAR(f.s1 - f.s0, 0.5f, 1e-6f);
        EXPECT_NEAR(f.t1 - f.t0, 0.5f, 1e-6f);
        EXPECT_GE(f.spin, -45);
        EXPECT_LE(f.spin, 45);
    }
    pool.switch_to_game(make_snow_camera(snow_view{}, 60, 4.0f / 3));
    pool.move(0.01f, make_snow_camera(snow_view{}, 60, 4.0f / 3), {0, 0, 0});
    for (int i = 0; i < 50; ++i) EXPECT_NEAR(pool.flake(i).vy, -2.5f, 0.02f);
}

TEST_F(Snow, MenuStepOfNoTimeMovesNothingEvenWhenPushed)
{
    pool.push(0.5f, 0.5f);
    pool.update(0.1f, false);
    std::vector<snow_flake> before(size_t(pool.count()));
    for (int i = 0; i < pool.count(); ++i) before[size_t(i)] = pool.flake(i);
    pool.push(0.9f, 0.1f);
    clock += 0.05;
    pool.update(0, true);
    for (int i = 0; i < pool.count(); ++i) {
        EXPECT_EQ(pool.flake(i).x, before[size_t(i)].x);
        EXPECT_EQ(pool.flake(i).y, before[size_t(i)].y);
        EXPECT_EQ(pool.flake(i).angle, before[size_t(i)].angle);
    }
}

TEST_F(Snow, MenuFlakesSettleAtTheirDriftSpeedAndTheWindBlowsThemRight)
{
    // Drag 0.4 against gravity 0.015: vy tends to -0.0375; the wind's 0.03 gives vx 0.075.
    // Far (size 1) flakes in the middle: none falls out in the 20 s.
    for (int i = 0; i < pool.count(); ++i) {
        pool.flake(i).size = 1;
        pool.flake(i).y = 0.5f;
    }
    for (int i = 0; i < 400; ++i) pool.update(0.05f, true);
    for (int i = 0; i < pool.count(); ++i) {
        const snow_flake& f = pool.flake(i);
        EXPECT_NEAR(f.vy, -0.0375f, 1e-4f);
        EXPECT_NEAR(f.vx, 0.075f, 1e-4f);
        EXPECT_NEAR(f.y, 0.5f - 20 * 0.1f * 0.0375f, 0.01f);
    }
}

TEST_F(Snow, FlakesLeavingAtOneSideComeBackAtTheOther)
{
    snow_flake& right = pool.flake(0);
    right.x = 1.099f;
    right.y = 0.5f;
    right.vx = 5;
    snow_flake& left = pool.flake(1);
    left.x = -0.099f;
    left.y = 0.5f;
    left.vx = -5;
    pool.update(0.1f, false);
    EXPECT_GE(pool.flake(0).x, -0.1f);
    EXPECT_LE(pool.flake(0).x, 0);
    EXPECT_GE(pool.flake(1).x, 1);
    EXPECT_LT(pool.flake(1).x, 1.1f);
}

TEST_F(Snow, FallenFlakesAreRemadeAtTheTopAndOnlyExtraOnesRemoved)
{
    struct row {
        int count, fallen;
        int min_left, max_left;
    } rows[] = {
        {400, 400, 400, 400},    // never fewer than 400: every fallen flake comes back
        {2000, 1000, 1400, 1600},  // about half of the fallen go while more than 400 exist
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.count);
        pool.init();
        while (pool.count() < r.count) pool.make(random(), random());
        for (int i = 0; i < r.fallen; ++i) pool.flake(i).y = -0.5f;
        pool.update(0.001f, false);
        EXPECT_GE(pool.count(), r.min_left);
        EXPECT_LE(pool.count(), r.max_left);
        int at_top = 0;
        for (int i = 0; i < pool.count(); ++i) {
            EXPECT_GE(pool.flake(i).y, -0.1f) << "a fallen flake is left where it fell";
            if (pool.flake(i).y >= 1) ++at_top;
        }
        EXPECT_GE(at_top, r.fallen - (r.count - pool.count()) - 5);
    }
}

TEST_F(Snow, MakingFlakesStopsAtTheCapacity)
{
    for (int i = 0; i < snow_pool::capacity + 50; ++i) pool.make(0.5f, 0.5f);
    EXPECT_EQ(pool.count(), snow_pool::capacity);
    const snow_flake& last = pool.flake(snow_pool::capacity - 1);
    EXPECT_EQ(last.x, 0.5f);
    EXPECT_EQ(last.y, 0.5f);
}

TEST_F(Snow, ThePointerPushesNearFlakesOnlyWhenItMovedOverTime)
{
    for (int i = 0; i < pool.count(); ++i) {
        pool.flake(i).vx = 0;
        pool.flake(i).vy = 0;
    }
    pool.flake(0).x = 0.5f;
    pool.flake(0).y = 0.5f;
    pool.flake(0).size = 11;
    pool.flake(1).x = 0.05f;
    pool.flake(1).y = 0.95f;
    pool.flake(1).size = 11;
    const float dt = 0.02f;

    // No push point yet: only gravity.
    clock += 0.02;
    pool.update(dt, false);
    EXPECT_NEAR(pool.flake(0).vx, 0, 1e-7f);

    // Moving right through the flake within the same clock instant: no push.
    pool.reset_cursor(0.45f, 0.5f);
    pool.update(dt, false);
    pool.push(0.55f, 0.5f);
    pool.update(dt, false);
    EXPECT_NEAR(pool.flake(0).vx, 0, 1e-7f);

    // The same motion over 0.02 s: 0.5 * 0.1 / 0.02 = 2.5 screens per second, blowing right.
    pool.reset_cursor(0.45f, 0.5f);
    pool.update(dt, false);
    clock += 0.02;
    pool.push(0.55f, 0.5f);
    pool.update(dt, false);
    const float d2 = 0.05f * 0.05f;
    const float expected = dt * (11 * 0.1f / (100 * d2 + 1)) * 2.5f;
    EXPECT_NEAR(pool.flake(0).vx, expected, 1e-5f);
    EXPECT_LT(std::fabs(pool.flake(1).vx), expected / 20) << "a far flake hardly feels the pointer";
}

TEST_F(Snow, PointerSpeedIsLimited)
{
    pool.flake(0).x = pool.flake(0).y = 0.5f;
    pool.flake(0).vx = pool.flake(0).vy = 0;
    pool.flake(0).size = 1;
    pool.reset_cursor(0.0f, 0.5f);
    pool.update(0, false);
    clock += 0.001;
    pool.push(0.5f, 0.5f);  // 250 screens per second, limited to 5
    pool.update(0.01f, false);
    EXPECT_NEAR(pool.flake(0).vx, 0.01f * 0.1f * 5, 1e-6f);
}

TEST_F(Snow, GameModeRecyclesThroughTheTopBandAndThinsTheCrowd)
{
    const snow_camera cam = make_snow_camera(looking({0, 0, 0}, {0, 0, -1}, {0, 1, 0}), 60, 4.0f / 3);
    pool.switch_to_game(cam);
    // Every flake behind the camera: all must be replaced, the first 37 at the top edge.
    for (int i = 0; i < pool.count(); ++i) pool.flake(i).world = {0, 0, 5};
    pool.move(0, cam, {0, 0, 0});
    ASSERT_EQ(pool.count(), 400);
    int top = 0, in_view = 0;
    for (int i = 0; i < pool.count(); ++i) {
        const snow_screen_pos s = snow_world_to_screen(cam, pool.flake(i).world);
        ASSERT_FALSE(std::isnan(s.x)) << "flake " << i << " was not replaced";
        if (s.y > 1 && s.y < 1.1f) ++top;
        if (s.x >= 0 && s.x <= 1 && s.y >= 0 && s.y <= 1) ++in_view;
        if (i < 37) {
            EXPECT_GT(s.y, 1 - 1e-4f) << "flake " << i << " should enter at the top";
        }
    }
    EXPECT_GE(top, 37);
    EXPECT_GT(in_view, 250);

    // Above 520 flakes each recycled one goes with probability 1/2 (the flake moved into its
    // place waits for the next frame): of 2000 about 2000 * 2/3 remain after one pass.
    while (pool.count() < 2000) pool.make(0.5f, 0.5f);
    pool.switch_to_game(cam);
    for (int i = 0; i < pool.count(); ++i) pool.flake(i).world = {0, 0, 5};
    pool.move(0, cam, {0, 0, 0});
    EXPECT_GT(pool.count(), 1250);
    EXPECT_LT(pool.count(), 1420);
    // Frames later the crowd has thinned towards 520, never below it.
    for (int frame = 0; frame < 40; ++frame) {
        for (int i = 0; i < pool.count(); ++i) pool.flake(i).world = {0, 0, 5};
        pool.move(0, cam, {0, 0, 0});
    }
    EXPECT_GE(pool.count(), 520);
    EXPECT_LT(pool.count(), 560);
}

TEST_F(Snow, GameFlakesFallAndTheWindCarriesThem)
{
    const snow_camera cam = make_snow_camera(looking({0, 0, 0}, {0, 0, -1}, {0, 1, 0}), 60, 4.0f / 3);
    pool.switch_to_game(cam);
    const point before = pool.flake(0).world;
    pool.move(0, cam, {3, 0, 0});
    EXPECT_EQ(pool.flake(0).world.x, before.x) << "no time, no motion";
    pool.flake(0).world = {0, 0, -20};
    pool.move(0.1f, cam, {3, 0, 0});
    const snow_flake& f = pool.flake(0);
    EXPECT_NEAR(f.vx, 0.3f, 1e-5f);
    EXPECT_NEAR(f.vy, -2.5f, 1e-5f);  // at the settling speed: drag balances gravity
    EXPECT_NEAR(f.world.x, 0.03f, 1e-5f);
    EXPECT_NEAR(f.world.y, -0.25f, 1e-5f);
    EXPECT_EQ(f.world.z, -20);
}

TEST_F(Snow, ScreenPlacesCarryFromTheMenuIntoTheRaceAndBack)
{
    const snow_camera cam = make_snow_camera(looking({3, 4, 5}, {0.2f, -0.3f, -1}, {0, 1, 0}), 50, 4.0f / 3);
    for (int i = 0; i < 30; ++i) pool.update(0.05f, false);
    std::vector<snow_flake> menu(size_t(pool.count()));
    for (int i = 0; i < pool.count(); ++i) menu[size_t(i)] = pool.flake(i);

    pool.switch_to_game(cam);
    EXPECT_EQ(pool.mode(), snow_mode::game);
    for (int i = 0; i < pool.count(); ++i) {
        const snow_screen_pos s = snow_world_to_screen(cam, pool.flake(i).world);
        EXPECT_NEAR(s.x, menu[size_t(i)].x, 1e-4f);
        EXPECT_NEAR(s.y, menu[size_t(i)].y, 1e-4f);
        EXPECT_NEAR(s.size, menu[size_t(i)].size, 1e-3f);
    }

    // In the race flakes come near (large); back on a menu they keep their place, at most size 11.
    pool.flake(0).world = snow_screen_to_world(cam, 0.3f, 0.6f, 25);
    pool.move(0, cam, {0, 0, 0});
    std::vector<snow_flake> race(size_t(pool.count()));
    for (int i = 0; i < pool.count(); ++i) race[size_t(i)] = pool.flake(i);
    pool.switch_to_menu();
    EXPECT_EQ(pool.mode(), snow_mode::menu);
    EXPECT_NEAR(pool.flake(0).x, 0.3f, 1e-4f);
    EXPECT_EQ(pool.flake(0).size, 11);
    for (int i = 0; i < pool.count(); ++i) {
        const snow_flake& f = pool.flake(i);
        EXPECT_EQ(f.x, race[size_t(i)].x);
        EXPECT_EQ(f.y, race[size_t(i)].y);
        EXPECT_EQ(f.size, std::min(race[size_t(i)].size, 11.0f));
        EXPECT_EQ(f.vx, 0);
        EXPECT_EQ(f.vy, -0.0375f);
    }
}

// The interface manager hands the pointer to the snow: dragging with the right
// button makes flakes without blowing, with the middle button it does both.
class PointerSnow : public ::testing::Test {
protected:
    void SetUp() override
    {
        init_game_configuration();
        setparam_x_resolution(640);
        setparam_y_resolution(480);
        reset_mode_table();
        init_ui_manager();
        init_ui_snow();
        for (int i = 0; i < ui_snow_pool().count(); ++i) {
            snow_flake& f = ui_snow_pool().flake(i);
            f.x = 0.5f;
            f.y = 0.5f;
            f.vx = f.vy = 0;
        }
    }
    void TearDown() override
    {
        init_ui_manager();
        init_game_configuration();
    }
    float first_vx() const { return ui_snow_pool().flake(0).vx; }
};

TEST_F(PointerSnow, RightButtonMakesFlakesWithoutPushingMiddleButtonDoesBoth)
{
    snow_pool& pool = ui_snow_pool();
    const int start = pool.count();
    ui_event_motion_func(300, 240);
    ui_event_mouse_func(3, 1, 300, 240);
    for (int x = 310; x <= 350; x += 10) ui_event_motion_func(x, 240);
    EXPECT_EQ(pool.count(), start + 5);
    const snow_flake& made = pool.flake(pool.count() - 1);
    EXPECT_NEAR(made.x, 350.0f / 640, 1e-6f);
    EXPECT_NEAR(made.y, 240.0f / 480, 1e-6f);
    update_ui_snow(0.1f, false);
    EXPECT_EQ(first_vx(), 0) << "the right button does not blow";
    ui_event_mouse_func(3, 0, 350, 240);

    ui_event_mouse_func(2, 1, 350, 240);
    ui_event_motion_func(420, 240);
    EXPECT_EQ(pool.count(), start + 6);
    ui_event_mouse_func(2, 0, 420, 240);

    // Without a button only the push remains; with ui_snow off the pointer leaves the snow alone.
    ui_event_motion_func(440, 240);
    EXPECT_EQ(pool.count(), start + 6);
    setparam_ui_snow(false);
    ui_event_mouse_func(2, 1, 440, 240);
    ui_event_motion_func(460, 240);
    EXPECT_EQ(pool.count(), start + 6);
}

}  // namespace
