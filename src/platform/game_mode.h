// The game-mode state machine and the main loop.
//
// Exactly one game mode is current. Each mode owns an entry of the mode table:
// either plain init/loop/term functions of a screen module, or object
// functions bound to a mode object (registering one kind clears the other).
// Anyone may request a switch with set_game_mode; it takes effect at the start
// of the next main_loop pass, never in the middle of a frame: the old mode's
// term runs, then the new mode's init, repeated while inits request further
// switches. main_loop is the window system's idle function; a main_loop pass
// started from inside a mode's init (a redraw while loading) only draws a frame
// of the current mode and never switches, and one started from inside a frame
// does nothing. The time step comes from a monotonic clock, so a change of the
// system time never reaches the physics.
#pragma once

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
    NUM_GAME_MODES = 24  // 22 and 23 have no entry
};

// A game mode implemented by an object (the splash screen, the course editor).
// The mode-object class implements these operations; the main loop, the window
// system and the keymap reach the object only through them.
class game_mode_object {
public:
    virtual ~game_mode_object() = default;
    // Called when the mode becomes current.
    virtual void init() = 0;
    // One frame of the mode.
    virtual void loop(float time_step) = 0;
    // Called when the mode stops being current.
    virtual void term() = 0;
    // A key press or release.
    virtual void key_cb(int key, bool special, bool release, int x, int y) = 0;
    // A mouse button press (state 1) or release (state 0).
    virtual void mouse_cb(int button, int state, int x, int y) = 0;
    // Pointer motion with a button held.
    virtual void motion_cb(int x, int y) = 0;
    // Pointer motion with no button held.
    virtual void passive_motion_cb(int x, int y) = 0;
};

using mode_init_func_t = void (*)();
using mode_loop_func_t = void (*)(float time_step);
using mode_term_func_t = void (*)();
using mode_object_init_func_t = void (*)(game_mode_object* object);
using mode_object_loop_func_t = void (*)(game_mode_object* object, float time_step);
using mode_object_term_func_t = void (*)(game_mode_object* object);

// Requests a switch to mode at the next main_loop pass; returns mode.
// A number outside 0..23 is ignored with a warning.
int set_game_mode(int mode);

// True while a requested mode differs from the current one.
bool is_mode_change_pending();

// Installs plain functions for mode (any may be null), clearing object functions.
void register_loop_funcs(int mode, mode_init_func_t init, mode_loop_func_t loop, mode_term_func_t term);

// Installs object functions and their object for mode, clearing plain functions.
void register_object_loop_funcs(int mode, mode_object_init_func_t init, mode_object_loop_func_t loop,
                                mode_object_term_func_t term, game_mode_object* object);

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

using pointer_source_t = void (*)(int* x, int* y);
// Sets where pointer capture reads the interface pointer (origin bottom-left);
// the user-interface manager installs its own. Null: capture does nothing.
void set_capture_pointer_source(pointer_source_t source);
// The installed pointer source, or null.
pointer_source_t get_capture_pointer_source();

// Forgets every registration and request and returns to mode -1; for tests.
void reset_mode_table();
