// Debug modes and debug output.
//
// Each debug mode is a switch a developer turns on through the `debug`
// parameter; print_debug writes a line only while its mode is on.
#pragma once

#include "core/error_util.h"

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
