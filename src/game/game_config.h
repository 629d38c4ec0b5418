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

// ---- Placeholder block for the OpenGL state manager (replaced by the full
// parameter table at merge) --------------------------------------------------

// Whether the game runs in full-screen mode (default true).
bool getparam_fullscreen();
void setparam_fullscreen(bool value);
// Window width in pixels (default 640).
int getparam_x_resolution();
void setparam_x_resolution(int value);
// Window height in pixels (default 480).
int getparam_y_resolution();
void setparam_y_resolution(int value);
// Colour depth: 0 the display's, 1 16 bits, 2 32 bits (default 2).
int getparam_bpp_mode();
void setparam_bpp_mode(int value);
// Whether object shadows are drawn (default true).
bool getparam_draw_shadows();
void setparam_draw_shadows(bool value);
// Constant depth offset of the shadow volumes (default 500).
int getparam_shadow_polygon_offset();
void setparam_shadow_polygon_offset(int value);
// Whether the terrain uses compiled vertex arrays (default true).
bool getparam_use_cva();
void setparam_use_cva(bool value);
// Whether the stencil buffer is ignored even when present (default false).
bool getparam_disable_stencil_buffer();
void setparam_disable_stencil_buffer(bool value);
// ---- end of the OpenGL state manager block ---------------------------------
