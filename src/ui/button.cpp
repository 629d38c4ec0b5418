/*
 * Implements the push button's pointer, key, focus and drawing behaviour and registers it through
 * add_widget, whose handler lambdas cast each ui_widget back to the button. A press of button 1
 * inside sets pressed, and the matching release clears it and clicks only if the pointer is still
 * inside. choose_look turns the pressed, highlighted and enabled flags into one image and one font
 * for button_draw.
 */
#include "ui/button.h"

#include "core/debug.h"

namespace {

constexpr int k_key_tab = 9, k_key_return = 13;
constexpr int k_key_up = 273, k_key_down = 274, k_key_right = 275, k_key_left = 276;

widget_image make_image(const char* binding, float s0, float t0, float s1, float t1, ui_colour colour)
{
    return {binding ? binding : "", s0, t0, s1, t1, colour};
}

// Marks the interface dirty only when the flag really changes, so repeated motion events over the
// same button cause no redraw.
void set_highlighted(button_t* b, bool on)
{
    if (b->highlighted == on) return;
    b->highlighted = on;
    ui_set_dirty();
}

// Hovering highlights even a non-focusable button such as an arrow button, but only a focusable
// one yields true; a disabled or inactive button keeps its flag and yields false.
bool button_motion(button_t* b, int x, int y)
{
    if (!b->active || !b->enabled) return false;
    const bool in = b->inside(static_cast<float>(x), static_cast<float>(y));
    if (in != b->highlighted) print_debug(DEBUG_UI, in ? "Mouse entered button" : "Mouse left button");
    set_highlighted(b, in);
    return in && b->focusable;
}

// Ignores every button but 1; a disabled button inside is not pressed but still logs the event,
// and the result is false in every case.
bool button_press(button_t* b, int button, int x, int y)
{
    if (button != 1 || !b->active || !b->inside(static_cast<float>(x), static_cast<float>(y))) return false;
    print_debug(DEBUG_UI, "mousedown event received by button");
    if (b->enabled && !b->pressed) {
        print_debug(DEBUG_UI, "Button is down");
        b->pressed = true;
        ui_set_dirty();
    }
    return false;
}

// A release anywhere ends the press, but the click runs only when the pointer is still inside, so
// pressing, dragging off and releasing cancels it.
bool button_release(button_t* b, int button, int x, int y)
{
    if (button != 1 || !b->active || !b->enabled || !b->pressed) return false;
    b->pressed = false;
    ui_set_dirty();
    if (b->inside(static_cast<float>(x), static_cast<float>(y))) {
        print_debug(DEBUG_UI, "Button was clicked");
        button_perform_click_action(b);
    } else {
        print_debug(DEBUG_UI, "Button is up (not clicked)");
    }
    return false;
}

// Returns 2 for up and left, and 1 for down, right, Tab or a disabled or inactive button (which
// also loses its highlight). Return clicks on the key press only, because releases return 0 first.
int button_key(button_t* b, int key, bool release)
{
    if (!b->active || !b->enabled) {
        set_highlighted(b, false);
        return 1;
    }
    if (release) return 0;
    switch (key) {
    case k_key_up:
    case k_key_left:
        set_highlighted(b, false);
        return 2;
    case k_key_down:
    case k_key_right:
    case k_key_tab:
        set_highlighted(b, false);
        return 1;
    case k_key_return:
        button_perform_click_action(b);
        return 0;
    default:
        return 0;
    }
}

// Also sets the highlight to the answer, so a button asked whether it can take focus is lit when
// it can and unlit when it cannot.
bool button_can_focus(button_t* b)
{
    const bool can = b->focusable && b->visible && b->enabled && b->active;
    b->highlighted = can;
    return can;
}

// The image and font a button shows in its present state, with every fallback.
void choose_look(const button_t* b, bool focused, const widget_image** image, const std::string** font)
{
    // Yields the first image in the given order whose is_set holds, or null when none does.
    auto first_set = [](std::initializer_list<const widget_image*> order) {
        for (const widget_image* i : order)
            if (i->is_set()) return i;
        return static_cast<const widget_image*>(nullptr);
    };
    auto font_or_normal = [b](const std::string& f) { return f.empty() ? &b->font_binding : &f; };
    // Pressed outranks focused or hovered, which outranks plain enabled. Example: a pressed button
    // with no clicked image shows its highlighted image, or its normal one if that is unset too,
    // and its label uses the highlight font or else the normal font.
    if (b->enabled && b->pressed) {
        *image = first_set({&b->clicked_image, &b->hilit_image, &b->image});
        *font = font_or_normal(b->hilit_font_binding);
    } else if (b->enabled && (focused || b->highlighted)) {
        *image = first_set({&b->hilit_image, &b->image});
        *font = font_or_normal(b->hilit_font_binding);
    } else if (b->enabled) {
        *image = first_set({&b->image});
        *font = &b->font_binding;
    } else {
        *image = first_set({&b->disabled_image, &b->image});
        *font = font_or_normal(b->disabled_font_binding);
    }
}

}  // namespace

void button_t::flags_changed()
{
    // Disabling clears pressed and highlighted, so a click begun before disabling can never
    // complete: button_release needs both enabled and pressed.
    if (enabled) return;
    pressed = false;
    highlighted = false;
}

std::unique_ptr<button_t> button_create(float x, float y, float width, float height, const char* font_binding,
                                        const char* label)
{
    auto b = std::make_unique<button_t>();
    b->place(x, y, width, height);
    b->font_binding = font_binding ? font_binding : "";
    b->label = label ? label : "";
    // The caller owns the button through the returned pointer; add_widget receives only the raw
    // pointer.
    widget_handlers h;
    h.motion = [](ui_widget* w, int x, int y) { return button_motion(static_cast<button_t*>(w), x, y); };
    h.press = [](ui_widget* w, int btn, int x, int y) { return button_press(static_cast<button_t*>(w), btn, x, y); };
    h.release = [](ui_widget* w, int btn, int x, int y) {
        return button_release(static_cast<button_t*>(w), btn, x, y);
    };
    h.key = [](ui_widget* w, int key, bool, bool release, int, int) {
        return button_key(static_cast<button_t*>(w), key, release);
    };
    h.draw = [](ui_widget* w, bool focused) { button_draw(static_cast<button_t*>(w), focused); };
    h.can_focus = [](ui_widget* w) { return button_can_focus(static_cast<button_t*>(w)); };
    add_widget(b.get(), std::move(h));
    return b;
}

void button_set_click_event_cb(button_t* b, button_click_event_cb_t cb, void* userdata)
{
    b->click_cb = std::move(cb);
    b->click_userdata = userdata;
}

void button_set_image(button_t* b, const char* binding, float s0, float t0, float s1, float t1, ui_colour colour)
{
    b->image = make_image(binding, s0, t0, s1, t1, colour);
}

void button_set_hilit_image(button_t* b, const char* binding, float s0, float t0, float s1, float t1,
                            ui_colour colour)
{
    b->hilit_image = make_image(binding, s0, t0, s1, t1, colour);
}

void button_set_clicked_image(button_t* b, const char* binding, float s0, float t0, float s1, float t1,
                              ui_colour colour)
{
    b->clicked_image = make_image(binding, s0, t0, s1, t1, colour);
}

void button_set_disabled_image(button_t* b, const char* binding, float s0, float t0, float s1, float t1,
                               ui_colour colour)
{
    b->disabled_image = make_image(binding, s0, t0, s1, t1, colour);
}

void button_set_font_binding(button_t* b, const char* binding) { b->font_binding = binding ? binding : ""; }

void button_set_hilit_font_binding(button_t* b, const char* binding) { b->hilit_font_binding = binding ? binding : ""; }

void button_set_disabled_font_binding(button_t* b, const char* binding)
{
    b->disabled_font_binding = binding ? binding : "";
}

void button_set_label(button_t* b, const char* label)
{
    b->label = label ? label : "";
    // Unlike the image and font setters, a new label marks the interface dirty straight away.
    ui_set_dirty();
}

void button_set_focusable(button_t* b, bool focusable) { b->focusable = focusable; }

void button_set_border_width(button_t* b, float width) { b->border_width = width; }

void button_set_highlight(button_t* b, bool highlight) { set_highlighted(b, highlight); }

void button_simulate_mouse_click(button_t* b)
{
    if (b->enabled && b->active) button_perform_click_action(b);
}

void button_perform_click_action(button_t* b)
{
    // A copy: the callback may delete the button, and with it the stored function.
    if (button_click_event_cb_t cb = b->click_cb) cb(b, b->click_userdata);
}

void button_draw(button_t* b, bool focused)
{
    if (!b->visible) return;
    const widget_image* image = nullptr;
    const std::string* font = nullptr;
    choose_look(b, focused, &image, &font);
    ui_painter& p = ui_get_painter();
    const float bw = b->border_width;
    // The frame covers the whole button and follows keyboard focus, not hover; the image is then
    // inset by the border width on every side.
    if (bw > 0)
        p.rect(b->x, b->y, b->x + b->width, b->y + b->height,
               focused ? ui_colour_of(ui_highlight_colour) : b->foreground);
    // A null image, as on label-only menu buttons, draws nothing; an image the painter fails to
    // draw only logs a warning.
    if (image && !p.image(image->binding.c_str(), b->x + bw, b->y + bw, b->x + b->width - bw, b->y + b->height - bw,
                          image->s0, image->t0, image->s1, image->t1, image->colour))
        widget_warn_missing_texture("button", image->binding.c_str());
    // Label-less buttons such as the arrow buttons stop here, as does a label with no font to draw
    // it in.
    if (b->label.empty() || font->empty()) return;
    int text_width = 0, ascent = 0, descent = 0;
    if (!p.text_metrics(font->c_str(), b->label, &text_width, &ascent, &descent)) {
        widget_warn_missing_font("button", font->c_str());
        return;
    }
    // Centred horizontally: a 200-wide button with a 120-wide label starts the text 40 in from its
    // left edge.
    widget_draw_label("button", font->c_str(), b->label, b->x + (b->width - static_cast<float>(text_width)) / 2, b->y,
                      b->height, 1);
}
