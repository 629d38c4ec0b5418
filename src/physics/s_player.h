// Racers: one s_player object per penguin on the course.
//
// An s_player is the human racer, the second racer of head-to-head play, a
// computer opponent (the AI class derives from it) or a display-only character.
// It owns its kinematic state (position, velocity, orientation), its control
// inputs, the small state machine of racing, resetting, crashing and standing,
// the jump and trick logic with its score bonus, the blend values that drive
// the character's animations and the start/stop requests of the sounds the
// racer triggers. Forces are in player_forces.cpp, integration in phys_sim.cpp.
// The character side is in player_character.cpp and player_sounds.cpp: a
// character script's Load procedure builds the racer's body in a container of
// its own and hands it over through the character properties; the racer then
// places the body, drives its animations from the blends, plays its sounds and
// draws it, keeping references on everything it holds until unload.
//
// Racers live in ":players" (course loading creates them); at most eight
// take part in a race. "now" is g_game.game_time unless animation_time is
// named. Facilities above this layer (camera, view modes, scores, high
// scores, particles, track marks) are reached through the physics hooks
// (physics/hooks.h); an empty one means the facility is absent and its step
// is skipped.
#pragma once

#include "math/alglib.h"
#include "objsys/s_object.h"
#include "scene/s_sgnode.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

class s_class;
class s_container;

inline constexpr int MAX_PLAYERS = 8;
inline constexpr float PLAYER_MIN_SPEED = 1.4f;
inline constexpr float PLAYER_MAX_SPRING_FORCE = 3000.0f;

enum class player_mode { racing, reset_jump, reset_blink, crashing, standing };

// The seven triggered sounds, in slot order.
enum class player_sound { flap, paddle, jump_charge, jump, crash, trick, trick_land, count };

// Trick bits of trick_flags.
namespace trick_bit {
constexpr int roll_left = 1;
constexpr int roll_right = 2;
constexpr int front_flip = 4;
constexpr int back_flip = 8;
}

// The racer's camera; the race layer's camera module computes it each frame.
struct player_view {
    int view_mode = 0;  // 0 behind, 1 follow, 2 above, 4 finished (the camera stops where it is)
    point view_pos{0, 0, 0};
    point view_plyr_pos{0, 0, 0};  // the racer's position at the last update
    vector view_dir{0, 0, -1};
    vector view_up{0, 1, 0};
    matrix view_mat{};      // world to camera, as loaded into GL
    matrix inv_view_mat{};  // camera to world
    bool view_initialised = false;  // false: the next update jumps to the target
};

struct player_sound_slot {
    s_ref<s_object> action;    // an s_action_sound3d
    s_ref<s_object> instance;  // the running instance, while one is kept
    bool start_request = false;
    bool stop_request = false;
    int volume = 128;
};

// The character's animation types, in index order (their names are the
// strings of the "animations" property). Types up to racing are driven every
// frame from the racer's blends; intro, end_win and end_lose run as whole actions.
enum class player_anim {
    left_turn, right_turn, flap, flap_trans, paddle, brake, velocity, force, jump, crashing,
    trick_left, trick_right, trick_front, trick_back, racing, intro, end_win, end_lose, count
};
inline constexpr int k_num_player_anims = int(player_anim::count);
inline constexpr int k_num_driven_anims = int(player_anim::racing) + 1;

struct player_anim_entry {
    s_ref<s_sgnode> node;      // the node whose animation the type drives
    s_ref<s_object> anim;      // the animation (or container of curves) bound on it
    s_ref<s_object> action;    // an s_action that starts it
    s_ref<s_object> instance;  // the running action instance
    float last_value = 0;      // the animation time last given to the node
};

// A terrain's sliding loop that is playing under the racer.
struct player_sliding_sound {
    s_ref<s_object> terrain;
    s_ref<s_object> instance;
};

// One frame's controls of a racer: what a person's keys and joystick, a
// computer racer's steering, a test script or a replay ask of it. Turn runs
// from -1 (left) to 1 (right); a trick input starts its trick only while the
// racer is in the air with no trick under way.
struct racer_input {
    float turn = 0;
    bool brake = false, paddle = false, charge = false;  // charge: held to charge a jump, released to jump
    bool roll_left = false, roll_right = false, front_flip = false, back_flip = false;
    bool reset = false;  // jump back to the nearest reset point behind
    bool operator==(const racer_input&) const = default;
};

class s_player : public s_object {
public:
    void on_create() override;
    void on_destroy() override;

    // ---- virtual operations ----
    // The per-frame step (see s_player_update).
    virtual void update(float dt);
    virtual bool load_character(const std::string& name);
    virtual void unload_character();

    // ---- properties ----
    point position{0, 0, 0};
    vector velocity{0, 0, 0};
    vector plane_nml{0, 0, -1};
    vector direction{0, 1, 0};
    int herring = 0;
    int score = 0;
    float max_speed = 0;
    float weighted_speed = 0;
    bool braking = false;
    bool paddling = false;
    float turn_fact = 0;
    bool jump_charging = false;
    bool begin_jump = false;
    bool jumping = false;
    float jump_charge_start_time = 0;
    float jump_amt = 0;
    float jump_start_time = 0;
    vector jump_force{0, 0, 0};
    bool barrel_roll_left = false;
    bool barrel_roll_right = false;
    float barrel_roll_factor = 0;
    bool front_flip = false;
    bool back_flip = false;
    float flip_factor = 0;
    s_ref<s_sgnode> drawable;
    float mass = 20;
    float jump_force_duration = 0.2f;
    float base_jump_g_force = 1.5f;
    float max_jump_g_force = 3;
    float max_paddling_force = 122.5f;
    float max_paddling_speed = 16.666666f;
    float spring_stage1_compressibility = 0.05f;
    float spring_stage1_spring_coeff = 1500;
    float spring_stage1_damping_coeff = 100;
    float spring_stage2_compressibility = 0.12f;
    float spring_stage2_spring_coeff = 3000;
    float spring_stage2_damping_coeff = 500;
    float spring_stage3_spring_coeff = 10000;
    float spring_stage3_damping_coeff = 1000;
    float brake_roll_angle = 55;
    float paddle_roll_angle = 30;
    bool roll_on_turns = true;
    s_ref<s_object> airborne_sound;
    std::array<player_sound_slot, int(player_sound::count)> sounds;
    float character_width = 0.45f;
    float character_wind_width = 0.45f;
    float minimum_crash_gravities = 14;
    float crash_duration = 1;
    float sgnode_y_correction = 0.33f;
    float collision_radius = 0.5f;
    float track_width = 0.7f;
    float turn_multiplier = 1;
    std::string character;
    s_ref<s_container> character_container;
    s_ref<s_sgnode> collidable_node;
    vector preview_camera_pos{0, 0, 5};
    vector preview_camera_dir{0, 0, -1};

    // ---- internal state ----
    quaternion orientation{0, 0, 0, 1};
    bool orientation_initialised = false;
    vector net_force{0, 0, 0};
    point last_finite_position{0, 0, 0};  // where a non-finite state is recovered from
    bool airborne = false;
    float height_above_surface = 0;
    vector contact_normal{0, 1, 0};
    float contact_depth = 0;
    float y_offset = 0.33f;
    player_mode mode = player_mode::racing;
    bool visible = true;
    float reset_start_time = 0;
    int blink_counter = 0;
    bool tricks_disabled = false;
    float crash_start_time = 0;
    bool charge_input_prev = false;
    racer_input inputs;  // this frame's, as given
    float turn_blend = 0, brake_blend = 0, force_blend = 0, velocity_blend = 0, crash_blend = 0;
    float paddle_phase = 0, flap_phase = 0, flap_transition = 0, jump_phase = 0;
    bool jump_anim_pending = false;
    bool accelerating = false;
    float accel_start_time = 0, accel_duration = 0;
    vector accel_vector{0, 0, 0};
    float turn_multiplier_start_time = 0, turn_multiplier_duration = 0;
    vector player_collision_force{0, 0, 0};
    vector rebound_force{0, 0, 0};
    float rebound_time = 0;
    int trick_flags = 0, trick_count = 0, distinct_tricks = 0, current_trick_bonus = 0;
    int last_trick_bonus = 0, total_trick_bonus = 0;
    float last_trick_bonus_time = 0;
    int place = 0;
    float finish_time = 0, finish_real_time = 0;
    bool finished = false, game_over = false, race_won = false, cup_won = false;
    // The no-progress guard: the lowest z reached since the last mark, when it
    // was reached, and how often the guard had to reset this racer.
    bool progress_marked = false;
    float progress_z = 0, progress_time = 0;
    int progress_resets = 0;
    bool is_ai = false;
    bool is_display = false;
    player_view view;
    std::array<player_anim_entry, k_num_player_anims> anims;
    s_ref<s_object> airborne_instance;
    std::array<player_sliding_sound, 3> sliding;
    int sliding_count = 0;
    // The character's drawables, built on first use and referenced while kept.
    std::vector<render_data> render_list;
    std::vector<s_ref<s_sgnode>> render_refs;
    bool render_list_valid = false;
};

// ---- players container ----
// The racers in ":players" in container order, at most MAX_PLAYERS (warns about more once per race).
std::vector<s_player*> s_player_get_players();
// Forgets that the "too many players" warning was given (init_physical_simulation does, for a new race).
void s_player_reset_player_warning();
// Index of the racer in s_player_get_players(), or -1.
int s_player_get_number(s_player* player);

// ---- controls and per-frame step ----
// Stores this frame's inputs (once per frame before s_player_update).
void s_player_set_inputs(s_player* player, const racer_input& in);
// Advances the racer by one frame of dt seconds (virtual update).
void s_player_update(s_player* player, float dt);
void s_player_reset_state(s_player* player);
void s_player_cancel_jump(s_player* player);
void s_player_set_standing(s_player* player);
void s_player_set_racing(s_player* player);
// Starts the reset jump back to the nearest reset point (while racing or crashing).
void s_player_begin_jump_to_reset_point(s_player* player);
// The nearest free reset point more than 3 m behind the racer, or null.
s_sgnode* s_player_find_reset_point(const s_player* player);
// Whether a racer's collision sphere at the point touches nothing solid (a
// collidable with a physics response); herring and racers do not count.
bool s_player_place_is_free(const s_player* player, point at);
// Where a reset puts the racer: the nearest free reset point behind it, else
// the course's start; false without a course surface.
bool s_player_reset_position(const s_player* player, point* at);

// ---- no-progress guard ----
// A racer in the race that has not come PLAYER_PROGRESS_STEP metres further
// down the course within PLAYER_PROGRESS_TIMEOUT seconds of race time is
// reset with a warning, so whatever traps a racer can never end a race.
inline constexpr float PLAYER_PROGRESS_TIMEOUT = 8.0f;
inline constexpr float PLAYER_PROGRESS_STEP = 2.0f;
// Starts the guard's watch afresh from the racer's position now.
void s_player_mark_progress(s_player* player);
// Runs after every frame's update; true when it reset the racer.
bool s_player_guard_progress(s_player* player);
// Resets the trick scoring (flags, counts, current bonus).
void s_player_reset_tricks(s_player* player);
// The bonus for count tricks of which distinct are different kinds.
int s_player_trick_bonus(int count, int distinct);

// ---- race bookkeeping ----
void s_player_update_place(s_player* player, const std::vector<s_player*>& players);
// Adds the frame to the speed statistics (nothing once finished: they are converted to km/h then).
void s_player_update_statistics(s_player* player, float dt);
// Handles crossing the finish (once).
void s_player_check_finish(s_player* player);
// True once the racer's race is over (2 s of animation time after the finish; acts once).
bool s_player_check_game_over(s_player* player);

// ---- character side (player_character.cpp, player_sounds.cpp) ----
void s_player_set_collisions_enabled(s_player* player, bool on);
// Loads the named character through its script's Load procedure (virtual); false when the script failed.
bool s_player_load_character(s_player* player, const std::string& name);
// Drops the character: drawable, collider, animations and the flushed character container (virtual).
void s_player_unload_character(s_player* player);
// The type of an animation name ("left_turn" .. "end_lose"), or -1.
int s_player_anim_type_from_name(const std::string& name);
const char* s_player_anim_type_name(int type);
// Sets the "animations" property from its tuples; false with the script error set at the first bad one.
bool s_player_set_animations(s_player* player, const std::vector<std::string>& tuples);
// The eighteen "( type , node , anim , action )" strings.
std::vector<std::string> s_player_get_animations(const s_player* player);
// Starts the type's action once (nothing while it runs or without an action).
void s_player_start_anim(s_player* player, player_anim type);
// Ends the type's running action, if any.
void s_player_stop_anim(s_player* player, player_anim type);
// The value of each driven type this frame (index = type; -1 = not running).
std::array<float, k_num_driven_anims> s_player_anim_values(const s_player* player);
// Places the character node (position raised by y_offset, body orientation, trick turns).
void s_player_update_sgnode(s_player* player);
// Drives the character's animations from the racer's blends (end of every physics update).
void s_player_adjust_joints(s_player* player);
// Updates the drawable's scene graph (advances its animations), once per frame.
void s_player_update_anim(s_player* player);
// The rotation the body turns through for a trick the character has no animation for.
quaternion s_player_trick_rotation(const s_player* player);
// Plays the requested, airborne and sliding sounds; once per frame after the step.
void s_player_update_sounds(s_player* player, float speed);
// Ends the airborne and sliding sounds.
void s_player_end_sounds(s_player* player);
// Releases a kept action instance and ends it (deleted when nobody else holds it).
void s_player_end_instance(s_ref<s_object>* kept);
// Raises the start (or stop) request of a triggered sound.
void s_player_request_sound(s_player* player, player_sound which, bool start);
// Airborne loop volume at a height above the surface and a speed (0..128).
int s_player_airborne_volume(float height, float speed);
// Sliding loop volume before the terrain weights (0..128).
int s_player_sliding_volume(float turn_fact, bool braking, bool jumping, float speed);
// Drawing through the scene pass (nothing while invisible or without a drawable).
void s_player_draw(s_player* player, const vector& light_dir);
void s_player_draw_shadow_volume(s_player* player, const vector& light_dir);
void s_player_draw_reflection(s_player* player, const vector& light_dir);
// The bounding sphere of the drawable (radius 0 without one).
sphere s_player_get_bounding_sphere(s_player* player);
// Forgets the render list (after the drawable changed).
void s_player_clear_render_list(s_player* player);

// ---- getters and accumulators ----
float s_player_get_jump_amount(const s_player* p);
float s_player_get_turn_factor(const s_player* p);
bool s_player_is_braking(const s_player* p);
bool s_player_is_paddling(const s_player* p);
// True while the jump force acts; clears jumping once its time has passed.
bool s_player_is_jumping(s_player* p);
bool s_player_is_resetting(const s_player* p);
float s_player_get_min_speed(const s_player* p);
float s_player_get_mass(const s_player* p);
float s_player_get_sgnode_y_correction(const s_player* p);
float s_player_get_collision_radius(const s_player* p);
float s_player_get_character_width(const s_player* p);
float s_player_get_character_wind_width(const s_player* p);
int s_player_get_current_trick_bonus(const s_player* p);
int s_player_get_last_trick_bonus(const s_player* p);
float s_player_get_last_trick_bonus_time(const s_player* p);
int s_player_get_total_trick_bonus(const s_player* p);
void s_player_get_preview_camera(const s_player* p, point* pos, vector* dir);
// Position raised by y_offset, radius collision_radius.
sphere s_player_get_collision_sphere(const s_player* p);
void s_player_add_player_collision_force(s_player* p, vector f);
// Adds the impulse f gathered over t seconds to the rebound accumulator.
void s_player_accum_rebound_force(s_player* p, vector f, float t);

s_class* s_player_get_class();
void s_player_register_class();
