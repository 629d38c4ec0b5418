// The game-mode state machine and the main loop.
//
// Exactly one game mode is current. Each mode owns an entry of the mode table:
// init/loop/term functions of a screen module or of a mode object.
// Anyone may request a switch with set_game_mode; it takes effect at the start
// of the next main_loop pass, never in the middle of a frame: the old mode's
// term runs, then the new mode's init, repeated while inits request further
// switches; each switch prints the debug line "mode OLD -> NEW" (category
// game_logic). main_loop is the window system's idle function; a main_loop pass
// started from inside a mode's init (a redraw while loading) only draws a frame
// of the current mode and never switches, and one started from inside a frame
// does nothing. The time step comes from a monotonic clock, so a change of the
// system time never reaches the physics.
#pragma once

#include <functional>

enum game_mode_t {
    SPLASH_SCREEN = 0,
    GAME_TYPE_SELECT,
    CONFIGURE,
    CONFIGURE_GRAPHICS,
    CONFIGURE_VIDEO,
    CONFIGURE_AUDIO,
    CONFIGURE_CONTROLS,
    CONFIGURE_JOYSTICK,
    HIGH_SCORES,
    PLAYER_SELECT,
    PLAYER2_SELECT,
    NEW_PLAYER,
    EVENT_SELECT,
    RACE_SELECT,
    LOADING,
    INTRO,
    RACING,
    GAME_OVER,
    CUP_WON,
    PAUSED,
    CREDITS,
    EDITOR,
    REPLAY,              // 22: watching a recorded race
    NUM_GAME_MODES = 24  // 23 has no entry
};

// A mode's functions; a mode object binds lambdas that carry it.
using mode_init_func_t = std::function<void()>;
using mode_loop_func_t = std::function<void(float time_step)>;
using mode_term_func_t = std::function<void()>;

// Requests a switch to mode at the next main_loop pass; returns mode.
// A number outside 0..23 is ignored with a warning.
int set_game_mode(int mode);

// True while a requested mode differs from the current one.
bool is_mode_change_pending();

// Installs the functions of mode (any may be empty), replacing earlier ones.
void register_loop_funcs(int mode, mode_init_func_t init, mode_loop_func_t loop, mode_term_func_t term);

// True when mode has an init or a loop: a screen exists to switch to.
bool mode_has_funcs(int mode);

// One pass: pointer capture, any pending switch, then one frame of the current mode.
void main_loop();

// Seconds since the last reset or frame (at least 1e-6); restarts the measurement.
float calc_time_step();

// Restarts the time-step measurement from now.
void reset_time_step_clock();

// Seconds since the epoch, from the system time of day (for values shown to scripts).
double get_clock_time();


using clock_source_t = double (*)();
// Replaces the time-step clock (null restores the monotonic clock); a seam for tests.
void set_time_step_clock_source(clock_source_t source);


// Forgets every registration and request and returns to mode -1; for tests.
void reset_mode_table();
