/*
 * Shared setters and drawing helpers for widget_base. Each setter writes its fields, calls the
 * widget's virtual change hook so inner widgets can follow, and marks the interface dirty. Missing
 * textures and fonts warn once per widget kind, through process-wide sets. The frame and label
 * helpers draw through the ui painter.
 */
#include "ui/widget.h"

#include "core/debug.h"
#include "core/error_util.h"

#include <set>
#include <string>

namespace {

// Kinds that already warned, per message: one warning per kind keeps a missing
// texture from flooding standard error every frame.
std::set<std::string> g_warned_textures, g_warned_fonts;

}  // namespace

void widget_set_position(widget_base* w, float x, float y)
{
    w->x = x;
    w->y = y;
    w->geometry_changed();
    ui_set_dirty();
}

void widget_set_dimensions(widget_base* w, float width, float height)
{
    w->width = width;
    w->height = height;
    w->geometry_changed();
    ui_set_dirty();
}

void widget_set_visible(widget_base* w, bool visible)
{
    // Active follows only a real change of visibility, so calling set_visible(true) again keeps
    // whatever active value was set in between.
    if (w->visible != visible) w->active = visible;
    w->visible = visible;
    w->flags_changed();
    ui_set_dirty();
}

void widget_set_active(widget_base* w, bool active)
{
    w->active = active;
    // Deactivating hides the widget, but activating does not show it.
    if (!active) w->visible = false;
    w->flags_changed();
    ui_set_dirty();
}

void widget_set_enabled(widget_base* w, bool enabled)
{
    w->enabled = enabled;
    w->flags_changed();
    ui_set_dirty();
}

void widget_warn_missing_texture(const char* kind, const char* binding)
{
    // insert reports true only the first time a kind is seen, so a second missing binding of the
    // same kind stays silent.
    if (g_warned_textures.insert(kind).second)
        print_warning(10, "Couldnt get texture object for binding %s", binding);
}

void widget_warn_missing_font(const char* kind, const char* binding)
{
    if (g_warned_fonts.insert(kind).second) print_warning(10, "Couldn't get font object for binding %s", binding);
}

bool widget_track_hover(widget_base* w, const char* kind, int x, int y)
{
    // Edges count as inside.
    const bool in = w->inside(static_cast<float>(x), static_cast<float>(y));
    if (in != w->hover) {
        print_debug(DEBUG_UI, "Mouse %s %s", in ? "entered" : "left", kind);
        w->hover = in;
        ui_set_dirty();
    }
    return in;
}

ui_colour widget_frame_colour(const widget_base* w, bool focused)
{
    // A disabled widget fades even when focused.
    if (!w->enabled) return ui_colour{w->foreground.r, w->foreground.g, w->foreground.b, w->foreground.a * 0.5f};
    return focused ? ui_colour_of(ui_highlight_colour) : w->foreground;
}

void widget_draw_frame(const widget_base* w, float right, float border, const ui_colour& colour)
{
    ui_painter& p = ui_get_painter();
    const float top = w->y + w->height;
    // The outer rectangle is drawn first so the inset one covers it. E.g. x = 10, right = 110 and
    // border 2 leave a 2-unit frame around an inside from 12 to 108.
    p.rect(w->x, w->y, right, top, colour);
    p.rect(w->x + border, w->y + border, right - border, top - border, w->background);
}

void widget_draw_label(const char* kind, const char* font_binding, std::string_view text, float left, float y,
                       float height, float alpha)
{
    // Empty text or a null or empty font binding draws nothing and gives no warning.
    if (text.empty() || !font_binding || !*font_binding) return;
    ui_painter& p = ui_get_painter();
    int width = 0, ascent = 0, descent = 0;
    if (!p.text_metrics(font_binding, text, &width, &ascent, &descent)) {
        widget_warn_missing_font(kind, font_binding);
        return;
    }
    // E.g. y = 100, height = 20, ascent 12 and descent 4 give a baseline of 100 + 10 - 6 + 2 =
    // 106.
    const float baseline = y + height / 2 - static_cast<float>(ascent) / 2 + static_cast<float>(descent) / 2;
    p.text(font_binding, left, baseline, text, alpha);
}
