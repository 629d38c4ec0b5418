// The force model's parts: springs, rolled normals, paddling, wind and drag,
// and the crash rules, on a racer created through the object system.
#include "physics_fixture.h"

#include "objsys/s_script.h"

#include <cstdlib>

namespace {

using namespace physics_test;

class Forces : public ::testing::Test {
protected:
    void SetUp() override
    {
        slope(20, 0.35f);
        p = static_cast<s_player*>(s_script_objnew(g_game.players, "forces", s_player_get_class()));
        ASSERT_NE(p, nullptr);
        g_game.game_time = 0;
    }
    void TearDown() override { s_script_objdel(p); }
    s_player* p = nullptr;
};

TEST_F(Forces, SpringStagesDampingThresholdAndClamp)
{
    const vector n{0, 1, 0};
    const struct {
        float x, approach;  // compression and speed into the surface
        float force;
    } cases[] = {
        {0.03f, 0, 45},  // stage 1: 1500·x
        {0.05f, 0, 75},
        {0.0904f, 0, 75 + 3000 * 0.0404f},  // the weight of 20 kg: 196.2 N
        {0.11f, 1, 75 + 3000 * 0.06f + 500},  // stage-2 damping up to 0.12
        {0.13f, 1, 75 + 3000 * 0.08f + 1000},  // stage-3 damping from 0.12, stage-2 spring until 0.17
        {0.3f, 0, 75 + 360 + 10000 * 0.13f},  // stage 3
        {0.5f, 0, 3000},  // clamped
        {0.02f, -5, 0},  // pulling away faster than the spring pushes: never negative
    };
    for (auto c : cases) {
        vector f = s_player_calc_spring_force(p, c.x, {0, -c.approach, 0}, n);
        EXPECT_NEAR(f.y, c.force, 0.05f) << c.x;
        EXPECT_EQ(f.x, 0);
    }
}

TEST_F(Forces, RolledNormalLeansIntoTheTurnAndNeedsSpeedAndGrip)
{
    const vector n{0, 1, 0}, v{0, 0, -10};
    const struct {
        float turn, mu;
        vector velocity;
        float lean;  // sin of the expected tilt towards +x
    } cases[] = {
        {1, 0.35f, v, std::sin(30 * float(ZV_DEG_TO_RAD))},
        {-1, 0.35f, v, -std::sin(30 * float(ZV_DEG_TO_RAD))},
        {1, 0.175f, v, std::sin(15 * float(ZV_DEG_TO_RAD))},
        {1, 0.35f, {0, 0, -1.4f}, 0},  // no lean at the minimum speed
        {1, 0.35f, {0, 0, 0}, 0},  // no motion: the normal as it is, no NaN
    };
    for (auto c : cases) {
        p->turn_fact = c.turn;
        vector r = s_player_adjust_surf_nml_for_roll(p, c.velocity, c.mu, n);
        EXPECT_NEAR(r.x, c.lean, 1e-4f) << c.turn << " " << c.mu;
        EXPECT_NEAR(dot_product(r, r), 1, 1e-5f);
    }
    p->turn_fact = 1;
    p->braking = true;
    EXPECT_NEAR(s_player_adjust_surf_nml_for_roll(p, v, 0.35f, n).x, std::sin(55 * float(ZV_DEG_TO_RAD)), 1e-4f);
}

TEST_F(Forces, PaddlingPushesBelowItsSpeedAndBrakesAboveIt)
{
    p->paddling = true;
    const vector u{0, 0, 1};  // moving along -z
    vector f;
    s_player_get_paddling_force(p, &f, u, 0.35f, 5);
    EXPECT_NEAR(f.z, -122.5f * (16.666666f - 5) / 16.666666f, 1e-3f);
    s_player_get_paddling_force(p, &f, u, 0.35f, 20);
    EXPECT_GT(f.z, 0);  // against the motion
    s_player_get_paddling_force(p, &f, u, 0.0f, 5);
    EXPECT_EQ(f.z, 0);  // no grip, no push
    p->paddling = false;
    s_player_get_paddling_force(p, &f, u, 0.35f, 5);
    EXPECT_EQ(f.z, 0);
}

TEST_F(Forces, DragFollowsTheReynoldsTableAndVanishesWithoutAirSpeed)
{
    for (float s : {0.0001f, 0.5f, 3.0f, 15.0f, 40.0f, 120.0f}) {
        p->velocity = {0, 0, -s};
        vector d = calc_wind_force(p);
        EXPECT_NEAR(d.z, reference_drag(s, 0.45), reference_drag(s, 0.45) * 1e-3 + 1e-7) << s;
        EXPECT_EQ(d.x, 0);
    }
    p->velocity = {0, 0, 0};
    EXPECT_EQ(dot_product(calc_wind_force(p), calc_wind_force(p)), 0);
    p->velocity = {0, 0, -10};
    p->character_wind_width = 0;
    EXPECT_EQ(calc_wind_force(p).z, 0);
}

TEST_F(Forces, WindBlowsOnlyInWindyRacesAndStepsOncePerGameTime)
{
    get_wind_vel();
    EXPECT_EQ(wind_get_scale(), 0);
    wind_set_race_windy(true);
    wind_set_scale(0.5f);
    std::srand(3);
    float last = wind_get_scale();
    int changes = 0;
    for (int frame = 0; frame < 400; ++frame) {
        g_game.game_time = float(frame) * 0.02f;
        vector w1 = get_wind_vel(), w2 = get_wind_vel();  // two evaluations in one frame
        EXPECT_EQ(w1.x, w2.x);
        EXPECT_GE(wind_get_scale(), 0);
        EXPECT_LE(wind_get_scale(), 1);
        changes += wind_get_scale() != last;
        last = wind_get_scale();
        EXPECT_EQ(w1.y, 0);
    }
    EXPECT_GT(changes, 300);
    // The wind blows along +x: a racer at rest is pushed that way.
    p->velocity = {0, 0, 0};
    EXPECT_GT(calc_wind_force(p).x, 0);
    wind_set_race_windy(false);
}

TEST_F(Forces, CrashRules)
{
    // Landing mid-trick crashes; a finished trick does not.
    const struct {
        float roll, flip;
        bool crashes;
    } tricks[] = {{0.5f, 0, true}, {0, -0.3f, true}, {0, 0, false}, {1, 0, false}};
    for (auto t : tricks) {
        s_player_init_physical_simulation(p);
        p->mode = player_mode::racing;
        p->position = on_surface(20, -50);
        p->position.y -= 0.05f;  // in the snow
        p->barrel_roll_factor = t.roll;
        p->flip_factor = t.flip;
        s_player_calc_net_force(p, 0);
        EXPECT_EQ(p->mode == player_mode::crashing, t.crashes) << t.roll << " " << t.flip;
    }
    // A contact force against the motion above 14 weights crashes, below it does not.
    for (float gs : {13.0f, 15.0f}) {
        s_player_init_physical_simulation(p);
        p->mode = player_mode::racing;
        p->position = on_surface(20, -50);
        p->position.y += 1;  // in the air: only the collision force acts
        p->velocity = {0, 0, -10};
        p->rebound_force = {0, 0, gs * 9.81f * p->mass};
        s_player_calc_net_force(p, 0);
        EXPECT_EQ(p->mode == player_mode::crashing, gs > 14) << gs;
        EXPECT_TRUE(p->sounds[size_t(player_sound::crash)].start_request || gs < 14);
    }
    // The crash ends in the force evaluation once its duration has passed.
    g_game.game_time = p->crash_start_time + 1.01f;
    p->rebound_force = {0, 0, 0};
    s_player_calc_net_force(p, 0);
    EXPECT_EQ(p->mode, player_mode::racing);
}

TEST_F(Forces, ZeroVelocityGivesFiniteForcesEverywhere)
{
    p->position = on_surface(20, -50);
    p->position.y -= 0.1f;
    p->velocity = {0, 0, 0};
    p->braking = p->paddling = true;
    p->turn_fact = 1;
    vector f = s_player_calc_net_force(p, 0);
    EXPECT_TRUE(finite(f));
    EXPECT_FALSE(p->airborne);
    EXPECT_GT(p->contact_depth, 0.09f);
    EXPECT_GT(f.y, -50);  // the spring carries (nearly all of) the weight
}

}  // namespace
