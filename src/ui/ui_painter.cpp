/*
 * Implements ui_painter with immediate-mode GL and holds the two replaceable globals widgets read:
 * the current painter and the widget clock. Each drawing call selects the overlay GL options
 * itself, so calls need no fixed order. Clips and scenes convert interface-unit rectangles to
 * window pixels relative to the current viewport through window_box. ui_get_painter and
 * ui_widget_time fall back to the GL painter and the monotonic clock whenever nothing is
 * installed.
 */
#include "ui/ui_painter.h"

#include "core/clock.h"
#include "scene/gl_state.h"
#include "scene/texture_bindings.h"
#include "ui/fonts.h"
#include "ui/ui_mgr.h"

#include <GL/gl.h>

#include <cmath>
#include <vector>

namespace {

void emit_quad(float x0, float y0, float x1, float y1, float s0, float t0, float s1, float t1)
{
    glBegin(GL_QUADS);
    glTexCoord2f(s0, t0);
    glVertex2f(x0, y0);
    glTexCoord2f(s1, t0);
    glVertex2f(x1, y0);
    glTexCoord2f(s1, t1);
    glVertex2f(x1, y1);
    glTexCoord2f(s0, t1);
    glVertex2f(x0, y1);
    glEnd();
}

// Interface units to window pixels, rounded to the nearest pixel.
GLint to_pixels(float units, float window_size, float ui_size)
{
    // Example: 100 units on a 1280-pixel viewport over 640 units gives lround(100 * 1280 / 640) =
    // 200 pixels.
    return static_cast<GLint>(std::lround(units * window_size / ui_size));
}

class gl_painter final : public ui_painter {
public:
    void rect(float x0, float y0, float x1, float y1, const ui_colour& c) override
    {
        set_gl_options(gl_set::overlay);
        // An incomplete texture (object 0) disables texturing in the fixed-function pipeline.
        glBindTexture(GL_TEXTURE_2D, 0);
        glColor4f(c.r, c.g, c.b, c.a);
        emit_quad(x0, y0, x1, y1, 0, 0, 1, 1);
    }

    bool image(const char* binding, float x0, float y0, float x1, float y1, float s0, float t0, float s1, float t1,
               const ui_colour& c) override
    {
        set_gl_options(gl_set::overlay);
        // The quad is drawn whether or not the binding was found; the result only informs the
        // caller.
        const bool found = apply_texture_binding(binding);
        glColor4f(c.r, c.g, c.b, c.a);
        emit_quad(x0, y0, x1, y1, s0, t0, s1, t1);
        return found;
    }

    bool text_metrics(const char* font_binding, std::string_view text, int* width, int* ascent,
                      int* descent) override
    {
        const ::font_binding* b = nullptr;
        // Every output is zeroed on a missing font, so callers get defined values either way.
        if (!get_font_binding(font_binding, &b)) {
            *width = *ascent = *descent = 0;
            return false;
        }
        get_font_metrics(b, text, width, ascent, descent);
        return true;
    }

    void text(const char* font_binding, float x, float y, std::string_view text, float alpha) override
    {
        const ::font_binding* b = nullptr;
        if (!get_font_binding(font_binding, &b)) return;
        ::font_binding faded = *b;
        // The fade works on a copy, so it applies to this call only and the stored binding keeps
        // its colour.
        faded.colour[3] *= alpha;
        set_gl_options(gl_set::overlay);
        bind_font_texture(&faded);
        glPushMatrix();
        // The matrix push and pop keep the move to the baseline out of later drawing.
        glTranslatef(x, y, 0);
        draw_string(&faded, text);
        glPopMatrix();
    }

    void push_clip(float x0, float y0, float x1, float y1) override
    {
        GLint box[4];
        window_box(x0, y0, x1, y1, box);
        // Each clip is stored in window pixels and set as the scissor box as given, not
        // intersected with the clip beneath it.
        clips_.push_back({box[0], box[1], box[2], box[3]});
        glEnable(GL_SCISSOR_TEST);
        glScissor(box[0], box[1], box[2], box[3]);
    }

    void pop_clip() override
    {
        // A pop on an empty stack is tolerated; once the stack is empty scissoring is turned off,
        // otherwise the enclosing box is set again.
        if (!clips_.empty()) clips_.pop_back();
        if (clips_.empty()) {
            glDisable(GL_SCISSOR_TEST);
            return;
        }
        const clip& c = clips_.back();
        glScissor(c.x, c.y, c.w, c.h);
    }

    void scene(float x0, float y0, float x1, float y1, const std::function<void()>& draw) override
    {
        GLint box[4];
        window_box(x0, y0, x1, y1, box);
        GLint old_viewport[4];
        // Viewport, scissor box and scissor flag are read back here because the attribute mask
        // below has neither the viewport nor the scissor bit.
        glGetIntegerv(GL_VIEWPORT, old_viewport);
        const GLboolean had_scissor = glIsEnabled(GL_SCISSOR_TEST);
        GLint old_scissor[4];
        glGetIntegerv(GL_SCISSOR_BOX, old_scissor);
        // Both matrix stacks are pushed so draw may load its own projection and model-view.
        glPushAttrib(GL_LIGHTING_BIT | GL_POLYGON_BIT | GL_TRANSFORM_BIT | GL_CURRENT_BIT);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();

        glViewport(box[0], box[1], box[2], box[3]);
        // Depth (and stencil) are cleared inside the box only: the rest of the frame keeps its own.
        glEnable(GL_SCISSOR_TEST);
        glScissor(box[0], box[1], box[2], box[3]);
        tglClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        draw();

        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        glPopAttrib();
        glViewport(old_viewport[0], old_viewport[1], old_viewport[2], old_viewport[3]);
        glScissor(old_scissor[0], old_scissor[1], old_scissor[2], old_scissor[3]);
        // Scissoring is disabled again only if it was off before, so a scene inside a push_clip
        // leaves the outer clip in force.
        if (!had_scissor) glDisable(GL_SCISSOR_TEST);
        // The attribute stack restored tracked state (lighting, culling) behind the state
        // manager's back: have the next selection apply every field.
        reset_gl_state();
        set_gl_options(gl_set::overlay);
    }

private:
    struct clip {
        GLint x, y, w, h;
    };
    std::vector<clip> clips_;

    static void window_box(float x0, float y0, float x1, float y1, GLint out[4])
    {
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        const float ww = static_cast<float>(viewport[2]), wh = static_cast<float>(viewport[3]);
        const float uw = static_cast<float>(get_ui_x_resolution()), uh = static_cast<float>(get_ui_y_resolution());
        // The box is offset by the viewport origin and sized from differences of rounded edges:
        // with viewport (0, 0, 1280, 960), x 100 to 200 becomes x 200, width 200.
        out[0] = viewport[0] + to_pixels(x0, ww, uw);
        out[1] = viewport[1] + to_pixels(y0, wh, uh);
        out[2] = to_pixels(x1, ww, uw) - to_pixels(x0, ww, uw);
        out[3] = to_pixels(y1, wh, uh) - to_pixels(y0, wh, uh);
    }
};

gl_painter g_gl_painter;
ui_painter* g_painter = nullptr;
std::function<double()> g_clock;

}  // namespace

ui_colour ui_colour_of(const float c[4], float alpha_scale) { return {c[0], c[1], c[2], c[3] * alpha_scale}; }

ui_painter& ui_get_painter() { return g_painter ? *g_painter : g_gl_painter; }

void ui_set_painter(ui_painter* painter) { g_painter = painter; }

double ui_widget_time() { return g_clock ? g_clock() : get_monotonic_time(); }

void ui_set_widget_clock(std::function<double()> clock) { g_clock = std::move(clock); }
