/*
 * Builds slider widgets whose handlers, registered through add_widget, share value, min, max and a
 * dragging flag on slider_t. A press on the knob starts a drag. Later motion events turn the
 * pointer position into values, and a left-button release ends the drag. Presses beside the knob
 * and the Left and Right keys move by step, clamped to the range. All of these only mark the
 * interface dirty; confirm, reached through Tab or Return, is the only path to the change
 * callback.
 */
#include "ui/slider.h"

#include <algorithm>

namespace {

constexpr int k_key_tab = 9, k_key_return = 13;
constexpr int k_key_up = 273, k_key_down = 274, k_key_right = 275, k_key_left = 276;

// The knob's travel (width - 3h); 0 when the slider cannot show a range at all.
float travel(const slider_t* s)
{
    if (s->max <= s->min) return 0;
    return std::max(0.0f, s->width - 3 * s->height);
}

float knob_x(const slider_t* s)
{
    // The knob's left edge starts after the h-wide start cap. For x 0, width 300, height 20, range
    // 0 to 100 and value 50, travel is 240 and the knob starts at 20 + 120 = 140.
    const float t = travel(s);
    if (t <= 0) return s->x + s->height;
    return s->x + s->height + static_cast<float>(s->value - s->min) / static_cast<float>(s->max - s->min) * t;
}

// A tenth of the range, at least 1 so short ranges still move.
int step(const slider_t* s) { return std::max((s->max - s->min) / 10, 1); }

void increment(slider_t* s)
{
    // Steps come from integer division: a range of 0 to 25 steps by 2, and a range of 0 to 5 by 1.
    s->value = std::min(s->value + step(s), s->max);
    ui_set_dirty();
}

void decrement(slider_t* s)
{
    s->value = std::max(s->value - step(s), s->min);
    ui_set_dirty();
}

void confirm(slider_t* s)
{
    if (slider_change_cb_t cb = s->change_cb) cb(s, s->change_userdata);
}

bool slider_motion(slider_t* s, int px, int py)
{
    if (!s->active || !s->visible) return false;
    const bool in = widget_track_hover(s, "slider", px, py);
    const float t = travel(s);
    // A slider with no travel ignores dragging, so its value stays where it is.
    if (s->dragging && t > 0) {
        // The pointer is measured from the knob's centre at the start of travel, x + 1.5h. With x
        // 0, h 20 and travel 240, a pointer at 150 gives f = 120 / 240 = 0.5, which is 50 on a 0
        // to 100 range. The int cast truncates toward min.
        const float f = std::clamp((static_cast<float>(px) - (s->x + 1.5f * s->height)) / t, 0.0f, 1.0f);
        const int v = s->min + static_cast<int>(f * static_cast<float>(s->max - s->min));
        if (v != s->value) {
            s->value = v;
            ui_set_dirty();
        }
    }
    return in;
}

bool slider_press(slider_t* s, int button, int px, int py)
{
    // Only a left-button (1) press inside an active slider's box acts.
    if (button != 1 || !s->active || !s->inside(static_cast<float>(px), static_cast<float>(py))) return false;
    const float k = knob_x(s);
    // A press left of the knob steps down, a press on its h-wide square starts a drag, and a press
    // to its right steps up. The handler always returns false.
    if (static_cast<float>(px) < k)
        decrement(s);
    else if (static_cast<float>(px) <= k + s->height)
        s->dragging = true;
    else
        increment(s);
    return false;
}

int slider_key(slider_t* s, int key, bool release)
{
    // Up returns 2 and Down returns 1 on press, the same codes the list box uses for leaving the
    // widget; releases return 0.
    if (!s->active || !s->visible) return 1;
    switch (key) {
    case k_key_right:
        if (!release) increment(s);
        return 0;
    case k_key_left:
        if (!release) decrement(s);
        return 0;
    case k_key_up:
        return release ? 0 : 2;
    case k_key_down:
        return release ? 0 : 1;
    case k_key_tab:
    case k_key_return:
        if (release) return 0;
        // Tab and Return call the change callback on press and then return 1, as Down does.
        confirm(s);
        return 1;
    default:
        return 0;
    }
}

void slider_draw(slider_t* s, bool focused)
{
    ui_painter& p = ui_get_painter();
    // visible only changes the alpha here, so an invisible slider is still drawn at half opacity.
    const ui_colour colour{1, 1, 1, s->visible ? 1.0f : 0.5f};
    const float h = s->height, x = s->x, y = s->y, x1 = s->x + s->width;
    const float k = knob_x(s);
    struct piece {
        const char* binding;
        float x0, x1;
    };
    // The pieces are drawn in this order, so the caps go over the bar and the knob goes last, on
    // top of both.
    const piece pieces[] = {
        {"slider_bar", x + h, x1 - h},
        {"slider_start", x, x + h},
        {"slider_end", x1 - h, x1},
        {focused ? "slider_knob_sel" : "slider_knob", k, k + h},
    };
    for (const piece& pc : pieces)
        if (!p.image(pc.binding, pc.x0, y, pc.x1, y + h, 0, 0, 1, 1, colour))
            widget_warn_missing_texture("slider", pc.binding);
}

}  // namespace

std::unique_ptr<slider_t> slider_create(float x, float y, float width, float height, int value, int min, int max)
{
    auto s = std::make_unique<slider_t>();
    s->place(x, y, width, height);
    s->min = min;
    // max is raised to min when it is lower, so the bounds passed to std::clamp are always in
    // order.
    s->max = std::max(min, max);
    s->value = std::clamp(value, s->min, s->max);
    widget_handlers h;
    h.motion = [](ui_widget* w, int x, int y) { return slider_motion(static_cast<slider_t*>(w), x, y); };
    h.press = [](ui_widget* w, int btn, int x, int y) { return slider_press(static_cast<slider_t*>(w), btn, x, y); };
    h.release = [](ui_widget* w, int btn, int, int) {
        auto* s = static_cast<slider_t*>(w);
        // Only a left-button release on an active slider ends a drag; visibility does not matter
        // here.
        if (btn == 1 && s->active) s->dragging = false;
        return false;
    };
    h.key = [](ui_widget* w, int key, bool, bool release, int, int) {
        return slider_key(static_cast<slider_t*>(w), key, release);
    };
    h.draw = [](ui_widget* w, bool focused) { slider_draw(static_cast<slider_t*>(w), focused); };
    h.can_focus = [](ui_widget* w) {
        auto* s = static_cast<slider_t*>(w);
        return s->active && s->visible;
    };
    add_widget(s.get(), std::move(h));
    return s;
}

void slider_set_item_change_event_cb(slider_t* s, slider_change_cb_t cb, void* userdata)
{
    s->change_cb = std::move(cb);
    s->change_userdata = userdata;
}

int slider_get_value(const slider_t* s) { return s->value; }

void slider_set_value(slider_t* s, int value)
{
    s->value = std::clamp(value, s->min, s->max);
    ui_set_dirty();
}
