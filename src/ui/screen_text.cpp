/*
 * Draws text and flat panels for the screens. Each text function looks up a font binding by name
 * first and returns false when the binding does not exist. The centring functions get widths from
 * screen_text_font_metrics and then pass a computed x to draw_text_at. draw_centred_lines also
 * uses split_at_middle_space to break text that is too wide for the interface area into two
 * centred lines.
 */
#include "ui/screen_text.h"

#include "scene/gl_state.h"
#include "ui/fonts.h"
#include "ui/ui_mgr.h"

#include <GL/gl.h>

bool screen_text_metrics(const char* binding_name, const std::string& text, int* width, int* descent)
{
    return screen_text_font_metrics(binding_name, text, width, nullptr, descent);
}

bool screen_text_font_metrics(const char* binding_name, const std::string& text, int* width, int* ascent,
                              int* descent)
{
    const font_binding* binding = nullptr;
    if (!get_font_binding(binding_name, &binding)) return false;
    get_font_metrics(binding, text, width, ascent, descent);
    return true;
}

bool draw_text_at(const char* binding_name, const std::string& text, int x, int y)
{
    const font_binding* binding = nullptr;
    if (!get_font_binding(binding_name, &binding)) return false;
    // The overlay GL state is set before the font texture is bound. The translation is pushed and
    // popped, so it does not affect later drawing.
    set_gl_options(gl_set::overlay);
    bind_font_texture(binding);
    glPushMatrix();
    glTranslatef(static_cast<float>(x), static_cast<float>(y), 0);
    draw_string(binding, text);
    glPopMatrix();
    return true;
}

bool draw_centred_text_at(const char* binding_name, const std::string& text, int y)
{
    int width = 0;
    if (!screen_text_metrics(binding_name, text, &width, nullptr)) return false;
    // Both halves use integer division: text 301 wide on an 800-wide area starts at 400 - 150 =
    // 250.
    return draw_text_at(binding_name, text, get_ui_x_resolution() / 2 - width / 2, y);
}

std::pair<std::string, std::string> split_at_middle_space(const std::string& text)
{
    const std::size_t middle = text.size() / 2;
    // The distance to the middle is computed without subtracting into a negative size_t.
    auto off_middle = [middle](std::size_t i) { return i > middle ? i - middle : middle - i; };
    std::size_t best = std::string::npos;
    for (std::size_t i = text.find(' '); i != std::string::npos; i = text.find(' ', i + 1))
        if (best == std::string::npos || off_middle(i) < off_middle(best)) best = i;
    if (best == std::string::npos) return {text, ""};
    return {text.substr(0, best), text.substr(best + 1)};
}

bool draw_centred_lines(const char* binding_name, const std::string& text, int y)
{
    int width = 0, ascent = 0, descent = 0;
    if (!screen_text_font_metrics(binding_name, text, &width, &ascent, &descent)) return false;
    const auto [first, second] = split_at_middle_space(text);
    // Text that fits within 40 units of the area width, or that has no space to break at, stays on
    // one line.
    if (width <= get_ui_x_resolution() - 40 || second.empty()) return draw_centred_text_at(binding_name, text, y);
    return draw_centred_text_at(binding_name, first, y) &&
           draw_centred_text_at(binding_name, second, y - (ascent + descent) * 5 / 4);
}

bool draw_centred_pair_at(const char* first_binding, const std::string& first, const char* second_binding,
                          const std::string& second, int y)
{
    int w1 = 0, w2 = 0;
    if (!screen_text_metrics(first_binding, first, &w1, nullptr) ||
        !screen_text_metrics(second_binding, second, &w2, nullptr))
        return false;
    // Both widths are measured before anything is drawn, so the pair is centred as one run and the
    // second text starts exactly where the first one ends.
    const int x = get_ui_x_resolution() / 2 - (w1 + w2) / 2;
    return draw_text_at(first_binding, first, x, y) && draw_text_at(second_binding, second, x + w1, y);
}

void draw_panel(int x0, int y0, int x1, int y1, const float colour[4])
{
    set_gl_options(gl_set::overlay);
    // Texturing is turned off for the plain rectangle, then turned back on and the colour reset to
    // white, so later drawing does not inherit the panel colour.
    tglDisable(GL_TEXTURE_2D);
    glColor4f(colour[0], colour[1], colour[2], colour[3]);
    glRectf(static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1), static_cast<float>(y1));
    tglEnable(GL_TEXTURE_2D);
    glColor4f(1, 1, 1, 1);
}
