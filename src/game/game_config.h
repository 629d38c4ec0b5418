// Configuration parameters and the options file.
//
// Placeholder accessors until the full parameter table lands; the names and
// signatures are final.
#pragma once

// The data directory the game reads its scripts and content from.
const char* getparam_data_dir();
// Replaces the data directory.
void setparam_data_dir(const char* value);
// Warnings above this level are not printed.
int getparam_warning_level();

// ---------------------------------------------------------------------------
// Window, main loop and input parameters (placeholder block: the full
// parameter table replaces it; each accessor holds its documented default
// until set).
// ---------------------------------------------------------------------------

// True when the game runs full screen.
bool getparam_fullscreen();
// Sets full-screen mode for the next video mode change.
void setparam_fullscreen(bool value);
// Width of the window in pixels.
int getparam_x_resolution();
// Sets the window width.
void setparam_x_resolution(int value);
// Height of the window in pixels.
int getparam_y_resolution();
// Sets the window height.
void setparam_y_resolution(int value);
// Colour depth: 0 the display's, 1 16 bits, 2 32 bits.
int getparam_bpp_mode();
// Sets the colour depth mode.
void setparam_bpp_mode(int value);
// True when the pointer is kept inside the window.
bool getparam_capture_mouse();
// Sets pointer capture.
void setparam_capture_mouse(bool value);

// Key bindings: key strings as the keyboard module names keys.
const char* getparam_player1_turn_left_key();
void setparam_player1_turn_left_key(const char* value);
const char* getparam_player1_turn_right_key();
void setparam_player1_turn_right_key(const char* value);
const char* getparam_player1_trick_modifier_key();
void setparam_player1_trick_modifier_key(const char* value);
const char* getparam_player1_brake_key();
void setparam_player1_brake_key(const char* value);
const char* getparam_player1_paddle_key();
void setparam_player1_paddle_key(const char* value);
const char* getparam_player1_jump_key();
void setparam_player1_jump_key(const char* value);
const char* getparam_player1_change_view_key();
void setparam_player1_change_view_key(const char* value);
const char* getparam_player1_reset_key();
void setparam_player1_reset_key(const char* value);
const char* getparam_player1_pause_key();
void setparam_player1_pause_key(const char* value);
const char* getparam_player2_turn_left_key();
void setparam_player2_turn_left_key(const char* value);
const char* getparam_player2_turn_right_key();
void setparam_player2_turn_right_key(const char* value);
const char* getparam_player2_trick_modifier_key();
void setparam_player2_trick_modifier_key(const char* value);
const char* getparam_player2_brake_key();
void setparam_player2_brake_key(const char* value);
const char* getparam_player2_paddle_key();
void setparam_player2_paddle_key(const char* value);
const char* getparam_player2_jump_key();
void setparam_player2_jump_key(const char* value);
const char* getparam_player2_change_view_key();
void setparam_player2_change_view_key(const char* value);
const char* getparam_player2_reset_key();
void setparam_player2_reset_key(const char* value);
const char* getparam_player2_pause_key();
void setparam_player2_pause_key(const char* value);
const char* getparam_screenshot_key();
void setparam_screenshot_key(const char* value);
const char* getparam_prev_player_key();
void setparam_prev_player_key(const char* value);
const char* getparam_next_player_key();
void setparam_next_player_key(const char* value);

// Joystick axis inversion per stick.
bool getparam_joystick1_invert_x_axis();
void setparam_joystick1_invert_x_axis(bool value);
bool getparam_joystick1_invert_y_axis();
void setparam_joystick1_invert_y_axis(bool value);
bool getparam_joystick2_invert_x_axis();
void setparam_joystick2_invert_x_axis(bool value);
bool getparam_joystick2_invert_y_axis();
void setparam_joystick2_invert_y_axis(bool value);
