/*
 * Implements the check box widget: checkbox_create places it and registers motion, press, key,
 * draw and focus handlers, each casting the widget back to checkbox_t. Clicks and the toggle keys
 * go through checkbox_toggle, which flips the value, marks the interface dirty and runs the change
 * callback, while checkbox_set_current_value changes the value without the callback. Motion, keys
 * and focus respond only while the box is active, visible and enabled; a press needs it active and
 * enabled.
 */
#include "ui/checkbox.h"

#include "core/debug.h"

namespace {

constexpr int k_key_tab = 9, k_key_return = 13, k_key_space = 32;
constexpr int k_key_up = 273, k_key_down = 274, k_key_right = 275, k_key_left = 276;

bool usable(const checkbox_t* cb) { return cb->active && cb->visible && cb->enabled; }

// Up returns 2; Down, Tab and Return return 1, as does an unusable box; every release returns 0,
// so each key acts only on its press.
int checkbox_key(checkbox_t* cb, int key, bool release)
{
    if (!usable(cb)) return 1;
    switch (key) {
    case k_key_up:
        return release ? 0 : 2;
    case k_key_down:
        return release ? 0 : 1;
    case k_key_left:
    case k_key_right:
    case k_key_space:
        if (!release) checkbox_toggle(cb);
        return 0;
    case k_key_tab:
    case k_key_return:
        return release ? 0 : 1;
    default:
        return 0;
    }
}

void checkbox_draw(checkbox_t* cb, bool focused)
{
    if (!cb->visible) return;
    ui_painter& p = ui_get_painter();
    // Disabled boxes are drawn at half alpha; both textures stretch over the whole rectangle with
    // the full texture.
    const ui_colour colour{1, 1, 1, cb->enabled ? 1.0f : 0.5f};
    const float x1 = cb->x + cb->width, y1 = cb->y + cb->height;
    const char* box = focused ? "checkbox_box_sel" : "checkbox_box";
    // A missing texture only warns and drawing goes on; the tick is drawn only while checked.
    if (!p.image(box, cb->x, cb->y, x1, y1, 0, 0, 1, 1, colour)) widget_warn_missing_texture("checkbox", box);
    if (cb->value && !p.image("checkbox_check", cb->x, cb->y, x1, y1, 0, 0, 1, 1, colour))
        widget_warn_missing_texture("checkbox", "checkbox_check");
}

}  // namespace

std::unique_ptr<checkbox_t> checkbox_create(float x, float y, float width, float height)
{
    auto cb = std::make_unique<checkbox_t>();
    cb->place(x, y, width, height);
    widget_handlers h;
    h.motion = [](ui_widget* w, int x, int y) {
        auto* cb = static_cast<checkbox_t*>(w);
        return usable(cb) && cb->inside(static_cast<float>(x), static_cast<float>(y));
    };
    h.press = [](ui_widget* w, int button, int x, int y) {
        auto* cb = static_cast<checkbox_t*>(w);
        // Only button 1 inside the box toggles it, and the handler returns false in every case.
        if (button != 1 || !cb->active || !cb->enabled || !cb->inside(static_cast<float>(x), static_cast<float>(y)))
            return false;
        print_debug(DEBUG_UI, "clicked in checkbox");
        checkbox_toggle(cb);
        return false;
    };
    h.key = [](ui_widget* w, int key, bool, bool release, int, int) {
        return checkbox_key(static_cast<checkbox_t*>(w), key, release);
    };
    h.draw = [](ui_widget* w, bool focused) { checkbox_draw(static_cast<checkbox_t*>(w), focused); };
    h.can_focus = [](ui_widget* w) { return usable(static_cast<checkbox_t*>(w)); };
    add_widget(cb.get(), std::move(h));
    return cb;
}

void checkbox_set_item_change_event_cb(checkbox_t* cb, checkbox_change_cb_t func, void* userdata)
{
    cb->change_cb = std::move(func);
    cb->change_userdata = userdata;
}

bool checkbox_get_current_value(const checkbox_t* cb) { return cb->value; }

void checkbox_set_current_value(checkbox_t* cb, bool value)
{
    cb->value = value;
    ui_set_dirty();
}

void checkbox_toggle(checkbox_t* cb)
{
    cb->value = !cb->value;
    print_debug(DEBUG_UI, "checkbox value: %d", cb->value ? 1 : 0);
    ui_set_dirty();
    // The callback is copied before being called, so it may replace or clear change_cb without
    // destroying the function that is running.
    if (checkbox_change_cb_t f = cb->change_cb) f(cb, cb->change_userdata);
}
