// Drawing glyphs of a texture font; apart from the reader, which needs no OpenGL.
#include "ui/tex_font_metrics.h"

#include <GL/gl.h>

void draw_tex_font_char(const tex_font_metrics& metrics, unsigned char ch)
{
    const tex_font_glyph* g = find_tex_font_glyph(metrics, ch);
    if (!g) return;
    glBegin(GL_QUADS);
    for (int corner : {0, 1, 3, 2}) {
        glTexCoord2fv(g->tex[static_cast<size_t>(corner)].data());
        glVertex2fv(g->corner[static_cast<size_t>(corner)].data());
    }
    glEnd();
    glTranslatef(g->advance, 0, 0);
}

void draw_tex_font_string(const tex_font_metrics& metrics, std::string_view text)
{
    for (char c : text) draw_tex_font_char(metrics, static_cast<unsigned char>(c));
}
