/*
 * Runs the screen where a new player name is typed. Init builds a name box and Accept and Cancel
 * buttons kept in one file-wide state. The loop redraws the title and label each frame and works
 * out again whether Accept may be pressed. Term drops the widgets by resetting that state. Accept
 * records the name in the saved player list unless it is already there, gives it to whichever
 * player selection opened this screen, and returns to that mode. Cancel, which is also passed as
 * the screen's back action, returns without adding anything.
 */
#include "screens/new_player.h"

#include "audio/audio.h"
#include "config/game_state.h"
#include "config/language.h"
#include "config/save.h"
#include "platform/game_mode.h"
#include "platform/keyboard.h"
#include "platform/winsys.h"
#include "screens/menu_frame.h"
#include "screens/menu_rules.h"
#include "ui/button.h"
#include "ui/textbox.h"
#include "ui/ui_mgr.h"

#include <algorithm>
#include <memory>
#include <string>

namespace {

constexpr int k_box_width = 170;
constexpr int k_row_height = 30;
constexpr int k_button_width = 180;  // the German "Accept" needs more than 150
constexpr int k_button_height = 40;
constexpr int k_name_row = 260;
constexpr int k_button_row = 150;
constexpr int k_title_baseline = 400;

struct screen_state {
    std::unique_ptr<textbox_t> name_box;
    std::unique_ptr<button_t> accept_button, cancel_button;
};

// Holds the widgets only while the mode is active; new_player_term replaces it with an empty
// state, which destroys them.
screen_state g_screen;

std::string typed_name() { return textbox_get_current_item(g_screen.name_box.get()); }

void update_accept() { button_set_enabled(g_screen.accept_button.get(), new_player_accept_enabled(typed_name())); }

// A negative prev_mode falls back to GAME_TYPE_SELECT.
void go_back() { set_game_mode(g_game.prev_mode >= 0 ? g_game.prev_mode : GAME_TYPE_SELECT); }

void on_accept()
{
    const std::string name = typed_name();
    // Checked again here with the same rule as the button, so a press never adds a name that rule
    // rejects.
    if (!new_player_accept_enabled(name)) return;
    menu_click_sound();
    const auto names = get_player_name_list();
    const bool exists = std::find(names.begin(), names.end(), name) != names.end();
    // An existing name skips add_player_name, so it is not stored twice, yet it is still selected
    // below.
    if (!exists && !add_player_name(name)) return;  // refused (with a warning): stay and let the name be changed
    // Only the side that opened this screen gets the name; from any other previous mode nothing is
    // selected.
    if (g_game.prev_mode == PLAYER_SELECT) g_game.player_name = name;
    if (g_game.prev_mode == PLAYER2_SELECT) g_game.player2_name = name;
    go_back();
}

void on_cancel()
{
    menu_click_sound();
    go_back();
}

void new_player_init()
{
    menu_install_input();
    const menu_panel p = player_panel();
    // The name box first: typing goes there at once, and Return moves on to Accept.
    g_screen.name_box = textbox_create(float(p.left), k_name_row, k_box_width, k_row_height, "configure_listbox_item",
                                       "", k_new_player_max_length);
    // Every keystroke goes through new_player_accepts_key, so keys that rule refuses never reach
    // the box.
    textbox_set_keystroke_event_cb(
        g_screen.name_box.get(), [](textbox_t*, int key, void*) { return new_player_accepts_key(key, false); },
        nullptr);
    textbox_set_item_change_event_cb(
        g_screen.name_box.get(), [](textbox_t*, void*) { update_accept(); }, nullptr);
    textbox_set_visible(g_screen.name_box.get(), true);
    menu_name_widget(g_screen.name_box.get(), "name box");
    g_screen.accept_button = menu_button(float(p.left + p.width - k_button_width), k_button_row, k_button_width,
                                         k_button_height, "button_label", 54, on_accept);  // "Accept"
    g_screen.cancel_button = menu_button(float(p.left), k_button_row, k_button_width, k_button_height, "button_label",
                                         55, on_cancel);  // "Cancel"
    update_accept();
    init_widget_focus();
    play_music("start_screen");
}

void new_player_loop(float)
{
    menu_begin_frame(false);
    // Evaluated every frame as well as on item change, so Accept always follows the box's
    // contents.
    update_accept();
    menu_draw_centred_text("ui_title", get_language_string(10), k_title_baseline);  // "Create New Player"
    menu_draw_text("configure_menu_label", get_language_string(9), player_panel().left,
                   k_name_row + k_row_height + 10);  // "Player:"
    menu_end_frame();
}

void new_player_term()
{
    g_screen = screen_state{};
    menu_leave();
}

}  // namespace

void new_player_register()
{
    // on_cancel is also passed as the screen's back action.
    menu_register_screen(NEW_PLAYER, new_player_init, new_player_loop, new_player_term, on_cancel);
}
