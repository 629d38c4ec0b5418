#include "game/game_config.h"

#include <string>

namespace {
std::string g_data_dir = ZELVARO_DATA_DIR;
}

const char* getparam_data_dir() { return g_data_dir.c_str(); }
void setparam_data_dir(const char* value) { g_data_dir = value ? value : ""; }
int getparam_warning_level() { return 100; }

// ---------------------------------------------------------------------------
// Window, main loop and input parameters (placeholder block).
// ---------------------------------------------------------------------------

#define ZV_PLACEHOLDER_SCALAR(name, type, def)                                                        \
    namespace { type g_param_##name = def; }                                                       \
    type getparam_##name() { return g_param_##name; }                                              \
    void setparam_##name(type value) { g_param_##name = value; }

#define ZV_PLACEHOLDER_STRING(name, def)                                                           \
    namespace { std::string& param_##name() { static std::string v = def; return v; } }            \
    const char* getparam_##name() { return param_##name().c_str(); }                               \
    void setparam_##name(const char* value) { param_##name() = value ? value : ""; }

ZV_PLACEHOLDER_SCALAR(fullscreen, bool, true)
ZV_PLACEHOLDER_SCALAR(x_resolution, int, 640)
ZV_PLACEHOLDER_SCALAR(y_resolution, int, 480)
ZV_PLACEHOLDER_SCALAR(bpp_mode, int, 2)
ZV_PLACEHOLDER_SCALAR(capture_mouse, bool, false)

ZV_PLACEHOLDER_STRING(player1_turn_left_key, "a")
ZV_PLACEHOLDER_STRING(player1_turn_right_key, "d")
ZV_PLACEHOLDER_STRING(player1_trick_modifier_key, "left_shift")
ZV_PLACEHOLDER_STRING(player1_brake_key, "s")
ZV_PLACEHOLDER_STRING(player1_paddle_key, "w")
ZV_PLACEHOLDER_STRING(player1_jump_key, "space")
ZV_PLACEHOLDER_STRING(player1_change_view_key, "1")
ZV_PLACEHOLDER_STRING(player1_reset_key, "tab")
ZV_PLACEHOLDER_STRING(player1_pause_key, "p")
ZV_PLACEHOLDER_STRING(player2_turn_left_key, "left")
ZV_PLACEHOLDER_STRING(player2_turn_right_key, "right")
ZV_PLACEHOLDER_STRING(player2_trick_modifier_key, "KP.")
ZV_PLACEHOLDER_STRING(player2_brake_key, "down")
ZV_PLACEHOLDER_STRING(player2_paddle_key, "up")
ZV_PLACEHOLDER_STRING(player2_jump_key, "KP0")
ZV_PLACEHOLDER_STRING(player2_change_view_key, "KP1")
ZV_PLACEHOLDER_STRING(player2_reset_key, "KP+")
ZV_PLACEHOLDER_STRING(player2_pause_key, "KP-")
ZV_PLACEHOLDER_STRING(screenshot_key, "=")
ZV_PLACEHOLDER_STRING(prev_player_key, "9")
ZV_PLACEHOLDER_STRING(next_player_key, "0")

ZV_PLACEHOLDER_SCALAR(joystick1_invert_x_axis, bool, false)
ZV_PLACEHOLDER_SCALAR(joystick1_invert_y_axis, bool, false)
ZV_PLACEHOLDER_SCALAR(joystick2_invert_x_axis, bool, false)
ZV_PLACEHOLDER_SCALAR(joystick2_invert_y_axis, bool, false)
