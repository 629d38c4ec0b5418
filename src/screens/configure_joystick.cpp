/*
 * Runs the joystick screen. It has two player lists ("--", "1", "2"), one per stick, and seven
 * rows of two text boxes holding button numbers. joystick_init fills these from the options and
 * disables the widgets of a stick that was not detected. Changing a player list runs
 * resolve_player_conflict on both lists, and every edit of a box rewrites it in the stick's normal
 * form. Each frame, joystick_loop first copies a held button into the focused box and then draws.
 * On Accept, store writes the player choices and the buttons of enabled boxes only.
 */
#include "screens/configure_joystick.h"

#include "config/game_config.h"
#include "config/language.h"
#include "platform/game_mode.h"
#include "platform/joystick.h"
#include "platform/keyboard.h"
#include "screens/configure_frame.h"
#include "screens/configure_rules.h"
#include "screens/menu_frame.h"
#include "ui/fonts.h"
#include "ui/listbox.h"
#include "ui/textbox.h"
#include "ui/ui_mgr.h"

#include <array>
#include <memory>
#include <string>

namespace {

struct button_option {
    int (*get)();
    void (*set)(int);
};

// sticks[0] holds the joystick-1 options and sticks[1] the joystick-2 options.
struct button_row {
    int label;  // message
    button_option sticks[2];
};

// Seven rows with the messages 88 to 94.
const button_row k_rows[] = {
    {88, {{getparam_joystick1_jump_button, setparam_joystick1_jump_button},
          {getparam_joystick2_jump_button, setparam_joystick2_jump_button}}},
    {89, {{getparam_joystick1_brake_button, setparam_joystick1_brake_button},
          {getparam_joystick2_brake_button, setparam_joystick2_brake_button}}},
    {90, {{getparam_joystick1_paddle_button, setparam_joystick1_paddle_button},
          {getparam_joystick2_paddle_button, setparam_joystick2_paddle_button}}},
    {91, {{getparam_joystick1_trick_button, setparam_joystick1_trick_button},
          {getparam_joystick2_trick_button, setparam_joystick2_trick_button}}},
    {92, {{getparam_joystick1_reset_button, setparam_joystick1_reset_button},
          {getparam_joystick2_reset_button, setparam_joystick2_reset_button}}},
    {93, {{getparam_joystick1_pause_button, setparam_joystick1_pause_button},
          {getparam_joystick2_pause_button, setparam_joystick2_pause_button}}},
    {94, {{getparam_joystick1_change_view_button, setparam_joystick1_change_view_button},
          {getparam_joystick2_change_view_button, setparam_joystick2_change_view_button}}},
};
constexpr int k_row_count = int(std::size(k_rows));

// Positions (interface units) on the 480-high screen.
constexpr int k_player_row = 340;
// Row 0 stands at 307 and row 6 at 307 - 198 = 109. These are screen positions, not offsets from
// the base line.
int button_row_y(int row) { return 307 - 33 * row; }

struct joystick_screen {
    settings_buttons buttons;
    std::array<std::unique_ptr<listbox_t>, 2> players;
    // boxes[row][stick] is the widget for that row's button option on that stick.
    std::array<std::array<std::unique_ptr<textbox_t>, 2>, k_row_count> boxes;
};
joystick_screen g_screen;

screen_column layout() { return joystick_column(getparam_language(), get_ui_x_resolution()); }

// The text is read against the number of buttons that stick has.
int box_button(const textbox_t* box, int stick)
{
    return joystick_button_from_text(textbox_get_current_item(box), num_joystick_buttons(stick));
}

// The box always shows the button it stands for.
void show_button(textbox_t* box, int stick)
{
    // Writing the parsed value back replaces whatever was typed with the text of the button it was
    // read as.
    textbox_set_current_item(box, joystick_button_text(box_button(box, stick)).c_str());
}

std::array<stick_player, 2> shown_players()
{
    std::array<stick_player, 2> players{};
    // Each list's item index is cast straight to stick_player, so the item order "--", "1", "2"
    // must match that type.
    for (int j = 0; j < 2; ++j) players[size_t(j)] = stick_player(listbox_get_current_item(g_screen.players[size_t(j)].get()));
    return players;
}

void player_changed(int stick)
{
    std::array<stick_player, 2> players = shown_players();
    // The conflict is resolved in favour of the list that just changed, and both lists are then
    // set to the result.
    resolve_player_conflict(players, stick);
    for (int j = 0; j < 2; ++j) listbox_set_current_item(g_screen.players[size_t(j)].get(), int(players[size_t(j)]));
    ui_set_dirty();
}

bool store()
{
    // The list choices are converted to the two option values before being stored.
    const std::array<int, 2> players = joystick_players_to_store(shown_players());
    setparam_player1_joystick(players[0]);
    setparam_player2_joystick(players[1]);
    for (int row = 0; row < k_row_count; ++row)
        for (int j = 0; j < 2; ++j) {
            const textbox_t* box = g_screen.boxes[size_t(row)][size_t(j)].get();
            // Boxes of an undetected stick are disabled, so that stick's stored buttons stay as
            // they were.
            if (box->enabled) k_rows[row].sticks[j].set(box_button(box, j));
        }
    return true;
}

void joystick_term();

void joystick_init()
{
    menu_install_input();
    menu_release_at_exit(joystick_term);
    g_screen.buttons = configure_settings_buttons(store);
    const screen_column c = layout();
    // The stored stick numbers are turned into list items the same way that store turns them back.
    const std::array<stick_player, 2> players =
        joystick_players(getparam_player1_joystick(), getparam_player2_joystick());
    for (int j = 0; j < 2; ++j) {
        auto& lb = g_screen.players[size_t(j)];
        lb = listbox_create(float(joystick_widget_x(c, j)), float(k_player_row), 76, 30, "configure_listbox_item", 3,
                            listbox_default_list_elem_to_string_func({"--", "1", "2"}));
        listbox_set_current_item(lb.get(), int(players[size_t(j)]));
        listbox_set_item_change_event_cb(lb.get(), [j](listbox_t*, void*) { player_changed(j); }, nullptr);
        listbox_set_visible(lb.get(), true);
        // A stick that was not detected cannot be chosen or edited.
        listbox_set_enabled(lb.get(), was_joystick_detected(j));
        menu_name_widget(lb.get(), std::string(get_language_string(9)) + " " + std::to_string(j + 1));
    }
    for (int row = 0; row < k_row_count; ++row)
        for (int j = 0; j < 2; ++j) {
            // The stored number is held to the stick like a typed one.
            const int button = joystick_button_from_text(joystick_button_text(k_rows[row].sticks[j].get()),
                                                         num_joystick_buttons(j));
            auto tb = textbox_create(float(joystick_widget_x(c, j)), float(button_row_y(row)), k_button_box_width, 30,
                                     "configure_listbox_item", joystick_button_text(button).c_str(), 2);
            textbox_set_item_change_event_cb(
                tb.get(),
                [j](textbox_t* box, void*) {
                    // Each typed change is normalised at once, so the box never holds text that
                    // store would read differently.
                    show_button(box, j);
                    ui_set_dirty();
                },
                nullptr);
            textbox_set_visible(tb.get(), true);
            textbox_set_enabled(tb.get(), was_joystick_detected(j));
            menu_name_widget(tb.get(), std::string(get_language_string(k_rows[row].label)) + " " + std::to_string(j + 1));
            g_screen.boxes[size_t(row)][size_t(j)] = std::move(tb);
        }
    init_widget_focus();
}

// Holding a button of a stick whose box has the focus writes the button there.
void capture_held_button()
{
    const ui_widget* focused = get_active_widget();
    for (int row = 0; row < k_row_count; ++row)
        for (int j = 0; j < 2; ++j) {
            textbox_t* box = g_screen.boxes[size_t(row)][size_t(j)].get();
            // Only the focused box of a detected stick takes a held button.
            if (box != focused || !was_joystick_detected(j)) continue;
            const int held =
                highest_held_button(num_joystick_buttons(j), [j](int b) { return is_joystick_button_down(j, b) != 0; });
            // When no button is held, the box keeps its text.
            if (held < 0) return;
            const std::string text = joystick_button_text(held);
            // The text is rewritten, and the screen marked dirty, only when it changes, so holding
            // a button does not redraw on every frame.
            if (text != textbox_get_current_item(box)) {
                textbox_set_current_item(box, text.c_str());
                ui_set_dirty();
            }
            // At most one box has the focus, so the search ends at the first match.
            return;
        }
}

void joystick_loop(float)
{
    // The capture runs before drawing, so the new button shows in the same frame.
    capture_held_button();
    menu_begin_frame(false);
    const screen_column c = layout();
    const int b = configure_base_line();
    configure_draw_title(86, c.left + c.width / 2);  // "Configure Joysticks"
    // The stick numbers stand over their columns of button boxes, clear of the player lists.
    const font_binding* font = nullptr;
    int ascent = 0, descent = 0;
    // When the font binding is missing, the metrics stay zero and the numbers sit at 360.
    if (get_font_binding("configure_menu_label", &font)) get_font_metrics(font, "ACgjpqy", nullptr, &ascent, &descent);
    for (int j = 0; j < 2; ++j) {
        const std::string number = std::to_string(j + 1);
        menu_draw_text("configure_menu_label", number,
                       joystick_widget_x(c, j) + k_button_box_width / 2 - menu_text_width("configure_menu_label", number) / 2,
                       360 + ascent + descent);
    }
    // configure_draw_label adds the base line itself, so b is subtracted from the screen
    // positions. At b = 42, the player row becomes offset 298.
    configure_draw_label(9, c.left, k_player_row - b);  // "Player:"
    for (int row = 0; row < k_row_count; ++row) configure_draw_label(k_rows[row].label, c.left, button_row_y(row) - b);
    menu_end_frame();
}

void joystick_term()
{
    for (auto& row : g_screen.boxes)
        for (auto& box : row) box.reset();
    for (auto& lb : g_screen.players) lb.reset();
    g_screen.buttons = {};
    clear_widgets();
    menu_leave();
}

int joystick_key(int key, bool special, bool release, int x, int y)
{
    // This screen has no widget that takes Escape as input, so Escape always presses Cancel.
    configure_settings_key(g_screen.buttons, key, special, release, x, y);
    return 0;
}

}  // namespace

void configure_joystick_register()
{
    register_loop_funcs(CONFIGURE_JOYSTICK, joystick_init, joystick_loop, joystick_term);
    add_keymap_entry(CONFIGURE_JOYSTICK, BINDING_DEFAULT, nullptr, nullptr, joystick_key);
}
