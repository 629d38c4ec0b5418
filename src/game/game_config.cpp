/*
 * Holds the configuration values in file-scope variables, each read and replaced through a
 * getparam_/setparam_ pair; nothing here reads or writes an options file. Only the data directory
 * is a string: it is copied into a std::string, so the pointer from getparam_data_dir stays valid
 * only until the next setparam_data_dir.
 */
#include "game/game_config.h"

#include <string>

namespace {
// Starts as the directory compiled in through the ZELVARO_DATA_DIR macro.
std::string g_data_dir = ZELVARO_DATA_DIR;
}

const char* getparam_data_dir() { return g_data_dir.c_str(); }
// A null value stores the empty string.
void setparam_data_dir(const char* value) { g_data_dir = value ? value : ""; }
// Fixed at 100 with no setter, so every caller sees the same level.
int getparam_warning_level() { return 100; }

// ---- Placeholder block for the OpenGL state manager (replaced by the full
// parameter table at merge) --------------------------------------------------
namespace {
bool g_fullscreen = true;
int g_x_resolution = 640;
int g_y_resolution = 480;
// 2 selects 32 bits; the header lists what 0 and 1 mean.
int g_bpp_mode = 2;
bool g_draw_shadows = true;
int g_shadow_polygon_offset = 500;
bool g_use_cva = true;
bool g_disable_stencil_buffer = false;
}

bool getparam_fullscreen() { return g_fullscreen; }
void setparam_fullscreen(bool value) { g_fullscreen = value; }
int getparam_x_resolution() { return g_x_resolution; }
void setparam_x_resolution(int value) { g_x_resolution = value; }
int getparam_y_resolution() { return g_y_resolution; }
void setparam_y_resolution(int value) { g_y_resolution = value; }
int getparam_bpp_mode() { return g_bpp_mode; }
void setparam_bpp_mode(int value) { g_bpp_mode = value; }
bool getparam_draw_shadows() { return g_draw_shadows; }
void setparam_draw_shadows(bool value) { g_draw_shadows = value; }
int getparam_shadow_polygon_offset() { return g_shadow_polygon_offset; }
void setparam_shadow_polygon_offset(int value) { g_shadow_polygon_offset = value; }
bool getparam_use_cva() { return g_use_cva; }
void setparam_use_cva(bool value) { g_use_cva = value; }
bool getparam_disable_stencil_buffer() { return g_disable_stencil_buffer; }
void setparam_disable_stencil_buffer(bool value) { g_disable_stencil_buffer = value; }
// ---- end of the OpenGL state manager block ---------------------------------
