// Push buttons: a rectangle with up to four images, a centred label and a
// click callback.
//
// The menus use label-only buttons (no image, border 0): the label is drawn in
// the normal font, in the highlight font when the button is focused, hovered
// or pressed, and in the disabled font when disabled. Image buttons (inner
// buttons of multi-state buttons, list boxes and text areas) pick the clicked,
// highlighted, normal or disabled image by the same state, falling back to the
// normal image where one is unset. A click is a left press and release inside
// the button, Return while it has the keyboard focus, or
// button_simulate_mouse_click; a disabled or inactive button never clicks.
#pragma once

#include "ui/widget.h"

#include <functional>
#include <memory>
#include <string>

class button_t;
// Called with the button and the user value given with the callback.
using button_click_event_cb_t = std::function<void(button_t* button, void* userdata)>;

class button_t : public widget_base {
public:
    widget_image image, hilit_image, clicked_image, disabled_image;
    std::string font_binding, hilit_font_binding, disabled_font_binding;
    std::string label;
    button_click_event_cb_t click_cb;
    void* click_userdata = nullptr;
    bool focusable = true;
    float border_width = 0;
    bool pressed = false;
    bool highlighted = false;

    void flags_changed() override;
};

// A visible-off, inactive, enabled button with font binding and label (either may be null or empty).
std::unique_ptr<button_t> button_create(float x, float y, float width, float height, const char* font_binding,
                                        const char* label);
// Sets the callback run on every click (empty: none).
void button_set_click_event_cb(button_t* b, button_click_event_cb_t cb, void* userdata);
// The four images: texture binding, texture rectangle (s0, t0) lower left to (s1, t1) upper right, colour.
void button_set_image(button_t* b, const char* binding, float s0, float t0, float s1, float t1, ui_colour colour);
void button_set_hilit_image(button_t* b, const char* binding, float s0, float t0, float s1, float t1,
                            ui_colour colour);
void button_set_clicked_image(button_t* b, const char* binding, float s0, float t0, float s1, float t1,
                              ui_colour colour);
void button_set_disabled_image(button_t* b, const char* binding, float s0, float t0, float s1, float t1,
                               ui_colour colour);
// The label fonts; an unset highlighted or disabled font falls back to the normal one.
void button_set_font_binding(button_t* b, const char* binding);
void button_set_hilit_font_binding(button_t* b, const char* binding);
void button_set_disabled_font_binding(button_t* b, const char* binding);
// Replaces the label text (marks the interface dirty).
void button_set_label(button_t* b, const char* label);
// Whether keyboard focus and the pointer's hover may focus the button (default true).
void button_set_focusable(button_t* b, bool focusable);
// A positive border draws a frame (highlight colour when focused) with the image inset by it.
void button_set_border_width(button_t* b, float width);
// Sets the hover highlight (marks the interface dirty when it changes).
void button_set_highlight(button_t* b, bool highlight);
// Performs the click action when the button is enabled and active.
void button_simulate_mouse_click(button_t* b);
// Runs the click callback unconditionally.
void button_perform_click_action(button_t* b);
// Draws the button (nothing while invisible); focused is the ui manager's flag.
void button_draw(button_t* b, bool focused);

ZV_WIDGET_COMMON_API(button)
