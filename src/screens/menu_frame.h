// What every front-door menu screen shares: the input routing on entry, the
// frame around the widgets, texts placed by the screens, the click sound, the
// screenshot key and the names of the widgets on screen.
//
// A screen registers with menu_register_screen (or installs the same parts
// itself); its init calls menu_install_input, builds its widgets (naming
// each with menu_name_widget) and calls init_widget_focus; each frame runs
// menu_begin_frame, draws its own texts and ends with menu_end_frame; its term
// deletes the widgets and calls menu_leave. Key handlers act on presses only:
// a release reaches the widgets (the list box arrows light until the key is
// let go) but never activates anything, so the release of the key that left
// one screen cannot act on the next.
#pragma once

#include "ui/button.h"

#include <functional>
#include <memory>
#include <string>

class ui_widget;

// Display and idle to the main loop, the projection as reshape function, the
// mouse buttons and the pointer's motion to the interface manager.
void menu_install_input();

// Registers a menu screen for mode: its init, loop and term, term again at
// exit (menu_release_at_exit), and every key of the mode to menu_screen_key
// with escape.
void menu_register_screen(int mode, void (*init)(), void (*loop)(float), void (*term)(), void (*escape)());

// Runs release when the process exits (registered once per function), ahead of
// the interface manager's own teardown: a screen still shown then frees its
// widgets while the manager they unregister from still exists.
void menu_release_at_exit(void (*release)());

// Upkeep and the background of a menu frame: GL error check, audio, clear to
// the interface colour, the interface projection, the corner decorations (and
// the title banner when asked).
void menu_begin_frame(bool with_title);
// The widgets and the pointer, the projection restored, the frame presented.
void menu_end_frame();

// Draws text with its left edge at x and its baseline at y (interface units);
// warns "Couldn't get font for binding %s" (level 10) when the binding is missing.
void menu_draw_text(const char* binding, const std::string& text, int x, int y);
// Draws text horizontally centred on the screen with its baseline at y; warns likewise.
void menu_draw_centred_text(const char* binding, const std::string& text, int y);
// The width of text in the binding's font; 0 when the binding is missing.
int menu_text_width(const char* binding, const std::string& text);

// The panel of the player screens: 440 units wide and centred, or for the
// longer German labels 485 wide and 22 units further left.
struct menu_panel {
    int left;
    int width;
};
menu_panel player_panel();

// A shown label button with the label message of the language table in the
// font binding family font ("button_label": also "button_label_hilit" and
// "button_label_disabled"), named after its label; a click runs action.
std::unique_ptr<button_t> menu_button(float x, float y, float width, float height, const char* font, int message,
                                      std::function<void()> action);

// Plays the menu click (the sound context "menu_click"), if the scripts made it.
void menu_click_sound();

// The keys every menu screen shares, on presses: "=" takes a screenshot. True when the key was one.
bool menu_common_key(int key, bool special, bool release);
// The key handling of a screen whose only key of its own is Escape (on a press: escape runs);
// every other key goes to the widgets; asks for a redisplay.
void menu_screen_key(int key, bool special, bool release, int x, int y, void (*escape)());
// A plain key as the menus compare it: letters lower-cased (Shift does not matter).
int menu_lower_key(int key, bool special);

// Records what the widget is called on screen (its label, or a name such as
// "player list"), so tests and diagnostics can say which widget has the focus.
void menu_name_widget(const ui_widget* widget, const std::string& name);
// The focused widget's name; "" when nothing is focused or the widget has no name.
std::string menu_focused_widget_name();
// Empties the interface manager's widget list and forgets every name; a
// screen's term calls it after deleting its widgets.
void menu_leave();
