// Debug modes, debug output, the diagnostic log and the zib_warning command.
//
// Each debug mode is a switch a developer turns on through the `debug`
// parameter (words such as "all -sound"); print_debug writes a line only while
// its mode is on. All modes are off until init_debug runs. The diagnostic log
// redirects standard error, and with it every warning, error and debug line,
// into "diagnostic_log.txt" in the working directory. Script text reaching
// zib_warning is printed verbatim, never used as a format.
#pragma once

#include "core/error_util.h"

#include <tcl.h>

#include <string_view>

enum debug_mode_t {
    DEBUG_ODE,
    DEBUG_QUADTREE,
    DEBUG_CONTROL,
    DEBUG_SOUND,
    DEBUG_TEXTURE,
    DEBUG_VIEW,
    DEBUG_GL_EXT,
    DEBUG_FONT,
    DEBUG_UI,
    DEBUG_GAME_LOGIC,
    DEBUG_SAVE,
    DEBUG_JOYSTICK,
    DEBUG_GL_INFO,
    DEBUG_COLLISION,
    NUM_DEBUG_MODES
};

// Prints "zelvaro debug (<mode>): <message>" when the mode is on.
void print_debug(debug_mode_t mode, const char* format, ...) ZV_PRINTF(2, 3);

// True when the mode is on.
bool debug_mode_is_active(debug_mode_t mode);

// Turns the mode on or off.
void debug_mode_set_active(debug_mode_t mode, bool active);

// The mode's name as used in the `debug` parameter ("ode", "quadtree", ...); "" when out of range.
const char* debug_mode_name(debug_mode_t mode);

// Clears every mode, then applies the words of the `debug` option, e.g. "all -sound" (warnings at level 50).
void init_debug(std::string_view words);

// Turns on modes quadtree..gl_info and sends standard error to "diagnostic_log.txt" with a
// header. The caller checks `write_diagnostic_log`. If the file cannot be opened, standard
// error stays as it was and a level-1 warning says why.
void setup_diagnostic_log();

// Creates the script command zib_warning on the interpreter.
void register_debug_callbacks(Tcl_Interp* interp);
