/*
 * Decides whether the stencil buffer is fast by timing frames of one large blue quad with stencil
 * testing off and then on. measure_stencil_rates takes the timer as a parameter, so its doubling
 * and retry logic does not depend on OpenGL; determine_if_have_hw_accel_stencil_buffer passes
 * time_test_frames, which draws draw_stencil_test_frame repeatedly. The result is written with
 * set_hw_accel_stencil_buffer.
 */
#include "scene/stencil_probe.h"

#include "config/game_config.h"
#include "platform/hooks.h"
#include "core/debug.h"
#include "core/error_util.h"
#include "scene/gl_caps.h"
#include "scene/gl_state.h"

#include <GL/glu.h>
#include <SDL/SDL.h>

#include <algorithm>
#include <chrono>

namespace {

void default_reshape(int w, int h)
{
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A zero height falls back to an aspect ratio of 1.
    gluPerspective(60.0, h > 0 ? double(w) / h : 1.0, 0.1, 1000.0);
    glMatrixMode(GL_MODELVIEW);
}

void draw_stencil_test_frame()
{
    // The projection the modes apply, or a plain one while none is installed.
    const auto& reshape = platform_get_hooks().reshape;
    (reshape ? reshape : default_reshape)(getparam_x_resolution(), getparam_y_resolution());
    glLoadIdentity();
    tglClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    const GLfloat blue[4] = {0, 0, 1, 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, blue);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, blue);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 1.0f);
    glBegin(GL_QUADS);
    glVertex3f(-100, -100, -10);
    glVertex3f(100, -100, -10);
    glVertex3f(100, 100, -10);
    glVertex3f(-100, 100, -10);
    glEnd();
    // glFinish makes each frame's time include the drawing itself, not just queuing the commands.
    glFinish();
}

// The measurement owns stencil testing for its duration; the caller forgets the
// manager's record afterwards, so this raw switch cannot leave it stale.
double time_test_frames(bool stencil_on, int frames)
{
    if (stencil_on)
        glEnable(GL_STENCIL_TEST);
    else
        glDisable(GL_STENCIL_TEST);
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) draw_stencil_test_frame();
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count();
}

} // namespace

stencil_rates measure_stencil_rates(const stencil_frame_timer_t& time_frames)
{
    constexpr double min_time = 1e-6;
    // A timer that never advances would double forever; a frame count this large
    // already means a rate far beyond any threshold.
    constexpr int max_frames = 1 << 24;
    // The frame count is shared by both measurements, so the stencil-on run starts at the count
    // the stencil-off run ended with.
    int a = 1;
    auto measure = [&](bool stencil_on) {
        double t = time_frames(stencil_on, a);
        // Example: a timer returning 0 for 1 and 2 frames and 4e-6 s for 4 frames leaves a = 4 and
        // a rate of 4/4e-6 = 1e6.
        while (t <= min_time && a < max_frames) {
            a *= 2;
            t = time_frames(stencil_on, a);
        }
        // The 1e-12 floor prevents a division by zero when the frame cap is reached with a zero
        // time.
        return a / std::max(t, 1e-12);
    };
    stencil_rates r;
    for (;;) {
        r.rate_off = measure(false);
        const int used = a;
        r.rate_on = measure(true);
        // Under one frame per second with stencil on, rate_off is set so high that the decision
        // always comes out as no hardware.
        if (r.rate_on > 0 && r.rate_on < 1) {
            r.rate_off = 1e10;
            break;
        }
        // If the stencil-on run had to double further, the off rate is measured again at the new
        // count, so both rates use the same number of frames.
        if (a == used) break;
    }
    return r;
}

bool stencil_rates_mean_hardware(const stencil_rates& rates)
{
    // Example: on = 50 and off = 400 pass, since 50 ≥ 10 and 50 ≥ 40; with off = 600 the threshold
    // becomes 60, so they fail.
    return rates.rate_on >= 10 && rates.rate_on >= 0.1 * rates.rate_off;
}


void determine_if_have_hw_accel_stencil_buffer()
{
    // Cleared first, so every early return leaves the flag false.
    set_hw_accel_stencil_buffer(false);
    if (getparam_disable_stencil_buffer()) return;
    int bits = 0;
    if (SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &bits) != 0) {
        print_warning(10, "Call to SDL_GL_GetAttribute failed: %s", SDL_GetError());
        return;
    }
    if (bits == 0) return;
    stencil_rates rates = measure_stencil_rates(time_test_frames);
    glDisable(GL_STENCIL_TEST);
    // time_test_frames switched stencil testing directly, so the state manager's record is reset
    // to match.
    reset_gl_state();
    print_debug(DEBUG_GL_INFO, "Test FPS with stencil: %f", rates.rate_on);
    print_debug(DEBUG_GL_INFO, "Test FPS without stencil: %f", rates.rate_off);
    const bool fast = stencil_rates_mean_hardware(rates);
    print_debug(DEBUG_GL_INFO, "%s",
                fast ? "Hardware stencil buffer support detected" : "No hardware stencil buffer support");
    set_hw_accel_stencil_buffer(fast);
}
