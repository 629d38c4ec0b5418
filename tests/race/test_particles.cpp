// Snow spray without a window: how much a racer's sides throw up, the pools'
// limits and reuse, a particle's life, and the colour command as course
// scripts call it.
#include "core/hooks.h"
#include "core/error_util.h"
#include "race/part_sys.h"

#include <gtest/gtest.h>
#include <tcl.h>

#include <cmath>
#include <string>

namespace {

// A fixed sequence of "random" numbers.
particle_system::random_source constant(float value)
{
    return [value] { return value; };
}

const particle_system::ground_source flat = [](float, float) { return 0.0f; };

}  // namespace

TEST(Spray, AmountsFollowBrakingTurningAndSpeed)
{
    struct {
        float h, speed;
        bool braking;
        float turn;
        int count;  // with a random number of 0.5
    } table[] = {
        {0.02f, 0.5f, false, 0, 0},     // no brake, no turn
        {0.02f, 0.5f, true, 0, 0},      // 0.02 · 0.0125 · 2000 = 0.5: not below 0.5
        {0.01f, 40, true, 0, 20},       // braking at 40 m/s: 20 a side
        {0.01f, 80, true, 0, 20},       // the rate stops growing at 40 m/s
        {0.01f, 40, false, 1, 22},      // carving into this side: 22.5, truncated
        {0.01f, 40, false, -1, 0},      // carving away from it
        {0.01f, 40, true, 0.5f, 31},    // 20 + 11.25
    };
    for (const auto& row : table)
        EXPECT_EQ(spray_count(spray_amount(row.h, row.speed, row.braking, row.turn), 0.5f), row.count)
            << row.h << " " << row.speed << " " << row.braking << " " << row.turn;
    // A fraction is one particle with that probability.
    EXPECT_EQ(spray_count(0.3f, 0.29f), 1);
    EXPECT_EQ(spray_count(0.3f, 0.3f), 0);
    EXPECT_EQ(spray_count(0, 0), 0);
    EXPECT_EQ(spray_count(NAN, 0), 0);
}

TEST(Spray, TextureQuartersMapTheFourFlakes)
{
    EXPECT_EQ(particle_texture_quarter(0), (std::array<float, 4>{0, 0, 0.5f, 0.5f}));
    EXPECT_EQ(particle_texture_quarter(1), (std::array<float, 4>{0.5f, 0, 1, 0.5f}));
    EXPECT_EQ(particle_texture_quarter(2), (std::array<float, 4>{0.5f, 0.5f, 1, 1}));
    EXPECT_EQ(particle_texture_quarter(3), (std::array<float, 4>{0, 0.5f, 0.5f, 1}));
}

TEST(ParticlePools, GrowInPoolsReuseFreedRecordsAndStopAtTheLimits)
{
    particle_system ps;
    ps.create({0, 0, 0}, {0, 1, 0}, 0, 1, constant(0.5f));
    EXPECT_EQ(ps.pool_count(), 0);
    ps.create({0, 0, 0}, {0, 1, 0}, 20, 1, constant(0.5f));
    EXPECT_EQ(ps.pool_count(), 1);
    EXPECT_EQ(ps.allocated_count(), 500);
    EXPECT_EQ(ps.live_count(), 20);
    ps.create({0, 0, 0}, {0, 1, 0}, 480, 1, constant(0.5f));
    EXPECT_EQ(ps.pool_count(), 1) << "the first pool had room";
    ps.clear();
    EXPECT_EQ(ps.live_count(), 0);
    EXPECT_EQ(ps.free_count(), 500);
    ps.create({0, 0, 0}, {0, 1, 0}, 500, 1, constant(0.5f));
    EXPECT_EQ(ps.pool_count(), 1) << "cleared records are reused";

    // A large request gets a pool of its own size; beyond 50000 nothing is made.
    ps.create({0, 0, 0}, {0, 1, 0}, 49000, 1, constant(0.5f));
    EXPECT_EQ(ps.allocated_count(), 49500);
    EXPECT_EQ(ps.live_count(), 49500);
    ps.create({0, 0, 0}, {0, 1, 0}, 501, 1, constant(0.5f));
    EXPECT_EQ(ps.live_count(), 49500);
    ps.create({0, 0, 0}, {0, 1, 0}, 500, 1, constant(0.5f));
    EXPECT_EQ(ps.live_count(), 50000);
    EXPECT_EQ(ps.generated_count(), 50500);

    // At most 100 pools even when each is small.
    particle_system many;
    for (int i = 0; i < 101; ++i) many.create({0, 0, 0}, {0, 0, 0}, 500, 1, constant(0.5f));
    EXPECT_EQ(many.pool_count(), 100);
    EXPECT_EQ(many.live_count(), 50000);
    many.release();
    EXPECT_EQ(many.allocated_count(), 0);
    EXPECT_EQ(many.first(), nullptr);
}

TEST(ParticleLife, DelayFlightGrowthFadeAndDeath)
{
    particle_system ps;
    // random 0.5: no offset, type 1, delay 0.1 s, death at age 0.5, velocity as given.
    ps.create({1, 2, 3}, {0, 4, 0}, 1, 7, constant(0.5f));
    const particle* p = ps.first();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->type, 1);
    EXPECT_FLOAT_EQ(p->age, -0.1f);
    EXPECT_FLOAT_EQ(p->death, 0.5f);
    EXPECT_FLOAT_EQ(p->cur_size, 0.06f);
    EXPECT_FLOAT_EQ(p->pt.x, 1);

    ps.update(0.05f, flat);  // still waiting: not moved
    EXPECT_FLOAT_EQ(p->pt.y, 2);
    ps.update(0.3f, flat);  // age 0.25 = death / 2
    EXPECT_NEAR(p->alpha, 0.5f, 1e-5f);
    EXPECT_NEAR(p->cur_size, 0.06f + 0.14f * 0.5f, 1e-5f);
    EXPECT_NEAR(p->pt.y, 2 + 0.3f * 4, 1e-5f);
    EXPECT_NEAR(p->vel.y, 4 - 9.81f * 0.3f, 1e-4f);
    ps.update(0.25f, flat);
    EXPECT_EQ(ps.live_count(), 0) << "dead at its death age";

    // Death 0: removed as soon as its delay is over, never divided by.
    ps.create({0, 0, 0}, {0, 0, 0}, 1, 1, constant(0.0f));
    ASSERT_EQ(ps.live_count(), 1);
    ps.update(0.01f, flat);
    EXPECT_EQ(ps.live_count(), 0);

    // A particle more than 3 m below the ground dies.
    ps.create({0, -2.7f, 0}, {0, -1, 0}, 1, 1, constant(0.5f));
    ps.update(0.2f, flat);  // age 0.1, at -2.9
    EXPECT_EQ(ps.live_count(), 1);
    ps.update(0.15f, flat);  // age 0.25, below -3
    EXPECT_EQ(ps.live_count(), 0);
}

class ParticleColour : public ::testing::Test {
protected:
    void SetUp() override
    {
        core_set_hooks({.warning_level = [] { return 100; }});
        ip = Tcl_CreateInterp();
        register_particle_callbacks(ip);
        reset_particles();
    }
    void TearDown() override
    {
        Tcl_DeleteInterp(ip);
        reset_particles();
    }
    Tcl_Interp* ip = nullptr;
};

TEST_F(ParticleColour, CommandSetsTheColourAndRefusesBadCalls)
{
    struct {
        const char* script;
        int status;
        std::array<float, 4> colour;
        const char* warning;  // part of standard error, "" for none
    } table[] = {
        {"zib_particle_colour {0.5 0.25 1 0.75}", TCL_OK, {0.5f, 0.25f, 1, 0.75f}, ""},
        {"zib_particle_color {1 0 0 1}", TCL_OK, {1, 0, 0, 1}, ""},
        {"zib_particle_colour -diffuse {0.1 0.2 0.3 0.4} -specular {1 1 1 1} -shininess 3", TCL_OK,
         {0.1f, 0.2f, 0.3f, 0.4f}, "This format for zib_particle_colour is deprecated."},
        {"zib_particle_colour -ambient_and_diffuse {0 1 0 1} -glow", TCL_OK, {0, 1, 0, 1},
         "zib_particle_colour: unrecognized parameter `-glow'"},
        {"zib_particle_colour", TCL_ERROR, {1, 1, 1, 1}, "error in call to zib_particle_colour"},
        {"zib_particle_colour {1 0 0}", TCL_ERROR, {1, 1, 1, 1}, "error in call to zib_particle_colour"},
        {"zib_particle_colour {1 0 x 1}", TCL_ERROR, {1, 1, 1, 1}, "error in call to zib_particle_colour"},
        // An option without its value: refused, nothing read past the last word.
        {"zib_particle_colour -specular {1 1 1 1} -diffuse", TCL_ERROR, {1, 1, 1, 1}, "error in call"},
    };
    for (const auto& row : table) {
        reset_particles();
        ::testing::internal::CaptureStderr();
        const int status = Tcl_Eval(ip, row.script);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, row.status) << row.script;
        EXPECT_EQ(get_particle_colour(), row.colour) << row.script;
        if (*row.warning) EXPECT_NE(err.find(row.warning), std::string::npos) << row.script << "\n" << err;
        else EXPECT_EQ(err, "") << row.script;
        if (status == TCL_ERROR)
            EXPECT_STREQ(Tcl_GetStringResult(ip), "\nUsage: zib_particle_colour {r g b a}") << row.script;
    }
}
