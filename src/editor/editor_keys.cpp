/*
 * Turns the editor's key presses and releases into changes to editor_settings and editor_input,
 * returning an editor_command that the caller carries out. Held keys set state on press and clear
 * it on release: WASD, the arrows, the keypad's rotation and scale, Shift and Control. Toggles,
 * size steps and commands act on the press only. Special key codes go through special_key, and
 * ordinary characters are handled in editor_key. The name tables convert modes and styles to
 * display names and back, using the enum value as the table index.
 */
#include "editor/editor_keys.h"

#include <algorithm>
#include <strings.h>

namespace {

namespace kc = editor_keycode;

// The order must match edit_mode's values, because edit_mode_name indexes this table with
// int(mode) and edit_mode_from_name returns the index it matched.
constexpr const char* k_mode_names[] = {"Object", "Vertex", "Paint Height", "Smooth Height", "Paint Texture",
                                        "Make Nice"};
constexpr const char* k_style_names[] = {"Polygons", "Wireframe", "Both", "Contour", "Texture"};

// The held keys of the keypad: rotation about an axis, or with Control that axis's scale.
bool keypad_rotation(editor_input& in, int key, bool release)
{
    // Only keypad 4–9 are handled here. Scale reads 1.4 or 0.6 while the key is held and returns
    // to 1 on release; rotation reads ±1 and returns to 0.
    const int k = key - kc::kp0;
    if (k < 4 || k > 9) return false;
    const int axis = (k - 4) % 3;   // 4, 7 → x; 5, 8 → y; 6, 9 → z
    const bool plus = k >= 7;
    if (in.control) in.motion.scale[size_t(axis)] = release ? 1.0f : (plus ? 1.4f : 0.6f);
    else in.motion.rotate[size_t(axis)] = release ? 0.0f : (plus ? 1.0f : -1.0f);
    return true;
}

void arrow(editor_settings& s, editor_input& in, int key, bool release)
{
    // In object mode the arrows drive x and z translation of the motion; in the other modes they
    // set the same walking flags as WASD.
    const float on = release ? 0.0f : 1.0f;
    if (s.mode == edit_mode::object) {
        if (key == kc::up) in.motion.translate[2] = -on;
        if (key == kc::down) in.motion.translate[2] = on;
        if (key == kc::right) in.motion.translate[0] = on;
        if (key == kc::left) in.motion.translate[0] = -on;
        return;
    }
    if (key == kc::up) in.forward = !release;
    if (key == kc::down) in.back = !release;
    if (key == kc::right) in.right = !release;
    if (key == kc::left) in.left = !release;
}

editor_command special_key(editor_settings& s, editor_input& in, int key, bool release)
{
    if (key == kc::left_shift || key == kc::right_shift) {
        in.shift = !release;
        return editor_command::none;
    }
    // Motion is cleared on every Control change, so a keypad key held across the change stops
    // instead of switching between rotating and scaling.
    if (key == kc::left_ctrl || key == kc::right_ctrl) {
        in.control = !release;
        in.motion.clear();
        return editor_command::none;
    }
    // Every code from up to left counts as an arrow.
    if (key >= kc::up && key <= kc::left) {
        arrow(s, in, key, release);
        return editor_command::none;
    }
    if (keypad_rotation(in, key, release)) return editor_command::none;
    // Keypad plus and minus scale all three axes together when Control is held, and otherwise
    // translate vertically.
    if (key == kc::kp_minus || key == kc::kp_plus) {
        const bool plus = key == kc::kp_plus;
        if (in.control) in.motion.scale.fill(release ? 1.0f : (plus ? 1.4f : 0.6f));
        else in.motion.translate[1] = release ? 0.0f : (plus ? 1.0f : -1.0f);
        return editor_command::none;
    }
    // The remaining special keys act on press only.
    if (release) return editor_command::none;
    switch (key) {
    // Keypad 2 and 3 step the vertex display area by 2, kept within its limits.
    case kc::kp0 + 2: s.vertex_display_area = std::max(k_display_area_min, s.vertex_display_area - 2); break;
    case kc::kp0 + 3: s.vertex_display_area = std::min(k_display_area_max, s.vertex_display_area + 2); break;
    // Blur size changes return blur_changed so the caller can react to the new size.
    case kc::page_up:
        s.blur_filter_size = std::min(k_blur_max, s.blur_filter_size + 1);
        return editor_command::blur_changed;
    case kc::page_down:
        s.blur_filter_size = std::max(k_blur_min, s.blur_filter_size - 1);
        return editor_command::blur_changed;
    case kc::f10: return editor_command::toggle_console;
    default: break;
    }
    return editor_command::none;
}

} // namespace

editor_command editor_key(editor_settings& s, editor_input& in, int key, bool special, bool release)
{
    if (special) return special_key(s, in, key, release);
    switch (key) {
    // WASD are held keys, set on press and cleared on release.
    case 'w': in.forward = !release; return editor_command::none;
    case 's': in.back = !release; return editor_command::none;
    case 'a': in.left = !release; return editor_command::none;
    case 'd': in.right = !release; return editor_command::none;
    default: break;
    }
    if (release) return editor_command::none;
    switch (key) {
    // The edit area steps by one and stays within its limits.
    case ',': s.vertex_edit_area = std::clamp(s.vertex_edit_area - 1, k_edit_area_min, k_edit_area_max); break;
    case '.': s.vertex_edit_area = std::clamp(s.vertex_edit_area + 1, k_edit_area_min, k_edit_area_max); break;
    // Keys '1' to '5' give multipliers 1, 2, 4, 8 and 16.
    case '1': case '2': case '3': case '4': case '5': s.velocity_multiplier = 1 << (key - '1'); break;
    case 'o':
        // Make Nice is left out of the cycle: only edit_mode selects it.
        s.mode = edit_mode((int(s.mode) + 1) % int(edit_mode::make_nice));
        in.motion.clear();
        break;
    // The cycle wraps before texture, so 'p' never selects the Texture style.
    case 'p': s.style = draw_style((int(s.style) + 1) % int(draw_style::texture)); break;
    case 'b': s.draw_bounding_volumes = !s.draw_bounding_volumes; break;
    case 'i': s.draw_collidables = !s.draw_collidables; break;
    case 'f': s.follow_terrain = !s.follow_terrain; break;
    case 'h': s.help_display = !s.help_display; break;
    case 'u': s.flat_modification_space = !s.flat_modification_space; break;
    case 'v': s.vertex_display = !s.vertex_display; break;
    case 'x': s.draw_animation_nodes = !s.draw_animation_nodes; break;
    case 'l':
        // Toggling boundary drawing also asks the caller to forget the pending boundary point.
        in.boundary_drawing = !in.boundary_drawing;
        return editor_command::forget_boundary_point;
    case 'm': return editor_command::toggle_reflection;
    case 'c': return editor_command::create_player;
    case 'e': return editor_command::write_elevation;
    case 't': return editor_command::write_terrain;
    case 'r': return editor_command::reload;
    case 'g': return editor_command::play;
    case '=': return editor_command::screenshot;
    case ' ': return editor_command::unpick_vertices;
    case kc::backspace: case kc::del: return editor_command::delete_object;
    case kc::escape: return editor_command::leave;
    default: break;
    }
    return editor_command::none;
}

const char* edit_mode_name(edit_mode mode) { return k_mode_names[int(mode)]; }
const char* draw_style_name(draw_style style) { return k_style_names[int(style)]; }

std::optional<edit_mode> edit_mode_from_name(const std::string& name)
{
    // The match ignores case; 6 and 5 are the sizes of the two name tables.
    for (int i = 0; i < 6; ++i)
        if (strcasecmp(name.c_str(), k_mode_names[i]) == 0) return edit_mode(i);
    return std::nullopt;
}

std::optional<draw_style> draw_style_from_name(const std::string& name)
{
    for (int i = 0; i < 5; ++i)
        if (strcasecmp(name.c_str(), k_style_names[i]) == 0) return draw_style(i);
    return std::nullopt;
}
