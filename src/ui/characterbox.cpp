/*
 * Shows a player's character in a bordered scene that the user turns by dragging with button 1. In
 * plain mode the drag turns it about the y axis; in trackball mode the pointer's arc over a
 * virtual hemisphere turns it about any axis. In spin mode, a release soon after a large enough
 * step keeps reapplying that step on every update.
 */
#include "ui/characterbox.h"

#include "core/debug.h"
#include "physics/s_player.h"
#include "ui/characterbox_draw.h"

#include <cmath>

namespace {

constexpr float k_border = 4;
constexpr double k_still_time = 0.1;
constexpr float k_spin_threshold = 0.1f;
constexpr int k_key_tab = 9, k_key_return = 13;
constexpr int k_key_up = 273, k_key_down = 274, k_key_right = 275, k_key_left = 276;

bool usable(const characterbox_t* cb) { return cb->active && cb->visible; }

// The pointer over the box mapped onto the unit hemisphere facing the viewer.
vector pointer_vector(const characterbox_t* cb, float px, float py)
{
    // The box maps to -1..1 on each axis, so the centre gives (0, 0, 1). A corner gives (1, 1)
    // with r = 2, lies outside the circle, and is scaled onto its rim at about (0.707, 0.707, 0).
    vector v{2 * (px - cb->x) / cb->width - 1, 2 * (py - cb->y) / cb->height - 1, 0};
    const float r = v.x * v.x + v.y * v.y;
    if (r > 1) {
        const float len = std::sqrt(r);
        v.x /= len;
        v.y /= len;
    } else {
        v.z = std::sqrt(1 - r);
    }
    return v;
}

void apply_step(characterbox_t* cb, quaternion step, float angle)
{
    // Steps are applied on the left and the result is renormalised against drift; the step, its
    // angle and its time are kept for spinning and for the still check.
    cb->orientation = multiply_quaternions(step, cb->orientation);
    normalize_quaternion(&cb->orientation);
    cb->last_step = step;
    cb->last_angle = angle;
    cb->last_step_time = ui_widget_time();
    ui_set_dirty();
}

void drag_to(characterbox_t* cb, float px, float py)
{
    if (!cb->trackball) {
        // Plain mode: the angle is twice the horizontal pixel change, in the degrees the trackball
        // branch also produces, so moving 10 pixels right turns 20 degrees about y.
        const float angle = 2 * (px - cb->last_x);
        cb->last_x = px;
        if (angle != 0) apply_step(cb, make_rotation_about_vector_quaternion({0, 1, 0}, angle), angle);
        return;
    }
    const vector v = pointer_vector(cb, px, py);
    vector axis = cross_product(cb->last_pointer, v);
    // Clamped because rounding can push the dot product of two unit vectors just past 1 in size,
    // where acos is undefined.
    const float d = std::clamp(dot_product(cb->last_pointer, v), -1.0f, 1.0f);
    cb->last_pointer = v;
    // The arc between the two pointer vectors, turned about their common normal.
    const float angle = static_cast<float>(std::acos(d) * 57.29577951308232);
    // Identical pointer vectors give a zero axis, so no step is applied and the stored last step
    // stays as it was.
    if (normalize_vector(&axis) <= 0 || angle == 0) return;
    apply_step(cb, make_rotation_about_vector_quaternion(axis, angle), angle);
}

bool characterbox_motion(characterbox_t* cb, int x, int y)
{
    const float px = static_cast<float>(x), py = static_cast<float>(y);
    // The drag is applied before the active and visible check and wherever the pointer is, so a
    // drag that leaves the box keeps turning the character.
    if (cb->dragging) drag_to(cb, px, py);
    if (!usable(cb)) return false;
    return widget_track_hover(cb, "characterbox", x, y);
}

bool characterbox_press(characterbox_t* cb, int button, int x, int y)
{
    const float px = static_cast<float>(x), py = static_cast<float>(y);
    if (button != 1 || !cb->active || !cb->inside(px, py)) return false;
    print_debug(DEBUG_UI, "mousedown event received by characterbox");
    // A second press while dragging changes nothing. Otherwise any spin stops, and both last_x and
    // last_pointer are recorded, so either rotation mode can follow.
    if (cb->dragging) return false;
    cb->dragging = true;
    cb->spinning = false;
    cb->last_angle = 0;
    cb->last_step_time = ui_widget_time();
    cb->last_x = px;
    cb->last_pointer = pointer_vector(cb, px, py);
    return false;
}

bool characterbox_release(characterbox_t* cb, int button)
{
    if (button != 1 || !cb->active || !cb->dragging) return false;
    // Updating first zeroes last_angle when the pointer rested longer than k_still_time, so only a
    // release during motion above k_spin_threshold starts a spin.
    characterbox_update(cb);
    cb->dragging = false;
    if (cb->spin_mode && std::fabs(cb->last_angle) > k_spin_threshold) cb->spinning = true;
    return false;
}

int characterbox_key(characterbox_t* cb, int key, bool release)
{
    if (!usable(cb)) return 1;
    if (release) return 0;
    switch (key) {
    // p toggles spin mode, and switching it off stops any spin; t swaps the rotation mode and
    // resets to the identity orientation.
    case 'p':
    case 'P':
        cb->spin_mode = !cb->spin_mode;
        if (!cb->spin_mode) cb->spinning = false;
        return 0;
    case 't':
    case 'T':
        cb->trackball = !cb->trackball;
        cb->orientation = {0, 0, 0, 1};
        cb->spinning = false;
        ui_set_dirty();
        return 0;
    case k_key_up:
    case k_key_left:
        return 2;
    case k_key_down:
    case k_key_right:
    case k_key_tab:
    case k_key_return:
        return 1;
    default:
        return 0;
    }
}

void characterbox_draw(characterbox_t* cb, bool focused)
{
    if (!cb->visible) return;
    // Each draw advances any spin by one step, so the spin speed follows the draw rate.
    characterbox_update(cb);
    const float x1 = cb->x + cb->width, y1 = cb->y + cb->height;
    widget_draw_frame(cb, x1, k_border, widget_frame_colour(cb, focused));
    if (!cb->player) return;
    const float iw = cb->width - 2 * k_border, ih = cb->height - 2 * k_border;
    ui_get_painter().scene(cb->x + k_border, cb->y + k_border, x1 - k_border, y1 - k_border,
            [cb, iw, ih] { characterbox_draw_player(cb->player, cb->orientation, iw, ih); });
}

}  // namespace

std::unique_ptr<characterbox_t> characterbox_create(float x, float y, float width, float height)
{
    auto cb = std::make_unique<characterbox_t>();
    cb->place(x, y, width, height);
    widget_handlers h;
    h.motion = [](ui_widget* w, int x, int y) { return characterbox_motion(static_cast<characterbox_t*>(w), x, y); };
    h.press = [](ui_widget* w, int btn, int x, int y) {
        return characterbox_press(static_cast<characterbox_t*>(w), btn, x, y);
    };
    h.release = [](ui_widget* w, int btn, int, int) {
        return characterbox_release(static_cast<characterbox_t*>(w), btn);
    };
    h.key = [](ui_widget* w, int key, bool, bool release, int, int) {
        return characterbox_key(static_cast<characterbox_t*>(w), key, release);
    };
    h.draw = [](ui_widget* w, bool focused) { characterbox_draw(static_cast<characterbox_t*>(w), focused); };
    h.can_focus = [](ui_widget* w) { return usable(static_cast<characterbox_t*>(w)); };
    add_widget(cb.get(), std::move(h));
    return cb;
}

void characterbox_set_character(characterbox_t* cb, s_player* player)
{
    // Keeps an s_ref to the player beside the raw pointer used for drawing; a null player leaves
    // only the frame drawn.
    cb->player_ref = s_ref<s_object>(player);
    cb->player = player;
    ui_set_dirty();
}

void characterbox_update(characterbox_t* cb)
{
    const double now = ui_widget_time();
    if (cb->spinning) {
        cb->orientation = multiply_quaternions(cb->last_step, cb->orientation);
        normalize_quaternion(&cb->orientation);
        ui_set_dirty();
    }
    if (cb->dragging && now - cb->last_step_time > k_still_time) cb->last_angle = 0;
}
