#include "ui/screen_text.h"

#include "scene/gl_state.h"
#include "ui/fonts.h"
#include "ui/ui_mgr.h"

#include <GL/gl.h>

bool screen_text_metrics(const char* binding_name, const std::string& text, int* width, int* descent)
{
    const font_binding* binding = nullptr;
    if (!get_font_binding(binding_name, &binding)) return false;
    get_font_metrics(binding, text, width, nullptr, descent);
    return true;
}

bool draw_centred_text_at(const char* binding_name, const std::string& text, int y)
{
    const font_binding* binding = nullptr;
    if (!get_font_binding(binding_name, &binding)) return false;
    int width = 0;
    get_font_metrics(binding, text, &width, nullptr, nullptr);
    set_gl_options(gl_set::overlay);
    bind_font_texture(binding);
    glPushMatrix();
    glTranslatef(static_cast<float>(get_ui_x_resolution() / 2 - width / 2), static_cast<float>(y), 0);
    draw_string(binding, text);
    glPopMatrix();
    return true;
}
