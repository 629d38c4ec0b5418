// One OpenGL context (SDL 1.2 window with a stencil buffer) shared by the GL tests
// of this executable, on the virtual display.
#pragma once

#include "support/test_env.h"

#include <SDL/SDL.h>

namespace zv_test {

// Opens the window once per process; false when no display or context can be had.
inline bool ensure_gl_context()
{
    static int state = 0;  // 0 not tried, 1 ready, -1 failed
    if (state != 0) return state > 0;
    state = -1;
    if (!ensure_display()) return false;
    // A freshly started X server may not take connections yet: retry for a while.
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (SDL_Init(SDL_INIT_VIDEO) == 0) {
            SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
            SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
            SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
            if (SDL_SetVideoMode(640, 480, 0, SDL_OPENGL)) {
                state = 1;
                return true;
            }
            SDL_Quit();
        }
        SDL_Delay(100);
    }
    return false;
}

}  // namespace zv_test
