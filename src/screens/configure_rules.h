// The decisions of the configuration and pause screens, kept apart from their
// widgets and drawing so they can be checked without a window: the button
// stack of the configuration menu, which screens count as settings screens,
// the graphics check boxes a display allows, the resolution and colour-depth
// lists of the video screen, the rule against one key serving two bindings,
// the joystick screen's player lists and button numbers, and the columns the
// screens' labels stand in.
//
// Everything here is a pure function of its arguments. Mode numbers are those
// of platform/game_mode.h.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

// ---- Configuration menu ----

// The settings screens (graphics .. joysticks): returning from one of them
// keeps the configuration menu's remembered return mode.
bool is_settings_mode(int mode);

// The upper edges (interface units) of buttons of these heights stacked
// downwards, topmost first, for an interface height h: the gap is
// (310 - H) / 6 within 0 .. (H / 6) / 4 for the heights' sum H, the first top
// at t + 310 with t = trunc(0.4 h - 155), or h - 438 when that top would pass h - 128.
std::vector<int> configure_button_tops(int ui_height, const std::vector<int>& heights);

// ---- Graphics ----

// The graphics check boxes, in screen order.
enum class graphics_box { fog, ui_snow, reflections, shadows, player_shadows, transitions, bump_mapping, count };
constexpr int k_graphics_boxes = int(graphics_box::count);

struct graphics_caps {
    bool hw_stencil = false;
    bool multitexture = false;
    bool bump_mapping = false;
};

struct graphics_options {
    bool disable_fog = false;
    bool ui_snow = false;
    bool draw_reflections = false;
    bool draw_shadows = false;
    bool draw_player_shadows = false;
    bool textured_transitions = false;
    bool bump_mapping = false;
};

struct box_state {
    bool checked = false;
    bool enabled = true;
    bool operator==(const box_state&) const = default;
};

// The boxes as the screen opens: a box the display cannot honour is unchecked
// and disabled; player shadows is disabled while shadows is unchecked.
std::array<box_state, k_graphics_boxes> graphics_box_states(const graphics_options& options, const graphics_caps& caps);

// The options Accept stores: fog and menu snow always, every other option only
// from an enabled box (a disabled one keeps what stored holds).
graphics_options graphics_options_to_store(const std::array<box_state, k_graphics_boxes>& boxes,
                                           const graphics_options& stored);

// ---- Video ----

struct resolution {
    int width = 0;
    int height = 0;
};

// The resolution list's index for a configured width: up to 640 -> 0, up to
// 800 -> 1, up to 1024 -> 2, up to 1152 -> 3, up to 1280 -> 4, above -> 5.
int resolution_index(int x_resolution);
// The resolution of a list index; any index beyond 4 is 1600 x 1200.
resolution resolution_of_index(int index);
// The resolution list's texts in display order (largest first), paired with their indices.
struct resolution_item {
    std::string text;
    int index = 0;
};
std::vector<resolution_item> resolution_items();

struct depth_item {
    std::string text;
    int bpp_mode = 0;
};
// The colour depths in display order: "32" (left out on the old Voodoo
// renderers), "16", "desktop".
std::vector<depth_item> depth_items(const std::string& renderer);
// The list index showing bpp_mode, else 0.
int depth_index(const std::vector<depth_item>& items, int bpp_mode);

// ---- Controls ----

// The key boxes change: every other box showing key is cleared to 0. boxes
// holds key codes in row order, player 1 before player 2.
void clear_duplicate_key(std::vector<int>& boxes, std::size_t changed);
// The key string without key: the names of its other keys joined by single spaces.
std::string key_string_without(const std::string& keys, int key);

// ---- Joysticks ----

// The player list's items: "--" (no player), "1", "2".
enum class stick_player { none, first, second };

// The player each joystick's list shows at entry: the stick named by
// player1_joystick shows "1", the one named by player2_joystick "2" (other
// values name no stick); then stick 0's list wins a conflict.
std::array<stick_player, 2> joystick_players(int player1_joystick, int player2_joystick);
// After list changed: when both lists show the same player, the other list switches to the other player.
void resolve_player_conflict(std::array<stick_player, 2>& players, int changed);
// The player options Accept stores from the lists: {player1_joystick, player2_joystick}, -1 for none.
std::array<int, 2> joystick_players_to_store(const std::array<stick_player, 2>& players);

// The button a text box means for a stick with button_count buttons: the
// text as a decimal number minus 1, -1 when empty or not entirely a number,
// at most button_count - 1, at least -1.
int joystick_button_from_text(const std::string& text, int button_count);
// What a button box shows: the button's number plus 1, nothing for -1.
std::string joystick_button_text(int button);
// The highest of button_count buttons that down reports held, -1 when none.
int highest_held_button(int button_count, const std::function<bool(int button)>& down);

// ---- Layout ----
//
// Interface units on the 640-wide screen. Where the plain layout leaves a
// translation, a key name or a list item no room, the columns are wider: every
// text of every language fits beside its widget.

// A column of labels and widgets: its left edge and width.
struct screen_column {
    int left = 0;
    int width = 0;
};

// Graphics: labels at w/2 - 142, check boxes at w/2 + 113, the detail slider at w/2 + 23.
constexpr int k_graphics_label_x = -142, k_graphics_box_x = 113, k_graphics_slider_x = 23;
// Video: labels at w/2 - 200, the lists (170 wide, room for "1600x1200") and the check box at w/2 + 20.
constexpr int k_video_label_x = -200, k_video_widget_x = 20, k_video_list_width = 170;

// The audio screen's column: 380 wide for exactly "english", else 480, centred;
// its widgets stand 200 from its right end.
screen_column audio_column(const std::string& language, int ui_width);

// The controls screen's column: 440 wide for exactly "english", else 520,
// centred; the two key boxes stand at its right end, 8 apart, each wide
// enough for the longest key name.
screen_column controls_column(const std::string& language, int ui_width);
constexpr int k_key_box_width = 136;
// The x of player's (0 or 1) key box.
int controls_key_box_x(const screen_column& column, int player);

// The joystick screen's column: 400 wide for exactly "english", else 485, centred.
screen_column joystick_column(const std::string& language, int ui_width);
// The x of stick's (0 or 1) player list and button boxes: 170 and 76 from the column's right end.
int joystick_widget_x(const screen_column& column, int stick);
// The button boxes: wide enough for two digits.
constexpr int k_button_box_width = 52;
