// The painter the widgets draw through, and the clock they read.
//
// Widgets never call GL themselves: every rectangle, textured rectangle, text
// and 3D inset goes through the current painter, so their choice logic (which
// texture, which font, which colour) can be checked by a recording painter
// without a display. The default painter draws with GL in interface units
// (the projection of ui_setup_display) and is always installed unless a test
// swaps in its own; ui_set_painter does not take ownership.
//
// The widget clock (seconds of real time) drives the key box's blink and the
// character box's drag timing; tests install a clock of their own.
#pragma once

#include <functional>
#include <string_view>

// An RGBA colour; theme colours (ui_mgr.h) convert with ui_colour_of.
struct ui_colour {
    float r = 1, g = 1, b = 1, a = 1;
};

// The theme colour c (four floats) with its alpha multiplied by alpha_scale.
ui_colour ui_colour_of(const float c[4], float alpha_scale = 1);

class ui_painter {
public:
    virtual ~ui_painter() = default;
    // An untextured rectangle from (x0, y0) to (x1, y1).
    virtual void rect(float x0, float y0, float x1, float y1, const ui_colour& colour) = 0;
    // A rectangle textured by binding, texture (s0, t0) at its lower left and (s1, t1) at its
    // upper right; false when the binding is missing (the rectangle is drawn untextured then).
    virtual bool image(const char* binding, float x0, float y0, float x1, float y1, float s0, float t0, float s1,
                       float t1, const ui_colour& colour) = 0;
    // Width of text and the font's ascent and descent (interface units); false when the font binding is missing (all 0).
    virtual bool text_metrics(const char* font_binding, std::string_view text, int* width, int* ascent,
                              int* descent) = 0;
    // Draws text in the binding's size and colour (alpha multiplied by alpha), baseline starting at (x, y).
    virtual void text(const char* font_binding, float x, float y, std::string_view text, float alpha) = 0;
    // Restricts drawing to the rectangle (rounded to window pixels) until the matching pop_clip.
    virtual void push_clip(float x0, float y0, float x1, float y1) = 0;
    virtual void pop_clip() = 0;
    // Runs draw with a 3D viewport over the rectangle (window pixels), its depth cleared inside it;
    // viewport, matrices and drawing state are restored afterwards.
    virtual void scene(float x0, float y0, float x1, float y1, const std::function<void()>& draw) = 0;
};

// The painter widgets draw through now (the GL painter unless replaced).
ui_painter& ui_get_painter();
// Replaces the painter (not owned; null restores the GL painter).
void ui_set_painter(ui_painter* painter);

// Seconds of real time as the widgets see it.
double ui_widget_time();
// Replaces the widget clock (empty restores the monotonic clock).
void ui_set_widget_clock(std::function<double()> clock);
