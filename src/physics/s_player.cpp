/*
 * Implements the racer object: per-frame control handling, a mode machine for racing, crashing,
 * resetting and standing, trick scoring, race placing and finishing, and its scripted class. Each
 * frame, s_player_set_inputs turns a racer_input into flags and edge-detected jump and trick
 * starts, and clears the one-frame sound requests. Next, s_player_update runs the step for the
 * current mode. Racing blends animation values, advances stroke, jump and trick phases, runs the
 * physics, and scores landed tricks. Place, finish, game-over and statistics calls then read the
 * state the update left behind. Times come from the shared game clock, which only the caller
 * advances.
 */
#include "physics/s_player.h"
#include "physics/hooks.h"

#include "config/game_state.h"
#include "core/error_util.h"
#include "course/s_heightmap.h"
#include "objsys/s_class.h"
#include "objsys/s_script.h"
#include "physics/phys_sim.h"
#include "scene/s_sgnode.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace {

// Set by s_player_register_class; null until then.
s_class* g_class = nullptr;
// Cleared by s_player_reset_player_warning, so the too-many-players warning can appear again.
bool g_warned_too_many = false;

// Stroke, transition, jump and trick phases run from 0 to 1. These rates are phase units per
// second of dt.
constexpr float k_paddle_rate = 1.1111111111111112f;
constexpr float k_flap_rate = 2.0f;
constexpr float k_flap_transition_rate = 5.0f;
constexpr float k_jump_rate = 1.5384615384615383f;
constexpr float k_trick_rate = 1.5f;

float now() { return g_game.game_time; }

// value approaches target with a first-order lag; dt at or beyond limit snaps.
float blend(float value, float target, float rate, float dt, float limit)
{
    // The snap keeps a long frame from overshooting the target.
    if (dt >= limit) return target;
    // Every caller passes rate times limit equal to 1, so k stays below 1 and the result lies
    // between value and target. Example: rate 5, dt 0.1 gives k 0.5, so 0 moving toward 1 becomes
    // 0.5.
    float k = rate * dt;
    return (1 - k) * value + k * target;
}

// One paddle or flap stroke: a sound request at its start, a stop at exactly 1, a new start past 1.
void stroke(s_player* p, float* phase, float rate, float dt, player_sound sound)
{
    // A stroke starts its sound only on the frame the phase is exactly 0.
    if (*phase == 0) s_player_request_sound(p, sound, true);
    *phase += rate * dt;
    // Landing on exactly 1 ends the stroke and its sound. Passing 1 starts the next stroke at once
    // and keeps the fraction: phase 0.9 at rate 2 and dt 0.1 becomes 1.1, then 0.1, with a new
    // start request.
    if (*phase == 1) {
        s_player_request_sound(p, sound, false);
        *phase = 0;
    } else if (*phase > 1) {
        s_player_request_sound(p, sound, true);
        *phase -= std::floor(*phase);
    }
}

// A stroke under way runs to its end; true while it still runs.
bool finish_stroke(s_player* p, float* phase, float rate, float dt, player_sound sound, bool stop_sound)
{
    // No stroke is under way at phase 0 or below, so nothing advances.
    if (*phase <= 0) return false;
    *phase += rate * dt;
    // The stroke completes at 1 or beyond with phase reset to 0. It still returns true on that
    // frame, and the sound is stopped only when asked.
    if (*phase >= 1) {
        if (stop_sound) s_player_request_sound(p, sound, false);
        *phase = 0;
    }
    return true;
}

// One branch runs per frame, in priority order: the jump animation, then paddling on the ground,
// then flapping in the air, then winding down.
void update_phases(s_player* p, float dt)
{
    // A jump animation cancels all paddle and flap motion for as long as it runs.
    if (p->jump_anim_pending || p->jump_phase > 0) {
        p->paddle_phase = p->flap_phase = p->flap_transition = 0;
        // A new jump restarts the jump phase even if an earlier jump animation is still running.
        if (p->jump_anim_pending) {
            p->jump_anim_pending = false;
            p->jump_phase = 0;
        }
        p->jump_phase += k_jump_rate * dt;
        // Wrapping to 0 ends the jump branch, so the next frame falls through to the other
        // branches.
        if (p->jump_phase >= 1) p->jump_phase = 0;
    } else if (p->paddling && !p->airborne && p->flap_transition == 0) {
        stroke(p, &p->paddle_phase, k_paddle_rate, dt, player_sound::paddle);
    } else if (p->airborne && p->height_above_surface > 0.4f && p->paddle_phase == 0) {
        // The wings open first; strokes only start once the transition reaches 1.
        if (p->flap_transition >= 1) {
            if (p->paddling) stroke(p, &p->flap_phase, k_flap_rate, dt, player_sound::flap);
            else finish_stroke(p, &p->flap_phase, k_flap_rate, dt, player_sound::flap, false);
        } else {
            // The 1.01 cap guarantees the value reaches 1. At dt 0.1 it goes 0, 0.5, 1.0, and
            // flapping starts on the next frame.
            p->flap_transition = std::min(p->flap_transition + k_flap_transition_rate * dt, 1.01f);
        }
    } else if (!finish_stroke(p, &p->paddle_phase, k_paddle_rate, dt, player_sound::paddle, true) &&
               p->flap_transition > 0 &&
               !finish_stroke(p, &p->flap_phase, k_flap_rate, dt, player_sound::flap, true)) {
        // Winding down: a running paddle stroke finishes first, then any flap stroke. Only after
        // both does the flap transition close toward 0.
        p->flap_transition = std::max(p->flap_transition - k_flap_transition_rate * dt, 0.0f);
    }
}

// Completes a trick: counts it, its kind once, and plays the trick sound.
void complete_trick(s_player* p, int bit)
{
    // distinct_tricks counts only kinds whose bit was not yet set, while trick_count counts every
    // completion.
    if (!(p->trick_flags & bit)) ++p->distinct_tricks;
    p->trick_flags |= bit;
    ++p->trick_count;
    if (!p->tricks_disabled) s_player_request_sound(p, player_sound::trick, true);
}

// Rolls and flips advance separately, so one of each can run at once. Each completes when its
// factor passes plus or minus 1.
void update_tricks(s_player* p, float dt)
{
    if (p->barrel_roll_left || p->barrel_roll_right) {
        // With both roll flags set, the factor moves toward +1, as for a right roll. At rate 1.5
        // and dt 0.1 a trick completes on its seventh frame (7 × 0.15 = 1.05).
        p->barrel_roll_factor += (p->barrel_roll_right ? 1 : -1) * k_trick_rate * dt;
        // The trick's kind is taken from the sign of the factor, not from which flag was set.
        if (p->barrel_roll_factor > 1 || p->barrel_roll_factor < -1) {
            complete_trick(p, p->barrel_roll_factor > 1 ? trick_bit::roll_right : trick_bit::roll_left);
            p->barrel_roll_factor = 0;
            p->barrel_roll_left = p->barrel_roll_right = false;
        }
    }
    if (p->front_flip || p->back_flip) {
        // Back flips move the factor negative and front flips positive, the reverse of the roll
        // sign rule.
        p->flip_factor += (p->back_flip ? -1 : 1) * k_trick_rate * dt;
        if (p->flip_factor > 1 || p->flip_factor < -1) {
            complete_trick(p, p->flip_factor > 1 ? trick_bit::front_flip : trick_bit::back_flip);
            p->flip_factor = 0;
            p->front_flip = p->back_flip = false;
        }
    }
    // The bonus is recomputed every frame from the running counts. It is credited only on landing,
    // in racing_step.
    p->current_trick_bonus =
        p->tricks_disabled || p->trick_count < 1 ? 0 : s_player_trick_bonus(p->trick_count, p->distinct_tricks);
}

void update_jump(s_player* p)
{
    // begin_jump is consumed here. A release on the ground starts the jump; a release in the air
    // is lost.
    if (p->begin_jump) {
        p->begin_jump = false;
        if (!p->airborne) {
            p->jumping = true;
            p->jump_start_time = now();
            p->jump_anim_pending = true;
            s_player_request_sound(p, player_sound::jump, true);
        } else {
            p->jumping = false;  // a charge released in the air is lost
        }
    }
    if (p->jump_charging) {
        // While charging, jump_amt grows with charge time, reaching full charge after one second
        // on the game clock.
        p->jump_amt = std::min(now() - p->jump_charge_start_time, 1.0f);
    } else if (p->jumping) {
        // After release, jump_amt is multiplied each frame by (1 − elapsed/duration). It drops to
        // 0 once the force duration has passed, or at once when that duration is not positive.
        float e = now() - p->jump_start_time;
        p->jump_amt = e >= p->jump_force_duration || p->jump_force_duration <= 0
                          ? 0
                          : p->jump_amt * (1 - e / p->jump_force_duration);
    } else {
        p->jump_amt = 0;
    }
    // s_player_is_jumping may end the jump here. Only a live jump sets an upward force of mass ×
    // 9.81 × g, with g between base_jump_g_force and max_jump_g_force. Example: mass 20, base 1,
    // max 3 and jump_amt 0.5 give 20 × 9.81 × 2 = 392.4.
    if (s_player_is_jumping(p))
        p->jump_force = {0, p->mass * 9.81f * (p->base_jump_g_force + (p->max_jump_g_force - p->base_jump_g_force) * p->jump_amt), 0};
}

// The order inside matters: blends and phases read the previous physics state, jump and tricks
// update before physics, and landing is judged after it.
void racing_step(s_player* p, float dt)
{
    // Speed is taken before physics runs, and both the blends and the sounds use this value.
    const float speed = std::sqrt(dot_product(p->velocity, p->velocity));
    // Forcing visibility back on ends any blink left from a reset.
    p->visible = true;

    // Steering only shows in the animation while gliding on the ground; braking, paddling and
    // being airborne blend it back to 0.
    p->turn_blend = blend(p->turn_blend, p->braking || p->paddling || p->airborne ? 0 : p->turn_fact, 3.3333333333333335f,
                          dt, 0.3f);
    p->brake_blend = blend(p->brake_blend, p->braking && !p->airborne ? 1 : 0, 5, dt, 0.2f);
    // The net force is rotated into the racer's own frame. Its z part, scaled and clamped to [0,
    // 1], drives force_blend.
    vector body_force = rotate_vector(quaternion_conjugate(p->orientation), p->net_force);
    p->force_blend =
        std::clamp(blend(p->force_blend, body_force.z * -0.0005555555555555556f, 10, dt, 0.1f), 0.0f, 1.0f);

    update_phases(p, dt);

    // Sharp turns (|turn_blend| above 0.3), braking and paddling blend this to 0; otherwise it
    // follows speed, capped at 1.
    p->velocity_blend = blend(p->velocity_blend,
                              p->braking || p->paddling || std::fabs(p->turn_blend) > 0.3f ? 0 : std::min(speed * 0.036f, 1.0f),
                              5, dt, 0.2f);
    update_jump(p);
    update_tricks(p, dt);

    // Remembered so that a landing, meaning airborne before physics and grounded after, can be
    // detected.
    const bool airborne_before = p->airborne;
    s_player_update_physics(p, dt);

    // A landing with at least one trick credits the current bonus once, to last_trick_bonus and to
    // total_trick_bonus, with a landing sound.
    if (airborne_before && !p->airborne && !p->tricks_disabled && p->trick_count >= 1) {
        s_player_request_sound(p, player_sound::trick_land, true);
        p->last_trick_bonus = p->current_trick_bonus;
        p->last_trick_bonus_time = now();
        p->total_trick_bonus += p->current_trick_bonus;
    }
    // Counts reset on every grounded frame, after any landing credit above. Tricks therefore score
    // only within one airborne stretch.
    if (!p->airborne) s_player_reset_tricks(p);
    s_player_update_sounds(p, speed);
    const auto& add_track_mark = physics_get_hooks().add_track_mark;
    // Frames with no time step leave no track mark.
    if (dt > 1e-6f && add_track_mark) add_track_mark(p);
}

void crashing_step(s_player* p, float dt)
{
    // A crash of no length is over at once (no division by it).
    p->crash_blend = p->crash_duration > 0 ? (now() - p->crash_start_time) / p->crash_duration : 1;
    // Every control, blend, phase and trick state is cleared again on each crash frame. Inputs set
    // since the last frame therefore have no effect during a crash, and the brake stays held.
    p->turn_blend = p->brake_blend = p->force_blend = p->velocity_blend = 0;
    p->paddle_phase = p->flap_phase = p->flap_transition = p->jump_phase = p->jump_amt = 0;
    p->barrel_roll_factor = p->flip_factor = p->turn_fact = 0;
    p->braking = true;
    p->paddling = p->jump_charging = p->charge_input_prev = p->begin_jump = p->jumping = p->accelerating = false;
    p->barrel_roll_left = p->barrel_roll_right = p->front_flip = p->back_flip = false;
    s_player_update_physics(p, dt);
    s_player_update_sounds(p, std::sqrt(dot_product(p->velocity, p->velocity)));
    const auto& add_track_mark = physics_get_hooks().add_track_mark;
    if (dt > 1e-6f && add_track_mark) add_track_mark(p);
}

void blink(s_player* p)
{
    // Visibility flips on every fourth call: the counter runs 1, 2, 3, then 4 toggles it and
    // resets it to 0.
    if (++p->blink_counter > 3) {
        p->visible = !p->visible;
        p->blink_counter = 0;
    }
}

// ---- property helpers ----

std::vector<float> triple(vector v) { return {v.x, v.y, v.z}; }
bool set_triple(vector* v, const std::vector<float>& in)
{
    if (in.size() != 3) {
        s_script_set_error_msg("expected 3 values, got %d", int(in.size()));
        return false;
    }
    *v = {in[0], in[1], in[2]};
    return true;
}

// True when obj (possibly null) is an instance of class_name; else the message
// is the object's name (quoted when asked) followed by complaint.
bool check_class(s_object* obj, const char* class_name, bool quoted, const char* complaint)
{
    // A null object passes, so object properties can be cleared from scripts.
    if (!obj) return true;
    // A class name that is not registered fails the check, just as a wrong class does.
    s_class* cls = s_script_lookup_class(class_name);
    if (cls && s_object_is_a(obj, cls)) return true;
    const char* q = quoted ? "'" : "";
    s_script_set_error_msg("%s%s%s %s", q, s_object_get_name(obj), q, complaint);
    return false;
}

template <class T>
void object_property(s_class_def<s_player>& def, const char* name, const char* description,
                     s_ref<T> s_player::*field, const char* class_name, const char* complaint)
{
    // The setter checks the class before casting, so the stored s_ref always holds a T or null.
    def.property<s_type::object>(
        name, description, s_access::rw, [field](s_player& p) -> s_object* { return (p.*field).get(); },
        [field, class_name, complaint](s_player& p, s_object* const& obj) {
            if (!check_class(obj, class_name, true, complaint)) return false;
            p.*field = s_ref<T>(static_cast<T*>(obj));
            return true;
        });
}

void sound_property(s_class_def<s_player>& def, const char* name, const char* description, player_sound which)
{
    // Each sound property reads and writes the action of the slot indexed by its player_sound
    // value.
    def.property<s_type::object>(
        name, description, s_access::rw, [which](s_player& p) { return p.sounds[size_t(which)].action.get(); },
        [which](s_player& p, s_object* const& obj) {
            if (!check_class(obj, "s_action_sound3d", false, "is not an instance of s_action_sound3d")) return false;
            p.sounds[size_t(which)].action = s_ref<s_object>(obj);
            return true;
        });
}

} // namespace

// ---- object life ----

void s_player::on_create()
{
    // Mode, visibility and state are set before any script property is applied.
    s_object::on_create();
    // Holds until a script sets sgnode_y_correction, which overwrites it.
    y_offset = 0.33f;
    mode = player_mode::racing;
    visible = true;
    s_player_reset_state(this);
}

void s_player::on_destroy()
{
    // Playing sounds are ended before the character and the sound actions they use are released.
    s_player_end_sounds(this);
    unload_character();
    airborne_sound.reset();
    for (player_sound_slot& slot : sounds) {
        s_player_end_instance(&slot.instance);
        slot.action.reset();
    }
    s_object::on_destroy();
}

// The mode machine: reset_jump and reset_blink advance on time since reset_start_time, and
// standing only refreshes the scene node.
void s_player::update(float dt)
{
    switch (mode) {
    case player_mode::racing: racing_step(this, dt); break;
    case player_mode::crashing: crashing_step(this, dt); break;
    // The racer blinks in place for 0.5 s and is then moved, reset and given fresh physics. It
    // keeps blinking until 1 s after the reset began.
    case player_mode::reset_jump:
        blink(this);
        if (now() - reset_start_time > 0.5f) {
            point at;
            // Without a reset position the racer stays where it is but is still reset.
            if (s_player_reset_position(this, &at)) position = at;
            if (const auto& reinit_camera = physics_get_hooks().reinit_camera) reinit_camera(this);
            s_player_reset_state(this);
            s_player_init_physical_simulation(this);
            // Runs physics once with dt 0, so the new position is processed without time passing.
            s_player_update_physics(this, 0);
            s_player_mark_progress(this);
            mode = player_mode::reset_blink;
        }
        break;
    case player_mode::reset_blink:
        blink(this);
        // After a reset, tricks stay disabled, so they score no bonus and make no trick sounds.
        if (now() - reset_start_time > 1.0f) {
            tricks_disabled = true;
            mode = player_mode::racing;
        }
        break;
    // A standing racer gets no physics.
    case player_mode::standing: s_player_update_sgnode(this); break;
    }
}

// ---- hooks ----


// ---- players container ----

std::vector<s_player*> s_player_get_players()
{
    // Returns up to MAX_PLAYERS s_player children of the players container, in container order.
    // Other children are skipped, and no container gives an empty list.
    std::vector<s_player*> out;
    if (!g_game.players) return out;
    for (s_object* obj : s_container_get_children(g_game.players)) {
        auto* p = dynamic_cast<s_player*>(obj);
        if (!p) continue;
        // The check comes before the push, so the list never exceeds MAX_PLAYERS, and any later
        // player is dropped.
        if (out.size() == size_t(MAX_PLAYERS)) {
            // Once per course: the racing loop asks every frame.
            if (!g_warned_too_many)
                print_warning(10, "Too many players; maximum is %d.  Extra players will be dropped.", MAX_PLAYERS);
            g_warned_too_many = true;
            break;
        }
        out.push_back(p);
    }
    return out;
}

// Call this when a new course starts, so the warning can appear once again.
void s_player_reset_player_warning() { g_warned_too_many = false; }

int s_player_get_number(s_player* player)
{
    // The index in the capped list: -1 when the player is absent or was dropped over the cap.
    std::vector<s_player*> players = s_player_get_players();
    auto it = std::find(players.begin(), players.end(), player);
    return it == players.end() ? -1 : int(it - players.begin());
}

// ---- controls ----

void s_player_set_inputs(s_player* p, const racer_input& in)
{
    // Sound requests last one frame: cleared here, then set by this call and by the update that
    // follows.
    for (player_sound_slot& slot : p->sounds) slot.start_request = slot.stop_request = false;
    p->inputs = in;
    const bool charging = in.charge;
    // A reset request with no usable reset point is ignored.
    if (in.reset && s_player_find_reset_point(p)) s_player_begin_jump_to_reset_point(p);
    p->paddling = in.paddle;
    p->braking = in.brake;
    // Infinity is also replaced by 0, since std::isfinite rejects both infinity and NaN.
    p->turn_fact = std::isfinite(in.turn) ? in.turn : 0.0f;  // a NaN turn would poison the physics
    p->jump_charging = charging;
    // begin_jump is true only on the frame the charge is released. Example: charge held on frames
    // 1–3 and released on frame 4 sets it on frame 4 alone.
    p->begin_jump = false;
    // A charge starts on the first held frame, but not while a jump is still live.
    if (charging && !p->charge_input_prev && !p->jumping) {
        s_player_request_sound(p, player_sound::jump_charge, true);
        p->jump_charge_start_time = now();
    }
    // A release always ends the charge sound, even when no charge was started because a jump was
    // live.
    if (p->charge_input_prev && !charging) {
        p->begin_jump = true;
        s_player_request_sound(p, player_sound::jump_charge, false);
    }
    // A new trick starts only in the air with none running, and at most one starts per frame.
    // Priority runs left roll, right roll, front flip, back flip.
    bool trick_running = p->barrel_roll_left || p->barrel_roll_right || p->front_flip || p->back_flip;
    if (p->airborne && !trick_running) {
        if (in.roll_left) {
            p->barrel_roll_left = true;
            p->barrel_roll_factor = 0;
        } else if (in.roll_right) {
            p->barrel_roll_right = true;
            p->barrel_roll_factor = 0;
        } else if (in.front_flip) {
            p->front_flip = true;
            p->flip_factor = 0;
        } else if (in.back_flip) {
            p->back_flip = true;
            p->flip_factor = 0;
        }
    }
    // Stored last, so the edge tests above compare with the previous frame's charge input.
    p->charge_input_prev = charging;
}

void s_player_update(s_player* player, float dt)
{
    player->update(dt);
    // Progress is guarded after every update, whatever the mode.
    s_player_guard_progress(player);
}

// Clears controls, blends, phases, jump and running tricks, and ends the sounds. It leaves mode,
// position, trick counts and race results alone.
void s_player_reset_state(s_player* p)
{
    p->inputs = {};
    p->braking = p->paddling = false;
    p->turn_fact = 0;
    p->turn_blend = p->brake_blend = p->force_blend = p->velocity_blend = p->crash_blend = 0;
    p->paddle_phase = p->flap_phase = p->flap_transition = p->jump_phase = 0;
    p->jump_anim_pending = false;
    p->jump_charging = p->begin_jump = p->jumping = false;
    p->jump_charge_start_time = p->jump_start_time = 0;
    p->jump_amt = 0;
    p->jump_force = {0, 0, 0};
    p->barrel_roll_left = p->barrel_roll_right = p->front_flip = p->back_flip = false;
    p->barrel_roll_factor = p->flip_factor = 0;
    p->accelerating = false;
    s_player_end_sounds(p);
}

void s_player_cancel_jump(s_player* p)
{
    p->jump_charging = p->jumping = false;
    // Timestamps are set to now rather than 0, so any later timing check starts from this moment.
    p->jump_charge_start_time = p->jump_start_time = now();
    p->jump_amt = 0;
    p->jump_force = {0, 0, 0};
}

void s_player_set_racing(s_player* p)
{
    p->mode = player_mode::racing;
    s_player_mark_progress(p);
}

// Larger z lies toward the start, because the finish is reached as −z grows. The pick is the free
// reset point nearest behind the racer, more than 3 units back. Example: a racer at z −100 with
// points at −98, −90 and −50 gets −90.
s_sgnode* s_player_find_reset_point(const s_player* p)
{
    if (!g_game.reset_points) return nullptr;
    s_sgnode* best = nullptr;
    float best_z = 0;
    for (s_object* obj : s_container_get_children(g_game.reset_points)) {
        auto* node = dynamic_cast<s_sgnode*>(obj);
        if (!node) continue;
        point at = s_sgnode_get_world_position(node);
        if (at.z > p->position.z + 3 && (!best || at.z < best_z) && s_player_place_is_free(p, at)) {
            best = node;
            best_z = at.z;
        }
    }
    return best;
}

void s_player_begin_jump_to_reset_point(s_player* p)
{
    // A crashing racer may be reset too: a crash that never ends must not hold it.
    if (p->mode != player_mode::racing && p->mode != player_mode::crashing) return;
    // The reset is refused in reset and standing modes. Otherwise track marks are broken and trick
    // counts dropped before blinking begins.
    if (const auto& break_track_marks = physics_get_hooks().break_track_marks) break_track_marks(p);
    s_player_reset_tricks(p);
    p->reset_start_time = now();
    p->blink_counter = 0;
    p->mode = player_mode::reset_jump;
}

void s_player_reset_tricks(s_player* p)
{
    p->trick_flags = p->trick_count = p->distinct_tricks = p->current_trick_bonus = 0;
}

// Example: count 3 with distinct 2 gives 50 × (3 × 1 × 1 + 4) = 350; count 2 with distinct 2 gives
// 200.
int s_player_trick_bonus(int count, int distinct)
{
    if (count < 1) return 0;
    // With fewer than two kinds the bonus is flat: 50 per trick, capped at INT_MAX.
    if (distinct < 2) return int(std::min<std::int64_t>(50LL * count, INT_MAX));
    auto pow2 = [](int e) { return std::int64_t(1) << std::clamp(e, 0, 31); };
    // Exponents are clamped to [0, 31] and the result to [0, INT_MAX].
    std::int64_t bonus = 50 * (3 * std::int64_t(count - distinct) * pow2(2 * distinct - 4) + pow2(2 * distinct - 2));
    return int(std::clamp<std::int64_t>(bonus, 0, INT_MAX));
}

// ---- race bookkeeping ----

void s_player_update_place(s_player* p, const std::vector<s_player*>& players)
{
    // A finished racer keeps the place it got when it crossed the line.
    if (p->finished) return;
    int ahead = 0;
    bool seen_self = false;
    for (size_t i = 0; i < players.size(); ++i) {
        s_player* o = players[i];
        if (o == p) {
            seen_self = true;
            continue;
        }
        // In spectator mode the racer at the local player's index is not counted, so the others'
        // places skip it.
        if (g_game.spectator && int(i) == g_game.local_player_number) continue;
        // Another racer counts as ahead when further along (lower z), then when moving faster
        // (lower velocity z). A full tie goes to the earlier racer in the list. Example: two
        // racers tied at z −20 take places 1 and 2 in list order.
        if (o->position.z < p->position.z ||
            (o->position.z == p->position.z &&
             (o->velocity.z < p->velocity.z || (o->velocity.z == p->velocity.z && !seen_self))))
            ++ahead;
    }
    p->place = 1 + ahead;
}

void s_player_update_statistics(s_player* p, float dt)
{
    // After the finish the statistics are converted to km/h and must stay as they are.
    if (p->finished) return;
    float speed = std::sqrt(dot_product(p->velocity, p->velocity));
    // Accumulates speed × dt, which s_player_check_finish divides by the finish time.
    p->weighted_speed += dt * speed;
    p->max_speed = std::max(p->max_speed, speed);
}

void s_player_check_finish(s_player* p)
{
    const physics_hooks& hooks = physics_get_hooks();
    if (p->finished) return;
    s_heightmap* hm = physics_get_surface();
    if (!hm) return;
    float pw = 0, pl = 0;
    s_heightmap_get_play_dimensions(hm, &pw, &pl);
    // The finish is reached once −z comes within 1e-6 of the heightmap's play length. A missing
    // heightmap never finishes anyone.
    if (-p->position.z < pl - 1e-6f) return;

    s_player_cancel_jump(p);
    p->finish_time = g_game.game_time;
    p->finish_real_time = g_game.animation_time;
    p->finished = true;
    vector dir = p->velocity;
    // A zero velocity gives a straight run along −z. Either way the racer leaves the line at speed
    // 10.
    if (normalize_vector(&dir) == 0) dir = {0, 0, -1};
    p->velocity = scale_vector(10, dir);
    if (hooks.set_view_mode) hooks.set_view_mode(p, 4);
    // A finish at the start (a broken course) has no time to average over.
    p->weighted_speed = p->finish_time > 0 ? p->weighted_speed * 3.6f / p->finish_time : 0;
    p->max_speed *= 3.6f;
    // Place now follows finishing order and overrides the position-based place.
    p->place = ++g_game.num_finished;
    if (hooks.update_score) hooks.update_score(p);

    p->race_won = p->cup_won = false;
    // Computer racers and head-to-head races win only by finishing first, and they never reach the
    // high-score offer.
    if (p->is_ai || g_game.head_to_head) {
        p->race_won = p->place == 1;
        return;
    }
    // In practice nobody wins. Otherwise the requirements hook decides, and the cup is won on its
    // last race if it was not already complete.
    if (!g_game.practicing) {
        p->race_won = hooks.requirements_met && hooks.requirements_met(p);
        if (p->race_won && hooks.cup_complete && !hooks.cup_complete() && hooks.last_race_of_cup &&
            hooks.last_race_of_cup())
            p->cup_won = true;
    }
    if (hooks.offer_high_score) hooks.offer_high_score(p);
}

bool s_player_check_game_over(s_player* p)
{
    const physics_hooks& hooks = physics_get_hooks();
    if (!p->finished) return false;
    if (p->game_over) return true;
    // The end sequence starts once more than 2 s of animation time has passed since the finish,
    // and only once per racer.
    if (g_game.animation_time - p->finish_real_time <= 2) return false;
    p->orientation = {0, 0, 0, 1};
    s_player_reset_state(p);
    s_player_set_standing(p);
    bool cup_complete = hooks.cup_complete && hooks.cup_complete();
    // Computer racers, head-to-head and an unfinished cup use race_won; practice and completed
    // cups ask the best-results hook.
    bool winner = p->is_ai || g_game.head_to_head || (!g_game.practicing && !cup_complete)
                      ? p->race_won
                      : hooks.beat_best_results && hooks.beat_best_results(p);
    s_player_start_anim(p, winner ? player_anim::end_win : player_anim::end_lose);
    if (hooks.set_view_mode) hooks.set_view_mode(p, 2);
    p->game_over = true;
    return true;
}

// ---- character side ----

void s_player_set_collisions_enabled(s_player* p, bool on)
{
    // A racer without a collidable node does nothing.
    if (p->collidable_node) s_sgnode_set_collisions_enabled(p->collidable_node.get(), on);
}

void s_player_request_sound(s_player* p, player_sound which, bool start)
{
    // Requests only set flags; s_player_update_sounds acts on them, and s_player_set_inputs clears
    // them.
    player_sound_slot& slot = p->sounds[size_t(which)];
    (start ? slot.start_request : slot.stop_request) = true;
}

// ---- getters and accumulators ----

float s_player_get_jump_amount(const s_player* p) { return p->jump_amt; }
float s_player_get_turn_factor(const s_player* p) { return p->turn_fact; }
bool s_player_is_braking(const s_player* p) { return p->braking; }
bool s_player_is_paddling(const s_player* p) { return p->paddling; }

bool s_player_is_jumping(s_player* p)
{
    // This check also ends a jump whose force duration has passed, so update_jump stops applying
    // force.
    if (p->jumping && now() - p->jump_start_time >= p->jump_force_duration) p->jumping = false;
    return p->jumping;
}

bool s_player_is_resetting(const s_player* p)
{
    return p->mode == player_mode::reset_jump || p->mode == player_mode::reset_blink;
}

float s_player_get_min_speed(const s_player*) { return PLAYER_MIN_SPEED; }
float s_player_get_mass(const s_player* p) { return p->mass; }
float s_player_get_sgnode_y_correction(const s_player* p) { return p->sgnode_y_correction; }
float s_player_get_collision_radius(const s_player* p) { return p->collision_radius; }
float s_player_get_character_width(const s_player* p) { return p->character_width; }
float s_player_get_character_wind_width(const s_player* p) { return p->character_wind_width; }
int s_player_get_current_trick_bonus(const s_player* p) { return p->current_trick_bonus; }
int s_player_get_last_trick_bonus(const s_player* p) { return p->last_trick_bonus; }
float s_player_get_last_trick_bonus_time(const s_player* p) { return p->last_trick_bonus_time; }
int s_player_get_total_trick_bonus(const s_player* p) { return p->total_trick_bonus; }

void s_player_get_preview_camera(const s_player* p, point* pos, vector* dir)
{
    *pos = {p->preview_camera_pos.x, p->preview_camera_pos.y, p->preview_camera_pos.z};
    *dir = p->preview_camera_dir;
}

sphere s_player_get_collision_sphere(const s_player* p)
{
    // The sphere's centre is raised by y_offset above the racer's position.
    return {{p->position.x, p->position.y + p->y_offset, p->position.z}, p->collision_radius};
}

void s_player_add_player_collision_force(s_player* p, vector f)
{
    p->player_collision_force = add_vectors(p->player_collision_force, f);
}

void s_player_accum_rebound_force(s_player* p, vector f, float t)
{
    p->rebound_force = add_vectors(p->rebound_force, f);
    p->rebound_time += t;
}

// ---- class ----

s_class* s_player_get_class() { return g_class; }

void s_player_register_class()
{
    using P = s_player;
    using S = s_type;
    s_class_def<P> def("s_player", "Player data class", s_object_get_class());
    // Registers a read-only three-value list property for a vector field.
    auto vec_r = [&](const char* name, const char* desc, vector P::*f) {
        def.property<S::scalar_list>(name, desc, s_access::r, [f](P& p) { return triple(p.*f); }, nullptr, 3);
    };
    def.property<S::scalar_list>("position", "current position", s_access::r,
                                 [](P& p) { return std::vector<float>{p.position.x, p.position.y, p.position.z}; },
                                 nullptr, 3);
    vec_r("velocity", "current velocity", &P::velocity);
    vec_r("plane_nml", "vector sticking out of back (if on belly)", &P::plane_nml);
    vec_r("direction", "vector sticking out of feet", &P::direction);
    // All of these are read-only. "turn_animation" exposes the same field as "turn_fact".
    def.member("herring", "Number of fish collected", &P::herring, s_access::r)
        .member("score", "Player's score", &P::score, s_access::r)
        .member("max_speed", "Player's maximum speed for this course", &P::max_speed, s_access::r)
        .member("weighted_speed", "Used to calculate average speed for this course", &P::weighted_speed, s_access::r)
        .member("braking", "Is player braking?", &P::braking, s_access::r)
        .member("paddling", "Is player paddling?", &P::paddling, s_access::r)
        .member("turn_fact", "Player turn factor (-1=left turn, 0=no turn, 1=right turn)", &P::turn_fact, s_access::r)
        .member("turn_animation", "Amount of turning for animation purposes", &P::turn_fact, s_access::r)
        .member("jump_charging", "Is player charging for a jump?", &P::jump_charging, s_access::r)
        .member("begin_jump", "Is player starting a jump?", &P::begin_jump, s_access::r)
        .member("jumping", "Is player jumping?", &P::jumping, s_access::r)
        .member("jump_charge_start_time", "Time at which jump charge was started", &P::jump_charge_start_time, s_access::r)
        .member("jump_amt", "Magnitude of jump [0=no charge, 1=full charge]", &P::jump_amt, s_access::r)
        .member("jump_start_time", "Time at which jump was started", &P::jump_start_time, s_access::r);
    vec_r("jump_force", "Force exterted on player by jump", &P::jump_force);
    def.member("barrel_roll_left", "Is player doing a left barrel roll?", &P::barrel_roll_left, s_access::r)
        .member("barrel_roll_right", "Is player doing a right barrel roll?", &P::barrel_roll_right, s_access::r)
        .member("barrel_roll_factor", "Amount of roll (0->-1 for left roll, 0->1 for right)", &P::barrel_roll_factor, s_access::r)
        .member("front_flip", "Is player doing a front flip?", &P::front_flip, s_access::r)
        .member("back_flip", "Is player doing a back flip?", &P::back_flip, s_access::r)
        .member("flip_factor", "Amount of flip (0->-1 for back flip, 0->1 for front flip)", &P::flip_factor, s_access::r);
    def.property<S::object>(
        "drawable", "Root of character hierarchy", s_access::rw, [](P& p) -> s_object* { return p.drawable.get(); },
        [](P& p, s_object* const& obj) {
            if (!check_class(obj, "s_sgnode", true, "in not an s_sgnode")) return false;
            p.drawable = s_ref<s_sgnode>(static_cast<s_sgnode*>(obj));
            // A new drawable clears the render list built for the old one.
            s_player_clear_render_list(&p);
            return true;
        });
    def.property<S::string_list>(
        "animations", "( type , sgnode, anim, action ) tuples", s_access::rw,
        [](P& p) { return s_player_get_animations(&p); },
        [](P& p, const std::vector<std::string>& list) { return s_player_set_animations(&p, list); });
    def.property<S::scalar>("mass", "player mass (kg)", s_access::rw, [](P& p) { return p.mass; },
                            [](P& p, const float& m) {
                                // Forces are divided by the mass at every step.
                                if (!(m > 0) || !std::isfinite(m)) {
                                    // The negated comparison also rejects NaN.
                                    s_script_set_error_msg("mass must be > 0");
                                    return false;
                                }
                                p.mass = m;
                                return true;
                            });
    def.member("jump_force_duration", "duration of jump force (s)", &P::jump_force_duration)
        .member("base_jump_g_force", "minimum G force applied when jumping", &P::base_jump_g_force)
        .member("max_jump_g_force", "maximum G force applied when jumping", &P::max_jump_g_force)
        .member("max_paddling_force", "maximum force applied when paddling", &P::max_paddling_force)
        .member("max_paddling_speed", "speed at which paddling ceases to be effective", &P::max_paddling_speed)
        .member("spring_stage1_compressibility", "compressibility of first spring stage (m)", &P::spring_stage1_compressibility)
        .member("spring_stage1_spring_coeff", "spring coeff. for stage 1 (N/m)", &P::spring_stage1_spring_coeff)
        .member("spring_stage1_damping_coeff", "damping coeff. for stage 1 (N*s/m)", &P::spring_stage1_damping_coeff)
        .member("spring_stage2_compressibility", "compressibility of first spring stage (m)", &P::spring_stage2_compressibility)
        .member("spring_stage2_spring_coeff", "spring coeff. for stage 2 (N/m)", &P::spring_stage2_spring_coeff)
        .member("spring_stage2_damping_coeff", "damping coeff. for stage 2 (N*s/m)", &P::spring_stage2_damping_coeff)
        .member("spring_stage3_spring_coeff", "spring coeff. for stage 3 (N/m)", &P::spring_stage3_spring_coeff)
        .member("spring_stage3_damping_coeff", "damping coeff. for stage 3 (N*s/m)", &P::spring_stage3_damping_coeff)
        .member("brake_roll_angle", "Angle for hard turns", &P::brake_roll_angle)
        .member("paddle_roll_angle", "Angle for paddle turns and in-air turns", &P::paddle_roll_angle)
        .member("roll_on_turns", "Should player roll while turning?", &P::roll_on_turns);
    object_property(def, "airborne_sound", "sound to play when airborne", &P::airborne_sound, "s_action_sound3d",
                    "is not an instance of s_action_sound3d");
    sound_property(def, "flap_sound", "The s_action_sound3d action used for flapping", player_sound::flap);
    sound_property(def, "paddle_sound", "The s_action_sound3d action used for paddling", player_sound::paddle);
    sound_property(def, "jump_charge_sound", "The s_action_sound3d action used for jump charging", player_sound::jump_charge);
    sound_property(def, "jump_sound", "The s_action_sound3d action used for jumping", player_sound::jump);
    sound_property(def, "crash_sound", "The s_action_sound3d action used for crashing", player_sound::crash);
    sound_property(def, "trick_sound", "The s_action_sound3d action used when a trick is completed", player_sound::trick);
    sound_property(def, "trick_land_sound", "The s_action_sound3d action used when a series of tricks is landed",
                   player_sound::trick_land);
    def.member("character_width", "width of character (used for generating particles) (m)", &P::character_width)
        .member("character_wind_width", "width of character (used for wind resistance) (m)", &P::character_wind_width)
        .member("minimum_crash_gravities",
                "Minimum amount of force required opposing the character's velocity in order to cause a crash (N)",
                &P::minimum_crash_gravities)
        .member("crash_duration", "Duration of crash sequence", &P::crash_duration);
    def.property<S::scalar>(
        "sgnode_y_correction",
        "amount by which to raise the character's sgnode so that he doesn't sit too low on the ground while racing",
        s_access::rw, [](P& p) { return p.sgnode_y_correction; },
        [](P& p, const float& v) {
            p.sgnode_y_correction = v;
            // y_offset also raises the collision sphere, so this setter moves collisions along
            // with the drawn node.
            p.y_offset = v;
            return true;
        });
    def.member("collision_radius", "radius of player's bounding sphere for collisions (m)", &P::collision_radius)
        .member("track_width", "width of player track marks (m)", &P::track_width)
        .member("turn_multiplier", "Sharpen character's turns", &P::turn_multiplier);
    def.property<S::string>("character", "character used by player", s_access::rw,
                            [](P& p) { return p.character; },
                            [](P& p, const std::string& name) {
                                // A failed load leaves the setter returning false with an error
                                // naming the character.
                                if (p.load_character(name)) return true;
                                s_script_set_error_msg("Couldn't load character '%s'", name.c_str());
                                return false;
                            });
    object_property(def, "character_container", "container for character objects", &P::character_container,
                    "s_container", "is not an s_container");
    object_property(def, "collidable_node", "node with which other players will collide", &P::collidable_node,
                    "s_sgnode", "in not an s_sgnode");
    def.property<S::scalar_list>(
        "preview_camera_pos", "position of camera in characterbox", s_access::rw,
        [](P& p) { return triple(p.preview_camera_pos); },
        [](P& p, const std::vector<float>& v) { return set_triple(&p.preview_camera_pos, v); }, 3);
    def.property<S::scalar_list>(
        "preview_camera_dir", "direction of camera in characterbox", s_access::rw,
        [](P& p) { return triple(p.preview_camera_dir); },
        [](P& p, const std::vector<float>& v) { return set_triple(&p.preview_camera_dir, v); }, 3);
    def.method("reset", "Initiate character reset", "", {},
               [](P& p, s_cmd&) {
                   // Goes through s_player_begin_jump_to_reset_point directly, so the script reset
                   // skips the reset-point search that controls perform.
                   s_player_begin_jump_to_reset_point(&p);
                   return true;
               })
        .method("accelerate", "Initiate character acceleration (for power-up)", "",
                {{S::scalar, 1, "duration"}, {S::scalar_list, 3, "vector"}},
                [](P& p, s_cmd& cmd) {
                    float duration = s_cmd_get_scalar(cmd, 0);
                    vector a;
                    // The vector must have exactly three values; otherwise nothing is changed.
                    if (!set_triple(&a, s_cmd_get_scalar_list(cmd, 1))) return false;
                    p.accelerating = true;
                    p.accel_start_time = now();
                    p.accel_duration = duration;
                    p.accel_vector = a;
                    return true;
                })
        .method("set_turn_multiplier", "Initiate character turn multiplier (for power-up)", "",
                {{S::scalar, 1, "duration"}, {S::scalar, 1, "factor"}},
                [](P& p, s_cmd& cmd) {
                    float duration = s_cmd_get_scalar(cmd, 0), factor = s_cmd_get_scalar(cmd, 1);
                    // The factor takes effect at once. Only the start time and duration are stored
                    // for the power-up's timing.
                    p.turn_multiplier = factor;
                    p.turn_multiplier_start_time = now();
                    p.turn_multiplier_duration = duration;
                    return true;
                });
    // s_player_get_class returns null until this runs.
    g_class = def.register_class();
}
