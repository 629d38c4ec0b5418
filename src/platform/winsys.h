// The window system: SDL window, event loop and the orderly exit.
//
// This is the only module that talks to SDL's video and event facilities. It
// opens the OpenGL window from the parameters x_resolution, y_resolution,
// fullscreen and bpp_mode, re-creates it when the video settings change, and
// runs the process's endless event loop, which turns SDL events into calls of
// the registered callbacks. The current game mode and the user-interface
// manager own the callbacks (std::function, so a mode object binds a lambda
// carrying itself). After every new video
// mode the lost GL resources are rebuilt through the platform context_* hooks
// (platform/hooks.h), in the order they are declared there (an empty one is
// skipped); each event-loop pass serves the event queues through its
// event_queues hook. A key release always arrives with the code its press was
// delivered with, even if the left Shift key changed in between.
//
// winsys_exit is the only way the process ends once it is running: it runs the
// at-exit handler (options, saved games and scores written) at most once, even
// when a fatal error happens inside the handler itself. Closing the window
// leaves the same way, with status 0.
#pragma once

#include <SDL/SDL.h>

#include <functional>
#include <string>

using winsys_atexit_func_t = void (*)();
using winsys_display_func_t = void (*)();
using winsys_idle_func_t = void (*)();
using winsys_reshape_func_t = void (*)(int width, int height);
using winsys_keyboard_func_t = void (*)(int key, bool special, bool release, int x, int y);
using winsys_joy_button_func_t = void (*)(int button, int joystick, bool release);
using winsys_mouse_func_t = std::function<void(int button, int state, int x, int y)>;
using winsys_motion_func_t = std::function<void(int x, int y)>;

// Holds SDL to its X11 video driver unless the user named one in
// SDL_VIDEODRIVER (so a console never gets a text-mode driver writing escape
// codes to the terminal) and, with X11, starts SDL's video on the display
// before any window is opened; false with the reason when it cannot.
bool winsys_prepare_video_driver(std::string* problem);

// Initialises SDL video, sets the video mode from the parameters and titles the window.
void winsys_init(int argc, char** argv, const char* window_title, const char* icon_title);

// Sets the video mode from the parameters (an invalid bpp_mode becomes 0); fatal on failure.
void setup_sdl_video_mode();

// Tries a video mode; on failure restores the configured one and returns 0, else 1.
int winsys_try_video_mode_change(int bpp_mode, int width, int height, bool fullscreen);

// Callback setters; null clears the callback.
void winsys_set_display_func(winsys_display_func_t func);
void winsys_set_idle_func(winsys_idle_func_t func);
void winsys_set_reshape_func(winsys_reshape_func_t func);
void winsys_set_keyboard_func(winsys_keyboard_func_t func);
void winsys_set_joy_button_func(winsys_joy_button_func_t func);
void winsys_set_mouse_func(winsys_mouse_func_t func);
void winsys_set_motion_func(winsys_motion_func_t func);
void winsys_set_passive_motion_func(winsys_motion_func_t func);

// Requests one call of the display callback at the end of the next pass.
void winsys_post_redisplay();

// Presents the frame, running the platform before_swap hook first.
void winsys_swap_buffers();

// Checks for pending OpenGL errors once per frame. Only while the debug mode "gl_info"
// is on does it read and report them (one debug line each); always returns 0.
int check_gl_error();

// Moves the pointer to window coordinates (origin top-left).
void winsys_warp_pointer(int x, int y);

// True while the left Shift key is down (the right one does not count).
bool winsys_is_shift_depressed();

// True while the key with this SDL key code is down.
bool winsys_is_key_depressed(int key);

// On: repeat after 500 ms every 30 ms; off: no repeat.
void winsys_enable_key_repeat(bool on);

// Shows or hides the mouse cursor.
void winsys_show_cursor(bool on);

// Bits per pixel of the current display.
int winsys_get_screen_bit_depth();

// One pass of the event loop: audio, Tcl events, event queues, SDL events, then display or idle.
void winsys_process_events_once();

// The event loop; never returns.
[[noreturn]] void winsys_process_events();

// The code a key symbol is delivered as: letters upper-cased while left Shift is down.
int winsys_translate_key(int sym, bool left_shift_down);

// The code to deliver for a key event: a press is translated and remembered per
// physical key; its release gets the remembered code.
int winsys_key_event_code(int sym, bool release, bool left_shift_down);

// Sends one SDL event to the callbacks (pointer position used for key events).
void winsys_dispatch_event(const SDL_Event& event, bool left_shift_down, int pointer_x, int pointer_y);

// Forgets every callback and remembered key press (not the platform hooks); for tests.
void winsys_reset_callbacks();

// Registers the handler that winsys_exit runs before ending the process.
void winsys_atexit(winsys_atexit_func_t func);

// Runs the at-exit handler (once) and ends the process with status.
[[noreturn]] void winsys_exit(int status);

// Shuts SDL down.
void winsys_shutdown();
