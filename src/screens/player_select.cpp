/*
 * Runs one screen for both player selection modes, with a flag in the file-wide state telling
 * which side is being chosen. side_player_name and side_character_name route every read and write
 * to that side's game-state fields. Init fills the player and character lists, preselects the
 * stored choices, builds the widgets, and applies the selected player's saved character and level.
 * After that, list changes write back through store_state, or through apply_player_info for the
 * player list. The loop only draws labels and works out the buttons again, and term destroys the
 * widgets by resetting the state.
 */
#include "screens/player_select.h"

#include "audio/audio.h"
#include "config/game_logic.h"
#include "config/game_state.h"
#include "config/language.h"
#include "config/save.h"
#include "core/debug.h"
#include "course/fog.h"
#include "objsys/s_script.h"
#include "physics/s_player.h"
#include "platform/game_mode.h"
#include "platform/keyboard.h"
#include "platform/winsys.h"
#include "screens/loading.h"
#include "screens/menu_frame.h"
#include "screens/menu_rules.h"
#include "ui/button.h"
#include "ui/characterbox.h"
#include "ui/listbox.h"
#include "ui/ui_mgr.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int k_row_height = 30;
constexpr int k_player_list_width = 170;
constexpr int k_list_width = 140;
// Wider than the classic 150: "Create New Player" and its translations need about 180 in their font.
constexpr int k_small_button_width = 190;
constexpr int k_button_width = 150;
constexpr int k_button_height = 40;
constexpr int k_charbox_width = 150;
constexpr int k_charbox_height = 180;
// Each label stands above its list box, so labels of any language have the column's width.
constexpr int k_player_row = 300, k_difficulty_row = 232, k_character_row_event = 164, k_character_row = 232;
constexpr int k_label_above = 8;  // the label's baseline above its list box
constexpr int k_small_button_row = 110;
constexpr int k_button_row = 40;
constexpr int k_charbox_bottom = 160;
constexpr int k_title_baseline = 400;
constexpr float k_preview_turn_degrees = 1.5f;  // per frame

struct screen_state {
    // True for PLAYER2_SELECT; set from the current mode on each init.
    bool second = false;
    std::vector<std::string> players;
    std::vector<std::string> characters;
    std::unique_ptr<button_t> continue_button, back_button, create_button, delete_button;
    std::unique_ptr<listbox_t> player_list, difficulty_list, character_list;
    std::unique_ptr<characterbox_t> character_box;
};

screen_state g_screen;

// Returns a reference so callers assign the chosen name straight into the right side's field.
std::string& side_player_name() { return g_screen.second ? g_game.player2_name : g_game.player_name; }
std::string& side_character_name() { return g_screen.second ? g_game.player2_character_name : g_game.character_name; }

std::string selected_player()
{
    const int i = g_screen.player_list ? listbox_get_current_item(g_screen.player_list.get()) : -1;
    // No list or no current item yields an empty name, which update_buttons and store_state test
    // for.
    return i < 0 ? std::string() : g_screen.players[size_t(i)];
}

std::string selected_character()
{
    const int i = g_screen.character_list ? listbox_get_current_item(g_screen.character_list.get()) : -1;
    return i < 0 ? std::string() : g_screen.characters[size_t(i)];
}

int selected_level()
{
    const int i = g_screen.difficulty_list ? listbox_get_current_item(g_screen.difficulty_list.get()) : -1;
    // Without a difficulty list or a current item the level is 1, the same index create_widgets
    // preselects.
    return i < 0 ? 1 : i;
}

// The side's players; when there are none, one is made (from the first player's name for the second side).
void build_player_list()
{
    // The first player's name goes in so the rule can shape the second side's list around it.
    g_screen.players = selectable_players(get_player_name_list(), g_screen.second, g_game.player_name);
    if (!g_screen.players.empty()) return;
    const std::string name = player_to_create(g_screen.second, g_game.player_name, get_language_string(35));
    // If the add fails the list stays empty, and the buttons are then judged on a count of zero.
    if (add_player_name(name))
        g_screen.players = selectable_players(get_player_name_list(), g_screen.second, g_game.player_name);
}

void show_character()
{
    s_object* obj = nullptr;
    // The preview object is found by a script path built from the selected character's name.
    const std::string path = ":display_characters:display_" + selected_character();
    // A failed lookup, or an object that is not an s_player, gives the box a null character.
    s_player* player = s_script_lookup_object(path.c_str(), &obj) ? dynamic_cast<s_player*>(obj) : nullptr;
    characterbox_set_character(g_screen.character_box.get(), player);
}

void update_buttons()
{
    const size_t n = g_screen.players.size();
    button_set_enabled(g_screen.delete_button.get(), delete_player_enabled(n));
    // Continue also needs a character, so store_state never saves an empty character for a chosen
    // player.
    button_set_enabled(g_screen.continue_button.get(), player_continue_enabled(n) && !selected_character().empty());
}

// The selected player's saved character (and, in event play, level), unless
// this side of a head-to-head game has its character already.
void apply_player_info()
{
    if (g_game.head_to_head && !side_character_name().empty()) return;
    std::string character;
    int level = 1;
    // Without saved info nothing changes; the 1 is only the default before the call.
    if (!get_player_info(selected_player(), &character, &level)) return;
    // Only a character found in the list moves the selection; the preview is refreshed either way.
    int index = preselect_index(g_screen.characters, character);
    if (index >= 0) listbox_set_current_item(g_screen.character_list.get(), index);
    show_character();
    // Only levels 0 to 2 match the three difficulty entries, so other saved values leave the list
    // alone.
    if (g_screen.difficulty_list && level >= 0 && level <= 2)
        listbox_set_current_item(g_screen.difficulty_list.get(), level);
}

void store_state()
{
    const std::string player = selected_player();
    const std::string character = selected_character();
    // Written before the empty check, so clearing a selection also clears the side's stored names.
    side_player_name() = player;
    side_character_name() = character;
    if (player.empty()) return;
    std::string saved_character;
    int saved_level = 1;
    const bool has_info = get_player_info(player, &saved_character, &saved_level);
    // difficulty_to_store splits the choice into the level the game runs at and the level kept in
    // the save, using the screen level, event play and the saved level if any.
    const stored_difficulty d = difficulty_to_store(is_event_play(g_game), selected_level(), has_info, saved_level);
    g_game.difficulty = d.game;
    // The saved info is rewritten on every call, so each character or difficulty change is saved
    // at once, not only on Continue.
    set_player_info(player, character, d.saved);
}

void on_continue()
{
    // The enable state is checked again, so nothing is stored without a player and a character.
    if (!button_is_enabled(g_screen.continue_button.get())) return;
    menu_click_sound();
    store_state();
    print_debug(DEBUG_GAME_LOGIC, "player %s, character %s, difficulty %d", side_player_name().c_str(),
                side_character_name().c_str(), g_game.difficulty);
    // The next mode depends on the game state and on which side this is.
    set_game_mode(player_select_continue_mode(g_game, g_screen.second));
}

void on_back()
{
    menu_click_sound();
    set_game_mode(player_select_back_mode(g_screen.second));
}

void on_delete()
{
    // Checked again with the same rule as the button's enable state.
    if (!delete_player_enabled(g_screen.players.size())) return;
    menu_click_sound();
    delete_player_name(selected_player());
    // Rebuilding may create a fresh player when the last one was deleted, so the list box is
    // reloaded from the new vector.
    build_player_list();
    listbox_set_item_list(g_screen.player_list.get(), int(g_screen.players.size()),
                          listbox_default_list_elem_to_string_func(g_screen.players));
    apply_player_info();
    update_buttons();
}

std::unique_ptr<listbox_t> make_list(float x, float y, float w, const std::vector<std::string>& items, const char* name,
                                     std::function<void()> changed)
{
    auto lb = listbox_create(x, y, w, k_row_height, "configure_listbox_item", int(items.size()),
                             listbox_default_list_elem_to_string_func(items));
    listbox_set_item_change_event_cb(
        lb.get(), [changed](listbox_t*, void*) { changed(); }, nullptr);
    listbox_set_visible(lb.get(), true);
    menu_name_widget(lb.get(), name);
    return lb;
}

void create_widgets()
{
    const menu_panel p = player_panel();
    const float lists_x = float(p.left);
    const bool event_play = is_event_play(g_game);
    // Continue first: the focus starts there, so Return continues.
    g_screen.continue_button = menu_button(float(p.left + p.width - k_button_width), k_button_row, k_button_width,
                                           k_button_height, "button_label", 15, on_continue);  // "Continue"
    g_screen.back_button =
        menu_button(float(p.left), k_button_row, k_button_width, k_button_height, "button_label", 14, on_back);
    // A player change loads that player's saved character and level rather than storing the
    // current ones.
    g_screen.player_list = make_list(lists_x, k_player_row, k_player_list_width, g_screen.players, "player list",
                                     [] { apply_player_info(); });
    if (event_play) {
        std::vector<std::string> levels;
        // Three consecutive language strings give the levels, so the list index equals the level
        // number used by apply_player_info.
        for (int level = 0; level < 3; ++level) levels.push_back(get_language_string(95 + level));
        g_screen.difficulty_list =
            make_list(lists_x, k_difficulty_row, k_list_width, levels, "difficulty list", [] { store_state(); });
        listbox_set_current_item(g_screen.difficulty_list.get(), 1);  // "normal"
    }
    g_screen.create_button = menu_button(float(p.left), k_small_button_row, k_small_button_width, k_row_height,
                                         "small_button_label", 10, [] {  // "Create New Player"
                                             menu_click_sound();
                                             set_game_mode(NEW_PLAYER);
                                         });
    g_screen.delete_button = menu_button(float(p.left + k_small_button_width + 10), k_small_button_row,
                                         k_small_button_width, k_row_height, "small_button_label", 11,
                                         on_delete);  // "Delete Player"
    // Changing the character stores the choice first and then refreshes the preview.
    g_screen.character_list = make_list(lists_x, event_play ? k_character_row_event : k_character_row, k_list_width,
                                        g_screen.characters, "character list", [] {
                                            store_state();
                                            show_character();
                                        });
    g_screen.character_box = characterbox_create(float(p.left + p.width - k_charbox_width), k_charbox_bottom,
                                                 k_charbox_width, k_charbox_height);
    characterbox_set_visible(g_screen.character_box.get(), true);
    // The preview turns by itself until the player drags it (spin mode keeps a flick turning).
    characterbox_t* box = g_screen.character_box.get();
    // A turn of 1.5 degrees about the vertical axis as a unit quaternion uses half the angle: 1.5
    // * pi / 360 is about 0.0131, so the step is about (0, 0.0131, 0, 0.9999).
    const float half_step = k_preview_turn_degrees * float(M_PI) / 360.0f;
    box->spin_mode = true;
    box->spinning = true;
    box->last_step = {0, std::sin(half_step), 0, std::cos(half_step)};
    box->last_angle = k_preview_turn_degrees;
    menu_name_widget(g_screen.character_box.get(), "character box");
}

void player_select_init()
{
    menu_install_input();
    // The same init serves both modes; the current mode picks the side.
    g_screen.second = g_game.mode == PLAYER2_SELECT;
    // Arriving from game type selection starts fresh, so names from an earlier session never
    // preselect.
    if (g_game.prev_mode == GAME_TYPE_SELECT) {
        g_game.player_name.clear();
        g_game.character_name.clear();
        g_game.player2_name.clear();
        g_game.player2_character_name.clear();
    }
    g_screen.characters = character_server_names();
    // A copy is passed and then written back, so whatever preselect_index leaves in it becomes the
    // side's stored name.
    std::string stored_character = side_character_name();
    const int character = preselect_index(g_screen.characters, stored_character);
    side_character_name() = stored_character;

    build_player_list();
    std::string stored_player = side_player_name();
    const int player = preselect_index(g_screen.players, stored_player);
    side_player_name() = stored_player;

    create_widgets();
    // Selections are set only after create_widgets, since the lists exist only from then on;
    // apply_player_info runs after show_character because it can replace the character with the
    // saved one.
    if (player >= 0) listbox_set_current_item(g_screen.player_list.get(), player);
    if (character >= 0) listbox_set_current_item(g_screen.character_list.get(), character);
    show_character();
    apply_player_info();
    update_buttons();
    init_widget_focus();
    reset_fog();
    play_music("start_screen");
}

int label_baseline(int row) { return row + k_row_height + k_label_above; }

void player_select_loop(float dt)
{
    g_game.animation_time += dt;
    menu_begin_frame(false);
    update_buttons();
    const menu_panel p = player_panel();
    // Single play has one title; head-to-head has a separate title for each side.
    const int title = !g_game.head_to_head ? 8 : g_screen.second ? 100 : 99;
    menu_draw_centred_text("ui_title", get_language_string(title), k_title_baseline);
    menu_draw_text("configure_menu_label", get_language_string(9), p.left, label_baseline(k_player_row));
    // The difficulty list exists only in event play, so its presence stands for event play here.
    const bool event_play = g_screen.difficulty_list != nullptr;
    if (event_play)
        menu_draw_text("configure_menu_label", get_language_string(12), p.left, label_baseline(k_difficulty_row));
    menu_draw_text("configure_menu_label", get_language_string(13), p.left,
                   label_baseline(event_play ? k_character_row_event : k_character_row));
    menu_end_frame();
}

void player_select_term()
{
    g_screen = screen_state{};
    menu_leave();
}

}  // namespace

void player_select_register()
{
    // Both modes share the same functions, with on_back as the back action.
    for (int mode : {PLAYER_SELECT, PLAYER2_SELECT})
        menu_register_screen(mode, player_select_init, player_select_loop, player_select_term, on_back);
}
