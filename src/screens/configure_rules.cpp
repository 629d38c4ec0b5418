/*
 * Implements the pure decisions behind the configuration screens: each function computes a layout
 * position, a list, a list index or a corrected value from its arguments alone, with no widget or
 * window state. A screen builds its widgets' initial state from the builders (box states, list
 * items, player lists) and passes the widgets' state back through the *_to_store functions on
 * Accept. What is shown and what is stored therefore round-trip through the same tables. The
 * conflict and duplicate-key helpers are meant to run after each edit, so that one player or one
 * key is never held by two widgets.
 */
#include "screens/configure_rules.h"

#include "platform/game_mode.h"
#include "platform/keyboard.h"

#include <algorithm>
#include <cmath>
#include <numeric>

// CONFIGURE_GRAPHICS and CONFIGURE_JOYSTICK bound a numeric range, so any mode numbered between
// them also counts.
bool is_settings_mode(int mode) { return mode >= CONFIGURE_GRAPHICS && mode <= CONFIGURE_JOYSTICK; }

std::vector<int> configure_button_tops(int ui_height, const std::vector<int>& heights)
{
    const int total = std::accumulate(heights.begin(), heights.end(), 0);
    // When the heights exceed 310, the first term goes negative and is clamped to 0. The cap is a
    // quarter of a sixth of the total: five 40-high buttons give a total of 200, and (310 - 200) /
    // 6 = 18 is cut to (200 / 6) / 4 = 8.
    const int gap = std::clamp((310 - total) / 6, 0, std::max(0, (total / 6) / 4));
    int t = int(std::trunc(0.4 * ui_height - 155));
    // For a 480-high interface, t = trunc(192 - 155) = 37 and the first top 347 stays under 352,
    // so t is kept. Lowering t to h - 438 puts the first top exactly at h - 128.
    if (t + 310 > ui_height - 128) t = ui_height - 438;
    std::vector<int> tops;
    int top = t + 310;
    for (int h : heights) {
        tops.push_back(top);
        // Each next top drops by the previous button's height plus the gap; 40-high buttons with
        // gap 8 give 347, 299, 251 and so on.
        top -= h + gap;
    }
    return tops;
}

std::array<box_state, k_graphics_boxes> graphics_box_states(const graphics_options& o, const graphics_caps& caps)
{
    std::array<box_state, k_graphics_boxes> boxes;
    auto set = [&](graphics_box b, bool value, bool allowed) {
        // A disallowed box is forced unchecked whatever the stored value; draw_shadows true
        // without hw_stencil gives {false, false}.
        boxes[size_t(b)] = {allowed && value, allowed};
    };
    set(graphics_box::fog, !o.disable_fog, true);
    set(graphics_box::ui_snow, o.ui_snow, true);
    set(graphics_box::reflections, o.draw_reflections, caps.hw_stencil);
    set(graphics_box::shadows, o.draw_shadows, caps.hw_stencil);
    set(graphics_box::player_shadows, o.draw_player_shadows, caps.hw_stencil);
    // This must run after both shadow boxes are set, or set would overwrite it. Shadows reads
    // unchecked either when its option is off or when stencil is missing, so player shadows is
    // disabled in both cases.
    if (!boxes[size_t(graphics_box::shadows)].checked) boxes[size_t(graphics_box::player_shadows)].enabled = false;
    set(graphics_box::transitions, o.textured_transitions, caps.multitexture);
    set(graphics_box::bump_mapping, o.bump_mapping, caps.bump_mapping);
    return boxes;
}

graphics_options graphics_options_to_store(const std::array<box_state, k_graphics_boxes>& boxes,
                                           const graphics_options& stored)
{
    // Starting from stored means a disabled box yields the stored value, not the forced-unchecked
    // value it displays.
    graphics_options out = stored;
    auto take = [&](graphics_box b, bool& option) {
        if (boxes[size_t(b)].enabled) option = boxes[size_t(b)].checked;
    };
    // graphics_box_states always allows these two boxes, so they are copied without a check; the
    // fog box shows the inverse of disable_fog.
    out.disable_fog = !boxes[size_t(graphics_box::fog)].checked;
    out.ui_snow = boxes[size_t(graphics_box::ui_snow)].checked;
    take(graphics_box::reflections, out.draw_reflections);
    take(graphics_box::shadows, out.draw_shadows);
    // While shadows is unchecked, this box is disabled, so the stored player-shadows option is
    // kept unchanged.
    take(graphics_box::player_shadows, out.draw_player_shadows);
    take(graphics_box::transitions, out.textured_transitions);
    take(graphics_box::bump_mapping, out.bump_mapping);
    return out;
}

namespace {

// The six entries match resolution_index's five limits plus its catch-all index 5.
constexpr resolution k_resolutions[] = {{640, 480}, {800, 600}, {1024, 768}, {1152, 864}, {1280, 1024}, {1600, 1200}};

}  // namespace

int resolution_index(int x_resolution)
{
    // The limits repeat the widths of entries 0 to 4. For example, a width of 1000 gives 2
    // (1024x768), and 1281 gives 5.
    constexpr int limits[] = {640, 800, 1024, 1152, 1280};
    for (int i = 0; i < 5; ++i)
        if (x_resolution <= limits[i]) return i;
    return 5;
}

// Clamping makes negative indices give 640x480.
resolution resolution_of_index(int index) { return k_resolutions[std::clamp(index, 0, 5)]; }

std::vector<resolution_item> resolution_items()
{
    std::vector<resolution_item> items;
    // The table is walked backwards so 1600x1200 comes first. Each item keeps its table index, so
    // a list position must be mapped through .index rather than used directly.
    for (int i = 5; i >= 0; --i)
        items.push_back({std::to_string(k_resolutions[i].width) + "x" + std::to_string(k_resolutions[i].height), i});
    return items;
}

std::vector<depth_item> depth_items(const std::string& renderer)
{
    // These boards cannot draw 32-bit colour with a stencil buffer.
    const bool old_voodoo = renderer.find("Voodoo Banshee") != std::string::npos ||
                            renderer.find("Voodoo2") != std::string::npos ||
                            renderer.find("Voodoo3") != std::string::npos;
    std::vector<depth_item> items;
    // List position differs from bpp_mode, and leaving out "32" moves "16" to position 0.
    if (!old_voodoo) items.push_back({"32", 2});
    items.push_back({"16", 1});
    items.push_back({"desktop", 0});
    return items;
}

int depth_index(const std::vector<depth_item>& items, int bpp_mode)
{
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].bpp_mode == bpp_mode) return int(i);
    // Falls back to the first item; a stored bpp_mode of 2 on an old Voodoo renderer selects "16".
    return 0;
}

void clear_duplicate_key(std::vector<int>& boxes, std::size_t changed)
{
    // An out-of-range index or an empty box (0) clears nothing, so several empty boxes may
    // coexist.
    if (changed >= boxes.size() || boxes[changed] == 0) return;
    for (size_t i = 0; i < boxes.size(); ++i)
        if (i != changed && boxes[i] == boxes[changed]) boxes[i] = 0;
}

std::string key_string_without(const std::string& keys, int key)
{
    std::vector<key_code_t> codes;
    translate_key_string(keys.c_str(), &codes);
    std::string out;
    for (const key_code_t& k : codes) {
        // Every occurrence of key is dropped. The output is rebuilt from character_name rather
        // than copied from keys, and it is empty when keys held only key.
        if (k.code == key) continue;
        if (!out.empty()) out += ' ';
        out += character_name(k.code);
    }
    return out;
}

std::array<stick_player, 2> joystick_players(int player1_joystick, int player2_joystick)
{
    std::array<stick_player, 2> players{stick_player::none, stick_player::none};
    if (player1_joystick == 0 || player1_joystick == 1) players[size_t(player1_joystick)] = stick_player::first;
    // Player 2's write comes last, so when both options name stick 0 the result is {second, none}.
    if (player2_joystick == 0 || player2_joystick == 1) players[size_t(player2_joystick)] = stick_player::second;
    resolve_player_conflict(players, 0);
    return players;
}

void resolve_player_conflict(std::array<stick_player, 2>& players, int changed)
{
    if (changed < 0 || changed > 1) return;
    stick_player& other = players[size_t(1 - changed)];
    const stick_player mine = players[size_t(changed)];
    // A list set to none never displaces the other. For example, {first, first} with changed 1
    // becomes {second, first}.
    if (mine == stick_player::none || other != mine) return;
    other = mine == stick_player::first ? stick_player::second : stick_player::first;
}

std::array<int, 2> joystick_players_to_store(const std::array<stick_player, 2>& players)
{
    // A player shown by neither stick stays -1; {none, first} stores {1, -1}.
    std::array<int, 2> out{-1, -1};
    for (int i = 0; i < 2; ++i) {
        if (players[size_t(i)] == stick_player::first) out[0] = i;
        if (players[size_t(i)] == stick_player::second) out[1] = i;
    }
    return out;
}

int joystick_button_from_text(const std::string& text, int button_count)
{
    // Rejecting more than nine characters keeps stoi within int range, and a lone sign is
    // rejected. With 12 buttons: "3" gives 2, "+7" gives 6, "40" gives 11, and "0" or "-5" gives
    // -1.
    if (text.empty() || text.size() > 9) return -1;
    size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
    if (i == text.size()) return -1;
    for (size_t k = i; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9') return -1;
    const int n = std::stoi(text) - 1;
    return std::max(-1, std::min(n, button_count - 1));
}

std::string joystick_button_text(int button) { return button < 0 ? "" : std::to_string(button + 1); }

int highest_held_button(int button_count, const std::function<bool(int button)>& down)
{
    // Scanning from the top makes the highest held button win; with buttons 2 and 5 held, the
    // result is 5.
    for (int b = button_count - 1; b >= 0; --b)
        if (down(b)) return b;
    return -1;
}

screen_column audio_column(const std::string& language, int ui_width)
{
    const int e = language == "english" ? 380 : 480;
    // At 640 wide, English gives a left edge of 320 - 190 = 130.
    return {ui_width / 2 - e / 2, e};
}

screen_column controls_column(const std::string& language, int ui_width)
{
    const int width = language == "english" ? 440 : 520;
    return {ui_width / 2 - width / 2, width};
}

int controls_key_box_x(const screen_column& column, int player)
{
    const int right = column.left + column.width;
    // For a column right edge r, the boxes sit at r - 280 and r - 136: 2 * 136 + 8 separates
    // player 0's box end from player 1's start by 8.
    return player == 0 ? right - 2 * k_key_box_width - 8 : right - k_key_box_width;
}

screen_column joystick_column(const std::string& language, int ui_width)
{
    const int width = language == "english" ? 400 : 485;
    return {ui_width / 2 - width / 2, width};
}

int joystick_widget_x(const screen_column& column, int stick)
{
    // For a 640-wide English column (120 to 520), stick 0 sits at 350 and stick 1 at 444; stick
    // 1's 52-wide button boxes end at 496.
    return column.left + column.width - (stick == 0 ? 170 : 76);
}
