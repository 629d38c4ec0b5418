// The force model of a racer (see phys_sim.h).
#include "physics/phys_sim.h"

#include "collision/s_collision_accum.h"
#include "collision/s_octree_node.h"
#include "config/game_config.h"
#include "config/game_state.h"
#include "course/s_heightmap.h"
#include "course/s_terrain.h"
#include "physics/s_player.h"
#include "physics/wind.h"
#include "scene/s_sgnode.h"

#include <algorithm>
#include <cmath>

namespace {

// Gravitational acceleration; gravity below is k_g times the mass, straight down the y axis.
constexpr float k_g = 9.81f;
// At or below this speed calc_net_force adds neither friction nor braking.
constexpr float k_friction_min_speed = 2.8f;
// Caps the friction magnitude, which is the summed spring force sizes times mu.
constexpr float k_max_friction = 800.0f;
// Caps the sideways share |sin(theta)|·f of the steered friction; above it, theta is cut to
// asin(400 / f).
constexpr float k_max_side_friction = 400.0f;

// 0 at or below PLAYER_MIN_SPEED, then rising linearly with speed above it, capped at 1.
float roll_speed_factor(float speed) { return std::min(std::max(speed - PLAYER_MIN_SPEED, 0.0f) * 0.2173913043478261f, 1.0f); }
// Rises linearly with mu from 0, where a negative mu counts as 0, and is capped at 1; it scales
// the roll angle and the ground paddling force.
float roll_friction_factor(float mu) { return std::min(std::max(mu, 0.0f) * 2.857142857142857f, 1.0f); }

// The net contact of the collidables the racer touches: false when there is none.
bool scene_contact(s_player* p, float dt, float* depth, vector* normal, float* friction)
{
    // Without an accumulator no scene contact can be gathered, so the racer counts as touching
    // nothing.
    s_collision_accum* accum = g_game.collision_accum;
    if (!accum) return false;
    // The reset comes before the octree query, so only this query's contacts are summed.
    s_collision_accum_reset(accum);
    s_player_collide_with_scene(p, dt);
    if (s_collision_accum_is_empty(accum)) return false;
    point pt;
    // The net contact point is read but not used; only depth, normal and friction reach the
    // caller.
    s_collision_accum_get_net_collision(accum, &pt, depth, normal, friction);
    return true;
}

// Puts the racer into the crashing mode. calc_net_force ends the crash once crash_duration has
// passed since crash_start_time.
void start_crash(s_player* p, float now)
{
    s_player_reset_tricks(p);
    p->crash_start_time = now;
    p->mode = player_mode::crashing;
    p->crash_blend = 0;
    s_player_request_sound(p, player_sound::crash, true);
}

// True for a trick factor strictly between 0 and 1 in magnitude: a barrel roll or flip begun but
// not completed.
bool trick_half_done(float factor) { float a = std::fabs(factor); return a > 0 && a < 1; }

} // namespace

vector s_player_calc_spring_force(const s_player* p, float x, vector v, vector n)
{
    float c1 = p->spring_stage1_compressibility, c2 = p->spring_stage2_compressibility;
    // The spring is piecewise linear in x: stage 1 up to c1, stage 2 over the next c2, stage 3
    // beyond. Example: c1 0.1, c2 0.2, x 0.35 gives k1·0.1 + k2·0.2 + k3·0.05.
    float s = p->spring_stage1_spring_coeff * std::min(x, c1) +
              p->spring_stage2_spring_coeff * std::clamp(x - c1, 0.0f, c2) +
              p->spring_stage3_spring_coeff * std::max(x - c1 - c2, 0.0f);
    // Stage-3 damping starts at c2 itself, before the stage-3 spring (c1 + c2).
    float d = x <= c1 ? p->spring_stage1_damping_coeff
            : x <= c2 ? p->spring_stage2_damping_coeff
                      : p->spring_stage3_damping_coeff;
    // Moving into the surface makes the dot product negative, which adds force; the clamp keeps
    // the spring from ever pulling toward the surface.
    float f = std::clamp(s - d * dot_product(v, n), 0.0f, PLAYER_MAX_SPRING_FORCE);
    return scale_vector(f, n);
}

vector s_player_adjust_surf_nml_for_roll(const s_player* p, vector v, float mu, vector n)
{
    float speed = std::sqrt(dot_product(v, v));
    vector axis = project_into_plane(n, v);
    // With a zero axis there is no direction to roll about, so n comes back unrotated.
    if (normalize_vector(&axis) == 0) return n;
    // Example: not braking, turn_fact 0.5 and both factors at 1 give 15 degrees, or 18.75 in speed
    // mode.
    float angle = (p->braking ? 55.0f : 30.0f) * p->turn_fact * roll_friction_factor(mu) * roll_speed_factor(speed);
    if (getparam_speed_mode()) angle *= 1.25f;
    if (angle == 0) return n;
    return rotate_vector(make_rotation_about_vector_quaternion(axis, angle), n);
}

void s_player_get_paddling_force(const s_player* p, vector* out, vector u, float mu, float speed)
{
    *out = {0, 0, 0};
    if (!p->paddling) return;
    // In the air, paddling pushes with a quarter of the racer's weight along its own -z axis,
    // whatever the speed.
    if (p->airborne) {
        *out = rotate_vector(p->orientation, {0, 0, -0.25f * k_g * p->mass});
        return;
    }
    // On the ground the force falls linearly from max_paddling_force at rest to 0 at
    // max_paddling_speed: with max speed 10 and speed 5 it is half the force.
    float paddle = p->max_paddling_speed > 0
                       ? p->max_paddling_force * (p->max_paddling_speed - speed) / p->max_paddling_speed
                       : 0.0f;
    // u opposes the motion, so -u applies the paddle along the direction of travel.
    paddle *= roll_friction_factor(mu);
    *out = scale_vector(-std::min(paddle, p->max_paddling_force), u);
}

void s_player_collide_with_scene(s_player* p, float dt)
{
    s_player_set_collisions_enabled(p, false);
    // Zeroed before the octree query; calc_net_force adds it to the contact force afterwards.
    p->player_collision_force = {0, 0, 0};
    s_octree_node_collide(g_game.octree, s_player_get_collision_sphere(p), p, dt);
    s_player_set_collisions_enabled(p, true);
}

vector s_player_calc_net_force(s_player* p, float dt)
{
    ++physics_get_counters().force_evaluations;
    const float now = g_game.game_time;
    const bool speed_mode = getparam_speed_mode();
    const vector v = p->velocity;
    // A non-finite stage state is rejected by the integrator; the grid and the
    // octree are never asked about a point that is nowhere.
    const bool placed = std::isfinite(p->position.x) && std::isfinite(p->position.y) && std::isfinite(p->position.z);

    // Surface under the racer.
    float mu_t = 0, c_t = 0;
    plane surf{0, 1, 0, 0};
    // With no heightmap, or a racer that is not placed, the surface is the flat plane y = 0 and
    // mu_t and c_t stay 0.
    s_heightmap* hm = placed ? physics_get_surface() : nullptr;
    if (hm) {
        s_surface_weight weights[3];
        // Up to three weighted terrains blend: weights 0.75 and 0.25 of frictions 0.4 and 0.2 give
        // mu_t 0.35.
        int n = s_heightmap_get_surface_type(hm, p->position.x, p->position.z, weights);
        for (int i = 0; i < n; ++i) {
            mu_t += s_terrain_get_friction(weights[i].terrain) * weights[i].weight;
            c_t += s_terrain_get_comp_depth(weights[i].terrain) * weights[i].weight;
        }
        surf = s_heightmap_get_local_plane(hm, p->position.x, p->position.z);
    }
    if (speed_mode) mu_t *= 0.8f;
    const vector n_t{surf.nx, surf.ny, surf.nz};
    // The rolled normal drives the spring force; the plain n_t steers friction and serves as the
    // terrain contact normal.
    const vector n_r = s_player_adjust_surf_nml_for_roll(p, v, mu_t, n_t);

    const vector gravity{0, -k_g * p->mass, 0};

    // The snow gives way by c_t before it pushes back.
    const float h = distance_to_plane(surf, p->position);
    p->airborne = h > 0;
    float x_t = 0;
    vector f_t{0, 0, 0};
    // Example: c_t 0.08 and h -0.2 give a compression of 0.12; between 0 and -c_t the racer is
    // grounded but gets no spring force.
    if (h <= -c_t) {
        x_t = -h - c_t;
        f_t = s_player_calc_spring_force(p, x_t, v, n_r);
    }

    float d_c = 0, mu_c = 0, x_c = 0;
    vector n_c{0, 0, 0}, f_c{0, 0, 0};
    if (placed && scene_contact(p, dt, &d_c, &n_c, &mu_c)) {
        // The node sits sgnode_y_correction above the position; the sphere radius may differ.
        float s = dot_product(scale_vector(p->sgnode_y_correction - p->collision_radius, p->plane_nml), n_c);
        // A negative s lowers the compression and marks the racer grounded: d_c 0.3 and s -0.1
        // give x_c 0.2.
        x_c = d_c + std::min(s, 0.0f);
        if (x_c > 0) {
            if (s < 0) p->airborne = false;
            f_c = s_player_calc_spring_force(p, x_c, v, s_player_adjust_surf_nml_for_roll(p, v, mu_c, n_c));
        }
    }
    p->height_above_surface = h;

    float mu = 0;
    // The deeper contact supplies depth, normal and the mu used below, with ties going to the
    // terrain; compressions of 1e-6 or less count as none, leaving mu at 0.
    if (x_c > 1e-6f || x_t > 1e-6f) {
        if (x_c > x_t) {
            p->contact_depth = x_c;
            p->contact_normal = n_c;
            mu = mu_c;
        } else {
            p->contact_depth = x_t;
            p->contact_normal = n_t;
            mu = mu_t;
        }
    } else {
        p->contact_depth = 0;
        p->contact_normal = h >= 0.4f ? vector{0, 1, 0} : n_t;
    }

    const vector jump = s_player_is_jumping(p) ? p->jump_force : vector{0, 0, 0};

    vector accel{0, 0, 0};
    if (p->accelerating) {
        // The boost ends after accel_duration; until then it adds mass times accel_vector.
        if (now - p->accel_start_time > p->accel_duration) p->accelerating = false;
        else accel = scale_vector(p->mass, p->accel_vector);
    }

    // The direction opposing the motion; none when the racer does not move.
    vector u = scale_vector(-1, v);
    const float speed = normalize_vector(&u);
    // normalize_vector returns the length; a racer at rest gets a zero u.
    if (speed == 0) u = {0, 0, 0};

    vector friction{0, 0, 0}, brake{0, 0, 0};
    if (!p->airborne && speed > k_friction_min_speed) {
        float f = std::min((std::sqrt(dot_product(f_t, f_t)) + std::sqrt(dot_product(f_c, f_c))) * mu, k_max_friction);
        if (f > 0) {
            // Friction steers by rotating about n_t through 45·turn_fact degrees. Example: f 800
            // and turn_fact 1 give a side share of about 566, over 400, so theta becomes 30
            // degrees.
            double theta = 45.0 * p->turn_fact;
            if (std::fabs(std::sin(theta * ZV_DEG_TO_RAD)) * f > k_max_side_friction)
                theta = (p->turn_fact < 0 ? -1 : 1) * std::asin(k_max_side_friction / f) / ZV_DEG_TO_RAD;
            friction = scale_vector(1.15f, rotate_vector(make_rotation_about_vector_quaternion(n_t, theta),
                                                         scale_vector(f, u)));
            // The multiplier scales only the part of the friction across u, and it returns to 1
            // after turn_multiplier_duration.
            if (p->turn_multiplier != 1) {
                if (now - p->turn_multiplier_start_time > p->turn_multiplier_duration) {
                    p->turn_multiplier = 1;
                } else {
                    vector side = subtract_vectors(friction, scale_vector(dot_product(friction, u), u));
                    friction = add_vectors(friction, scale_vector(p->turn_multiplier - 1, side));
                }
            }
            // Braking happens only inside the friction branch, so it needs ground contact, a
            // positive f and speed above both thresholds.
            if (speed > PLAYER_MIN_SPEED && p->braking) {
                float magnitude = p->mode == player_mode::crashing ? mu * 800 : mu * 200 * (speed_mode ? 1.25f : 1.0f);
                brake = scale_vector(magnitude, u);
            }
        }
    }

    const vector drag = calc_wind_force(p);
    vector paddle;
    s_player_get_paddling_force(p, &paddle, u, mu, speed);

    vector contact = add_vectors(add_vectors(f_t, f_c), add_vectors(p->player_collision_force, p->rebound_force));

    if (p->mode == player_mode::crashing) {
        if (now - p->crash_start_time > p->crash_duration) {
            p->mode = player_mode::racing;
            p->crash_blend = 0;
        }
    } else if (dot_product(contact, u) / (k_g * p->mass) > p->minimum_crash_gravities ||
               (!p->airborne && (trick_half_done(p->barrel_roll_factor) || trick_half_done(p->flip_factor)))) {
        start_crash(p, now);
    }

    // The net force sums contact, jump, gravity, wind, friction, brake, paddle and boost.
    vector total = add_vectors(contact, jump);
    total = add_vectors(total, gravity);
    total = add_vectors(total, drag);
    total = add_vectors(total, friction);
    total = add_vectors(total, brake);
    total = add_vectors(total, paddle);
    return add_vectors(total, accel);
}
