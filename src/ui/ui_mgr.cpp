/*
 * Holds the manager's global state: widget entries in registration order, the focused widget, a
 * redraw flag, the cursor position and which of three mouse buttons are down. The ui_event_* entry
 * points convert window pixels to interface units and pass events to the widget_* dispatchers,
 * which walk a snapshot and fetch each handler by copy, so handlers may add, remove or delete
 * widgets during dispatch. Focus moves through take_focus and unfocus_current, which clear the
 * focus before running the old widget's unfocus handler. Each entry point ends with
 * ui_check_dirty.
 */
#include "ui/ui_mgr.h"
#include "ui/hooks.h"

#include "config/game_config.h"
#include "core/error_util.h"
#include "platform/game_mode.h"
#include "platform/winsys.h"
#include "scene/gl_state.h"
#include "scene/texture_bindings.h"
#include "ui/ui_snow.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <list>
#include <vector>

const float ui_background_colour[4] = {0.48f, 0.63f, 0.9f, 1.0f};
const float ui_foreground_colour[4] = {1, 1, 1, 1};
const float ui_highlight_colour[4] = {1, 0.89f, 0.01f, 1};
const float ui_disabled_colour[4] = {1, 1, 1, 0.6f};

namespace {

constexpr int k_ui_width = 640;
constexpr int k_ui_height = 480;
constexpr int k_cursor_size = 32;

struct widget_entry {
    ui_widget* widget = nullptr;
    widget_handlers handlers;
};

std::list<widget_entry> g_entries;
// Either null or a widget with an entry: remove_widget and clear_widgets reset it, and each
// assignment is guarded by find_entry.
ui_widget* g_focused = nullptr;
bool g_dirty = false;
bool g_split_screen = false;
int g_cursor_x = 0, g_cursor_y = 0;
// Indexed by button number minus one; only buttons 1 to 3 are tracked.
bool g_button_down[3] = {};

widget_entry* find_entry(const ui_widget* widget)
{
    for (widget_entry& e : g_entries)
        if (e.widget == widget) return &e;
    return nullptr;
}

// The widgets at this moment: handlers may change the list while it is walked.
std::vector<ui_widget*> snapshot()
{
    std::vector<ui_widget*> out;
    out.reserve(g_entries.size());
    for (const widget_entry& e : g_entries) out.push_back(e.widget);
    return out;
}

// A copy of one handler of a widget still registered; empty otherwise. Copies,
// because the call may delete the widget and with it the stored handler.
template <class F>
F handler_of(ui_widget* widget, F widget_handlers::*member)
{
    widget_entry* e = find_entry(widget);
    return e ? e->handlers.*member : F();
}

void unfocus_current()
{
    ui_widget* old = g_focused;
    if (!old) return;
    // Focus is cleared before the unfocus handler runs, so get_active_widget returns null inside
    // it and a handler that deletes the old widget leaves nothing pointing at it.
    g_focused = nullptr;
    if (auto unfocus = handler_of(old, &widget_handlers::unfocus)) unfocus(old);
}

// Gives focus to widget; a widget already focused keeps it unless forced.
void take_focus(ui_widget* widget, bool even_if_focused)
{
    if (g_focused == widget && !even_if_focused) return;
    unfocus_current();
    // The unfocus handler may have removed widget, in which case nothing ends up focused.
    if (find_entry(widget)) g_focused = widget;
}

bool can_focus(ui_widget* widget)
{
    auto test = handler_of(widget, &widget_handlers::can_focus);
    return test && test(widget);
}

// The next (forward) or previous entry after the focused one that can take focus,
// wrapping around; the focused entry itself when no other can.
ui_widget* neighbour(ui_widget* from, bool forward)
{
    std::vector<ui_widget*> list = snapshot();
    auto at = std::find(list.begin(), list.end(), from);
    if (at == list.end()) return nullptr;
    const size_t n = list.size();
    size_t i = static_cast<size_t>(at - list.begin());
    for (size_t step = 1; step < n; ++step) {
        // Indices wrap: with four entries and the focused one at 0, backward step 1 gives (0 + 4 -
        // 1) % 4 = 3, the last entry.
        size_t j = forward ? (i + step) % n : (i + n - step) % n;
        if (can_focus(list[j])) return list[j];
    }
    return from;
}

// Sizes below 1 are clamped to 1 so the conversions never divide by zero.
float window_width() { return static_cast<float>(std::max(1, getparam_x_resolution())); }
float window_height() { return static_cast<float>(std::max(1, getparam_y_resolution())); }

}  // namespace

// A widget unregisters itself on destruction and drops the focus if it held it, without its
// unfocus handler running.
ui_widget::~ui_widget() { remove_widget(this); }

void init_ui_manager()
{
    // The widgets are not deleted; only the manager's pointers to them go.
    g_entries.clear();
    g_focused = nullptr;
    g_dirty = false;
    g_split_screen = false;
    g_cursor_x = g_cursor_y = 0;
    std::fill(std::begin(g_button_down), std::end(g_button_down), false);
}

void add_widget(ui_widget* widget, widget_handlers handlers)
{
    if (!widget) return;
    // A repeated registration keeps the entry's place in the list and replaces only its handlers.
    if (widget_entry* e = find_entry(widget)) {
        e->handlers = std::move(handlers);
        return;
    }
    g_entries.push_back({widget, std::move(handlers)});
}

void remove_widget(ui_widget* widget)
{
    if (g_focused == widget) g_focused = nullptr;
    g_entries.remove_if([widget](const widget_entry& e) { return e.widget == widget; });
}

void clear_widgets()
{
    g_entries.clear();
    g_focused = nullptr;
}

void init_widget_focus()
{
    // The first entry in list order whose can_focus answers true wins.
    for (ui_widget* w : snapshot()) {
        if (!can_focus(w)) continue;
        take_focus(w, false);
        break;
    }
    ui_set_dirty();
}

ui_widget* get_active_widget() { return g_focused; }

bool set_widget_focus(ui_widget* widget)
{
    if (!find_entry(widget)) return false;
    take_focus(widget, false);
    ui_set_dirty();
    return true;
}

void draw_widgets()
{
    for (ui_widget* w : snapshot())
        if (auto draw = handler_of(w, &widget_handlers::draw)) draw(w, w == g_focused);
}

void widget_mouse_func(int button, int state, int x, int y)
{
    const bool release = state == 0;
    for (ui_widget* w : snapshot()) {
        auto handler = handler_of(w, release ? &widget_handlers::release : &widget_handlers::press);
        // Each widget whose handler returns true takes the focus in turn, so with several the last
        // in list order ends up focused.
        if (!handler || !handler(w, button, x, y)) continue;
        // A release re-takes focus even on the focused widget (its unfocus runs); a press does not.
        take_focus(w, release);
    }
}

void widget_motion_func(int x, int y)
{
    for (ui_widget* w : snapshot()) {
        auto motion = handler_of(w, &widget_handlers::motion);
        if (motion && motion(w, x, y)) take_focus(w, false);
    }
}

void widget_key_func(int key, bool special, bool release, int x, int y)
{
    ui_widget* focused = g_focused;
    if (!focused) return;
    auto handler = handler_of(focused, &widget_handlers::key);
    if (!handler) return;
    int move = handler(focused, key, special, release, x, y);
    // Nothing more happens when the handler wants to stay or removed the focused widget while
    // handling the key.
    if (move == 0 || !find_entry(focused)) return;
    ui_widget* target = focused;
    // Any other code keeps the focused widget as target, so its unfocus handler still runs before
    // it is focused again.
    if (move == 1 || move == 2) target = neighbour(focused, move == 1);
    unfocus_current();
    if (target && find_entry(target)) g_focused = target;
}

void ui_event_mouse_func(int button, int state, int x, int y)
{
    if (is_mode_change_pending()) return;
    int ux = 0, uy = 0;
    screen_coords_to_ui_coords(x, y, &ux, &uy);
    const bool known = button >= 1 && button <= 3;
    // A press of a held button is dropped before dispatch; the held state is recorded only after
    // the widgets have seen the event. Unknown buttons are dispatched but never tracked.
    if (known && state == 1 && g_button_down[button - 1]) return;
    widget_mouse_func(button, state, ux, uy);
    if (known) g_button_down[button - 1] = state == 1;
    ui_check_dirty();
}

void ui_event_motion_func(int x, int y)
{
    if (is_mode_change_pending()) return;
    int ux = 0, uy = 0;
    screen_coords_to_ui_coords(x, y, &ux, &uy);
    widget_motion_func(ux, uy);
    // Redraw and snow happen only when the position in whole units changed; every motion still
    // reaches the widgets.
    if (ux != g_cursor_x || uy != g_cursor_y) {
        g_cursor_x = ux;
        g_cursor_y = uy;
        // The right button makes flakes without blowing; the middle one makes them and blows.
        if (getparam_ui_snow()) {
            // Index 2 is the right button, index 1 the middle one.
            if (g_button_down[2]) {
                make_ui_snow(ux, uy);
                reset_ui_snow_cursor_pos(ux, uy);
            } else {
                if (g_button_down[1]) make_ui_snow(ux, uy);
                push_ui_snow(ux, uy);
            }
        }
        ui_set_dirty();
    }
    ui_check_dirty();
}

void ui_event_key_func(int key, bool special, bool release, int x, int y)
{
    if (is_mode_change_pending()) return;
    int ux = 0, uy = 0;
    screen_coords_to_ui_coords(x, y, &ux, &uy);
    widget_key_func(key, special, release, ux, uy);
    ui_check_dirty();
}

void ui_set_dirty() { g_dirty = true; }

// Several ui_set_dirty calls within one event collapse into a single redisplay request.
void ui_check_dirty()
{
    if (!g_dirty) return;
    winsys_post_redisplay();
    g_dirty = false;
}

void ui_setup_display()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The height follows the split-screen flag (480 or 240 units) while the width stays 640.
    glOrtho(0, k_ui_width, 0, get_ui_y_resolution(), -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0, 0, -1);
    glColor4f(1, 1, 1, 1);
}

void ui_set_split_screen(bool split) { g_split_screen = split; }

int get_ui_x_resolution() { return k_ui_width; }

int get_ui_y_resolution() { return g_split_screen ? k_ui_height / 2 : k_ui_height; }

void screen_coords_to_ui_coords(int x, int y, int* ui_x, int* ui_y)
{
    // Example: in a 1280 x 960 window, pixel (640, 240) gives x = floor(640 / 1280 * 640) = 320
    // and y = floor((960 - 240) / 960 * 480) = 360, with y flipped to point up.
    const float w = window_width(), h = window_height();
    *ui_x = static_cast<int>(std::floor(static_cast<float>(x) / w * k_ui_width));
    *ui_y = static_cast<int>(std::floor((h - static_cast<float>(y)) / h * k_ui_height));
}

// The factors are 1/640 and 1/480; y is not flipped back.
void ui_coords_to_screen_coords(int x, int y, int* screen_x, int* screen_y)
{
    *screen_x = static_cast<int>(std::floor(window_width() * static_cast<float>(x) * 0.0015625f));
    *screen_y = static_cast<int>(std::floor(window_height() * static_cast<float>(y) * 0.0020833334f));
}

// In split screen a cursor kept at y 360 is drawn at 360 * 240 / 480 = 180.
void ui_draw()
{
    ui_setup_display();
    draw_widgets();
    // The position is kept over 480 units; the split-screen projection is half as high.
    ui_draw_cursor(g_cursor_x, g_cursor_y * get_ui_y_resolution() / k_ui_height);
}

void ui_draw_cursor(int x, int y)
{
    if (x <= 0 || x >= k_ui_width || y <= 0 || y >= get_ui_y_resolution()) return;
    // A missing cursor picture produces a warning only once loading is done, so the splash screen
    // stays quiet.
    set_gl_options(gl_set::overlay);
    // Without its picture the cursor is still drawn (white), since the system pointer is hidden.
    if (!apply_texture_binding("mouse_cursor") && ui_loading_done())
        print_warning(10, "Could not bind texture %s", "mouse_cursor");
    glColor4f(1, 1, 1, 1);
    draw_quad(x, y - k_cursor_size, k_cursor_size, k_cursor_size);
}

void ui_get_mouse_position(int* x, int* y)
{
    *x = g_cursor_x;
    *y = g_cursor_y;
}

void ui_draw_menu_decorations(bool with_title)
{
    struct piece {
        const char* binding;
        int x, y, w, h;
    };
    const int w = get_ui_x_resolution(), h = get_ui_y_resolution();
    const piece pieces[] = {
        {"menu_bottom_left", 0, 0, 256, 256},           {"menu_bottom_right", w - 256, 0, 256, 256},
        {"menu_top_left", 0, h - 256, 256, 256},        {"menu_top_right", w - 256, h - 256, 256, 256},
        {"menu_title", w / 2 - 128, h - 128, 256, 128},
    };
    // The title is last in the array, so leaving it out means drawing only the first four; on a
    // 640 x 480 screen its lower left is (192, 352).
    const int count = with_title ? 5 : 4;
    set_gl_options(gl_set::overlay);
    glColor4f(1, 1, 1, 1);
    for (int i = 0; i < count; ++i) {
        const piece& p = pieces[i];
        if (!apply_texture_binding(p.binding)) print_warning(10, "Couldn't get texture for binding %s", p.binding);
        draw_quad(p.x, p.y, p.w, p.h);
    }
}

void draw_quad(int x, int y, int width, int height)
{
    const float x0 = static_cast<float>(x), y0 = static_cast<float>(y);
    const float x1 = x0 + static_cast<float>(width), y1 = y0 + static_cast<float>(height);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(x0, y0);
    glTexCoord2f(1, 0);
    glVertex2f(x1, y0);
    glTexCoord2f(1, 1);
    glVertex2f(x1, y1);
    glTexCoord2f(0, 1);
    glVertex2f(x0, y1);
    glEnd();
}


bool ui_loading_done()
{
    const auto& loading_done = ui_get_hooks().loading_done;
    return loading_done && loading_done();
}
