// Multi-state buttons: an image button that cycles through N states, one
// image per state, on every click (state + 1 modulo N).
//
// The record owns an inner button (border 4, no label) that takes the events;
// the multi-state button registers only a draw handler, ahead of the inner
// one, that gives the inner button the current state's image (and the same
// image in the disabled colour as its disabled image). Position, size, the
// highlighted image and the flags pass through to the inner button.
#pragma once

#include "ui/button.h"

#include <functional>
#include <memory>
#include <vector>

class ssbutton_t;
// Called with the multi-state button and the user value after its state changed by a click.
using ssbutton_state_change_cb_t = std::function<void(ssbutton_t* ssb, void* userdata)>;

class ssbutton_t : public widget_base {
public:
    std::vector<widget_image> state_images;
    int state = 0;
    std::unique_ptr<button_t> inner;
    ssbutton_state_change_cb_t change_cb;
    void* change_userdata = nullptr;

    void geometry_changed() override;
    void flags_changed() override;
};

// A multi-state button of num_states states (at least 1), in state 0.
std::unique_ptr<ssbutton_t> ssbutton_create(float x, float y, float width, float height, int num_states);
// The image of state (ignored outside 0 .. num_states - 1).
void ssbutton_set_state_image(ssbutton_t* ssb, int state, const char* binding, float s0, float t0, float s1,
                              float t1, ui_colour colour);
// The image shown while the pointer or the focus is on the button.
void ssbutton_set_hilit_image(ssbutton_t* ssb, const char* binding, float s0, float t0, float s1, float t1,
                              ui_colour colour);
// Sets the state (ignored outside the range); marks the interface dirty when visible. No callback.
void ssbutton_set_state(ssbutton_t* ssb, int state);
int ssbutton_get_state(const ssbutton_t* ssb);
// Clicks the inner button (advances the state when enabled and active).
void ssbutton_simulate_mouse_click(ssbutton_t* ssb);
// Called after each click's state change (empty: none); screens may also just read the state.
void ssbutton_set_state_change_event_cb(ssbutton_t* ssb, ssbutton_state_change_cb_t cb, void* userdata);

ZV_WIDGET_COMMON_API(ssbutton)
