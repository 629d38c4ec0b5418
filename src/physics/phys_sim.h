// The racer's physics: the force model and the adaptive integration step.
//
// A racer is a point mass on a three-stage sprung contact with the terrain
// and with collidable objects. s_player_calc_net_force gives the total force
// at the racer's current position and velocity; it also decides airborne,
// contact, crash start and end, and runs collision detection (whose
// responses collect herring, play sounds, push racers apart). The integrator
// calls it at every stage of every step (dt 0) and once per accepted step
// (dt = the step), so those effects happen per evaluation, rejected attempts
// included, and are never rolled back.
//
// Each frame s_player_update_physics integrates position and velocity by the
// explicit Runge–Kutta method the ode_solver option names (0 Heun, 1
// Bogacki–Shampine 3(2), 2 Dormand–Prince 5(4)) with step-size control, then
// keeps the racer moving, turns its body towards the motion and places its
// node. The step found is carried to the next solve (ode_time_step, shared by
// all racers). A non-finite state or error estimate never loops: the step
// drops to the minimum, and a state that stays non-finite puts the racer back
// on the course with a warning.
#pragma once

#include "math/alglib.h"

class s_player;
class s_heightmap;

// ---- force model ----
// Total force on the racer now; dt is the step being advanced (0 inside a step).
vector s_player_calc_net_force(s_player* player, float dt);
// Three-stage spring with damping along unit normal n for compression x, clamped to [0, 3000] N.
vector s_player_calc_spring_force(const s_player* player, float x, vector v, vector n);
// n tilted about the direction of travel so that turning leans the body into the turn.
vector s_player_adjust_surf_nml_for_roll(const s_player* player, vector v, float friction, vector n);
// Paddling force (zero unless paddling); u is the unit vector opposing the motion (or zero).
void s_player_get_paddling_force(const s_player* player, vector* out, vector u, float friction, float speed);
// Collision of the racer's sphere with the scene; fills the collision accumulator.
void s_player_collide_with_scene(s_player* player, float dt);

// ---- physics step ----
// The course surface physics runs on, or null while no course surface exists.
s_heightmap* physics_get_surface();
// Start state of every racer in ":players"; forgets the carried step.
void init_physical_simulation();
// Start state of one racer: 3 m/s downhill along the surface, state reset.
void s_player_init_physical_simulation(s_player* player);
// The physics part of a frame of dt seconds.
void s_player_update_physics(s_player* player, float dt);
// Integrates position and velocity over dt.
void solve_ode_system(s_player* player, float dt);
// h limited to [0.01, 0.1] s and to 0.2 m of travel at speed |v| (the travel rule wins).
float adjust_time_step_size(float h, vector v);
// The step carried between solves (-1: none yet).
float get_ode_time_step();
void set_ode_time_step(float h);
void s_player_adjust_velocity(s_player* player, vector surf_nml);
void s_player_adjust_orientation(s_player* player, float dt);
vector s_player_adjust_zvec_for_roll(const s_player* player, vector v, vector z);
void s_player_adjust_for_surface_penetration(s_player* player);
void s_player_adjust_for_boundaries(s_player* player);

// Counters of the physics work since the last reset (for the benchmark and tests).
struct physics_counters {
    long long force_evaluations = 0;
    long long accepted_steps = 0;
    long long rejected_steps = 0;
    long long non_finite_recoveries = 0;
};
physics_counters& physics_get_counters();
