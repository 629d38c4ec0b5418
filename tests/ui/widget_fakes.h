// Fakes for widget tests: a painter that records what is drawn instead of
// drawing it, with a fixed-advance font, and a clock the test sets.
//
// Every font binding exists unless named in missing_fonts; each character
// is `advance` units wide, the font's ascent and descent are fixed. Every
// texture binding exists unless named in missing_textures. A scene inset is
// recorded but its drawing function is not run.
#pragma once

#include "ui/ui_mgr.h"
#include "ui/ui_painter.h"

#include <set>
#include <string>
#include <vector>

namespace widget_test {

enum class shape { rect, image, text, clip, unclip, scene };

struct painted {
    shape kind = shape::rect;
    std::string name;  // texture or font binding
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float s0 = 0, t0 = 0, s1 = 0, t1 = 0;
    ui_colour colour;
    std::string text;
    float alpha = 1;
};

class recording_painter : public ui_painter {
public:
    std::vector<painted> ops;
    int advance = 10, ascent = 12, descent = 4;
    std::set<std::string> missing_fonts, missing_textures;

    void rect(float x0, float y0, float x1, float y1, const ui_colour& c) override
    {
        painted p;
        p.kind = shape::rect;
        p.x0 = x0, p.y0 = y0, p.x1 = x1, p.y1 = y1, p.colour = c;
        ops.push_back(p);
    }
    bool image(const char* binding, float x0, float y0, float x1, float y1, float s0, float t0, float s1, float t1,
               const ui_colour& c) override
    {
        painted p;
        p.kind = shape::image;
        p.name = binding;
        p.x0 = x0, p.y0 = y0, p.x1 = x1, p.y1 = y1, p.s0 = s0, p.t0 = t0, p.s1 = s1, p.t1 = t1, p.colour = c;
        ops.push_back(p);
        return !missing_textures.count(binding);
    }
    bool text_metrics(const char* font, std::string_view text, int* width, int* asc, int* desc) override
    {
        if (missing_fonts.count(font)) {
            *width = *asc = *desc = 0;
            return false;
        }
        *width = advance * static_cast<int>(text.size());
        *asc = ascent;
        *desc = descent;
        return true;
    }
    void text(const char* font, float x, float y, std::string_view text, float alpha) override
    {
        painted p;
        p.kind = shape::text;
        p.name = font;
        p.x0 = x, p.y0 = y;
        p.text = std::string(text);
        p.alpha = alpha;
        ops.push_back(p);
    }
    void push_clip(float x0, float y0, float x1, float y1) override
    {
        painted p;
        p.kind = shape::clip;
        p.x0 = x0, p.y0 = y0, p.x1 = x1, p.y1 = y1;
        ops.push_back(p);
    }
    void pop_clip() override
    {
        painted p;
        p.kind = shape::unclip;
        ops.push_back(p);
    }
    void scene(float x0, float y0, float x1, float y1, const std::function<void()>&) override
    {
        painted p;
        p.kind = shape::scene;
        p.x0 = x0, p.y0 = y0, p.x1 = x1, p.y1 = y1;
        ops.push_back(p);
    }

    // The recorded operations of one kind.
    std::vector<painted> of(shape kind) const
    {
        std::vector<painted> out;
        for (const painted& p : ops)
            if (p.kind == kind) out.push_back(p);
        return out;
    }
    // Draws everything registered with the manager afresh and returns what was recorded.
    const std::vector<painted>& redraw()
    {
        ops.clear();
        draw_widgets();
        return ops;
    }
};

// Installs a recording painter and a clock at `now` for the lifetime of the fixture.
struct fake_ui {
    recording_painter painter;
    double now = 100.0;
    fake_ui()
    {
        init_ui_manager();
        ui_set_painter(&painter);
        ui_set_widget_clock([this] { return now; });
    }
    ~fake_ui()
    {
        clear_widgets();
        ui_set_painter(nullptr);
        ui_set_widget_clock({});
    }
    fake_ui(const fake_ui&) = delete;
    fake_ui& operator=(const fake_ui&) = delete;
};

// Key codes of the window system.
constexpr int KEY_TAB = 9, KEY_RETURN = 13, KEY_ESCAPE = 27, KEY_SPACE = 32, KEY_BACKSPACE = 8, KEY_DELETE = 127;
constexpr int KEY_UP = 273, KEY_DOWN = 274, KEY_RIGHT = 275, KEY_LEFT = 276, KEY_F1 = 282;

inline bool is_special(int key) { return key >= 256; }

// A key press and its release through the manager's dispatch (focused widget only).
inline void tap(int key)
{
    widget_key_func(key, is_special(key), false, 0, 0);
    widget_key_func(key, is_special(key), true, 0, 0);
}

// A left click (press and release) at an interface point.
inline void click(int x, int y)
{
    widget_mouse_func(1, 1, x, y);
    widget_mouse_func(1, 0, x, y);
}

}  // namespace widget_test
