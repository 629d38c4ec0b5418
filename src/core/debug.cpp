#include "core/debug.h"

#include <cstdarg>
#include <cstdio>

namespace {
bool g_active[NUM_DEBUG_MODES] = {};
const char* const g_names[NUM_DEBUG_MODES] = {
    "ode", "quadtree", "control", "sound", "texture", "view", "gl_ext",
    "font", "ui", "game_logic", "save", "joystick", "gl_info", "collision"};
}

void print_debug(debug_mode_t mode, const char* format, ...)
{
    if (!debug_mode_is_active(mode)) return;
    std::fprintf(stderr, "zelvaro debug (%s): ", g_names[mode]);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}

bool debug_mode_is_active(debug_mode_t mode) { return mode >= 0 && mode < NUM_DEBUG_MODES && g_active[mode]; }

void debug_mode_set_active(debug_mode_t mode, bool active)
{
    if (mode >= 0 && mode < NUM_DEBUG_MODES) g_active[mode] = active;
}
