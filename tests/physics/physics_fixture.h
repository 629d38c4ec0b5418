// The world the physics tests run in: the object system with the fixed
// objects and the program's hooks, no window, and helpers for synthetic
// courses and racers.
#pragma once

#include "app/startup.h"
#include "app/wiring.h"
#include "config/game_config.h"
#include "config/game_state.h"
#include "course/s_heightmap.h"
#include "physics/phys_sim.h"
#include "physics/race_rig.h"
#include "physics/s_player.h"
#include "physics/wind.h"
#include "support/tcl_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace physics_test {

inline void world()
{
    static bool ready = [] {
        g_game.tcl_interp = zv_test::objsys_interp();
        initialize_object_hierarchy();
        install_program_hooks();
        return true;
    }();
    (void)ready;
    setparam_ode_solver(1);
    setparam_speed_mode(false);
    setparam_draw_particles(false);
    wind_set_race_windy(false);
    g_game.practicing = g_game.head_to_head = g_game.spectator = false;
}

// A synthetic course with one terrain band.
inline void slope(float angle, float friction, float comp_depth = 0, std::function<float(float, float)> bump = {},
                  float length = 400)
{
    world();
    synthetic_course c;
    c.angle = angle;
    c.length = length;
    c.bands = {rig_terrain_band{0, -1e9f, friction, comp_depth}};
    c.bump = std::move(bump);
    std::string error;
    ASSERT_TRUE(rig_make_synthetic_course(c, &error)) << error;
}

// The bump that cancels the course plane's slope: a level course.
inline std::function<float(float, float)> level(float angle)
{
    float t = std::tan(angle * float(ZV_DEG_TO_RAD));
    return [t](float, float z) { return -z * t; };
}

inline float speed(const s_player* p) { return std::sqrt(dot_product(p->velocity, p->velocity)); }

inline point on_surface(float x, float z) { return {x, s_heightmap_get_height(physics_get_surface(), x, z), z}; }

// The drag of a sphere of diameter w at air speed s, from the Reynolds table by hand (double precision).
inline double reference_drag(double s, double w)
{
    const double lx[] = {-1, 0, 1, 2, 3, 4, 5, 6}, ly[] = {2.25, 1.35, 0.6, 0, -0.35, -0.45, -0.33, -0.9};
    double l = std::log10(s * 1.308 * w / 1.7e-5);
    int i = l < 0 ? 0 : l >= 6 ? 6 : int(std::floor(l)) + 1;
    double cd = std::pow(10, ly[i] + (l - lx[i]) * (ly[i + 1] - ly[i]) / (lx[i + 1] - lx[i]));
    return 0.5 * 1.308 * s * s * M_PI * w * w / 4 * cd;
}

inline bool finite(vector v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Evaluates a script that must succeed; its result.
inline std::string must(const std::string& script)
{
    zv_test::TclResult r = zv_test::eval(script);
    EXPECT_TRUE(r.ok) << script << ": " << r.text;
    return r.text;
}

}  // namespace physics_test
