/*
 * Builds the main menu: one button per main_menu_entries() item, each calling choose with its
 * entry, laid out each frame by main_menu_button_bottoms. g_buttons holds the buttons from init
 * until term, which also runs at program exit. The key handler mirrors the buttons through each
 * entry's shortcut and adds quitting and the quick practice race.
 */
#include "screens/game_type_select.h"

#include "audio/audio.h"
#include "config/game_state.h"
#include "config/language.h"
#include "core/version.h"
#include "platform/game_mode.h"
#include "platform/keyboard.h"
#include "platform/winsys.h"
#include "screens/menu_frame.h"
#include "screens/menu_rules.h"
#include "ui/button.h"
#include "ui/ui_mgr.h"

#include <memory>
#include <vector>

namespace {

constexpr int k_button_width = 300;
constexpr int k_button_height = 40;
constexpr int k_version_margin = 3;

struct entry_button {
    main_menu_entry entry;
    std::unique_ptr<button_t> button;
};

std::vector<entry_button> g_buttons;

// Whether the choice can be taken in this build: its screen exists.
bool choice_available(const main_menu_entry& entry) { return entry.mode < 0 || mode_has_funcs(entry.mode); }

void choose(const main_menu_entry& entry)
{
    if (!choice_available(entry)) return;
    menu_click_sound();
    // Quit exits before any choice is applied or mode set.
    if (entry.choice == main_menu_choice::quit) winsys_exit(0);
    apply_main_menu_choice(entry.choice, g_game);
    set_game_mode(entry.mode);
}

// "d": straight to race selection in practice with the players chosen before.
void quick_race()
{
    // Needs a player and character already chosen, and the race selection screen to exist.
    if (!quick_race_allowed(g_game) || !mode_has_funcs(RACE_SELECT)) return;
    menu_click_sound();
    // Empty event and cup with practicing set mean a practice race outside any event.
    g_game.current_event.clear();
    g_game.current_cup.clear();
    g_game.practicing = true;
    g_game.spectator = true;
    set_game_mode(RACE_SELECT);
}

void layout_buttons()
{
    std::vector<int> heights(g_buttons.size(), k_button_height);
    std::vector<int> bottoms = main_menu_button_bottoms(get_ui_y_resolution(), heights);
    const float x = float(get_ui_x_resolution() / 2 - k_button_width / 2);
    // bottoms has one entry per height, i.e. per button, so the index is shared.
    for (size_t i = 0; i < g_buttons.size(); ++i) button_set_position(g_buttons[i].button.get(), x, float(bottoms[i]));
}

void game_type_select_init()
{
    menu_install_input();
    for (const main_menu_entry& entry : main_menu_entries()) {
        auto button = menu_button(0, 0, k_button_width, k_button_height, "button_label", entry.message,
                                  [entry] { choose(entry); });
        // Disabled buttons still exist and keep their place in the column.
        button_set_enabled(button.get(), choice_available(entry));
        g_buttons.push_back({entry, std::move(button)});
    }
    layout_buttons();
    init_widget_focus();
    play_music("start_screen");
}

void game_type_select_loop(float)
{
    menu_begin_frame(true);
    layout_buttons();
    const std::string version = game_version_text();
    // Right-aligned: the text's width is subtracted so it ends 3 units from the right edge.
    menu_draw_text("version", version, get_ui_x_resolution() - menu_text_width("version", version) - k_version_margin,
                   k_version_margin);
    menu_end_frame();
}

void game_type_select_term()
{
    g_buttons.clear();
    menu_leave();
}

int game_type_select_key(int key, bool special, bool release, int x, int y)
{
    // menu_common_key gets presses first; only keys it does not take reach this menu's shortcuts.
    if (!release && !menu_common_key(key, special, release)) {
        const int k = menu_lower_key(key, special);
        if (!special && (k == 27 || k == 'q')) {
            menu_click_sound();
            winsys_exit(0);
        }
        if (!special && k == 'd') quick_race();
        for (const main_menu_entry& entry : main_menu_entries())
            if (!special && entry.shortcut && k == entry.shortcut) choose(entry);
    }
    // Every key, presses and releases, also goes to the widgets, so focus and button activation
    // keep working.
    ui_event_key_func(key, special, release, x, y);
    winsys_post_redisplay();
    return 0;
}

}  // namespace

void game_type_select_register()
{
    register_loop_funcs(GAME_TYPE_SELECT, game_type_select_init, game_type_select_loop, game_type_select_term);
    // Frees the buttons at program exit as well as when leaving the screen.
    menu_release_at_exit(game_type_select_term);
    add_keymap_entry(GAME_TYPE_SELECT, BINDING_DEFAULT, nullptr, nullptr, game_type_select_key);
}
