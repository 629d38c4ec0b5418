/*
 * Times full-viewport textured quads under fixed OpenGL state to find drawing ceilings.
 * measure_fill_rate saves the matrices and all attributes, sets depth, fog and texturing, and
 * makes a noise texture. It runs frames_per_second with zero to three passes, then deletes the
 * texture and restores the saved state in reverse order.
 */
#include "fill_rate_probe.h"

#include <GL/gl.h>

#include <chrono>
#include <vector>

namespace {

GLuint make_texture()
{
    // A noisy pattern, so no texel cache sees the same value twice in a row.
    std::vector<unsigned char> texels(256 * 256 * 4);
    unsigned state = 12345;
    for (size_t i = 0; i < texels.size(); ++i) {
        // A linear congruential step; each texel takes bits 16 to 23 of the state.
        state = state * 1103515245u + 12345u;
        texels[i] = static_cast<unsigned char>(state >> 16);
    }
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 256, 256, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    return tex;
}

// This is wall-clock time including swap. For example, 300 frames in 2.5 s give 120, and a zero
// duration gives 0.
double frames_per_second(int frames, int passes, const std::function<void()>& swap)
{
    auto t0 = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (int p = 0; p < passes; ++p) {
            // Each pass a little nearer, so the depth test passes every fragment.
            float z = -0.5f + 0.1f * float(p);
            glBegin(GL_QUADS);
            glTexCoord2f(0, 0), glVertex3f(-1, -1, z);
            // Texture coordinates reaching 8 and 6 repeat the texture 8 × 6 times across the
            // screen under the default wrap.
            glTexCoord2f(8, 0), glVertex3f(1, -1, z);
            glTexCoord2f(8, 6), glVertex3f(1, 1, z);
            glTexCoord2f(0, 6), glVertex3f(-1, 1, z);
            glEnd();
        }
        // Waiting for the GPU makes the time cover drawing rather than queueing.
        glFinish();
        swap();
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return seconds > 0 ? frames / seconds : 0;
}

} // namespace

fill_rate_limits measure_fill_rate(int width, int height, int frames, const std::function<void()>& swap)
{
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // All attribute bits include the viewport, depth, fog and enable state, all restored at
    // glPopAttrib.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogf(GL_FOG_START, 0);
    glFogf(GL_FOG_END, 2);
    GLuint tex = make_texture();

    fill_rate_limits out;
    // Zero passes leave only clear, finish and swap.
    out.clear_fps = frames_per_second(frames, 0, swap);
    // pass_fps[p] draws p + 1 passes.
    for (int p = 0; p < 3; ++p) out.pass_fps[size_t(p)] = frames_per_second(frames, p + 1, swap);

    glDeleteTextures(1, &tex);
    glPopAttrib();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    return out;
}
