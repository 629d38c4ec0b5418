/*
 * Drives an AI racer along a line of s_aitarget nodes, one frame at a time. update calls
 * choose_targets to settle which targets the racer is between, and s_ai_player_get_goals to place
 * a goal point and velocity on a cubic Hermite curve between them. It then sets brake, paddle,
 * charge and turn, and passes them through apply to s_player::update. Turning comes from two
 * velocity-form PID controllers, one on the filtered sideways distance and one on heading, whose
 * last two errors and last turn are kept on the player. When a target is not reached within a time
 * budget, the racer asks for a reset and later searches the targets afresh.
 */
#include "ai/s_ai_player.h"

#include "ai/s_aitarget.h"
#include "config/game_config.h"
#include "config/game_logic.h"
#include "config/game_state.h"
#include "objsys/s_class.h"
#include "objsys/s_script.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Set by the register functions below and returned by the get_class functions.
s_class* g_class = nullptr;
s_class* g_server_class = nullptr;

constexpr float k_pi = 3.14159265358979f;
constexpr float k_lateral_trigger = 0.5f;       // metres off the line (signed) for the lateral controller
constexpr float k_heading_trigger = k_pi / 6;   // 30°
constexpr float k_heading_gain = 100;
constexpr float k_heading_integ_time = 0.75f;
constexpr float k_heading_deriv_time = 0.01f;
// The least time allowed between targets before a reset is asked for.
constexpr float k_min_reset_delay = 5;          // seconds
constexpr float k_into_surface_speed = 3;       // m/s into the surface that cancels steering
constexpr float k_tiny = 1e-6f;

float now() { return g_game.game_time; }

float length(vector v) { return std::sqrt(dot_product(v, v)); }

// The start target is made with no parent, so it is deleted here by hand.
void delete_start_target(s_ai_player* p)
{
    if (p->start_target) s_script_objdel(p->start_target);
    p->start_target = nullptr;
}

void clear_memory(s_ai_player* p)
{
    p->err_1 = p->err_2 = 0;
    p->theta_1 = p->theta_2 = 0;
    p->last_turn = 0;
}

// Setting both indices to -1 makes choose_targets pick the nearest target again.
void forget_targets(s_ai_player* p)
{
    delete_start_target(p);
    p->targets.clear();
    p->next_index = p->prev_index = -1;
    p->brake_pending = p->jump_pending = false;
}

void take_flags(s_ai_player* p, s_aitarget* t)
{
    p->brake_pending = t->brake;
    p->jump_pending = t->jump;
}

// Compares squared distances. A tie keeps the lower index, and an empty list gives -1.
int nearest_target(s_ai_player* p)
{
    int best = -1;
    float best_d2 = 0;
    for (size_t i = 0; i < p->targets.size(); ++i) {
        vector d = subtract_points(s_aitarget_get_position(p->targets[i].get()), p->position);
        float d2 = dot_product(d, d);
        if (best < 0 || d2 < best_d2) {
            best = int(i);
            best_d2 = d2;
        }
    }
    return best;
}

// The stand-in for the previous target before the first one: where the racer is, as it moves.
void create_start_target(s_ai_player* p)
{
    auto* t = static_cast<s_aitarget*>(s_script_objnew(nullptr, nullptr, s_aitarget_get_class()));
    s_aitarget_set_position(t, p->position);
    // A racer standing still still heads down the course.
    if (!s_aitarget_set_velocity(t, p->velocity)) s_aitarget_set_velocity(t, {0, 0, -PLAYER_MIN_SPEED});
    // Timing it 0.1 s before the next target makes the goal reach that target about 0.1 s after
    // the switch.
    t->time = p->next_index >= 0 ? p->targets[size_t(p->next_index)]->time - 0.1f : now();
    p->start_target = t;
    p->switch_time = now();
    take_flags(p, t);
}

// Signed angle (radians) from the racer's motion across the surface to the goal direction
// e_unit, positive when the goal lies to the right; 0 when either direction is undefined.
float heading_error(vector velocity, vector n, vector e, float e_len)
{
    vector v = project_into_plane(n, velocity);
    float v_len = length(v);
    // NaN lengths also return 0, because the comparisons are negated.
    if (!(e_len > k_tiny) || !(v_len > k_tiny)) return 0;
    vector e_unit = scale_vector(1 / e_len, e);
    // The clamp keeps acos defined when rounding pushes the cosine just past ±1.
    float c = std::clamp(dot_product(e_unit, scale_vector(1 / v_len, v)), -1.0f, 1.0f);
    float theta = std::acos(c);
    return dot_product(cross_product(e_unit, v), n) >= 0 ? theta : -theta;
}

// The change of turn this frame from the velocity-form PID controllers; dt may be 0.
float turn_increment(const s_ai_player* p, float err_f, float theta, float dt)
{
    // The derivative terms divide by the frame time: a frame of no length has none.
    float inv_dt = dt > 0 ? 1 / dt : 0;
    // The lateral controller runs when err_f is above k_lateral_trigger or the heading is off by
    // more than 30°; otherwise the heading controller runs.
    if (err_f > k_lateral_trigger || std::fabs(theta) > k_heading_trigger) {
        // The gain grows with the distance up to gain_multiplier. Example: with multiplier 4 and
        // distance 2, an error of 1 m gives min(4, 2) = 2, and an error of 3 m gives 4.
        float k = p->gain_multiplier_distance > 0
                      ? std::min(p->gain_multiplier, p->gain_multiplier * std::fabs(err_f) / p->gain_multiplier_distance)
                      : p->gain_multiplier;
        float integ = p->turn_integ_time > 0 ? err_f * dt / p->turn_integ_time : 0;
        // The result is an increment: the proportional term is the change in error, the integral
        // term is error·dt/Ti, and the derivative term is the second difference over dt.
        return k * p->turn_gain *
               ((err_f - p->err_1) + integ + p->turn_deriv_time * inv_dt * (err_f - 2 * p->err_1 + p->err_2));
    }
    return k_heading_gain * ((theta - p->theta_1) + theta * dt / k_heading_integ_time +
                             k_heading_deriv_time * inv_dt * (theta - 2 * p->theta_1 + p->theta_2));
}

void apply(s_ai_player* p, const racer_input& in, float dt)
{
    s_player_set_inputs(p, in);
    p->s_player::update(dt);
}

// Steps 4 to 6 of a frame: which targets the racer is between.
void choose_targets(s_ai_player* p)
{
    // At the start or after a reset, the racer heads for the nearest target. If that is not the
    // first target, its predecessor becomes prev, so the goal follows a real segment.
    if (p->next_index < 0 && p->prev_index < 0 && !p->targets.empty()) {
        p->next_index = nearest_target(p);
        if (p->next_index > 0) {
            p->prev_index = p->next_index - 1;
            delete_start_target(p);
            p->switch_time = now();
            take_flags(p, p->targets[size_t(p->prev_index)].get());
        }
    }
    // When the nearest target is the first one, a start target at the racer stands in for prev.
    if (p->prev_index < 0 && !p->start_target && p->next_index >= 0) create_start_target(p);
    // The loop uses up every target passed in one frame. Brake takes the last passed target's
    // flag, and a jump stays pending until update uses it. Past the final target next_index is -1,
    // and steering stops.
    while (p->next_index >= 0 && s_aitarget_reached(p->targets[size_t(p->next_index)].get(), p->position)) {
        delete_start_target(p);
        s_aitarget* passed = p->targets[size_t(p->next_index)].get();
        p->prev_index = p->next_index;
        p->switch_time = now();
        p->brake_pending = passed->brake;
        if (passed->jump) p->jump_pending = true;
        p->next_index = size_t(p->next_index) + 1 < p->targets.size() ? p->next_index + 1 : -1;
    }
}

} // namespace

void s_ai_player::on_create()
{
    s_player::on_create();
    is_ai = true;
}

void s_ai_player::on_destroy()
{
    forget_targets(this);
    ai_target_container.reset();
    s_player::on_destroy();
}

void s_ai_player::unload_character()
{
    forget_targets(this);
    ai_target_container.reset();
    course_line_taken = false;
    s_player::unload_character();
}

void s_ai_player::update(float dt)
{
    racer_input in;
    // While an earlier reset is still running, the racer gets empty inputs.
    if (reset_pending) {
        if (s_player_is_resetting(this)) {
            apply(this, in, dt);
            return;
        }
        reset_pending = false;
    }
    s_player_check_finish(this);
    if (s_player_check_game_over(this)) {
        s_player_update_sgnode(this);
        return;
    }
    if (finished) {
        in.brake = true;
        // A finished racer brakes at full lock.
        in.turn = -1;
        apply(this, in, dt);
        return;
    }
    // The course line is tried once per character load, so a course with no line for this
    // difficulty is not searched every frame; unload_character clears the flag.
    if (!ai_target_container && !course_line_taken) {
        course_line_taken = true;
        s_ai_player_use_course_targets(this, g_game.difficulty);
    }
    choose_targets(this);

    // With no next target, the goal is the racer's own state and no steering is done.
    point goal = position;
    vector goal_velocity = velocity;
    if (next_index >= 0) {
        s_aitarget* prev = prev_index >= 0 ? targets[size_t(prev_index)].get() : start_target;
        s_aitarget* next = targets[size_t(next_index)].get();
        // The goal is evaluated for the end of this frame, timed from the switch to prev.
        s_ai_player_get_goals(prev, next, now() + dt - switch_time, &goal, &goal_velocity);

        // Charging all the time and releasing once makes every jump a full one.
        in.charge = !jump_pending;
        jump_pending = false;

        const float goal_speed = length(goal_velocity), speed = length(velocity);
        const vector n = contact_normal;
        const vector to_goal = subtract_points(goal, position);
        const vector e = project_into_plane(n, to_goal);
        const float e_len = length(e);
        const float height = dot_product(to_goal, n);
        const float theta = heading_error(velocity, n, e, e_len);
        // The sideways part of the offset to the goal. Example: a goal 2 m away at 30° gives 1 m.
        const float err = e_len * std::sin(theta);
        const float tau = error_filter_time_constant;
        // A first-order low-pass filter, with a = exp(-dt/tau); a tau of 0 or less turns it off.
        // Example: tau = dt = 0.1 gives a ≈ 0.37, so err_f ≈ 0.37·err_1 + 0.63·err.
        const float a = tau > 0 ? std::exp(-std::max(dt, 0.0f) / tau) : 0;
        const float filtered = a * err_1 + (1 - a) * err;
        const float err_f = std::isfinite(filtered) ? filtered : 0.0f;  // a bad frame must not stay in the memory

        // On the ground and outside speed mode, the racer brakes when it faces more than 90° away
        // from the goal or is faster than the goal speed plus the tolerance.
        if (!airborne && !getparam_speed_mode())
            in.brake = std::fabs(theta) > k_pi / 2 || speed > (1 + match_speed_tolerance) * goal_speed;
        in.paddle = speed < goal_speed && (airborne || speed < max_paddling_speed);

        float delta = turn_increment(this, err_f, theta, dt);
        const float max_delta = dt * max_turn_fact_change;
        // Caps the change at max_turn_fact_change per second; increments of 1e-6 or less skip the
        // clamp.
        if (std::fabs(delta) > 1e-6f) delta = std::clamp(delta, -max_delta, max_delta);
        float turn = last_turn + delta;
        if (!std::isfinite(turn)) turn = 0;

        // Moving into the surface faster than 3 m/s, as on a hard landing, zeroes the turn.
        if (!airborne && -dot_product(velocity, n) > k_into_surface_speed) turn = 0;
        if (airborne && (height > 0 || (std::fabs(turn) > 0.1f && height > -1))) in.paddle = true;
        if (brake_pending && speed >= 0.6f * goal_speed) in.brake = true;
        const float clamped = std::clamp(turn, -1.0f, 1.0f);
        // Brakes when the controller asks for more than full lock while far off the line.
        if (clamped != turn && std::fabs(err_f) > hard_turn_trigger_distance) in.brake = true;
        turn = clamped;
        in.turn = turn;

        // These histories feed the next frame's proportional and derivative terms.
        err_2 = err_1;
        err_1 = err_f;
        theta_2 = theta_1;
        theta_1 = theta;
        last_turn = turn;

        const float interval = next->time - prev->time;
        const float elapsed = now() - switch_time;
        // Example: an interval of 2 s with a tolerance of 2 gives 4 s, so the 5 s floor is used.
        const float allowed = interval * reset_tolerance >= k_min_reset_delay ? interval * reset_tolerance
                                                                              : k_min_reset_delay;
        if (elapsed > allowed) {
            in.reset = true;
            // Clearing both indices makes choose_targets start again from the nearest target once
            // the reset has finished.
            prev_index = next_index = -1;
            reset_pending = true;
            delete_start_target(this);
            clear_memory(this);
            switch_time = now();
        }
    }
    apply(this, in, dt);
    // In benchmark mode, the racer is put exactly on the goal after the physics step.
    if (g_game.benchmark && next_index >= 0) {
        position = goal;
        velocity = goal_velocity;
        s_player_update_sgnode(this);
    }
}

// Cubic Hermite interpolation: the tangents are the target velocities times T, and the d terms are
// the basis derivatives, so dividing by T gives a velocity. Example: at s = 0.5 the weights are
// 0.5, 0.125, 0.5 and -0.125.
void s_ai_player_get_goals(s_aitarget* prev, s_aitarget* next, float t, point* goal, vector* goal_velocity)
{
    const point p1 = s_aitarget_get_position(prev), p2 = s_aitarget_get_position(next);
    const vector w1 = s_aitarget_get_velocity(prev), w2 = s_aitarget_get_velocity(next);
    float T = next->time - prev->time;
    // T is kept within [0.001, 10] seconds.
    if (!(T >= 0.001f)) T = 0.001f;  // also for times that are not numbers
    if (T > 10) T = 10;
    float s = t / T;
    // s stays in [0, 1], so before prev's switch or past T the goal rests at an end; a NaN t gives
    // 0.
    if (!(s > 0)) s = 0;
    if (s > 1) s = 1;
    const float s2 = s * s, s3 = s2 * s;
    const float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
    const float d00 = 6 * s2 - 6 * s, d10 = 3 * s2 - 4 * s + 1, d01 = -6 * s2 + 6 * s, d11 = 3 * s2 - 2 * s;
    auto combine = [&](float a, float b, float c, float d, int axis) {
        const float pa[] = {p1.x, p1.y, p1.z}, pb[] = {p2.x, p2.y, p2.z};
        const float wa[] = {w1.x, w1.y, w1.z}, wb[] = {w2.x, w2.y, w2.z};
        return a * pa[axis] + b * T * wa[axis] + c * pb[axis] + d * T * wb[axis];
    };
    *goal = {combine(h00, h10, h01, h11, 0), combine(h00, h10, h01, h11, 1), combine(h00, h10, h01, h11, 2)};
    *goal_velocity = {combine(d00, d10, d01, d11, 0) / T, combine(d00, d10, d01, d11, 1) / T,
                      combine(d00, d10, d01, d11, 2) / T};
}

bool s_ai_player_set_ai_target_container(s_ai_player* p, s_object* obj)
{
    s_container* c = obj ? obj->as_container() : nullptr;
    // A non-container object fails with a script error and leaves the current targets; a null
    // object clears them.
    if (obj && !c) {
        s_script_set_error_msg("'%s' in not an s_container", s_object_get_name(obj));
        return false;
    }
    forget_targets(p);
    p->ai_target_container = s_ref<s_container>(c);
    if (!c) return true;
    // Only s_aitarget children are kept, in the container's order; any other children are ignored.
    for (s_object* child : s_container_get_children(c))
        if (auto* t = dynamic_cast<s_aitarget*>(child)) p->targets.emplace_back(t);
    return true;
}

bool s_ai_player_use_course_targets(s_ai_player* p, int difficulty)
{
    // Returns false and changes nothing when the course has no targets or no container for this
    // difficulty.
    if (!g_game.ai_targets) return false;
    s_object* line = s_container_lookup_child(g_game.ai_targets, get_difficulty_level_name(difficulty));
    if (!line || !line->as_container()) return false;
    return s_ai_player_set_ai_target_container(p, line);
}

s_class* s_ai_player_get_class() { return g_class; }

void s_ai_player_register_class()
{
    using P = s_ai_player;
    s_class_def<P> def("s_ai_player", "AI player", s_player_get_class());
    // Assigning the property from a script goes through s_ai_player_set_ai_target_container, which
    // rebuilds the target list.
    def.property<s_type::object>(
        "ai_target_container", "container that holds AI target points", s_access::rw,
        [](P& p) -> s_object* { return p.ai_target_container.get(); },
        [](P& p, s_object* const& obj) { return s_ai_player_set_ai_target_container(&p, obj); });
    def.member("turn_gain", "gain for turning controller", &P::turn_gain)
        .member("turn_integ_time", "integral time for turning controller", &P::turn_integ_time)
        .member("turn_deriv_time", "derivative time for turning controller", &P::turn_deriv_time)
        .member("reset_tolerance",
                "specified the multiple of the interval time that the player must exceed before doing a reset",
                &P::reset_tolerance)
        .member("hard_turn_trigger_distance",
                "if player is further than this distance from path, then he will use a hard turn to get back on the "
                "path",
                &P::hard_turn_trigger_distance)
        .member("max_turn_fact_change", "maximum rate of change of turn factor", &P::max_turn_fact_change)
        .member("gain_multiplier",
                "amount by which to increase gain when distance from path exceeds gain_multiplier_distance",
                &P::gain_multiplier)
        .member("gain_multiplier_distance",
                "when distance from path exceeds this value, gain is multiplied by gain_multiplier",
                &P::gain_multiplier_distance)
        .member("error_filter_time_constant", "time constant of filter on turn error", &P::error_filter_time_constant)
        .member("match_speed_tolerance", "fraction by which we much exceed target speed before breaking",
                &P::match_speed_tolerance);
    g_class = def.register_class();
}

s_class* s_ai_server_get_class() { return g_server_class; }

void s_ai_server_register_class()
{
    g_server_class = s_class_def<s_object>("s_ai_server", "AI server class", s_object_get_class()).register_class();
}
