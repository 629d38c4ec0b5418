/*
 * Text box widget: textbox_create builds the record around an input string and registers motion,
 * key, draw, can_focus and unfocus handlers with the UI manager. Keys pass through textbox_key,
 * which returns the manager's focus-move code and, after an accepted edit, marks the interface
 * dirty and calls the change callback. textbox_draw paints frame and text, and the cursor bar only
 * while focused.
 */
#include "ui/textbox.h"

#include "core/debug.h"

#include <string>

namespace {

constexpr float k_border = 4, k_padding = 8, k_cursor_width = 2;
constexpr int k_key_tab = 9, k_key_return = 13;
constexpr int k_key_up = 273, k_key_down = 274;

// A box takes part in focus and input only while it is active, visible and enabled at once.
bool usable(const textbox_t* tb) { return tb->active && tb->visible && tb->enabled; }

void changed(textbox_t* tb)
{
    // The callback is copied before the call, so it may replace the callback or delete the box
    // without destroying the function that is running.
    if (textbox_change_cb_t cb = tb->change_cb) cb(tb, tb->change_userdata);
}

int textbox_key(textbox_t* tb, int key, bool special, bool release)
{
    // An unusable box hands the focus to the next widget instead of keeping the key.
    if (!usable(tb)) return 1;
    // Releases neither edit nor move the focus.
    if (release) return 0;
    if (key == k_key_up) return 2;
    if (key == k_key_down || key == k_key_tab || key == k_key_return) return 1;
    // Special keys (cursor movement) never reach the filter: it decides over characters only.
    if (!special && tb->keystroke_cb && !tb->keystroke_cb(tb, key, tb->keystroke_userdata)) return 0;
    // A nonzero result from the input string moves focus to the next widget, and no change is
    // reported.
    if (input_string_key_cb(tb->input.get(), key, special, release)) return 1;
    ui_set_dirty();
    changed(tb);
    return 0;
}

void textbox_draw(textbox_t* tb, bool focused)
{
    if (!tb->visible) return;
    ui_painter& p = ui_get_painter();
    const float x1 = tb->x + tb->width, y1 = tb->y + tb->height;
    widget_draw_frame(tb, x1, k_border, widget_frame_colour(tb, focused));
    const float left = tb->x + k_border + k_padding;
    const std::string text = input_string_get(tb->input.get());
    widget_draw_label("textbox", tb->font_binding.c_str(), text, left, tb->y, tb->height, tb->enabled ? 1.0f : 0.5f);
    if (!focused) return;
    int before = 0, ascent = 0, descent = 0;
    const size_t cursor = static_cast<size_t>(input_string_get_cursor_pos(tb->input.get()));
    // The bar sits after the text before the cursor: in "abc" with the cursor at 2 and "ab" 14
    // units wide, it starts 4 + 8 + 14 = 26 units right of the box.
    p.text_metrics(tb->font_binding.c_str(), std::string_view(text).substr(0, cursor), &before, &ascent, &descent);
    const float cx = left + static_cast<float>(before);
    p.rect(cx, tb->y, cx + k_cursor_width, y1, ui_colour_of(ui_highlight_colour));
}

}  // namespace

std::unique_ptr<textbox_t> textbox_create(float x, float y, float width, float height, const char* font_binding,
                                          const char* text, int max_len)
{
    auto tb = std::make_unique<textbox_t>();
    tb->place(x, y, width, height);
    tb->font_binding = font_binding ? font_binding : "";
    tb->input = input_string_new(max_len);
    input_string_set(tb->input.get(), text ? text : "");
    widget_handlers h;
    h.motion = [](ui_widget* w, int x, int y) {
        auto* tb = static_cast<textbox_t*>(w);
        if (!usable(tb)) return false;
        return widget_track_hover(tb, "textbox", x, y);
    };
    h.key = [](ui_widget* w, int key, bool special, bool release, int, int) {
        return textbox_key(static_cast<textbox_t*>(w), key, special, release);
    };
    h.draw = [](ui_widget* w, bool focused) { textbox_draw(static_cast<textbox_t*>(w), focused); };
    // Answering the focus question also stores the answer in hover as a side effect.
    h.can_focus = [](ui_widget* w) {
        auto* tb = static_cast<textbox_t*>(w);
        tb->hover = usable(tb);
        return tb->hover;
    };
    h.unfocus = [](ui_widget* w) {
        auto* tb = static_cast<textbox_t*>(w);
        print_debug(DEBUG_UI, "Textbox lost focus");
        tb->hover = false;
        ui_set_dirty();
        // Losing focus is reported as a change even when the text is the same.
        changed(tb);
    };
    add_widget(tb.get(), std::move(h));
    return tb;
}

const char* textbox_get_current_item(const textbox_t* tb) { return input_string_get(tb->input.get()); }

void textbox_set_current_item(textbox_t* tb, const char* text)
{
    input_string_set(tb->input.get(), text ? text : "");
    ui_set_dirty();
}

void textbox_set_item_change_event_cb(textbox_t* tb, textbox_change_cb_t cb, void* userdata)
{
    tb->change_cb = std::move(cb);
    tb->change_userdata = userdata;
}

void textbox_set_keystroke_event_cb(textbox_t* tb, textbox_keystroke_cb_t cb, void* userdata)
{
    tb->keystroke_cb = std::move(cb);
    tb->keystroke_userdata = userdata;
}
