// The physics step of a racer (see phys_sim.h).
#include "physics/phys_sim.h"
#include "physics/hooks.h"

#include "config/game_config.h"
#include "config/game_state.h"
#include "core/debug.h"
#include "core/error_util.h"
#include "course/s_course.h"
#include "course/s_heightmap.h"
#include "physics/nmrcl.h"
#include "physics/s_player.h"
#include "scene/s_sgnode.h"

#include <algorithm>
#include <cmath>

namespace {

// The step carried from one solve to the next and shared by every racer; -1 (or any value failing
// h >= 0) makes the next solve start from the frame's dt instead, and recovery and
// init_physical_simulation reset it to -1.
float g_ode_time_step = -1;
physics_counters g_counters;

// Lower bound that adjust_time_step_size applies before the travel rule, so a fast racer can still
// get a smaller step.
constexpr float k_min_step = 0.01f;
// Just above k_min_step, so a step clamped to the minimum still counts as the smallest and is
// accepted whatever its error.
constexpr float k_accept_any_step = 0.010001f;
constexpr float k_pos_tol = 0.005f;
constexpr float k_vel_tol = 0.05f;

bool finite(point p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }
bool finite(vector v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
float length(vector v) { return std::sqrt(dot_product(v, v)); }

// Lets the integrator address x, y and z by index 0, 1, 2 so that each coordinate gets its own
// scalar ode_data record.
float& comp(point& p, int i) { return i == 0 ? p.x : i == 1 ? p.y : p.z; }
float& comp(vector& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }

// Puts a racer whose state became non-finite back on the course: at the
// nearest reset point behind its last finite position (or on the surface
// there), moving off downhill again.
void recover_non_finite(s_player* p, point last_good)
{
    ++g_counters.non_finite_recoveries;
    print_warning(1, "non-finite physics state of '%s'; racer reset", s_object_get_name(p));
    // With no finite fallback the racer starts from the origin, unless a reset point is found
    // below.
    if (!finite(last_good)) last_good = {0, 0, 0};
    p->position = last_good;
    if (s_sgnode* reset = s_player_find_reset_point(p)) p->position = s_sgnode_get_world_position(reset);
    if (s_heightmap* hm = physics_get_surface()) {
        s_player_adjust_for_boundaries(p);
        // Keeps the racer on or above the terrain height at its new spot.
        p->position.y = std::max(p->position.y, s_heightmap_get_height(hm, p->position.x, p->position.z));
    }
    p->player_collision_force = {0, 0, 0};
    p->rebound_force = {0, 0, 0};
    // Gives the racer a fresh downhill velocity and clears its motion state. Resetting the shared
    // step also makes the next solve of every racer start again from dt.
    s_player_init_physical_simulation(p);
    g_ode_time_step = -1;
}

} // namespace

physics_counters& physics_get_counters() { return g_counters; }
float get_ode_time_step() { return g_ode_time_step; }
void set_ode_time_step(float h) { g_ode_time_step = h; }

s_heightmap* physics_get_surface()
{
    s_course* course = g_game.course;
    return s_course_has_surface(course) ? s_course_get_heightmap(course) : nullptr;
}

float adjust_time_step_size(float h, vector v)
{
    // fmax/fmin: a NaN speed must not turn the step into NaN.
    h = std::fmax(h, k_min_step);
    // The travel rule comes after the minimum, so it can go below 0.01: at |v| = 40 m/s the step
    // is 0.005 s. At zero speed 0.2/0 is infinite and fmin keeps h.
    h = std::fmin(h, 0.2f / length(v));
    return std::fmin(h, 0.1f);
}

void solve_ode_system(s_player* p, float dt)
{
    // An option value outside 0..2 is rewritten to 1 and Bogacki–Shampine is used.
    const ode_solver* method = ode_solver_for_option(getparam_ode_solver());
    if (!method) {
        setparam_ode_solver(1);
        method = &new_ode23_solver();
    }
    const int stages = method->num_estimates();
    const bool adaptive = method->has_error_estimate();
    const float exponent = method->time_step_exponent();

    float h = g_ode_time_step;
    // A fixed-step method never reuses the carried step: it takes a fresh step from dt and speed
    // every frame.
    if (!(h >= 0) || !adaptive) h = adjust_time_step_size(dt, p->velocity);

    ode_data x[3], y[3];  // position and velocity components
    point P = p->position;
    vector V = p->velocity;
    vector F = p->net_force;
    float t = 0;
    bool done = false;

    for (;;) {
        // A remainder shorter than 1.1 steps is taken as one step to avoid a sliver at the end.
        // For example, with dt = 0.05, t = 0.03 and h = 0.019, 0.0209 > 0.02, so h becomes 0.02
        // and this is the last step.
        if (1.1f * h > dt - t) {
            h = dt - t;
            done = true;
        }
        const point saved_P = P;
        const vector saved_V = V;
        const vector saved_F = F;
        bool failed = false, rejected = false;
        // Defaults for Heun: err = 0 makes a failed Heun attempt unusable, which sends it straight
        // to the smallest step.
        float err = 0, tol = 1;

        for (;;) {
            for (int i = 0; i < 3; ++i) {
                // Stage 0 needs no new force evaluation. It uses F, which is the force from the
                // last accepted step, or the racer's stored net_force on the first step.
                method->init_ode_data(&x[i], comp(P, i), h);
                method->init_ode_data(&y[i], comp(V, i), h);
                method->update_estimate(&x[i], 0, comp(V, i));
                method->update_estimate(&y[i], 0, comp(F, i) / p->mass);
            }
            for (int s = 1; s < stages; ++s) {
                point sp;
                vector sv;
                for (int i = 0; i < 3; ++i) {
                    comp(sp, i) = method->next_val(&x[i], s);
                    comp(sv, i) = method->next_val(&y[i], s);
                    // The position derivative at a stage is that stage's velocity estimate.
                    method->update_estimate(&x[i], s, comp(sv, i));
                }
                p->position = sp;
                p->velocity = sv;
                vector fs = s_player_calc_net_force(p, 0);
                for (int i = 0; i < 3; ++i) method->update_estimate(&y[i], s, comp(fs, i) / p->mass);
            }
            for (int i = 0; i < 3; ++i) {
                comp(P, i) = method->final_estimate(&x[i]);
                comp(V, i) = method->final_estimate(&y[i]);
            }
            const bool state_ok = finite(P) && finite(V);
            if (!adaptive) {
                if (state_ok || h <= k_accept_any_step) break;
                // A non-finite Heun step is retried once at the smallest step.
            } else {
                float pos_err = 0, vel_err = 0;
                for (int i = 0; i < 3; ++i) {
                    pos_err += method->estimate_error(&x[i]) * method->estimate_error(&x[i]);
                    vel_err += method->estimate_error(&y[i]) * method->estimate_error(&y[i]);
                }
                pos_err = std::sqrt(pos_err);
                vel_err = std::sqrt(vel_err);
                if (debug_mode_is_active(DEBUG_ODE)) print_debug(DEBUG_ODE, "pos_err: %g, vel_err: %g", pos_err, vel_err);
                // Compares each error relative to its tolerance, since 1/0.005 = 200 and 1/0.05 =
                // 20. For example, pos_err 0.001 (0.2 of its tolerance) against vel_err 0.02 (0.4
                // of its tolerance) picks velocity.
                if (200 * pos_err > 20 * vel_err) {
                    err = pos_err;
                    tol = k_pos_tol;
                } else {
                    err = vel_err;
                    tol = k_vel_tol;
                }
                const bool err_ok = std::isfinite(pos_err) && std::isfinite(vel_err);
                if (state_ok && err_ok && (err <= tol || h <= k_accept_any_step)) break;
                // A non-finite attempt at the smallest step cannot be improved.
                if ((!state_ok || !err_ok) && h <= k_accept_any_step) break;
            }
            ++g_counters.rejected_steps;
            rejected = true;
            done = false;
            // A zero or non-finite error, or a non-finite state, gives q no meaning.
            const bool usable = std::isfinite(err) && err > 0 && finite(P) && finite(V);
            if (!usable) {
                h = k_min_step;  // straight to the smallest step
            } else if (failed) {
                h *= 0.5f;
            } else {
                failed = true;
                // Only the first rejection scales by the error, and it always shrinks the step by
                // at least half. With exponent 1/3, err = 2·tol gives q ≈ 0.8·0.794 ≈ 0.635, while
                // err = 8·tol gives 0.4, which becomes 0.5.
                float q = 0.8f * std::pow(tol / err, exponent);
                h = q >= 0.5f ? q * h : 0.5f * h;
            }
            // Uses the velocity at the start of the step, because V still holds the rejected
            // result.
            h = adjust_time_step_size(h, saved_V);
            P = saved_P;
            V = saved_V;
            F = saved_F;
        }

        // Reached only when an attempt at the smallest step stayed non-finite.
        if (!finite(P) || !finite(V)) {
            recover_non_finite(p, finite(saved_P) ? saved_P : p->last_finite_position);
            return;
        }
        ++g_counters.accepted_steps;
        t += h;
        p->velocity = V;
        p->position = P;
        // These adjustments may move the racer, so P is read back and the next step starts from
        // the corrected position.
        s_player_adjust_for_surface_penetration(p);
        s_player_adjust_for_boundaries(p);
        P = p->position;
        const auto& generate_particles = physics_get_hooks().generate_particles;
        if (getparam_draw_particles() && generate_particles) generate_particles(p, h, length(V));
        // The one evaluation per accepted step with dt = h. Its result also serves as stage 0 of
        // the next step.
        F = s_player_calc_net_force(p, h);

        // The step grows only after a step accepted at its first try. With exponent 1/5, err =
        // tol/32 gives g = 1.25·0.5 = 0.625, so h grows by 1.6. At g ≤ 0.2, including err = 0, the
        // growth is capped at five times.
        if (!rejected && adaptive) {
            float g = 1.25f * std::pow(err / tol, exponent);
            h = g > 0.2f ? h / g : 5 * h;
        }
        h = adjust_time_step_size(h, V);
        if (done) break;
        if (t >= dt) {
            print_warning(1, "t >= tfinal in solve_ode_system()");
            break;
        }
    }
    // Carried into the next call, which may be another racer's.
    g_ode_time_step = h;
    p->velocity = V;
    p->position = P;
    // A non-finite last force is not stored, so stage 0 of the next solve starts from zero force.
    p->net_force = finite(F) ? F : vector{0, 0, 0};
}

void s_player_adjust_for_surface_penetration(s_player* p)
{
    // Leaves 0.1 of penetration: at a depth of 0.3 the racer moves 0.2 along the contact normal.
    if (p->contact_depth > 0.1f)
        p->position = move_point(p->position, scale_vector(p->contact_depth - 0.1f, p->contact_normal));
}

void s_player_adjust_for_boundaries(s_player* p)
{
    s_heightmap* hm = physics_get_surface();
    if (!hm) return;
    float w = 0, l = 0, pw = 0, pl = 0;
    s_heightmap_get_dimensions(hm, &w, &l);
    s_heightmap_get_play_dimensions(hm, &pw, &pl);
    // The play area is centred across the width. std::max keeps clamp's lower bound no greater
    // than its upper bound. z is kept in [-l, 0].
    float margin = (w - pw) / 2;
    p->position.x = std::clamp(p->position.x, margin, std::max(margin, w - margin));
    if (p->position.z > 0) p->position.z = 0;
    if (p->position.z <= -l) p->position.z = -l;
}

void s_player_adjust_velocity(s_player* p, vector n)
{
    vector dir = p->velocity;
    float len = normalize_vector(&dir);
    // A racer that has nearly stopped gets a direction derived from the surface normal and
    // straight down. When the normal has no horizontal part, or that direction has zero length, it
    // moves along -z.
    if (len < 1e-6f) {
        if (std::fabs(n.x) + std::fabs(n.z) > 1e-6f) {
            dir = project_into_plane(n, {0, -1, 0});
            if (normalize_vector(&dir) == 0) dir = {0, 0, -1};
        } else {
            dir = {0, 0, -1};
        }
    }
    // Speed never drops below PLAYER_MIN_SPEED.
    p->velocity = scale_vector(std::max(len, PLAYER_MIN_SPEED), dir);
}

vector s_player_adjust_zvec_for_roll(const s_player* p, vector v, vector z)
{
    if (!p->roll_on_turns) return z;
    vector axis = project_into_plane(z, v);
    if (normalize_vector(&axis) == 0) return z;
    // The lean angle scales with turn_fact and uses the brake angle while braking, otherwise the
    // paddle angle.
    float angle = p->turn_fact * (p->braking ? p->brake_roll_angle : p->paddle_roll_angle);
    return rotate_vector(make_rotation_about_vector_quaternion(axis, angle), z);
}

void s_player_adjust_orientation(s_player* p, float dt)
{
    vector y, z;
    // High in the air the body's y follows the velocity; on or near the ground it follows the
    // contact normal.
    if (p->airborne && p->height_above_surface > 0.4f) {
        y = p->velocity;
        if (normalize_vector(&y) == 0) return;
        z = project_into_plane(y, {0, -1, 0});
        if (normalize_vector(&z) == 0) return;  // falling straight down: keep the body as it is
        z = s_player_adjust_zvec_for_roll(p, p->velocity, z);
    } else {
        z = scale_vector(-1, p->contact_normal);
        if (p->braking || p->paddling) z = s_player_adjust_zvec_for_roll(p, p->velocity, z);
        y = project_into_plane(p->contact_normal, p->velocity);
        if (normalize_vector(&y) == 0) return;
    }
    vector x = cross_product(y, z);
    matrix m, inv;
    make_change_of_basis_matrix(m, inv, x, y, z);
    quaternion target = make_quaternion_from_matrix(m);
    // The first orientation is taken at once, with no easing.
    if (!p->orientation_initialised) {
        p->orientation = target;
        p->orientation_initialised = true;
    }
    // Eases towards the target with time constant tau, capped at one full step: on the ground with
    // dt = 0.02 the fraction is about 0.143.
    float tau = p->airborne ? 0.5f : 0.14f;
    quaternion q = interpolate_quaternions(p->orientation, target, std::min(dt / tau, 1.0f));
    // The orientation is kept when the blend degenerates to zero or non-finite.
    float norm = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (norm > 0 && std::isfinite(norm)) p->orientation = scale_quaternion(1 / norm, q);
}

void s_player_update_physics(s_player* p, float dt)
{
    // The collected rebound is scaled by 1/dt for this frame and cleared afterwards.
    if (p->rebound_time >= 1e-6f && dt > 0) p->rebound_force = scale_vector(1 / dt, p->rebound_force);
    // A tiny or non-finite dt skips integration only; the rest of the frame's update still runs.
    if (dt > 2e-6f && std::isfinite(dt)) solve_ode_system(p, dt);
    p->rebound_force = {0, 0, 0};
    p->rebound_time = 0;
    s_player_adjust_velocity(p, p->contact_normal);
    s_player_adjust_orientation(p, dt);
    // On the ground the offset grows on slopes, capped by the 0.4 floor: at contact_normal.y = 0.5
    // it doubles. alpha = 1 - e^(-4dt) makes the smoothing depend on time rather than frame count;
    // dt = 0.02 gives about 0.077.
    float target = p->airborne ? p->sgnode_y_correction
                               : p->sgnode_y_correction / std::max(p->contact_normal.y, 0.4f);
    float alpha = 1 - std::exp(-4 * dt);
    p->y_offset = (1 - alpha) * p->y_offset + alpha * target;
    if (finite(p->position)) p->last_finite_position = p->position;
    // The node is placed after the orientation update, and the joints are driven from it
    // afterwards.
    s_player_update_sgnode(p);
    s_player_adjust_joints(p);
}

void s_player_init_physical_simulation(s_player* p)
{
    vector n{0, 1, 0};
    if (s_heightmap* hm = physics_get_surface()) n = s_heightmap_get_normal(hm, p->position.x, p->position.z);
    matrix turn;
    make_rotation_matrix(turn, -90, 'x');
    p->velocity = scale_vector(3, transform_vector(turn, n));
    // Fields are set after s_player_reset_state so that they override whatever it resets them to.
    s_player_reset_state(p);
    p->net_force = {0, 0, 0};
    p->plane_nml = n;
    p->contact_normal = n;
    p->direction = p->velocity;
    p->height_above_surface = 0;
    p->contact_depth = 0;
    p->orientation_initialised = false;
    p->airborne = false;
}

void init_physical_simulation()
{
    s_player_reset_player_warning();
    for (s_player* p : s_player_get_players()) s_player_init_physical_simulation(p);
    g_ode_time_step = -1;
}
