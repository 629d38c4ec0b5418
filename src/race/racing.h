// The racing mode (RACING): one frame of a race at a time.
//
// Every race is recorded (race/replay.h): its set-up at the start, each
// frame's time and the people's inputs, kept as a replay when the race ends.
// Each frame reads the human players' keys and joysticks into racer inputs
// and hands them to the race step (physics/race_step.h), which advances the
// racers and keeps places, timestamps and statistics exactly as the headless
// rig does; the mode adds what only a played race has: pause and view
// changes, the spectator camera following the opponents, the end of the race
// as a mode switch, and drawing each viewport through the viewed racer's camera. It is entered from the intro
// (a fresh start) and from the pause and configuration screens (a resume,
// which keeps the physics state).
//
// Keys and joystick buttons reach the mode through its bindings: a handler
// sets an action's flag while its key is held and clears it on release;
// get_player_controls turns the flags into one frame's controls. The flags of
// the one-shot actions (trick, reset, pause, change view) are consumed when
// read, so each press acts once.
#pragma once

#include "physics/s_player.h"

#include <array>
#include <functional>
#include <vector>

struct snow_view;

enum racing_action {
    ACTION_LEFT_TURN,
    ACTION_RIGHT_TURN,
    ACTION_PADDLING,
    ACTION_BRAKING,
    ACTION_CHARGING,
    ACTION_TRICKS,
    ACTION_RESET,
    ACTION_PAUSED,
    ACTION_CHANGE_VIEW,
    NUM_ACTIONS
};

// Per player (0, 1) and action: key held, joystick button held, and each
// pressed since the controls were last read (a tap between two frames).
struct action_flags {
    std::array<std::array<bool, NUM_ACTIONS>, 2> key{};
    std::array<std::array<bool, NUM_ACTIONS>, 2> joy{};
    std::array<std::array<bool, NUM_ACTIONS>, 2> key_tapped{};
    std::array<std::array<bool, NUM_ACTIONS>, 2> joy_tapped{};
};

// Records a press or release of player's action on the keyboard or a joystick
// button: held while down, and acting in the next frame even when released
// before it.
void note_action_event(action_flags& flags, int player, int action, bool release, bool joystick);

// A player's joystick as the controls see it.
struct joystick_input {
    bool present = false;  // the player uses a joystick and it was detected
    float x = 0, y = 0;    // about -1..1, y positive forward
    std::array<bool, NUM_ACTIONS> button_assigned{};
};

// The controls of a frame that act on the race rather than on the racer.
struct race_commands {
    bool pause = false, change_view = false;
};

// The racer input of player index (0, 1) for one frame: the trick key with a
// turn rolls, with paddling (or the stick forward) flips forward, with braking
// (or the stick back) flips backward. uses_joystick: the player has a joystick
// option set (its turn keys, and keys of actions with a button, are ignored in
// head-to-head play); joy may be null. A finished player reads nothing.
// Consumes the one-shot flags of that player; commands (may be null) gets pause and change view.
racer_input get_player_controls(int index, bool finished, bool head_to_head, bool uses_joystick,
                                const joystick_input* joy, action_flags& flags, race_commands* commands);

// Whether races are run against the player's ghost (race/ghost.h), loaded at each race's start.
void racing_set_ghost(bool wanted);

// The flags the mode works with (tests set them directly).
action_flags& racing_action_flags();

// Installs the mode's functions and its key and joystick-button bindings.
void racing_register();

// Draws over one view of racing_draw_views: the racer viewed there; the
// viewport is that view's (the upper or lower half in split screen).
using racing_view_overlay = std::function<void(s_player* viewed)>;

// Draws the frame's views (both halves in split screen): camera update with dt,
// scene, falling snow and course map where they belong, then overlay (when
// set) in each view. Leaves the full viewport.
void racing_draw_views(float dt, const racing_view_overlay& overlay = {});

// Moves the viewed racer by step (-1, +1) with wrap-around, skipping the local
// player while spectating; nothing with fewer than two racers or head to head.
void racing_step_viewed_player(int step);

// Draws the scene through the viewed racer's current camera (no camera update) and
// places 3D-sound listener 0 or 1 there.
void race_draw_scene_for_view(s_player* viewed, int listener, const std::vector<s_player*>& racers);

// The camera of viewed as the falling snow is placed around it.
snow_view race_snow_view(const s_player* viewed);
// In a snowing race: moves the falling snow by dt around viewed's camera when advance, then
// draws it into the current view. Nothing otherwise.
void race_draw_falling_snow(const s_player* viewed, float dt, bool advance);

// The racers of the race as fetched at the mode's entry.
const std::vector<s_player*>& racing_players();

// Places the racers at the course's start positions, warning as it goes: the
// nodes under ":start_points" in turn, repeated when there are fewer than
// racers, or without any a row across the course's start point, sunk into the
// snow by the terrain's compaction depth. skip (may be null) is not moved.
void place_racers_at_start(const std::vector<s_player*>& racers, const s_player* skip);
