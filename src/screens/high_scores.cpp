/*
 * Shows the high-score table: on init the names of the open courses fill a list box, and each
 * change of its selection rebuilds the table rows from that course's saved scores with
 * high_score_rows. The loop draws titles, column headings and the rows; Back and Escape return to
 * the main menu. All widget and table state sits in g_screen, which init and term reset.
 */
#include "screens/high_scores.h"

#include "audio/audio.h"
#include "config/course_mgr.h"
#include "config/game_logic.h"
#include "config/language.h"
#include "platform/game_mode.h"
#include "platform/keyboard.h"
#include "platform/winsys.h"
#include "screens/menu_frame.h"
#include "ui/button.h"
#include "ui/listbox.h"
#include "ui/ui_mgr.h"

#include <memory>

namespace {

constexpr int k_title_baseline = 410;
constexpr int k_list_x = 250, k_list_row = 335, k_list_width = 240, k_list_height = 30;
constexpr int k_label_x = 150;
// Left ends of the player, herring, time and score columns.
constexpr int k_column_x[4] = {110, 280, 380, 490};
// Rows go down from 265 by 20 units, so ten rows reach 85, above the Back button at 25.
constexpr int k_column_titles = 290, k_first_row = 265, k_row_step = 20;
constexpr int k_button_row = 25, k_button_width = 150, k_button_height = 40;

// Message numbers of the language table.
enum : int { MSG_HIGH_SCORES = 4, MSG_BACK = 14, MSG_RACE = 32 };
constexpr int k_column_messages[4] = {35, 36, 37, 39};  // Player, Herring, Time, Score

struct screen_state {
    std::vector<std::string> races;
    // One entry per shown score, columns in k_column_x order.
    std::vector<std::array<std::string, 4>> rows;
    std::unique_ptr<listbox_t> race_list;
    std::unique_ptr<button_t> back_button;
};
// Never destroyed: an exit from this screen must not delete widgets after the
// interface manager's own statics are gone.
screen_state& g_screen = *new screen_state;

void show_selected_race()
{
    const int i = g_screen.race_list ? listbox_get_current_item(g_screen.race_list.get()) : -1;
    // An empty or unselected list gives an empty table instead of indexing past races.
    g_screen.rows = i >= 0 && size_t(i) < g_screen.races.size()
                        ? high_score_rows(get_high_scores(g_screen.races[size_t(i)]))
                        : std::vector<std::array<std::string, 4>>{};
}

void on_back()
{
    menu_click_sound();
    set_game_mode(GAME_TYPE_SELECT);
}

void high_scores_init()
{
    menu_install_input();
    // Resets any state left from an earlier visit before new widgets are made.
    g_screen = screen_state{};
    for (const open_course_data_t& course : get_open_courses_list()) g_screen.races.push_back(course.name);
    g_screen.race_list = listbox_create(k_list_x, k_list_row, k_list_width, k_list_height, "configure_listbox_item",
                                        int(g_screen.races.size()),
                                        listbox_default_list_elem_to_string_func(g_screen.races));
    listbox_set_item_change_event_cb(
        g_screen.race_list.get(), [](listbox_t*, void*) { show_selected_race(); }, nullptr);
    listbox_set_visible(g_screen.race_list.get(), true);
    menu_name_widget(g_screen.race_list.get(), "race list");
    g_screen.back_button = menu_button(float(get_ui_x_resolution() / 2 - k_button_width / 2), k_button_row,
                                       k_button_width, k_button_height, "button_label", MSG_BACK, on_back);
    // Fills the table for the initial selection, since the change callback has not fired yet.
    show_selected_race();
    init_widget_focus();
    play_music("start_screen");
}

void high_scores_loop(float)
{
    menu_begin_frame(false);
    menu_draw_centred_text("ui_title", get_language_string(MSG_HIGH_SCORES), k_title_baseline);
    menu_draw_text("configure_menu_label", get_language_string(MSG_RACE), k_label_x, k_list_row + 8);
    for (int c = 0; c < 4; ++c)
        menu_draw_text("high_score_title", get_language_string(k_column_messages[c]), k_column_x[c], k_column_titles);
    int y = k_first_row;
    for (const auto& row : g_screen.rows) {
        for (int c = 0; c < 4; ++c) menu_draw_text("high_score_item", row[size_t(c)], k_column_x[c], y);
        y -= k_row_step;
    }
    menu_end_frame();
}

void high_scores_term()
{
    // Widgets held by g_screen are destroyed before clear_widgets runs.
    g_screen = screen_state{};
    clear_widgets();
    menu_leave();
}

int high_scores_key(int key, bool special, bool release, int x, int y)
{
    // Escape is handled before common keys and widgets, and returns at once.
    if (!release && !special && key == 27) {
        on_back();
        return 0;
    }
    // Keys taken by menu_common_key do not reach the widgets.
    if (!menu_common_key(key, special, release)) ui_event_key_func(key, special, release, x, y);
    winsys_post_redisplay();
    return 0;
}

} // namespace

// Keeps the order of entries; rows are formatted into strings once per selection, not per frame.
std::vector<std::array<std::string, 4>> high_score_rows(const std::vector<high_score_entry>& entries)
{
    std::vector<std::array<std::string, 4>> rows;
    for (const high_score_entry& e : entries) {
        // Stops at ten rows; extra entries are ignored.
        if (rows.size() == k_high_score_rows) break;
        rows.push_back({e.player, std::to_string(e.herring), format_race_time(e.time), std::to_string(e.score)});
    }
    return rows;
}

void high_scores_register()
{
    register_loop_funcs(HIGH_SCORES, high_scores_init, high_scores_loop, high_scores_term);
    add_keymap_entry(HIGH_SCORES, BINDING_DEFAULT, nullptr, nullptr, high_scores_key);
}
