/*
 * Drives the one snow pool shared by menus and races. Pointer positions in interface pixels are
 * divided by the interface resolution before they reach the pool, and drawing branches on the
 * pool's current mode. A menu update forces the pool into menu mode and a game-mode move forces it
 * into game mode, so a caller that skips the explicit switch still gets continuous snow. Each
 * game-mode call rebuilds the camera from the view, the field of view and the interface aspect
 * ratio. Flakes are drawn as immediate-mode GL quads.
 */
#include "ui/ui_snow.h"
#include "ui/hooks.h"

#include "config/game_config.h"
#include "config/game_state.h"
#include "core/clock.h"
#include "core/error_util.h"
#include "physics/wind.h"
#include "platform/fps.h"
#include "render/scene_pass.h"
#include "scene/gl_state.h"
#include "scene/texture_bindings.h"
#include "ui/ui_mgr.h"

#include <GL/gl.h>

#include <cmath>

namespace {

constexpr float k_menu_colour[4] = {1, 1, 1, 0.4f};
constexpr float k_billboard_half = 0.1f;  // game-mode flakes are 0.2 x 0.2 world units
constexpr const char* k_texture = "snow_particle";


snow_camera camera_for(const snow_view& view)
{
    // Aspect is x resolution over y resolution, e.g. 800 by 600 gives 1.333.
    return make_snow_camera(view, float(getparam_fov()),
                            float(get_ui_x_resolution()) / float(get_ui_y_resolution()));
}

void bind_flake_texture()
{
    // No once-only filter here: a binding that keeps failing warns on every draw, and the quads
    // are still drawn afterwards.
    if (!apply_texture_binding(k_texture)) print_warning(10, "Couldn't get texture for binding %s", k_texture);
}

// Each flake a square of its size, turned by its angle, centred on its place.
void draw_menu_flakes(const snow_pool& pool)
{
    const float w = float(get_ui_x_resolution()), h = float(get_ui_y_resolution());
    ui_setup_display();
    set_gl_options(gl_set::overlay);
    bind_flake_texture();
    glColor4fv(k_menu_colour);
    glBegin(GL_QUADS);
    for (int i = 0; i < pool.count(); ++i) {
        const snow_flake& f = pool.flake(i);
        // Size is the full side in pixels, so half of it reaches each corner; the angle is in
        // degrees.
        const float a = float(f.angle * ZV_DEG_TO_RAD), half = 0.5f * f.size;
        const float c = std::cos(a) * half, s = std::sin(a) * half;
        // Flake places are fractions of the screen, e.g. x = 0.5 on an 800-wide interface is pixel
        // 400.
        const float x = f.x * w, y = f.y * h;
        // Corners (-1,-1), (1,-1), (1,1), (-1,1) rotated by the angle.
        glTexCoord2f(f.s0, f.t0);
        // At angle 0, c = half and s = 0, so this corner is (x - half, y - half).
        glVertex2f(x - c + s, y - s - c);
        glTexCoord2f(f.s1, f.t0);
        glVertex2f(x + c + s, y + s - c);
        glTexCoord2f(f.s1, f.t1);
        glVertex2f(x + c - s, y + s + c);
        glTexCoord2f(f.s0, f.t1);
        glVertex2f(x - c - s, y - s + c);
    }
    glEnd();
    // Restores opaque white so later overlay drawing is not left at 0.4 alpha.
    glColor4f(1, 1, 1, 1);
}

// Camera-facing squares in the current 3D view, in the course's particle colour.
void draw_game_flakes(const snow_pool& pool)
{
    const scene_view* view = get_scene_view();
    if (!view) return;
    const auto& snow_colour = ui_get_hooks().snow_colour;
    // With no colour source installed, game flakes are opaque white.
    const std::array<float, 4> colour = snow_colour ? snow_colour() : std::array<float, 4>{1, 1, 1, 1};
    set_gl_options(gl_set::particles);
    bind_flake_texture();
    glColor4fv(colour.data());
    const matrix& m = view->inv_view_mat;
    // Rows 0 and 1 of the inverse view matrix serve as the camera's right and up directions;
    // scaling them by 0.1 gives the 0.2-unit square.
    const vector right = scale_vector(k_billboard_half, vector{float(m[0][0]), float(m[0][1]), float(m[0][2])});
    const vector up = scale_vector(k_billboard_half, vector{float(m[1][0]), float(m[1][1]), float(m[1][2])});
    // Row 2 is the normal, so every flake faces the camera for lighting.
    glNormal3f(float(m[2][0]), float(m[2][1]), float(m[2][2]));
    glBegin(GL_QUADS);
    for (int i = 0; i < pool.count(); ++i) {
        const snow_flake& f = pool.flake(i);
        const point p = f.world;
        glTexCoord2f(f.s0, f.t0);
        glVertex3f(p.x - right.x - up.x, p.y - right.y - up.y, p.z - right.z - up.z);
        glTexCoord2f(f.s1, f.t0);
        glVertex3f(p.x + right.x - up.x, p.y + right.y - up.y, p.z + right.z - up.z);
        glTexCoord2f(f.s1, f.t1);
        glVertex3f(p.x + right.x + up.x, p.y + right.y + up.y, p.z + right.z + up.z);
        glTexCoord2f(f.s0, f.t1);
        glVertex3f(p.x - right.x + up.x, p.y - right.y + up.y, p.z - right.z + up.z);
    }
    glEnd();
}

}  // namespace

snow_pool& ui_snow_pool()
{
    // Scattered from the start, so a frame drawn before the splash screen's init shows snow, not a heap.
    static snow_pool pool = [] {
        // The pool takes its random source and clock here, once, on the first call of this
        // function.
        snow_pool p(frand, get_monotonic_time);
        p.init();
        return p;
    }();
    return pool;
}

void init_ui_snow() { ui_snow_pool().init(); }

void update_ui_snow(float dt, bool windy)
{
    snow_pool& pool = ui_snow_pool();
    // A menu reached from a race without the switch still shows menu snow where the flakes were.
    if (pool.mode() == snow_mode::game) pool.switch_to_menu();
    pool.update(dt, windy);
}

void draw_ui_snow()
{
    snow_pool& pool = ui_snow_pool();
    if (pool.mode() == snow_mode::menu) draw_menu_flakes(pool);
    else draw_game_flakes(pool);
    // Each flake is one quad, counted as two triangles.
    benchmark_incr_triangle_count(2 * pool.count());
}

void push_ui_snow(int x, int y)
{
    // E.g. x = 400 on an 800-wide interface is pushed as 0.5.
    ui_snow_pool().push(float(x) / float(get_ui_x_resolution()), float(y) / float(get_ui_y_resolution()));
}

void reset_ui_snow_cursor_pos(int x, int y)
{
    ui_snow_pool().reset_cursor(float(x) / float(get_ui_x_resolution()), float(y) / float(get_ui_y_resolution()));
}

void make_ui_snow(int x, int y)
{
    ui_snow_pool().make(float(x) / float(get_ui_x_resolution()), float(y) / float(get_ui_y_resolution()));
}

void switch_to_game_snow(const snow_view& view) { ui_snow_pool().switch_to_game(camera_for(view)); }

void move_snow_frame(float dt, const snow_view& view)
{
    snow_pool& pool = ui_snow_pool();
    const snow_camera camera = camera_for(view);
    // Snow still in menu mode carries on around this view from where it is on the screen.
    if (pool.mode() == snow_mode::menu) pool.switch_to_game(camera);
    // Wind blows only when the current race is windy; otherwise the flakes move without it.
    const vector wind = g_game.current_race.windy ? get_wind_vel() : vector{0, 0, 0};
    pool.move(dt, camera, wind);
}

void switch_to_ui_snow() { ui_snow_pool().switch_to_menu(); }

void convert_particle_to_3d(int i, const snow_view& view) { ui_snow_pool().place_in_world(i, camera_for(view)); }
