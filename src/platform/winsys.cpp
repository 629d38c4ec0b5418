#include "platform/winsys.h"

#include "core/error_util.h"
#include "platform/hooks.h"
#include "config/game_state.h"
#include "config/game_config.h"
#include "core/debug.h"

#include <array>
#include <cstdlib>

#include <tcl.h>
#include <GL/gl.h>
#include <GL/glu.h>

namespace {

// Tcl events handled per pass: a script that re-arms "after 0" or
// "after idle" from its own handler would otherwise keep the drain going for ever.
constexpr int MAX_TCL_EVENTS_PER_PASS = 1000;

struct callbacks_t {
    winsys_display_func_t display = nullptr;
    winsys_idle_func_t idle = nullptr;
    winsys_reshape_func_t reshape = nullptr;
    winsys_keyboard_func_t keyboard = nullptr;
    winsys_joy_button_func_t joy_button = nullptr;
    winsys_mouse_func_t mouse = nullptr;
    winsys_motion_func_t motion = nullptr;
    winsys_motion_func_t passive_motion = nullptr;
};

callbacks_t g_cb;
bool g_redisplay = false;
SDL_Surface* g_screen = nullptr;

// The code each held physical key was delivered with; -1 when not held.
std::array<int, SDLK_LAST> g_pressed_code = [] {
    std::array<int, SDLK_LAST> a{};
    a.fill(-1);
    return a;
}();

winsys_atexit_func_t g_atexit_func = nullptr;
bool g_exiting = false;

void rebuild_context()
{
    const platform_hooks& hooks = platform_get_hooks();
    for (const std::function<void()>* step :
         {&hooks.context_check_stencil, &hooks.context_delete_textures, &hooks.context_reset_gl_state,
          &hooks.context_init_extensions, &hooks.context_reload_textures, &hooks.context_rebuild_display_lists,
          &hooks.context_clear_node_caches})
        if (*step) (*step)();
}

bool try_video_mode(int bpp_mode, int width, int height, bool fullscreen)
{
    int bpp = 0;
    switch (bpp_mode) {
    case 0: bpp = winsys_get_screen_bit_depth(); break;
    case 1: bpp = 16; break;
    case 2: bpp = 32; break;
    default: print_warning(10, "Invalid bits per pixel"); return false;
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, bpp == 32 ? 8 : 0);
    Uint32 flags = SDL_OPENGL | (fullscreen ? SDL_FULLSCREEN : 0);
    SDL_Surface* screen = SDL_SetVideoMode(width, height, bpp, flags);
    if (!screen) {
        print_warning(10, "Failed to set video mode %s", SDL_GetError());
        return false;
    }
    g_screen = screen;
    rebuild_context();
    return true;
}

// Lets the audio thread run between bursts of work on the main thread.
void audio_lock_pass()
{
    SDL_LockAudio();
    SDL_UnlockAudio();
}

void drain_tcl_events()
{
    if (!g_game.tcl_interp) return;
    for (int i = 0; i < MAX_TCL_EVENTS_PER_PASS; ++i)
        if (!Tcl_DoOneEvent(TCL_DONT_WAIT)) break;
}

// The real-time, game-time and animation-time event queues, in that order.
void handle_event_queues()
{
    if (const auto& serve_queues = platform_get_hooks().event_queues) serve_queues();
}

void dispatch_key(const SDL_KeyboardEvent& key, bool left_shift_down, int x, int y)
{
    if (!g_cb.keyboard) return;
    int sym = static_cast<int>(key.keysym.sym);
    bool release = key.type == SDL_KEYUP;
    int code = winsys_key_event_code(sym, release, left_shift_down);
    g_cb.keyboard(code, code > 255, release, x, y);
}

void dispatch_motion(const SDL_MouseMotionEvent& m)
{
    if (m.state != 0) {
        if (g_cb.motion) g_cb.motion(m.x, m.y);
    } else {
        if (g_cb.passive_motion) g_cb.passive_motion(m.x, m.y);
    }
}

void dispatch_button(const SDL_MouseButtonEvent& b)
{
    int state = b.state == SDL_PRESSED ? 1 : 0;
    if (g_cb.mouse) g_cb.mouse(b.button, state, b.x, b.y);
}

void dispatch_resize(const SDL_ResizeEvent& r)
{
    // The configured size wins over the dragged one; the reshape still hears
    // about the size the window manager reports.
    setup_sdl_video_mode();
    if (g_cb.reshape) g_cb.reshape(r.w, r.h);
}

} // namespace

bool winsys_prepare_video_driver(std::string* problem)
{
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if (chosen && *chosen) return true;  // the user's own choice stands
    setenv("SDL_VIDEODRIVER", "x11", 1);
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        *problem = "no X display: DISPLAY is not set (the game needs an X11 desktop)";
        return false;
    }
    // SDL's video connects to the X server without making a window, and stays
    // up for winsys_init. A busy server now and then drops a new connection:
    // a few tries tell that from a display that is not there.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
        SDL_Delay(100);
    }
    *problem = std::string("cannot reach the X display \"") + display + "\": " + SDL_GetError();
    return false;
}

void winsys_init(int argc, char** argv, const char* window_title, const char* icon_title)
{
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE) < 0)
        handle_error(1, "Couldn't initialize SDL: %s", SDL_GetError());
    setup_sdl_video_mode();
    SDL_WM_SetCaption(window_title, icon_title);
}

void setup_sdl_video_mode()
{
    int bpp_mode = getparam_bpp_mode();
    if (bpp_mode < 0 || bpp_mode > 2) {
        setparam_bpp_mode(0);
        bpp_mode = 0;
    }
    if (!try_video_mode(bpp_mode, getparam_x_resolution(), getparam_y_resolution(), getparam_fullscreen()))
        handle_system_error(1, "Couldn't initialize video: %s", SDL_GetError());
}

int winsys_try_video_mode_change(int bpp_mode, int width, int height, bool fullscreen)
{
    if (try_video_mode(bpp_mode, width, height, fullscreen)) return 1;
    setup_sdl_video_mode();
    return 0;
}


void winsys_set_display_func(winsys_display_func_t func) { g_cb.display = func; }
void winsys_set_idle_func(winsys_idle_func_t func) { g_cb.idle = func; }
void winsys_set_reshape_func(winsys_reshape_func_t func) { g_cb.reshape = func; }
void winsys_set_keyboard_func(winsys_keyboard_func_t func) { g_cb.keyboard = func; }
void winsys_set_joy_button_func(winsys_joy_button_func_t func) { g_cb.joy_button = func; }

void winsys_set_mouse_func(winsys_mouse_func_t func) { g_cb.mouse = std::move(func); }
void winsys_set_motion_func(winsys_motion_func_t func) { g_cb.motion = std::move(func); }
void winsys_set_passive_motion_func(winsys_motion_func_t func) { g_cb.passive_motion = std::move(func); }

void winsys_post_redisplay() { g_redisplay = true; }



void winsys_swap_buffers()
{
    // The frame is complete in the back buffer: the one moment a requested
    // screenshot can be read on every driver.
    if (const auto& before_swap = platform_get_hooks().before_swap) before_swap();
    SDL_GL_SwapBuffers();
}

void winsys_warp_pointer(int x, int y)
{
    if (g_screen) SDL_WarpMouse(static_cast<Uint16>(x), static_cast<Uint16>(y));
}

bool winsys_is_shift_depressed() { return winsys_is_key_depressed(SDLK_LSHIFT); }

bool winsys_is_key_depressed(int key)
{
    int count = 0;
    const Uint8* state = SDL_GetKeyState(&count);
    return state && key >= 0 && key < count && state[key] != 0;
}

void winsys_enable_key_repeat(bool on)
{
    if (on) SDL_EnableKeyRepeat(500, 30);
    else SDL_EnableKeyRepeat(0, 0);
}

void winsys_show_cursor(bool on) { SDL_ShowCursor(on ? SDL_ENABLE : SDL_DISABLE); }

int winsys_get_screen_bit_depth()
{
    const SDL_VideoInfo* info = SDL_GetVideoInfo();
    return info && info->vfmt ? info->vfmt->BitsPerPixel : 0;
}

int winsys_translate_key(int sym, bool left_shift_down)
{
    if (left_shift_down && sym >= 'a' && sym <= 'z') return sym - 'a' + 'A';
    return sym;
}

int winsys_key_event_code(int sym, bool release, bool left_shift_down)
{
    bool tracked = sym >= 0 && sym < static_cast<int>(g_pressed_code.size());
    if (!release) {
        int code = winsys_translate_key(sym, left_shift_down);
        if (tracked) g_pressed_code[static_cast<size_t>(sym)] = code;
        return code;
    }
    if (tracked && g_pressed_code[static_cast<size_t>(sym)] >= 0) {
        int code = g_pressed_code[static_cast<size_t>(sym)];
        g_pressed_code[static_cast<size_t>(sym)] = -1;
        return code;
    }
    return winsys_translate_key(sym, left_shift_down);
}

void winsys_dispatch_event(const SDL_Event& event, bool left_shift_down, int pointer_x, int pointer_y)
{
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: dispatch_key(event.key, left_shift_down, pointer_x, pointer_y); break;
    case SDL_MOUSEMOTION: dispatch_motion(event.motion); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: dispatch_button(event.button); break;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        if (g_cb.joy_button)
            g_cb.joy_button(event.jbutton.button, event.jbutton.which, event.jbutton.state == SDL_RELEASED);
        break;
    case SDL_VIDEORESIZE: dispatch_resize(event.resize); break;
    case SDL_QUIT:
        // Leaving the orderly way writes the player's files; ignoring the
        // request only gets the game killed by the window manager.
        winsys_exit(0);
    default: break;
    }
}

void winsys_process_events_once()
{
    audio_lock_pass();
    drain_tcl_events();
    handle_event_queues();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        int x = 0, y = 0;
        if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) SDL_GetMouseState(&x, &y);
        winsys_dispatch_event(event, winsys_is_shift_depressed(), x, y);
        audio_lock_pass();
    }
    if (g_redisplay && g_cb.display) {
        g_redisplay = false;
        g_cb.display();
    } else if (g_cb.idle) {
        g_cb.idle();
    }
    SDL_Delay(1);
}

void winsys_process_events()
{
    for (;;) winsys_process_events_once();
}

void winsys_reset_callbacks()
{
    g_cb = {};
    g_redisplay = false;
    g_pressed_code.fill(-1);
}

void winsys_atexit(winsys_atexit_func_t func) { g_atexit_func = func; }

void winsys_exit(int status)
{
    // A fatal error raised by the handler itself lands here again: the handler
    // is taken before it runs, so it never runs twice.
    winsys_atexit_func_t handler = g_exiting ? nullptr : g_atexit_func;
    g_exiting = true;
    g_atexit_func = nullptr;
    if (handler) handler();
    std::exit(status);
}

void winsys_shutdown()
{
    SDL_Quit();
    g_screen = nullptr;
}

int check_gl_error()
{
    if (!debug_mode_is_active(DEBUG_GL_INFO)) return 0;
    // Bounded: without a context some drivers report the same error forever.
    for (int i = 0; i < 32; ++i) {
        GLenum err = glGetError();
        if (err == GL_NO_ERROR) break;
        const GLubyte* text = gluErrorString(err);
        print_debug(DEBUG_GL_INFO, "OpenGL error 0x%04x: %s", static_cast<unsigned>(err),
                    text ? reinterpret_cast<const char*>(text) : "unknown error");
    }
    return 0;
}
