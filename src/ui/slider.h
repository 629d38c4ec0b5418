// Sliders: an integer value between a minimum and a maximum, shown as a bar
// with two square caps and a knob ("slider_bar", "slider_start",
// "slider_end", "slider_knob", "slider_knob_sel" when focused).
//
// Here visible plays the part of enabled: an invisible slider is still drawn,
// faded to alpha 0.5, and ignores input (the audio screen fades a volume
// slider whose check box is off). Left/right arrows and clicks beside the
// knob step by a tenth of the range (at least 1); dragging the knob sets the
// value directly. Neither calls the change callback; Tab and Return do, and
// screens read the value when they need it. A slider whose range is empty or
// whose width is at most three times its height keeps its knob at the start
// and its value unchanged by dragging.
#pragma once

#include "ui/widget.h"

#include <functional>
#include <memory>

class slider_t;
// Called with the slider and the user value when the user confirms it (Tab, Return).
using slider_change_cb_t = std::function<void(slider_t* s, void* userdata)>;

class slider_t : public widget_base {
public:
    int value = 0, min = 0, max = 0;
    bool dragging = false;
    slider_change_cb_t change_cb;
    void* change_userdata = nullptr;
};

// A slider over [min, max] showing value (clamped into the range).
std::unique_ptr<slider_t> slider_create(float x, float y, float width, float height, int value, int min, int max);
// Sets the confirmation callback (empty: none).
void slider_set_item_change_event_cb(slider_t* s, slider_change_cb_t cb, void* userdata);
int slider_get_value(const slider_t* s);
// Sets the value, clamped into [min, max]; no callback.
void slider_set_value(slider_t* s, int value);

ZV_WIDGET_COMMON_API(slider)
