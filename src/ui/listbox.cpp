/*
 * Builds list-box widgets: a framed text field registered through add_widget, plus two arrow
 * buttons it owns whose click callbacks step the current index. The item count, text function and
 * current index live on listbox_t. step, listbox_set_item_list and listbox_set_current_item each
 * change the index and then call update_arrows, which enables an arrow only when a further step in
 * its direction is possible. geometry_changed re-places the arrows when the box moves, and
 * flags_changed re-enables them when its flags change.
 */
#include "ui/listbox.h"

#include "ui/arrow_buttons.h"

namespace {

constexpr float k_arrow_area = 36, k_border = 4, k_padding = 8, k_arrow_spacing = 4;
constexpr int k_key_tab = 9, k_key_return = 13;
constexpr int k_key_up = 273, k_key_down = 274, k_key_right = 275, k_key_left = 276;

// The arrows scale with the box height: a 44-unit-high box gets arrows 27 wide and 15 high.
float arrow_width(const listbox_t* lb) { return lb->height * 27 / 44; }
float arrow_height(const listbox_t* lb) { return lb->height * 15 / 44; }

bool usable(const listbox_t* lb) { return lb->active && lb->visible && lb->enabled; }
bool at_head(const listbox_t* lb) { return lb->current <= 0; }
// With no items (current -1), both ends count as reached, so neither arrow is enabled and step
// does nothing.
bool at_tail(const listbox_t* lb) { return lb->current < 0 || lb->current >= lb->item_count - 1; }

void update_arrows(listbox_t* lb)
{
    inner_button_follow(lb->up_button.get(), lb, lb->enabled && !at_head(lb));
    inner_button_follow(lb->down_button.get(), lb, lb->enabled && !at_tail(lb));
}

void place_arrows(listbox_t* lb)
{
    const float aw = arrow_width(lb), ah = arrow_height(lb);
    // The arrows share the box's right edge and sit on either side of its vertical middle, 4 units
    // apart. For y 100 and height 44, mid is 122, so the up arrow starts at 124 and the down arrow
    // spans 105 to 120.
    const float ax = lb->x + lb->width - aw, mid = lb->y + lb->height / 2;
    for (button_t* b : {lb->up_button.get(), lb->down_button.get()}) {
        b->x = ax;
        b->width = aw;
        b->height = ah;
    }
    lb->up_button->y = mid + k_arrow_spacing / 2;
    lb->down_button->y = mid - k_arrow_spacing / 2 - ah;
}

// Moves one item back or on, updates the arrows, then tells the owner.
void step(listbox_t* lb, int delta)
{
    // A step past either end is refused, so the callback runs only when the index really changes.
    if (delta < 0 ? at_head(lb) : at_tail(lb)) return;
    lb->current += delta;
    update_arrows(lb);
    ui_set_dirty();
    if (listbox_change_cb_t cb = lb->change_cb) cb(lb, lb->change_userdata);
}

int listbox_key(listbox_t* lb, int key, bool release)
{
    if (!usable(lb)) return 1;
    switch (key) {
    case k_key_up:
    case k_key_down: {
        button_t* arrow = key == k_key_up ? lb->up_button.get() : lb->down_button.get();
        // The matching arrow is highlighted while the key is down and cleared on release; the step
        // itself happens only on the press.
        button_set_highlight(arrow, !release);
        if (!release) step(lb, key == k_key_up ? -1 : 1);
        return 0;
    }
    case k_key_right:
        // Right, Tab and Return return 1 on press and Left returns 2; the header describes these
        // as moving the focus to the next and previous widget. Their releases return 0.
        return release ? 0 : 1;
    case k_key_left:
        return release ? 0 : 2;
    case k_key_tab:
    case k_key_return:
        return release ? 0 : 1;
    default:
        return 0;
    }
}

void listbox_draw(listbox_t* lb, bool focused)
{
    // The frame stops 36 units short of the right edge, which is the strip where the arrows are
    // placed.
    const float x1 = lb->x + lb->width - k_arrow_area, y1 = lb->y + lb->height;
    widget_draw_frame(lb, x1, k_border, widget_frame_colour(lb, focused));
    // A disabled box, an empty one, or one with no text function shows only its frame.
    if (!lb->enabled || lb->current < 0 || !lb->item_text) return;
    ui_painter& p = ui_get_painter();
    // Clipping just inside the border keeps a long item text from running into the arrow strip.
    p.push_clip(lb->x + k_border, lb->y + k_border, x1 - k_border, y1 - k_border);
    widget_draw_label("listbox", lb->font_binding.c_str(), lb->item_text(lb->current), lb->x + k_border + k_padding,
                      lb->y, lb->height, 1);
    p.pop_clip();
}

}  // namespace

void listbox_t::geometry_changed() { place_arrows(this); }

void listbox_t::flags_changed() { update_arrows(this); }

std::unique_ptr<listbox_t> listbox_create(float x, float y, float width, float height, const char* font_binding,
                                          int item_count, listbox_item_text_func_t item_text)
{
    auto lb = std::make_unique<listbox_t>();
    lb->place(x, y, width, height);
    lb->font_binding = font_binding ? font_binding : "";
    widget_handlers h;
    h.motion = [](ui_widget* w, int x, int y) {
        auto* lb = static_cast<listbox_t*>(w);
        if (!usable(lb)) return false;
        return widget_track_hover(lb, "listbox", x, y);
    };
    h.key = [](ui_widget* w, int key, bool, bool release, int, int) {
        return listbox_key(static_cast<listbox_t*>(w), key, release);
    };
    h.draw = [](ui_widget* w, bool focused) { listbox_draw(static_cast<listbox_t*>(w), focused); };
    h.can_focus = [](ui_widget* w) { return usable(static_cast<listbox_t*>(w)); };
    add_widget(lb.get(), std::move(h));

    // The arrows are registered after the list box, so they are drawn over its frame.
    lb->up_button = arrow_button_create(0, 0, 0, 0, "listbox_arrows", true);
    lb->down_button = arrow_button_create(0, 0, 0, 0, "listbox_arrows", false);
    // The click callbacks capture the raw pointer. It stays valid after lb is returned to the
    // caller, because moving a unique_ptr does not move the object it owns.
    listbox_t* raw = lb.get();
    button_set_click_event_cb(lb->up_button.get(), [raw](button_t*, void*) { step(raw, -1); }, nullptr);
    button_set_click_event_cb(lb->down_button.get(), [raw](button_t*, void*) { step(raw, 1); }, nullptr);
    // The arrows are laid out first, then setting the list sets the index and lets update_arrows
    // decide which arrows are enabled.
    place_arrows(raw);
    listbox_set_item_list(raw, item_count, std::move(item_text));
    return lb;
}

void listbox_set_item_list(listbox_t* lb, int item_count, listbox_item_text_func_t item_text)
{
    // A negative count is treated as 0, so current becomes -1 and both arrows are disabled.
    lb->item_count = item_count > 0 ? item_count : 0;
    lb->item_text = std::move(item_text);
    lb->current = lb->item_count > 0 ? 0 : -1;
    update_arrows(lb);
    ui_set_dirty();
}

listbox_item_text_func_t listbox_default_list_elem_to_string_func(std::vector<std::string> items)
{
    // The vector is copied into the lambda. Any index outside it returns an empty string rather
    // than reading out of range.
    return [items = std::move(items)](int index) {
        return index >= 0 && static_cast<size_t>(index) < items.size() ? items[static_cast<size_t>(index)]
                                                                        : std::string();
    };
}

int listbox_get_current_item(const listbox_t* lb) { return lb->current; }

void listbox_set_current_item(listbox_t* lb, int index)
{
    // Out-of-range indices, including -1, leave the current item unchanged. Unlike step, this
    // never calls the change callback.
    if (index < 0 || index >= lb->item_count) return;
    lb->current = index;
    update_arrows(lb);
    ui_set_dirty();
}

void listbox_set_item_change_event_cb(listbox_t* lb, listbox_change_cb_t cb, void* userdata)
{
    lb->change_cb = std::move(cb);
    lb->change_userdata = userdata;
}
