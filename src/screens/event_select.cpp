/*
 * Drives the event-and-cup selection screen: two list boxes and Continue and Back buttons live in
 * g_screen from init to term, and the event cursor lives outside it so it survives between visits.
 * A change of the event list updates g_event_cursor and refills the cup list; a change of the cup
 * list re-evaluates whether Continue is enabled, which depends on the cup's state for the current
 * player's progress and difficulty. Continue enters the cup and moves to race selection; Back
 * returns to the main menu. Each frame draws the icons, labels and cup status from the current
 * selection.
 */
#include "screens/event_select.h"

#include "audio/audio.h"
#include "config/course_mgr.h"
#include "config/game_config.h"
#include "config/game_state.h"
#include "config/language.h"
#include "config/save.h"
#include "core/error_util.h"
#include "platform/game_mode.h"
#include "platform/joystick.h"
#include "platform/keyboard.h"
#include "platform/winsys.h"
#include "scene/gl_state.h"
#include "scene/texture_bindings.h"
#include "screens/menu_frame.h"
#include "screens/menu_rules.h"
#include "ui/button.h"
#include "ui/listbox.h"
#include "ui/ui_mgr.h"

#include <GL/gl.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Icon, gap and list side by side make a 462-unit panel centred horizontally.
constexpr int k_icon_size = 44;
constexpr int k_icon_gap = 10;
constexpr int k_list_width = 408;
constexpr int k_row_height = 44;
constexpr int k_button_width = 150;
constexpr int k_button_height = 40;
constexpr int k_title_baseline = 410;
constexpr int k_event_row = 310, k_cup_row = 210;
constexpr int k_status_baseline = 170;
constexpr int k_button_row = 60;

struct screen_state {
    std::unique_ptr<listbox_t> event_list, cup_list;
    std::unique_ptr<button_t> continue_button, back_button;
};

screen_state g_screen;
// Index into get_events_list(); may point past the end when the catalogue is empty, in which case
// selected_event returns null.
std::size_t g_event_cursor = 0;  // kept across visits
// Names whose texture could not be bound; never cleared here, so each is reported once for the
// life of the program.
std::set<std::string> g_warned_icons;

// Example: a 640-wide interface gives 320 - 231 = 89.
int panel_left() { return get_ui_x_resolution() / 2 - (k_icon_size + k_icon_gap + k_list_width) / 2; }

const event_data_t* selected_event()
{
    const auto& events = get_events_list();
    return g_event_cursor < events.size() ? &events[g_event_cursor] : nullptr;
}

const cup_data_t* selected_cup()
{
    const event_data_t* event = selected_event();
    // -1 when the cup list does not exist, before init or after term has reset g_screen, so no cup
    // is selected then.
    const int i = g_screen.cup_list ? listbox_get_current_item(g_screen.cup_list.get()) : -1;
    // Null when there is no event or the list index is out of that event's cup range.
    return event && i >= 0 && size_t(i) < event->cups.size() ? &event->cups[size_t(i)] : nullptr;
}

player_progress progress() { return get_player_progress(g_game.player_name); }

// Continue only for a cup that may be entered.
void update_continue()
{
    const event_data_t* event = selected_event();
    const cup_data_t* cup = selected_cup();
    const bool enabled =
        event && cup && cup_continue_enabled(get_cup_state(*event, *cup, progress(), g_game.difficulty));
    button_set_enabled(g_screen.continue_button.get(), enabled);
}

// Refills the cup list with the event's cups and puts the cursor on the first not yet won.
void fill_cups()
{
    const event_data_t* event = selected_event();
    std::vector<std::string> names;
    if (event)
        for (const cup_data_t& cup : event->cups) names.push_back(cup.name);
    // The cup list is rebuilt from scratch, so a previous event's cups never remain.
    listbox_set_item_list(g_screen.cup_list.get(), int(names.size()), listbox_default_list_elem_to_string_func(names));
    const int cup = event ? preselected_cup(*event, progress(), g_game.difficulty) : -1;
    // When preselected_cup gives -1 the cursor stays wherever listbox_set_item_list left it.
    if (cup >= 0) listbox_set_current_item(g_screen.cup_list.get(), cup);
    // The new cup selection may change whether Continue is allowed.
    update_continue();
}

void on_continue()
{
    const event_data_t* event = selected_event();
    const cup_data_t* cup = selected_cup();
    // The paddle button calls this directly, so the enabled state is checked here and not only by
    // the button.
    if (!event || !cup || !button_is_enabled(g_screen.continue_button.get())) return;
    menu_click_sound();
    enter_cup(g_game, *event, *cup);
    set_game_mode(RACE_SELECT);
}

void on_back()
{
    menu_click_sound();
    set_game_mode(GAME_TYPE_SELECT);
}

void event_select_init()
{
    menu_install_input();
    const auto& events = get_events_list();
    // event_cursor_on_entry decides from the previous mode whether the stored cursor is kept,
    // given the catalogue size.
    g_event_cursor = event_cursor_on_entry(g_game.prev_mode, g_event_cursor, events.size());
    std::vector<std::string> names;
    for (const event_data_t& e : events) names.push_back(e.name);

    const float lists_x = float(panel_left() + k_icon_size + k_icon_gap);
    // The event list first: the focus starts there; Return walks on to the cup list and Continue.
    g_screen.event_list = listbox_create(lists_x, k_event_row, k_list_width, k_row_height, "listbox_item",
                                         int(names.size()), listbox_default_list_elem_to_string_func(names));
    // Without events there is no item to select.
    if (!names.empty()) listbox_set_current_item(g_screen.event_list.get(), int(g_event_cursor));
    listbox_set_item_change_event_cb(
        g_screen.event_list.get(),
        [](listbox_t* lb, void*) {
            // A negative current item is clamped to 0 instead of wrapping to a huge size_t.
            g_event_cursor = size_t(std::max(listbox_get_current_item(lb), 0));
            // Rebuilding the cup list also updates Continue through fill_cups.
            fill_cups();
        },
        nullptr);
    listbox_set_visible(g_screen.event_list.get(), true);
    menu_name_widget(g_screen.event_list.get(), "event list");

    // Created empty; fill_cups below gives it the selected event's cups.
    g_screen.cup_list = listbox_create(lists_x, k_cup_row, k_list_width, k_row_height, "listbox_item", 0, {});
    listbox_set_item_change_event_cb(
        g_screen.cup_list.get(), [](listbox_t*, void*) { update_continue(); }, nullptr);
    listbox_set_visible(g_screen.cup_list.get(), true);
    menu_name_widget(g_screen.cup_list.get(), "cup list");

    const int right = panel_left() + k_icon_size + k_icon_gap + k_list_width;
    g_screen.continue_button = menu_button(float(right - k_button_width), k_button_row, k_button_width, k_button_height,
                                           "button_label", 15, on_continue);  // "Continue"
    g_screen.back_button = menu_button(float(panel_left()), k_button_row, k_button_width, k_button_height,
                                       "button_label", 14, on_back);  // "Back"
    // Must come after both lists and the Continue button exist, since it fills the cup list and
    // sets the button's state.
    fill_cups();
    init_widget_focus();
    play_music("start_screen");
}

void draw_icon(const std::string& binding, int y)
{
    // No event or cup passes an empty name, and then no icon is drawn.
    if (binding.empty()) return;
    set_gl_options(gl_set::overlay);
    if (!apply_texture_binding(binding.c_str())) {
        // Once per name: the frame is drawn many times a second.
        if (g_warned_icons.insert(binding).second) print_warning(10, "Could not bind texture %s", binding.c_str());
        return;
    }
    glColor4f(1, 1, 1, 1);
    draw_quad(panel_left(), y, k_icon_size, k_icon_size);
}

void event_select_loop(float)
{
    menu_begin_frame(false);
    const event_data_t* event = selected_event();
    const cup_data_t* cup = selected_cup();
    draw_icon(event ? event->name : "", k_event_row);
    draw_icon(cup ? cup->name : "", k_cup_row);
    menu_draw_centred_text("menu_label", get_language_string(16), k_title_baseline);  // "Select event and cup"
    const int labels_x = panel_left() + k_icon_size + k_icon_gap;
    // Labels sit 8 units above each list's top edge.
    menu_draw_text("event_and_cup_label", get_language_string(17), labels_x, k_event_row + k_row_height + 8);
    menu_draw_text("event_and_cup_label", get_language_string(18), labels_x, k_cup_row + k_row_height + 8);
    if (event && cup)
        menu_draw_centred_text(
            "cup_status",
            get_language_string(cup_status_message(get_cup_state(*event, *cup, progress(), g_game.difficulty))),
            k_status_baseline);
    menu_end_frame();
}

void event_select_term()
{
    // Resetting the state destroys the widgets; g_event_cursor is kept for the next visit.
    g_screen = screen_state{};
    menu_leave();
}

void paddle_button(int, int, bool release)
{
    if (!release) on_continue();
}

}  // namespace

void event_select_register()
{
    // on_back is also handed to menu_register_screen for the screen's own back handling.
    menu_register_screen(EVENT_SELECT, event_select_init, event_select_loop, event_select_term, on_back);
    // The last two numbers before the getter select joystick 1 and joystick 2; both use the same
    // handler.
    add_jbuttonmap_entry(EVENT_SELECT, BINDING_CONFIGURABLE, 0, 0, getparam_joystick1_paddle_button, paddle_button);
    add_jbuttonmap_entry(EVENT_SELECT, BINDING_CONFIGURABLE, 0, 1, getparam_joystick2_paddle_button, paddle_button);
}
