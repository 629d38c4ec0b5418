// The course editor's settings and its key table, free of OpenGL and objects.
//
// editor_settings holds what persists from one editing period to the next
// (the s_editor properties); editor_input what one period's keys and buttons
// hold. editor_key applies one key event to both and answers the command the
// editor itself must carry out (writing files, racing, leaving...). Keys are
// the window system's codes: letters arrive lower-case unless the left Shift
// is held (then "W" flies nowhere), special keys carry SDL's numbers.
#pragma once

#include <array>
#include <optional>
#include <string>

enum class edit_mode { object, vertex, paint_height, smooth_height, paint_texture, make_nice };
enum class draw_style { polygons, wireframe, both, contour, texture };

constexpr int k_blur_min = 1, k_blur_max = 20;
constexpr int k_edit_area_min = 1, k_edit_area_max = 20;
constexpr int k_display_area_min = 2, k_display_area_max = 1000;

struct editor_settings {
    bool draw_bounding_volumes = false;
    bool help_display = false;
    int velocity_multiplier = 4;
    bool follow_terrain = true;
    bool vertex_display = false;
    int vertex_display_area = 20;
    int vertex_edit_area = 2;
    bool flat_modification_space = false;
    int blur_filter_size = 2;
    edit_mode mode = edit_mode::object;
    draw_style style = draw_style::polygons;
    bool auto_adjust_item_heights = true;
    bool auto_recompute_error = true;
    bool reset_point_display = true;
    bool draw_animation_nodes = true;
    bool draw_collidables = false;
};

// Object motion rates while keys are held: translation (units per second
// per velocity step), rotation (about x, y, z) and scale factors.
struct object_motion {
    std::array<float, 3> translate{0, 0, 0};
    std::array<float, 3> rotate{0, 0, 0};
    std::array<float, 3> scale{1, 1, 1};
    void clear() { *this = object_motion{}; }
};

struct editor_input {
    bool forward = false, back = false, left = false, right = false;  // flying
    bool shift = false, control = false;
    bool boundary_drawing = false;
    object_motion motion;
};

// What a key asks of the editor beyond the settings and input it changed.
enum class editor_command {
    none, write_elevation, write_terrain, reload, play, screenshot, unpick_vertices, delete_object,
    toggle_reflection, create_player, leave, toggle_console, blur_changed, forget_boundary_point
};

// Applies a key press or release; returns the command to carry out.
editor_command editor_key(editor_settings& settings, editor_input& input, int key, bool special, bool release);

// The names scripts use, and the lookups that ignore case (none for an unknown name).
const char* edit_mode_name(edit_mode mode);
const char* draw_style_name(draw_style style);
std::optional<edit_mode> edit_mode_from_name(const std::string& name);
std::optional<draw_style> draw_style_from_name(const std::string& name);

// Key codes of the special keys the editor uses (SDL 1.2 key symbols).
namespace editor_keycode {
constexpr int kp0 = 256, kp_minus = 269, kp_plus = 270;
constexpr int up = 273, down = 274, right = 275, left = 276, page_up = 280, page_down = 281;
constexpr int f10 = 291;
constexpr int right_shift = 303, left_shift = 304, right_ctrl = 305, left_ctrl = 306;
constexpr int backspace = 8, escape = 27, del = 127;
}
