// Fog: the one set of fog settings and the script command zib_fog.
//
// This module owns the settings (on, mode, density, start, end, colour) and
// two flags: whether OpenGL fog was last switched on by it, and whether the
// settings changed since they were last applied. The settings reach OpenGL
// lazily: the OpenGL state manager calls setup_fog when it enters a state set
// with fog after one without (or when fog_needs_reinit says so) and
// disable_fog when it enters a set without fog (the program plugs these into
// the state manager and the automatic detail control at start-up). Course scripts change the settings with zib_fog; the course reset
// and the player-selection screen call reset_fog.
#pragma once

#include <GL/gl.h>

#include <array>

#include <tcl.h>

// The settings as stored (for tests and the course object's fog_colour).
struct fog_settings_t {
    bool on = true;
    GLenum mode = GL_LINEAR;
    float density = 0.005f;
    float start = 0;
    float end = 75;
    std::array<float, 4> colour{1, 1, 1, 1};
};

// Restores the defaults (end = forward_clip_distance) and marks them for re-initialisation.
void reset_fog();
// Applies the settings to OpenGL (or switches fog off when off or disable_fog is set).
void setup_fog();
// Switches OpenGL fog off.
void disable_fog();
// True when the settings are on and OpenGL fog was last switched on.
bool is_fog_on();
// True when the settings changed since they were last applied.
bool fog_needs_reinit();
// The fog colour (r, g, b, a).
std::array<float, 4> get_fog_colour();
// Sets the fog colour and marks the settings for re-initialisation.
void set_fog_colour(const std::array<float, 4>& colour);
// Scales start and end by new/old after a view-distance change (nothing when old <= 0).
void adjust_fog_for_new_clip_distance(float old_distance, float new_distance);
// The stored settings.
const fog_settings_t& get_fog_settings();
// Creates the command zib_fog.
void register_fog_callbacks(Tcl_Interp* interp);

