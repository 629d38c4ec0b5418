/*
 * Builds key-box widgets and registers their motion, press, key, draw and focus handlers through
 * add_widget. The handlers share one piece of state, the editing flag. A left click inside the box
 * or Return sets it. The next key press clears it and stores that key through
 * keybox_set_current_value. Pointer motion that leaves the box clears it without changing the key.
 * Drawing reads the same flag to blink the frame and to hide the key name while a key is awaited.
 */
#include "ui/keybox.h"

#include "platform/keyboard.h"

#include <cmath>

namespace {

constexpr float k_border = 4, k_padding = 8;
constexpr int k_key_tab = 9, k_key_return = 13, k_key_escape = 27;
constexpr int k_key_up = 273, k_key_down = 274;

// Key input and focus require both active and visible; enabled plays no part for key boxes.
bool usable(const keybox_t* kb) { return kb->active && kb->visible; }

// Marks the interface dirty only on a real change, so repeated clears from motion outside the box
// do not mark it again.
void set_editing(keybox_t* kb, bool on)
{
    if (kb->editing == on) return;
    kb->editing = on;
    ui_set_dirty();
}

int keybox_key(keybox_t* kb, int key, bool release)
{
    if (!usable(kb)) return 1;
    // Releases do nothing, so the key that ends editing is taken on its press and its release
    // changes nothing further.
    if (release) return 0;
    if (kb->editing) {
        set_editing(kb, false);
        // Any key pressed while editing becomes the value, with Escape stored as 0. The flag is
        // cleared first, so the change callback sees a box that is no longer editing.
        keybox_set_current_value(kb, key == k_key_escape ? 0 : key);
        return 0;
    }
    // Up returns 2, and Down or Tab return 1, the same codes listbox.cpp returns for Left and
    // Right; every other key returns 0.
    switch (key) {
    case k_key_up:
        return 2;
    case k_key_down:
    case k_key_tab:
        return 1;
    case k_key_return:
        set_editing(kb, true);
        return 0;
    default:
        return 0;
    }
}

void keybox_draw(keybox_t* kb, bool focused)
{
    if (!kb->visible) return;
    ui_colour frame = widget_frame_colour(kb, focused);
    if (kb->editing) {
        // Blinks four times a second: opaque in the odd quarters of each second.
        const double t = ui_widget_time();
        // For example, t = 12.6 leaves a fraction of 0.6, and 0.6 times 4 floors to quarter 2,
        // which is even, so the frame is drawn at alpha 0.5.
        const int quarter = static_cast<int>(std::floor((t - std::floor(t)) * 4));
        frame = ui_colour_of(ui_highlight_colour, quarter % 2 == 1 ? 1.0f : 0.5f);
    }
    widget_draw_frame(kb, kb->x + kb->width, k_border, frame);
    // While editing, only the blinking frame is drawn and no key name is shown.
    if (kb->editing) return;
    widget_draw_label("keybox", kb->font_binding.c_str(), character_name(kb->key), kb->x + k_border + k_padding,
                      kb->y, kb->height, 1);
}

}  // namespace

std::unique_ptr<keybox_t> keybox_create(float x, float y, float width, float height, const char* font_binding, int key)
{
    auto kb = std::make_unique<keybox_t>();
    kb->place(x, y, width, height);
    kb->font_binding = font_binding ? font_binding : "";
    kb->key = key;
    widget_handlers h;
    h.motion = [](ui_widget* w, int x, int y) {
        auto* kb = static_cast<keybox_t*>(w);
        if (!usable(kb)) return false;
        const bool in = kb->inside(static_cast<float>(x), static_cast<float>(y));
        if (!in) set_editing(kb, false);
        return in;
    };
    h.press = [](ui_widget* w, int button, int x, int y) {
        auto* kb = static_cast<keybox_t*>(w);
        if (button == 1 && usable(kb) && kb->inside(static_cast<float>(x), static_cast<float>(y)))
            set_editing(kb, true);
        return false;
    };
    h.key = [](ui_widget* w, int key, bool, bool release, int, int) {
        return keybox_key(static_cast<keybox_t*>(w), key, release);
    };
    h.draw = [](ui_widget* w, bool focused) { keybox_draw(static_cast<keybox_t*>(w), focused); };
    h.can_focus = [](ui_widget* w) { return usable(static_cast<keybox_t*>(w)); };
    add_widget(kb.get(), std::move(h));
    return kb;
}

int keybox_get_current_value(const keybox_t* kb) { return kb->key; }

void keybox_set_current_value(keybox_t* kb, int key)
{
    kb->key = key;
    ui_set_dirty();
    if (keybox_change_cb_t cb = kb->change_cb) cb(kb, kb->change_userdata);
}

void keybox_set_item_change_event_cb(keybox_t* kb, keybox_change_cb_t cb, void* userdata)
{
    kb->change_cb = std::move(cb);
    kb->change_userdata = userdata;
}

bool keybox_is_editing(const keybox_t* kb) { return kb->editing; }
