/*
 * Runs the credits screen: each frame credits_step advances the scroll offset and lays out the
 * rows from credits_rows, and draw_credits_text draws the laid-out lines with their fonts and then
 * covers the top and bottom with opaque bands that fade into the text. The layout gets row sizes
 * only through the credits_metrics callback, so credits_step needs no window or fonts; the screen
 * supplies row_metrics, which looks up real font bindings. g_offset and g_reported are module
 * state that credits_init resets on each visit. Input only leads back to the main menu.
 */
#include "screens/credits.h"

#include "audio/audio.h"
#include "config/game_config.h"
#include "config/language.h"
#include "core/error_util.h"
#include "platform/game_mode.h"
#include "platform/keyboard.h"
#include "platform/s_mode.h"
#include "platform/winsys.h"
#include "render/scene_pass.h"
#include "scene/gl_state.h"
#include "ui/fonts.h"
#include "ui/ui_mgr.h"
#include "ui/ui_snow.h"

#include <GL/gl.h>

#include <set>
#include <string>

namespace {

// Used for both fading strips: bottom from 64 to 94, top from height - 140 down to height - 170.
constexpr float k_fade = 30;  // each band fades into the text over this height

// Scroll position carried between frames; only credits_step's result updates it.
float g_offset = 0;
std::set<std::string> g_reported;  // missing bindings already reported this visit

// Messages of the language table the credits use.
enum credits_message {
    // The following enumerators take consecutive numbers, 108 through 115.
    k_production = 107,
    k_core_team,
    k_alphabetical,
    k_additional,
    k_music,
    k_sound_effects,
    k_penguin_design,
    k_thanks,
    k_no_order,
};

// The credits_metrics callback used on screen; a false result makes credits_step skip the row
// entirely, so it takes no vertical space.
bool row_metrics(const credits_row& row, int* width, int* ascent, int* descent)
{
    const font_binding* binding = nullptr;
    // get_font_binding fills binding only on success; binding starts null so a failed lookup
    // leaves nothing to dereference.
    if (!get_font_binding(row.binding, &binding)) {
        // Once per binding and visit: a missing font would otherwise flood the log every frame.
        if (g_reported.insert(row.binding).second)
            print_warning(10, "Couldn't get font for binding %s", row.binding);
        return false;
    }
    get_font_metrics(binding, row.text, width, ascent, descent);
    return true;
}

// One quad in the interface background colour whose alpha runs from alpha0 at y0 to alpha1 at y1;
// with equal alphas it is an opaque band, with 1 and 0 a fade.
void draw_band(float y0, float y1, float alpha0, float alpha1, float width)
{
    const float* c = ui_background_colour;
    glBegin(GL_QUADS);
    glColor4f(c[0], c[1], c[2], alpha0);
    glVertex2f(0, y0);
    glVertex2f(width, y0);
    glColor4f(c[0], c[1], c[2], alpha1);
    glVertex2f(width, y1);
    glVertex2f(0, y1);
    glEnd();
}

// The text, then the bands that hide it at the bottom and the top with their soft edges.
void draw_credits_text(float dt)
{
    const float w = float(get_ui_x_resolution()), h = float(get_ui_y_resolution());
    // Rows are rebuilt every frame, so headings follow the current language.
    const std::vector<credits_row> rows = credits_rows();
    const credits_frame frame = credits_step(g_offset, dt, w, h, rows, row_metrics);
    // Stored before drawing so the next frame continues from here, including the return to 0 when
    // the text has fully risen.
    g_offset = frame.offset;
    set_gl_options(gl_set::overlay);
    for (const credits_line& line : frame.lines) {
        const font_binding* binding = nullptr;
        // Rows without a binding were already skipped by credits_step, so this lookup normally
        // succeeds; the check keeps the draw from using a null binding.
        if (!get_font_binding(rows[line.row].binding, &binding)) continue;
        bind_font_texture(binding);
        glPushMatrix();
        glTranslatef(line.x, line.baseline, 0);
        draw_string(binding, rows[line.row].text);
        glPopMatrix();
    }
    // The bands are untextured flat colour; texturing is switched back on afterwards for the
    // interface drawn later in the frame.
    tglDisable(GL_TEXTURE_2D);
    draw_band(0, credits_bottom_band, 1, 1, w);
    draw_band(credits_bottom_band, credits_bottom_band + k_fade, 1, 0, w);
    draw_band(h - credits_top_band, h, 1, 1, w);
    // Drawn from the top band's lower edge downwards, so it is opaque next to the band and
    // transparent 30 units below it.
    draw_band(h - credits_top_band, h - credits_top_band - k_fade, 1, 0, w);
    // Resets the current colour so the band's alpha does not tint what is drawn next.
    glColor4f(1, 1, 1, 1);
    tglEnable(GL_TEXTURE_2D);
}

void leave()
{
    set_game_mode(GAME_TYPE_SELECT);
    winsys_post_redisplay();
}

void credits_init()
{
    // Installs the plain callbacks first, then replaces the mouse and motion handlers with this
    // screen's ones.
    install_plain_mode_callbacks();
    winsys_set_mouse_func(credits_mouse_func);
    winsys_set_motion_func(ui_event_motion_func);
    winsys_set_passive_motion_func(ui_event_motion_func);
    // Each visit starts with the text just above the bottom band, and missing fonts are reported
    // again.
    g_offset = 0;
    g_reported.clear();
    play_music("credits_screen");
}

void credits_loop(float dt)
{
    check_gl_error();
    update_audio();
    clear_rendering_context();
    // Overlay state is set before ui_setup_display; draw_credits_text sets it again itself after
    // laying out.
    set_gl_options(gl_set::overlay);
    ui_setup_display();
    draw_credits_text(dt);
    // Snow is drawn after the text and bands, so it falls over them.
    if (getparam_ui_snow()) {
        update_ui_snow(dt, false);
        draw_ui_snow();
    }
    ui_draw_menu_decorations(true);
    ui_draw();
    reshape(getparam_x_resolution(), getparam_y_resolution());
    winsys_swap_buffers();
}

}  // namespace

std::vector<credits_row> credits_rows()
{
    // Each heading is copied into a std::string when the vector is built.
    auto msg = [](int k) { return std::string(get_language_string(k)); };
    const char* const h1 = "credits_h1";
    const char* const h2 = "credits_h2";
    const char* const text = "credits_text";
    const char* const small = "credits_text_small";
    return {
        {h1, "Zelvaro"},
        {text, msg(k_production)},
        {text, "v1.1 DEMO"},
        {text, ""},
        {h2, msg(k_core_team)},
        {small, msg(k_alphabetical)},
        {text, "The Zelvaro developers"},
        {text, "Courses: gen_course, gen_models"},
        {text, "Characters and animations: gen_characters"},
        {text, "Images and fonts: gen_textures, gen_fonts"},
        {text, ""},
        {h2, msg(k_additional)},
        {text, "Builds: CMake, GCC, ccache"},
        {text, "Tests: GoogleTest, Google Benchmark, Xvfb"},
        {text, ""},
        {h2, msg(k_music)},
        {text, "The Zelvaro developers"},
        {text, "Composed by gen_sounds"},
        {text, ""},
        {h2, msg(k_sound_effects)},
        {text, "The Zelvaro developers, with gen_sounds"},
        {text, ""},
        {h2, msg(k_penguin_design)},
        {text, "Zib: the Zelvaro developers, with gen_characters"},
        {text, ""},
        {h2, msg(k_thanks)},
        {small, msg(k_no_order)},
        {text, "SDL 1.2 and SDL_mixer"},
        {text, "Tcl 8.6"},
        {text, "libpng and zlib"},
        {text, "Mesa, OpenGL and GLU"},
        {text, "The DejaVu fonts"},
        {text, "The Debian project"},
        {text, "Everyone who races with Zib"},
        {text, ""},
        {small, "Libraries as packaged by Debian, each under its own licence."},
        {small, "DejaVu fonts: Bitstream Vera licence; DejaVu changes in the public domain."},
        {small, "All other images, models, sounds and courses come from the Zelvaro tools."},
    };
}

// Worked example: offset 0, dt 0.5 gives offset 15 and y = 79; a row with ascent 20, descent 5 and
// width 100 on an 800-wide screen gets x = 350 and baseline 59, and y moves on to 54.
credits_frame credits_step(float offset, float dt, float width, float height, const std::vector<credits_row>& rows,
                           const credits_metrics& metrics)
{
    credits_frame frame;
    // Offset grows linearly with time: 30 units per second.
    frame.offset = offset + credits_scroll_speed * dt;
    float y = frame.offset + credits_bottom_band;
    // i is the index into rows, stored in each line so the drawing code can find the row's binding
    // and text.
    for (size_t i = 0; i < rows.size(); ++i) {
        int w = 0, ascent = 0, descent = 0;
        if (!metrics(rows[i], &w, &ascent, &descent)) continue;
        y -= float(ascent);
        frame.lines.push_back({i, width / 2 - float(w) / 2, y});
        y -= float(descent);
    }
    // y is now the bottom of the last row; once it passes height - 140 the whole text is hidden
    // behind the top band. The lines of this frame still use the advanced offset; only the next
    // frame starts from 0.
    if (y > height - credits_top_band) frame.offset = 0;
    return frame;
}

void credits_mouse_func(int, int state, int, int)
{
    // Any button counts; releases (other states) are ignored.
    if (state == 1) leave();
}

void credits_register()
{
    register_loop_funcs(CREDITS, credits_init, credits_loop, nullptr);
    // The default binding receives every key; only a press leaves, so the release of the key that
    // opened the screen does not close it.
    add_keymap_entry(CREDITS, BINDING_DEFAULT, nullptr, nullptr, [](int, bool, bool release, int, int) {
        if (!release) leave();
        return 0;
    });
}
