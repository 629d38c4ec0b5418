/*
 * Implements the multi-state button as a thin wrapper around an inner button. Creation places the
 * record, sizes its image list, registers its draw handler and only then builds the inner button,
 * whose click handler advances the state and reports it. The draw handler copies the current
 * state's image into the inner button each time it runs, so a state set by a click or by
 * ssbutton_set_state shows on the next draw. Geometry and flag changes are forwarded to the inner
 * button.
 */
#include "ui/ssbutton.h"

#include "ui/arrow_buttons.h"

#include <algorithm>

namespace {

// Shows the current state's image on the inner button, and the same image faded when disabled.
void ssbutton_draw(ssbutton_t* ssb)
{
    // Creation always leaves at least one image, so this only guards a record whose list was
    // emptied afterwards.
    if (ssb->state_images.empty()) return;
    const widget_image& img = ssb->state_images[static_cast<size_t>(ssb->state)];
    ssb->inner->image = img;
    ssb->inner->disabled_image = img;
    ssb->inner->disabled_image.colour = ui_colour_of(ui_disabled_colour);
}

}  // namespace

void ssbutton_t::geometry_changed()
{
    inner->place(x, y, width, height);
}

void ssbutton_t::flags_changed()
{
    inner_button_follow(inner.get(), this, enabled);
}

std::unique_ptr<ssbutton_t> ssbutton_create(float x, float y, float width, float height, int num_states)
{
    auto ssb = std::make_unique<ssbutton_t>();
    ssb->place(x, y, width, height);
    // At least one state, so the modulo in the click handler never divides by zero; num_states 0
    // or -3 gives one state that clicks keep at 0.
    ssb->state_images.resize(static_cast<size_t>(std::max(1, num_states)));
    // Registered before the inner button, so its draw handler prepares the inner one first.
    widget_handlers h;
    h.draw = [](ui_widget* w, bool) { ssbutton_draw(static_cast<ssbutton_t*>(w)); };
    add_widget(ssb.get(), std::move(h));
    ssb->inner = button_create(x, y, width, height, nullptr, nullptr);
    button_set_border_width(ssb->inner.get(), 4);
    ssbutton_t* raw = ssb.get();
    button_set_click_event_cb(
        ssb->inner.get(),
        [raw](button_t*, void*) {
            // Wraps to the first state; with 3 states, state 2 becomes (2 + 1) % 3 = 0.
            raw->state = (raw->state + 1) % static_cast<int>(raw->state_images.size());
            ui_set_dirty();
            // Runs after the state is stored and the interface marked dirty, so the callback reads
            // the new state.
            if (ssbutton_state_change_cb_t cb = raw->change_cb) cb(raw, raw->change_userdata);
        },
        nullptr);
    return ssb;
}

void ssbutton_set_state_image(ssbutton_t* ssb, int state, const char* binding, float s0, float t0, float s1,
                              float t1, ui_colour colour)
{
    if (state < 0 || state >= static_cast<int>(ssb->state_images.size())) return;
    // A null binding is stored as an empty string.
    ssb->state_images[static_cast<size_t>(state)] = {binding ? binding : "", s0, t0, s1, t1, colour};
}

void ssbutton_set_hilit_image(ssbutton_t* ssb, const char* binding, float s0, float t0, float s1, float t1,
                              ui_colour colour)
{
    button_set_hilit_image(ssb->inner.get(), binding, s0, t0, s1, t1, colour);
}

void ssbutton_set_state(ssbutton_t* ssb, int state)
{
    if (state < 0 || state >= static_cast<int>(ssb->state_images.size())) return;
    ssb->state = state;
    if (ssb->visible) ui_set_dirty();
}

int ssbutton_get_state(const ssbutton_t* ssb) { return ssb->state; }

void ssbutton_simulate_mouse_click(ssbutton_t* ssb) { button_simulate_mouse_click(ssb->inner.get()); }

void ssbutton_set_state_change_event_cb(ssbutton_t* ssb, ssbutton_state_change_cb_t cb, void* userdata)
{
    ssb->change_cb = std::move(cb);
    ssb->change_userdata = userdata;
}
