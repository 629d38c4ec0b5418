// The decisions of the configuration and pause screens, kept apart from their
// widgets and drawing so they can be checked without a window: the button
// stack of the configuration menu, which screens count as settings screens,
// the graphics check boxes a display allows, the resolution and colour-depth
// lists of the video screen and the rule against one key serving two bindings.
//
// Everything here is a pure function of its arguments. Mode numbers are those
// of platform/game_mode.h.
#pragma once

#include <array>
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
