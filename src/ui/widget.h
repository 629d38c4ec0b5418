// The common part of every widget: geometry, the visible/active/enabled
// flags, the theme colours and the rules that tie them together.
//
// Widgets are records of their kind (button_t, slider_t, ...) deriving from
// widget_base; <kind>_create returns the owner (std::unique_ptr) and has
// already registered the widget's handlers with the ui manager. Freeing the
// owner is deleting the widget: it removes the widget, and any inner arrow
// buttons, from the manager first, so no event or draw can reach it later.
// Screens keep the owners while they are shown and reset them when they leave.
//
// A widget starts invisible, inactive and enabled: a screen shows it with
// <kind>_set_visible(w, true). Setting visible also sets active to the same
// value; setting active false also hides the widget. Every flag change marks
// the interface dirty. Positions are interface units (ui_mgr.h), (x, y) the
// lower-left corner; a point is inside when x <= px <= x + width and
// y <= py <= y + height.
#pragma once

#include "ui/ui_mgr.h"
#include "ui/ui_painter.h"

#include <string>

// A texture binding with a texture rectangle and a colour; an empty binding is "unset".
struct widget_image {
    std::string binding;
    float s0 = 0, t0 = 0, s1 = 1, t1 = 1;
    ui_colour colour;
    bool is_set() const { return !binding.empty(); }
};

class widget_base : public ui_widget {
public:
    float x = 0, y = 0, width = 0, height = 0;
    bool visible = false;
    bool active = false;
    bool enabled = true;
    bool hover = false;  // the pointer is over it (kinds that track it)
    ui_colour foreground = ui_colour_of(ui_foreground_colour);
    ui_colour background = ui_colour_of(ui_background_colour);

    bool inside(float px, float py) const { return x <= px && px <= x + width && y <= py && py <= y + height; }
    // Sets the geometry without notifying (creation).
    void place(float px, float py, float w, float h)
    {
        x = px;
        y = py;
        width = w;
        height = h;
    }

    // Called after the geometry or a flag changed (inner widgets follow their owner here).
    virtual void geometry_changed() {}
    virtual void flags_changed() {}
};

// Moves the widget's lower-left corner.
void widget_set_position(widget_base* w, float x, float y);
// Changes the widget's width and height.
void widget_set_dimensions(widget_base* w, float width, float height);
// Shows or hides the widget, making it active or inactive with it.
void widget_set_visible(widget_base* w, bool visible);
// Activates the widget; deactivating also hides it.
void widget_set_active(widget_base* w, bool active);
// Enables or disables the widget (kinds without the flag ignore it when drawing and routing).
void widget_set_enabled(widget_base* w, bool enabled);

// Warns once per kind (level 10) that a texture binding is missing.
void widget_warn_missing_texture(const char* kind, const char* binding);
// Warns once per kind (level 10) that a font binding is missing.
void widget_warn_missing_font(const char* kind, const char* binding);

// Follows the pointer over w: a change of hover marks the interface dirty and is
// logged ("Mouse entered <kind>", "Mouse left <kind>"); true when the point is inside.
bool widget_track_hover(widget_base* w, const char* kind, int x, int y);

// The frame colour of framed widgets: the foreground faded to alpha 0.5 when
// disabled, the highlight colour when focused, else the foreground.
ui_colour widget_frame_colour(const widget_base* w, bool focused);
// A frame from (x, y) to (right, y + height) in colour, its inside (inset by border) in the background colour.
void widget_draw_frame(const widget_base* w, float right, float border, const ui_colour& colour);

// Draws a label with its left edge at left, on the baseline rule of every widget
// label (y + height / 2 - ascent / 2 + descent / 2); nothing without text or font.
void widget_draw_label(const char* kind, const char* font_binding, std::string_view text, float left, float y,
                       float height, float alpha);

// The per-kind names of the common functions (button_set_visible, slider_get_width, ...).
#define ZV_WIDGET_COMMON_API(kind)                                                                                \
    inline void kind##_set_position(kind##_t* w, float x, float y) { widget_set_position(w, x, y); }            \
    inline void kind##_set_dimensions(kind##_t* w, float wd, float ht) { widget_set_dimensions(w, wd, ht); }    \
    inline float kind##_get_width(const kind##_t* w) { return w->width; }                                       \
    inline float kind##_get_height(const kind##_t* w) { return w->height; }                                    \
    inline void kind##_set_visible(kind##_t* w, bool on) { widget_set_visible(w, on); }                          \
    inline bool kind##_is_visible(const kind##_t* w) { return w->visible; }                                     \
    inline void kind##_set_active(kind##_t* w, bool on) { widget_set_active(w, on); }                            \
    inline bool kind##_is_active(const kind##_t* w) { return w->active; }                                      \
    inline void kind##_set_enabled(kind##_t* w, bool on) { widget_set_enabled(w, on); }                          \
    inline bool kind##_is_enabled(const kind##_t* w) { return w->enabled; }
