// Computer opponents: racers that steer themselves along a racing line.
//
// An s_ai_player is an s_player whose controls come from a path follower
// instead of keys: each frame it works out where and how fast it should be now
// on the racing line (a cubic Hermite curve through the recorded positions,
// velocities and times of its targets), steers towards that goal with an
// incremental PID controller on its filtered sideways error (or on its
// heading error when nearly on the line), paddles when too slow, brakes when
// too fast or where the line says so, jumps at jump-flagged targets and
// resets itself when it falls too far behind the recorded schedule. Then it
// runs exactly the physics of a human racer.
//
// Use: create the racer in ":players" by class name (objnew s_ai_player, or
// s_script_objnew with s_ai_player_get_class()), place it at a start
// position, and step it with the ordinary s_player_update every frame; it
// sets its own inputs, so the racing loop gives it none. Its targets are the
// children of ai_target_container (set by the character's Load procedure);
// while none was set, its first update takes the course's line for the
// current difficulty, ":ai_targets:easy|normal|hard" (g_game.difficulty).
// The racer references every target it follows and the temporary start
// target it owns; unloading the character (or deleting the racer) lets go.
// In benchmark mode (g_game.benchmark) the racer replays the recorded run
// exactly: after the physics its position and velocity become the goal's.
//
// Degenerate geometry never produces a NaN turn: with the racer exactly on
// its goal, or not moving across the surface, the heading and sideways
// errors count as zero; the derivative terms are left out for a frame of no
// length.
#pragma once

#include "math/alglib.h"
#include "physics/s_player.h"

#include <vector>

class s_aitarget;
class s_container;

class s_ai_player : public s_player {
public:
    void on_create() override;
    void on_destroy() override;
    void update(float dt) override;
    void unload_character() override;

    // ---- properties ----
    s_ref<s_container> ai_target_container;
    float turn_gain = 100;
    float turn_integ_time = 0.75f;
    float turn_deriv_time = 0;
    float reset_tolerance = 7;
    float hard_turn_trigger_distance = 2.5f;
    float max_turn_fact_change = 20;
    float gain_multiplier = 100;
    float gain_multiplier_distance = 1;
    float error_filter_time_constant = 0.025f;
    float match_speed_tolerance = 0.01f;

    // ---- internal state ----
    std::vector<s_ref<s_aitarget>> targets;  // the container's targets, in container order
    int next_index = -1;                     // the target being approached; -1 for none
    int prev_index = -1;                     // the target last passed; -1 while the start target stands in
    s_aitarget* start_target = nullptr;      // owned (unnamed, no parent); null when none
    float switch_time = 0;                   // race time of the last change of targets
    bool brake_pending = false;
    bool jump_pending = false;
    float err_1 = 0, err_2 = 0;      // filtered sideways error (signed, metres) in the last two frames
    float theta_1 = 0, theta_2 = 0;                // heading error in the last two frames (radians)
    float last_turn = 0;
    bool reset_pending = false;
    bool course_line_taken = false;  // the fallback to the course's line was tried
};

// The goal on the line t seconds after leaving prev for next: position and velocity.
// The interval is clamped to [0.001, 10] s and t to it, so the goal holds at next after the interval.
void s_ai_player_get_goals(s_aitarget* prev, s_aitarget* next, float t, point* goal, vector* goal_velocity);
// Follows the targets of container (null: none) from the nearest one on; false with
// "'%s' in not an s_container" for another kind of object.
bool s_ai_player_set_ai_target_container(s_ai_player* player, s_object* container);
// Follows the course's line for that difficulty (0 easy, 1 normal, 2 hard); false when the course has none.
bool s_ai_player_use_course_targets(s_ai_player* player, int difficulty);

s_class* s_ai_player_get_class();
void s_ai_player_register_class();

// The AI server class: registered for scripts, holds nothing.
s_class* s_ai_server_get_class();
void s_ai_server_register_class();
