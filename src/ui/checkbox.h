// Check boxes: the box texture ("checkbox_box", "checkbox_box_sel" when
// focused) with the tick ("checkbox_check") over it when checked.
//
// A click inside, space, left or right toggle it and call the change
// callback; checkbox_set_current_value sets the value silently. Up and down
// move the focus, Tab and Return move it on.
#pragma once

#include "ui/widget.h"

#include <functional>
#include <memory>

class checkbox_t;
// Called with the check box and the user value after the user toggled it.
using checkbox_change_cb_t = std::function<void(checkbox_t* cb, void* userdata)>;

class checkbox_t : public widget_base {
public:
    bool value = false;
    checkbox_change_cb_t change_cb;
    void* change_userdata = nullptr;
};

// An unchecked check box covering the rectangle.
std::unique_ptr<checkbox_t> checkbox_create(float x, float y, float width, float height);
// Sets the callback run on every toggle (empty: none).
void checkbox_set_item_change_event_cb(checkbox_t* cb, checkbox_change_cb_t func, void* userdata);
bool checkbox_get_current_value(const checkbox_t* cb);
// Sets the value without calling the change callback.
void checkbox_set_current_value(checkbox_t* cb, bool value);
// Flips the value and calls the change callback.
void checkbox_toggle(checkbox_t* cb);

ZV_WIDGET_COMMON_API(checkbox)
