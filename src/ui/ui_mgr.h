// The user-interface manager: the interface coordinate space, the widgets of
// the current screen with their focus and event routing, the redraw flag, the
// drawn mouse cursor and the corner decorations of menu screens.
//
// Menus are laid out in a virtual screen of 640 x 480 units (x to the right, y
// up), 640 x 240 in split-screen play, whatever the window's size. Window
// pixels convert to interface units over the full 480 height in both layouts;
// the cursor is drawn scaled to the virtual height so it stays under the
// pointer in split-screen play too.
//
// Each widget record derives from ui_widget and registers its handlers with
// add_widget; the manager keeps one entry per widget, in creation order. A
// widget's destructor removes its entry, so the manager never calls into a
// deleted widget; clear_widgets drops every entry without calling anything.
// Handlers may add, delete or clear widgets while an event is dispatched:
// dispatch walks a snapshot and skips entries that went away.
//
// Screens route the window system's mouse, motion and key events to the three
// ui_event_* functions (window pixels), build their widgets on entry, call
// init_widget_focus, draw with ui_draw each frame and delete their widgets on
// exit. With the option ui_snow on, pointer motion also blows the menu snow
// about, and with the middle or right button held makes new flakes (ui_snow.h).
// Everything runs on the main thread.
#pragma once

#include <functional>

// Theme colours (r, g, b, a).
extern const float ui_background_colour[4];
extern const float ui_foreground_colour[4];
extern const float ui_highlight_colour[4];
extern const float ui_disabled_colour[4];

// Base of every widget record; destroying it unregisters the widget.
class ui_widget {
public:
    ui_widget() = default;
    ui_widget(const ui_widget&) = delete;
    ui_widget& operator=(const ui_widget&) = delete;
    virtual ~ui_widget();
};

// The handlers of one widget; any may be empty. Positions are interface units.
struct widget_handlers {
    std::function<bool(ui_widget*, int x, int y)> motion;  // true: wants focus
    std::function<bool(ui_widget*, int button, int x, int y)> release;  // true: wants focus
    std::function<bool(ui_widget*, int button, int x, int y)> press;  // true: wants focus
    // 0 stay, 1 focus the next widget, 2 the previous, other values re-focus this one.
    std::function<int(ui_widget*, int key, bool special, bool release, int x, int y)> key;
    std::function<void(ui_widget*, bool focused)> draw;
    std::function<bool(ui_widget*)> can_focus;  // empty: never focusable
    std::function<void(ui_widget*)> unfocus;
};

// Empties the widget list and resets focus, cursor, buttons and the split-screen flag.
void init_ui_manager();
// Appends an unfocused entry for widget (one per widget; a second call replaces its handlers).
void add_widget(ui_widget* widget, widget_handlers handlers);
// Removes the widget's entry, if any, without calling its handlers.
void remove_widget(ui_widget* widget);
// Drops every entry; nothing is focused and no handler runs.
void clear_widgets();
// Focuses the first entry that can take focus unless it already has it (none
// when no entry can); marks the interface dirty.
void init_widget_focus();
// The focused widget, or null.
ui_widget* get_active_widget();
// Focuses widget (the focused one losing focus first, unless it is widget); false when it is not registered.
bool set_widget_focus(ui_widget* widget);
// Calls every draw handler in list order.
void draw_widgets();

// Dispatch in interface units (see the window-pixel forms below).
void widget_mouse_func(int button, int state, int x, int y);
void widget_motion_func(int x, int y);
void widget_key_func(int key, bool special, bool release, int x, int y);

// Window-system handlers (window pixels, y down); ignored while a mode change is pending.
// Buttons 1 left, 2 middle, 3 right; state 1 press, 0 release. A press of a button already down is ignored.
void ui_event_mouse_func(int button, int state, int x, int y);
void ui_event_motion_func(int x, int y);
void ui_event_key_func(int key, bool special, bool release, int x, int y);

// Sets the redraw flag.
void ui_set_dirty();
// When the flag is set: asks the window system for a redisplay and clears it.
void ui_check_dirty();

// Orthographic projection over the virtual screen, depth -1..1, model-view at depth -1, opaque white.
void ui_setup_display();
// Switches between the full (480) and the split-screen (240) virtual height.
void ui_set_split_screen(bool split);
int get_ui_x_resolution();
int get_ui_y_resolution();

// Window pixels (y down) to interface units over 640 x 480, floored.
void screen_coords_to_ui_coords(int x, int y, int* ui_x, int* ui_y);
// Interface units to window pixels (y up), floored.
void ui_coords_to_screen_coords(int x, int y, int* screen_x, int* screen_y);

// Sets up the display, draws the widgets, then the cursor.
void ui_draw();
// Draws the 32 x 32 "mouse_cursor" with its top-left corner at (x, y), only strictly inside the screen.
void ui_draw_cursor(int x, int y);
// The pointer position in interface units (over 640 x 480).
void ui_get_mouse_position(int* x, int* y);
// Draws the four corner pieces, and "menu_title" at the top centre when asked.
void ui_draw_menu_decorations(bool with_title);
// A textured rectangle, texture (0, 0) at its lower left and (1, 1) at its upper right.
void draw_quad(int x, int y, int width, int height);

// Whether the splash screen has finished loading (the ui loading_done hook; empty: not finished).
bool ui_loading_done();
