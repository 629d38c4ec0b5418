#include "platform/game_mode.h"
#include "platform/hooks.h"
#include "core/clock.h"

#include "core/debug.h"
#include "core/error_util.h"
#include "platform/fps.h"
#include "config/game_state.h"
#include "platform/winsys.h"
#include "config/game_config.h"

#include <algorithm>
#include <array>
#include <ctime>

#include <sys/time.h>

namespace {

struct mode_entry_t {
    mode_init_func_t init;
    mode_loop_func_t loop;
    mode_term_func_t term;
};

std::array<mode_entry_t, NUM_GAME_MODES> g_mode_funcs;
int g_new_mode = -1;
double g_clock_time = 0;           // the time-step clock: end of the last switch or frame
clock_source_t g_clock_source = nullptr;
bool g_switching = false;          // inside the switch loop (an init may redraw)
bool g_in_frame = false;           // inside the current mode's loop

bool valid_mode(int mode) { return mode >= 0 && mode < NUM_GAME_MODES; }

double now() { return g_clock_source ? g_clock_source() : get_monotonic_time(); }

// Keeps the pointer inside the configured window area.
void capture_pointer()
{
    const auto& pointer_source = platform_get_hooks().capture_pointer;
    if (!getparam_capture_mouse() || !pointer_source) return;
    int x = 0, y = 0;
    pointer_source(&x, &y);
    int w = getparam_x_resolution(), h = getparam_y_resolution();
    y = h - y;
    x = std::clamp(x, 0, std::max(0, w - 1));
    y = std::clamp(y, 0, std::max(0, h - 1));
    winsys_warp_pointer(x, y);
}

void term_mode(int mode)
{
    if (!valid_mode(mode)) return;
    // A copy: the function may register the mode anew while it runs.
    mode_term_func_t term = g_mode_funcs[static_cast<size_t>(mode)].term;
    if (term) term();
}

void init_mode(int mode)
{
    if (!valid_mode(mode)) return;
    mode_init_func_t init = g_mode_funcs[static_cast<size_t>(mode)].init;
    if (!init) return;
    init();
    reset_time_step_clock();
}

void loop_mode(int mode, float time_step)
{
    if (!valid_mode(mode)) return;
    mode_loop_func_t loop = g_mode_funcs[static_cast<size_t>(mode)].loop;
    if (loop) loop(time_step);
}

void switch_modes()
{
    g_switching = true;
    while (g_game.mode != g_new_mode) {
        term_mode(g_game.mode);
        // One line per switch, so a developer (or a test) can follow the screens.
        print_debug(DEBUG_GAME_LOGIC, "mode %d -> %d", g_game.mode, g_new_mode);
        g_game.prev_mode = g_game.mode;
        g_game.mode = g_new_mode;
        // The detail controller must not act on a rate measured across the switch.
        fps_reset_for_mode_init();
        init_mode(g_game.mode);
    }
    g_switching = false;
}

} // namespace

int set_game_mode(int mode)
{
    if (!valid_mode(mode)) {
        print_warning(1, "Ignoring request for unknown game mode %d", mode);
        return mode;
    }
    g_new_mode = mode;
    return mode;
}

bool is_mode_change_pending() { return g_game.mode != g_new_mode; }

void register_loop_funcs(int mode, mode_init_func_t init, mode_loop_func_t loop, mode_term_func_t term)
{
    if (!valid_mode(mode)) {
        print_warning(1, "Ignoring loop functions for unknown game mode %d", mode);
        return;
    }
    g_mode_funcs[static_cast<size_t>(mode)] = {std::move(init), std::move(loop), std::move(term)};
}

bool mode_has_funcs(int mode)
{
    if (!valid_mode(mode)) return false;
    const mode_entry_t& e = g_mode_funcs[static_cast<size_t>(mode)];
    return e.init || e.loop;
}

void main_loop()
{
    // A redraw from inside a running frame only services events: re-entering
    // the mode's loop would run physics or drawing inside themselves.
    if (g_in_frame) return;
    capture_pointer();
    // A redraw from inside an init must not switch: that init is still on the stack.
    if (!g_switching) switch_modes();
    float step = calc_time_step();
    g_game.time_step = step;
    g_in_frame = true;
    loop_mode(g_game.mode, step);
    g_in_frame = false;
}

float calc_time_step()
{
    double t = now();
    double step = std::max(t - g_clock_time, 1e-6);
    g_clock_time = t;
    return static_cast<float>(step);
}

void reset_time_step_clock() { g_clock_time = now(); }

double get_clock_time()
{
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) * 1e-6;
}

void set_time_step_clock_source(clock_source_t source) { g_clock_source = source; }



void reset_mode_table()
{
    g_mode_funcs = {};
    g_new_mode = -1;
    g_game.mode = -1;
    g_game.prev_mode = -1;
    g_switching = false;
    g_in_frame = false;
    g_clock_time = now();
}
