// Racers sliding down synthetic and bundled courses under the headless rig:
// speeds the force model predicts, steering, braking, jumps, the solver's
// step control, NaN recovery, invariants and determinism.
#include "physics_fixture.h"

#include "course/s_course.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <future>

#include <tcl.h>

namespace {

using namespace physics_test;

// A single 60 Hz frame length, in the frame-list form that rig.run takes.
const std::vector<float> k_60hz{1.0f / 60};

// Builds a script that ignores the time argument and hands back the same input every frame.
rig_script constant(racer_input in)
{
    return [in](float) { return in; };
}

TEST(Racing, SlidesToTheTerminalSpeedOfGravityFrictionAndDrag)
{
    const struct {
        float angle, mu;
    } cases[] = {{20, 0.2f}, {30, 0.35f}, {12, 0.1f}};
    const double w = 1.2;  // a wide racer: drag decides the speed within the run
    for (auto c : cases) {
        // Labels any failure with the case's angle and friction, since the three cases share one
        // set of assertions.
        SCOPED_TRACE(testing::Message() << c.angle << "° μ " << c.mu);
        slope(c.angle, c.mu, 0, {}, 900);
        double a = c.angle * ZV_DEG_TO_RAD, m = 20, g = 9.81;
        // Bisects between 3 and 100 m/s for the speed at which slope gravity, friction of
        // 1.15·μ·m·g·cos(angle) and drag balance. A positive net force means v is still below
        // terminal, so lo moves up; otherwise hi moves down. Sixty halvings of the 97 m/s span
        // leave lo exact to double precision.
        double lo = 3, hi = 100;
        for (int i = 0; i < 60; ++i) {
            double v = (lo + hi) / 2;
            (m * g * std::sin(a) - 1.15 * c.mu * m * g * std::cos(a) - reference_drag(v, w) > 0 ? lo : hi) = v;
        }
        race_rig rig;
        s_player* p = rig.add_racer("terminal", on_surface(20, -20));
        p->character_wind_width = float(w);
        rig.start();
        // Scales the velocity set up by start by 0.85·lo/3, so each case starts at a speed tied to
        // its own predicted terminal value.
        p->velocity = scale_vector(float(lo) * 0.85f / 3, p->velocity);
        rig.run(k_60hz, 40);
        // The simulated speed must land within 2 % of the bisected terminal speed.
        EXPECT_NEAR(speed(p), lo, lo * 0.02);
        // A straight run down the fall line picks up no sideways velocity.
        EXPECT_NEAR(p->velocity.x, 0, 0.01);
    }
}

TEST(Racing, SlowsOnTheFlatToTheFrictionlessSpeedAtTheExpectedDistance)
{
    const float mu = 0.3f, v0 = 15;
    slope(20, mu, 0, level(20));
    // Distance to slow from v0 to 2.8 m/s under 1.15·μ·m·g plus drag.
    double dist = 0, v = v0;
    // Integrates distance as v·dv divided by the deceleration (friction 1.15·μ·g plus drag over
    // the 20 kg mass). With μ = 0.3, friction alone gives about 3.38 m/s², so slowing from 15 to
    // 2.8 m/s would take (225 − 7.84) / 6.77 ≈ 32 m. Drag shortens this.
    for (const double dv = 1e-4; v > 2.8; v -= dv) dist += v * dv / (1.15 * mu * 9.81 + reference_drag(v, 0.45) / 20);
    race_rig rig;
    s_player* p = rig.add_racer("flat", on_surface(20, -10));
    rig.start();
    p->velocity = {0, 0, -v0};
    // Zero means "not yet slowed"; only the first sample under 2.8 m/s sets it.
    float slowed_at = 0;
    rig.run(k_60hz, 8);
    for (const racer_sample& s : rig.trajectory(0))
        if (!slowed_at && std::sqrt(dot_product(s.velocity, s.velocity)) < 2.8f) slowed_at = -s.position.z - 10;
    EXPECT_NEAR(slowed_at, dist, dist * 0.03);
    // Below 2.8 m/s nothing brakes: it glides on, never below the minimum speed.
    EXPECT_GT(speed(p), 2.5f);
    EXPECT_LT(speed(p), 2.81f);
}

TEST(Racing, TurningRightGoesTowardsPlusXLeftTowardsMinusXAndBrakingSlows)
{
    const struct {
        racer_input in;
        int side;  // sign of the sideways travel
    } cases[] = {{{1}, 1}, {{-1}, -1}, {{0}, 0}};
    for (auto c : cases) {
        slope(20, 0.2f);
        race_rig rig;
        s_player* p = rig.add_racer("turner", on_surface(20, -10));
        rig.start();
        rig.run(k_60hz, 1.5f);  // up to speed first
        float x0 = p->position.x;
        for (int i = 0; i < 60; ++i) {
            // Drives the racer by hand rather than through rig.run. The game clock is advanced
            // here too, so time-dependent code sees it move.
            s_player_set_inputs(p, racer_input{.turn = c.in.turn});
            s_player_update(p, 1.0f / 60);
            g_game.game_time += 1.0f / 60;
        }
        float moved = p->position.x - x0;
        // The straight case may drift under 1 cm; a turning case must move at least 0.5 m towards
        // the sign of its turn input.
        if (c.side == 0) EXPECT_NEAR(moved, 0, 0.01f);
        else EXPECT_GT(moved * float(c.side), 0.5f) << c.in.turn;
    }
    float coast = 0, braked = 0;
    for (bool brake : {false, true}) {
        slope(20, 0.2f);
        race_rig rig;
        // Braking begins only after 2 s, so both runs are identical until then and the speed
        // difference comes from the last 2 s alone.
        s_player* p = rig.add_racer("braker", on_surface(20, -10), [brake](float t) {
            racer_input in;
            in.brake = brake && t > 2;
            return in;
        });
        rig.start();
        rig.run(k_60hz, 4);
        (brake ? braked : coast) = speed(p);
    }
    // Braking adds μ·200 N = 40 N against the motion for 2 s: 4 m/s less.
    EXPECT_NEAR(coast - braked, 0.2f * 200 / 20 * 2, 0.5f);
}

TEST(Racing, AJumpLipLaunchesTheRacerAndItLands)
{
    slope(20, 0.05f, 0, rig_jump_lip(-60, 10, 2.5f));
    race_rig rig;
    s_player* p = rig.add_racer("jumper", on_surface(20, -5));
    rig.start();
    float max_height = 0, first_air = 0, landed = 0;
    // Stops at the first landing after leaving the ground, or after 12 s if the racer never lands.
    while (rig.time() < 12 && !landed) {
        rig.frame(1.0f / 60);
        if (p->height_above_surface > max_height) max_height = p->height_above_surface;
        // Going 0.5 m above the surface counts as being in the air; smaller bumps do not start the
        // airtime.
        if (!first_air && p->height_above_surface > 0.5f) first_air = rig.time();
        if (first_air && !p->airborne) landed = rig.time();
    }
    EXPECT_GT(max_height, 1.0f);
    EXPECT_GT(landed, first_air);
    // The landing must lie beyond z = −62.
    EXPECT_LT(p->position.z, -62);
    EXPECT_TRUE(finite(p->velocity));
    // Landing pressed the racer into the snow no deeper than the correction allows.
    rig.run(k_60hz, rig.time() + 1);
    EXPECT_FALSE(p->airborne);
    EXPECT_LT(p->contact_depth, 0.2f);
}

TEST(Racing, AChargedJumpLeavesTheGroundHigherThanAQuickOne)
{
    float heights[2] = {};
    for (int full = 0; full < 2; ++full) {
        slope(20, 0.35f);
        race_rig rig;
        // A 0.02 s hold covers at most two 60 Hz frames; the full charge is held for 1.2 s.
        float hold = full ? 1.2f : 0.02f;
        s_player* p = rig.add_racer("hopper", on_surface(20, -10), [hold](float t) {
            racer_input in;
            in.charge = t > 1 && t < 1 + hold;
            return in;
        });
        rig.start();
        while (rig.time() < 4) {
            rig.frame(1.0f / 60);
            heights[full] = std::max(heights[full], p->height_above_surface);
        }
    }
    EXPECT_GT(heights[0], 0.02f);
    // The charged jump must peak more than 1.5 times as high as the quick one.
    EXPECT_GT(heights[1], heights[0] * 1.5f);
}

TEST(Racing, StepPartitionAndTheSolverOption)
{
    slope(20, 0.35f, 0, level(20));
    race_rig rig;
    s_player* p = rig.add_racer("steps", on_surface(20, -50));
    rig.start();
    rig.run(k_60hz, 4);  // settled in the snow, gliding
    // One step of 0.105 s at 2 m/s with a carried step of 0.1 s.
    p->velocity = {0, 0, -2};
    set_ode_time_step(0.1f);
    physics_counters before = physics_get_counters();
    // Expects exactly one accepted step. A frame only 5 % longer than the carried step is covered
    // in one step, not split into 0.1 + 0.005 s.
    s_player_update_physics(p, 0.105f);
    EXPECT_EQ(physics_get_counters().accepted_steps - before.accepted_steps, 1);
    // At 40 m/s no step is longer than 0.005 s (from the second frame on: the first starts from the carried step).
    p->velocity = {0, 0, -40};
    // This first frame only shrinks the step carried over from the slow case; it is deliberately
    // left uncounted.
    s_player_update_physics(p, 0.05f);
    before = physics_get_counters();
    s_player_update_physics(p, 0.05f);
    // Ten or more accepted steps in a 0.05 s frame means each step is at most 0.005 s.
    EXPECT_GE(physics_get_counters().accepted_steps - before.accepted_steps, 10);
    EXPECT_LE(get_ode_time_step(), 0.0051f);
    // Heun never rejects and starts every frame afresh.
    setparam_ode_solver(0);
    before = physics_get_counters();
    rig.run(k_60hz, rig.time() + 2);
    // Only rejected_steps is compared, so any increase in it during Heun's two seconds fails the
    // test.
    EXPECT_EQ(physics_get_counters().rejected_steps, before.rejected_steps);
    // An unknown method is replaced by the default and the option rewritten.
    setparam_ode_solver(7);
    rig.frame(1.0f / 60);
    // Method 1 is the default the option is rewritten to.
    EXPECT_EQ(getparam_ode_solver(), 1);
}

TEST(Racing, TinyVelocityOnALevelPlaneBecomesTheMinimumSpeedDownTheCourse)
{
    slope(20, 0.35f, 0, level(20));
    race_rig rig;
    point rest = on_surface(20, -50);
    rest.y -= 0.0904f;  // where the spring carries the weight
    s_player* p = rig.add_racer("still", rest);
    rig.start();
    // A near-zero sideways velocity with no net force. The single update must produce a velocity
    // of 1.4 m/s straight down the course (−z).
    p->velocity = {1e-8f, 0, 0};
    p->net_force = {0, 0, 0};
    s_player_update_physics(p, 1.0f / 60);
    EXPECT_NEAR(p->velocity.z, -1.4f, 1e-3f);
    EXPECT_NEAR(speed(p), 1.4f, 1e-4f);
}

// A small deterministic generator for random inputs (independent of rand()).
struct lcg {
    std::uint32_t s;
    // Unsigned arithmetic wraps modulo 2³². The shift keeps the top 24 bits, and dividing by 2²⁴
    // gives a value in [0, 1).
    float next() { return float((s = s * 1664525u + 1013904223u) >> 8) / float(1 << 24); }
};

// Fixed seeds (7 for inputs, 11 for frame lengths) make every call produce the same inputs and
// frame sequence, which the determinism test relies on.
std::vector<racer_sample> wild_run(std::vector<float>* frames_out = nullptr)
{
    slope(22, 0.3f, 0.05f, rig_bumps(0.8f), 400);
    race_rig rig;
    lcg inputs{7};
    std::vector<racer_input> script;
    for (int i = 0; i < 200; ++i) {
        racer_input in;
        in.turn = inputs.next() * 2 - 1;
        in.brake = inputs.next() < 0.2f;
        in.paddle = inputs.next() < 0.3f;
        in.charge = inputs.next() < 0.2f;
        in.roll_left = inputs.next() < 0.1f;
        in.front_flip = inputs.next() < 0.1f;
        script.push_back(in);
    }
    // Inputs change every 0.1 s and the 200-entry script repeats every 20 s.
    s_player* p = rig.add_racer("wild", on_surface(20, -5), [script](float t) { return script[size_t(t * 10) % 200]; });
    lcg frames{11};
    std::vector<float> dts;
    // Frame lengths lie between 1/144 and 1/20 s and are reused cyclically in the loop below.
    for (int i = 0; i < 97; ++i) dts.push_back(1.0f / 144 + frames.next() * (1.0f / 20 - 1.0f / 144));
    if (frames_out) *frames_out = dts;
    rig.start();
    size_t i = 0;
    while (rig.time() < 20) {
        rig.frame(dts[i++ % dts.size()]);
        // State bounds checked every frame: finite values, x within [0, 40], z within [−400, 0],
        // and speed never below the 1.4 m/s minimum.
        EXPECT_TRUE(finite(p->velocity) && finite(vector{p->position.x, p->position.y, p->position.z}));
        EXPECT_GE(p->position.x, 0);
        EXPECT_LE(p->position.x, 40);
        EXPECT_LE(p->position.z, 0);
        EXPECT_GE(p->position.z, -400);
        EXPECT_GE(speed(p), 1.4f - 1e-4f);
        // Stops at the first failure so a broken run does not flood the log with repeats.
        if (testing::Test::HasFailure()) break;
    }
    return rig.trajectory(0);
}

TEST(Racing, RandomInputsOnBumpsKeepTheStateSaneAndRunsRepeatBitForBit)
{
    std::vector<racer_sample> a = wild_run(), b = wild_run();
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        // Bit for bit: the floats' bytes, not their values.
        const auto bytes = [](const racer_sample& s) {
            return std::vector<float>{s.time, s.position.x, s.position.y, s.position.z,
                                      s.velocity.x, s.velocity.y, s.velocity.z};
        };
        const std::vector<float> fa = bytes(a[i]), fb = bytes(b[i]);
        // Compares raw bytes because float == treats −0 and +0 as equal and NaN as unequal to
        // itself.
        ASSERT_EQ(std::memcmp(fa.data(), fb.data(), fa.size() * sizeof(float)), 0) << "sample " << i;
        ASSERT_EQ(a[i].jump, b[i].jump) << "sample " << i;
        ASSERT_EQ(a[i].brake, b[i].brake) << "sample " << i;
    }
}

// Final position after 10 s down a bumpy slope without jumps.
point glide(int method, float dt)
{
    slope(18, 0.25f, 0.05f, rig_bumps(0.3f), 400);
    // Selects the solver for this run; glide restores method 1 afterwards so later tests get the
    // default.
    setparam_ode_solver(method);
    race_rig rig;
    // A constant gentle right turn of 0.3 and no other input, so no jumps occur.
    s_player* p = rig.add_racer("glider", on_surface(20, -5), constant({0.3f}));
    rig.start();
    rig.run({dt}, 10);
    setparam_ode_solver(1);
    return p->position;
}

TEST(Racing, MethodsAndFrameRatesAgree)
{
    auto dist = [](point a, point b) { return std::sqrt(dot_product(subtract_points(a, b), subtract_points(a, b))); };
    // Method 2 at 60 Hz is the reference. Method 1 must stay within 5 cm of it, Heun within 0.5 m,
    // and method 1 at 30 Hz or 144 Hz within 25 cm.
    point ref = glide(2, 1.0f / 60);
    EXPECT_LT(dist(glide(1, 1.0f / 60), ref), 0.05f);
    EXPECT_LT(dist(glide(0, 1.0f / 60), ref), 0.5f);
    EXPECT_LT(dist(glide(1, 1.0f / 30), ref), 0.25f);
    EXPECT_LT(dist(glide(1, 1.0f / 144), ref), 0.25f);
}

TEST(Racing, ANonFiniteStateEndsInAResetNotAHang)
{
    synthetic_course c;
    c.angle = 20;
    c.bands = {rig_terrain_band{0, -1e9f, 0.1f, 0}};
    // Two reset points along the course. After 8 s the racer is past −70, so −60 is the nearest
    // one behind it.
    c.reset_points = {-20, -60};
    world();
    std::string error;
    ASSERT_TRUE(rig_make_synthetic_course(c, &error)) << error;
    for (int method : {0, 1, 2}) {
        SCOPED_TRACE(method);
        setparam_ode_solver(method);
        race_rig rig;
        s_player* p = rig.add_racer("nan", on_surface(20, -10));
        rig.start();
        rig.run(k_60hz, 8);
        float z_before = p->position.z;
        ASSERT_LT(z_before, -70);
        long long recoveries = physics_get_counters().non_finite_recoveries;
        // Injects a NaN so the next physics step starts from a non-finite state.
        p->velocity.x = NAN;
        testing::internal::CaptureStderr();
        // Tcl keeps data for each thread that calls it; the step's thread hands it back when done.
        auto frame = std::async(std::launch::async, [&rig] {
            rig.frame(1.0f / 60);
            Tcl_FinalizeThread();
        });
        if (frame.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << "the physics step hangs on a NaN";
            // Aborts rather than returning, because destroying the future of a hung async task
            // would block forever.
            std::abort();
        }
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("non-finite physics state"), std::string::npos) << err;
        EXPECT_EQ(physics_get_counters().non_finite_recoveries, recoveries + 1);
        EXPECT_TRUE(finite(p->velocity));
        EXPECT_NEAR(p->position.z, -60, 0.5f);  // the nearest reset point behind
        rig.run(k_60hz, rig.time() + 1);
        // After the reset the racer must move on down the course again.
        EXPECT_LT(p->position.z, -61);
    }
    // Restores the default solver for later tests.
    setparam_ode_solver(1);
}

// A tree trunk (sphere collidable, physics response) and herring templates, as course scripts make them.
void collision_templates()
{
    must(
        "objset [objnew s_collidable_sphere :collidables trunk] -radius 0.5 -center {0 0.4 0}\n"
        "objnew s_collision_response_physics :collision_responses physics\n"
        "objset [objnew s_object3d :objects tree] -collidable_object :collidables:trunk "
        "-collision_response_list :collision_responses:physics\n"
        "objset [objnew s_collision_response_herring :collision_responses herring] -herring_value 1\n"
        "objnew s_collidable_herring :collidables herring\n"
        "objset [objnew s_object3d :objects herring] -collidable_object :collidables:herring "
        "-collision_response_list :collision_responses:herring\n");
}

void place(const char* templ, const std::string& name, point at)
{
    // Instantiates a template from :objects into :scene under the given name.
    must(std::string("objcall :objects:") + templ + " create_instance :scene " + name);
    // std::to_string writes each float with six decimals, which the Tcl list accepts as numbers.
    must("objset :scene:" + name + " -position {" + std::to_string(at.x) + " " + std::to_string(at.y) + " " +
         std::to_string(at.z) + "}");
}

TEST(Racing, HerringOnTheLineAreCollectedOnceEachAndATreeStopsTheRacer)
{
    slope(20, 0.1f);
    collision_templates();
    // Five herring 6 m apart from z = −20 to −44 on the line x = 20; the tree stands at z = −90,
    // just off that line.
    for (int i = 0; i < 5; ++i) place("herring", "fish" + std::to_string(i), on_surface(20, -20.0f - 6 * float(i)));
    place("tree", "fir", on_surface(20.2f, -90));
    race_rig rig;
    s_player* p = rig.add_racer("collector", on_surface(20, -5));
    rig.start();
    float speed_before_tree = 0, lowest_after = 1e9f;
    bool crashed = false;
    // Ends once the racer is past the tree at z = −100, or after 20 s.
    while (rig.time() < 20 && p->position.z > -100) {
        // Holds the last speed measured before z = −85, ahead of the tree.
        if (p->position.z > -85) speed_before_tree = speed(p);
        rig.frame(1.0f / 60);
        crashed = crashed || p->mode == player_mode::crashing;
        if (p->position.z < -88) lowest_after = std::min(lowest_after, speed(p));
    }
    EXPECT_EQ(p->herring, 5);
    // A collected herring's scene object must no longer exist.
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(zv_test::eval("objexists :scene:fish" + std::to_string(i)).text == "1");
    EXPECT_GT(speed_before_tree, 10);
    EXPECT_TRUE(crashed);
    EXPECT_LT(lowest_after, speed_before_tree * 0.5f);
    EXPECT_TRUE(finite(p->velocity));
}

struct bundled_case {
    const char* dir;
    // Bounds for the weighted average speed, in km/h.
    float min_kmh, max_kmh;
    float min_top_kmh;  // the steep icy course lets even a straight run pass 90 km/h
};

TEST(Racing, BundledCoursesAreRacedToTheFinish)
{
    world();
    setparam_data_dir(ZELVARO_DATA_DIR);
    const bundled_case cases[] = {{"forest_run", 25, 90, 50}, {"ice_ridge", 40, 140, 90}};
    for (const bundled_case& c : cases) {
        SCOPED_TRACE(c.dir);
        std::string error;
        testing::internal::CaptureStderr();
        bool ok = rig_load_course(c.dir, &error);
        // Loading messages are captured and discarded to keep the test output quiet.
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(ok) << error;
        race_rig rig;
        // The racer paddles only for the first 3 s and then rides the course unsteered.
        s_player* p = rig.add_racer("zib", rig_start_position(0), [](float t) {
            racer_input in;
            in.paddle = t < 3;
            return in;
        });
        rig.start();
        // Up to 300 s of simulated time to reach the finish.
        rig.run(k_60hz, 300);
        EXPECT_TRUE(p->finished);
        EXPECT_GT(p->max_speed, c.min_top_kmh);
        EXPECT_GT(p->weighted_speed, c.min_kmh);
        EXPECT_LT(p->weighted_speed, c.max_kmh);
        EXPECT_GE(p->max_speed, p->weighted_speed);
        std::printf("%s: finished in %.1f s, average %.1f km/h, top %.1f km/h, %d herring\n", c.dir, p->finish_time,
                    p->weighted_speed, p->max_speed, p->herring);
    }
    // Resets the shared course so later tests do not inherit the bundled one.
    s_course_reset(g_game.course);
}

}  // namespace
