/*
 * Runs the controls screen: nine rows of two key boxes, plus three further keys held as text on
 * the screen. controls_init copies the stored bindings into the boxes and into other_keys, then
 * runs key_changed on each box in order, so duplicates among the stored bindings are cleared.
 * After that, every change of a box runs key_changed, which removes the new key from every other
 * box and from the three other keys. Only Accept calls store, which writes the boxes (indexed row
 * by row) and the three strings back through the option setters.
 */
#include "screens/configure_controls.h"

#include "config/game_config.h"
#include "config/language.h"
#include "platform/game_mode.h"
#include "platform/keyboard.h"
#include "screens/configure_frame.h"
#include "screens/configure_rules.h"
#include "screens/menu_frame.h"
#include "ui/keybox.h"
#include "ui/ui_mgr.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

// A getter and setter pair of one key option, stored as a key-name string.
struct key_option {
    const char* (*get)();
    void (*set)(const char*);
};

struct control_row {
    int label;  // message
    key_option players[2];
};

// Nine rows with the messages 67 to 75. players[0] is player 1 and players[1] is player 2.
const control_row k_rows[] = {
    {67, {{getparam_player1_paddle_key, setparam_player1_paddle_key}, {getparam_player2_paddle_key, setparam_player2_paddle_key}}},
    {68, {{getparam_player1_brake_key, setparam_player1_brake_key}, {getparam_player2_brake_key, setparam_player2_brake_key}}},
    {69, {{getparam_player1_turn_left_key, setparam_player1_turn_left_key},
          {getparam_player2_turn_left_key, setparam_player2_turn_left_key}}},
    {70, {{getparam_player1_turn_right_key, setparam_player1_turn_right_key},
          {getparam_player2_turn_right_key, setparam_player2_turn_right_key}}},
    {71, {{getparam_player1_jump_key, setparam_player1_jump_key}, {getparam_player2_jump_key, setparam_player2_jump_key}}},
    {72, {{getparam_player1_trick_modifier_key, setparam_player1_trick_modifier_key},
          {getparam_player2_trick_modifier_key, setparam_player2_trick_modifier_key}}},
    {73, {{getparam_player1_reset_key, setparam_player1_reset_key}, {getparam_player2_reset_key, setparam_player2_reset_key}}},
    {74, {{getparam_player1_pause_key, setparam_player1_pause_key}, {getparam_player2_pause_key, setparam_player2_pause_key}}},
    {75, {{getparam_player1_change_view_key, setparam_player1_change_view_key},
          {getparam_player2_change_view_key, setparam_player2_change_view_key}}},
};
constexpr size_t k_row_count = std::size(k_rows);

// The keys outside the table that must not share a key with it.
const key_option k_other_keys[] = {
    {getparam_screenshot_key, setparam_screenshot_key},
    {getparam_prev_player_key, setparam_prev_player_key},
    {getparam_next_player_key, setparam_next_player_key},
};

// Box i stands for row i / 2 and player i % 2. Box 5, for example, is row 2 for player 2, the
// turn-left key. store depends on this order.
struct controls_screen {
    settings_buttons buttons;
    std::vector<std::unique_ptr<keybox_t>> boxes;  // row by row, player 1 before player 2
    std::array<std::string, std::size(k_other_keys)> other_keys;  // working copies
};
controls_screen g_screen;

screen_column layout() { return controls_column(getparam_language(), get_ui_x_resolution()); }

// A binding string may name several keys; only the first is kept, and 0 means the string held
// none.
int first_key(const char* keys)
{
    std::vector<key_code_t> codes;
    translate_key_string(keys, &codes);
    return codes.empty() ? 0 : codes.front().code;
}

void key_changed(size_t changed)
{
    std::vector<int> keys;
    for (auto& b : g_screen.boxes) keys.push_back(keybox_get_current_value(b.get()));
    // The key is read before clear_duplicate_key runs, so it is the changed box's new key that is
    // stripped from the three other keys.
    const int key = keys[changed];
    clear_duplicate_key(keys, changed);
    // Set directly: the boxes cleared here must not run the check again.
    for (size_t i = 0; i < keys.size(); ++i) g_screen.boxes[i]->key = keys[i];
    // A box that was cleared to 0 takes nothing away from the other keys.
    if (key != 0)
        for (std::string& other : g_screen.other_keys) other = key_string_without(other, key);
    ui_set_dirty();
}

bool store()
{
    for (size_t i = 0; i < g_screen.boxes.size(); ++i)
        k_rows[i / 2].players[i % 2].set(character_name(keybox_get_current_value(g_screen.boxes[i].get())));
    for (size_t i = 0; i < std::size(k_other_keys); ++i) k_other_keys[i].set(g_screen.other_keys[i].c_str());
    // The controls cannot fail to store, so Accept always writes the options file.
    return true;
}

void controls_term();

void controls_init()
{
    menu_install_input();
    menu_release_at_exit(controls_term);
    g_screen.buttons = configure_settings_buttons(store);
    // These copies are edited by key_changed and are stored only by Accept.
    for (size_t i = 0; i < std::size(k_other_keys); ++i) g_screen.other_keys[i] = k_other_keys[i].get();
    const screen_column c = layout();
    const int b = configure_base_line();
    for (size_t row = 0; row < k_row_count; ++row)
        for (int player = 0; player < 2; ++player) {
            const float x = float(controls_key_box_x(c, player));
            // Rows are 32 units apart, going down from b + 305. At a height of 480 (b = 42), row 0
            // stands at 347 and row 8 at 91.
            const float y = float(b + 305 - 32 * int(row));
            auto kb = keybox_create(x, y, k_key_box_width, 30, "configure_listbox_item",
                                    first_key(k_rows[row].players[player].get()));
            // The box's index is its position before the push, and the callback captures it to
            // find the box again.
            const size_t index = g_screen.boxes.size();
            keybox_set_item_change_event_cb(kb.get(), [index](keybox_t*, void*) { key_changed(index); }, nullptr);
            keybox_set_visible(kb.get(), true);
            menu_name_widget(kb.get(), std::string(get_language_string(k_rows[row].label)) + " " +
                                           std::to_string(player + 1));
            g_screen.boxes.push_back(std::move(kb));
        }
    // Running the check in box order means an earlier box keeps a shared key and the later one
    // loses it.
    for (size_t i = 0; i < g_screen.boxes.size(); ++i) key_changed(i);
    init_widget_focus();
}

void controls_loop(float)
{
    menu_begin_frame(false);
    const screen_column c = layout();
    configure_draw_title(66, c.left + c.width / 2);
    // The label offsets match the boxes' y minus the base line, so each label stands beside its
    // pair of boxes.
    for (size_t row = 0; row < k_row_count; ++row) configure_draw_label(k_rows[row].label, c.left, 305 - 32 * int(row));
    menu_end_frame();
}

void controls_term()
{
    g_screen.boxes.clear();
    g_screen.buttons = {};
    clear_widgets();
    menu_leave();
}

bool any_box_editing()
{
    for (auto& b : g_screen.boxes)
        if (keybox_is_editing(b.get())) return true;
    return false;
}

// While a box waits for a key, Escape is input for that box and does not press Cancel.
int controls_key(int key, bool special, bool release, int x, int y)
{
    configure_settings_key(g_screen.buttons, key, special, release, x, y, any_box_editing());
    return 0;
}

}  // namespace

void configure_controls_register()
{
    register_loop_funcs(CONFIGURE_CONTROLS, controls_init, controls_loop, controls_term);
    add_keymap_entry(CONFIGURE_CONTROLS, BINDING_DEFAULT, nullptr, nullptr, controls_key);
}
