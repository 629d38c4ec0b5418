/*
 * Adapts mode objects to the mode table and to the window system. Registration makes the object
 * the default key binding for its mode and installs its init, loop and term. Mode init routes
 * display, idle, reshape and pointer callbacks before the object's own init. Each frame re-applies
 * the projection before the object's loop.
 */
#include "platform/s_mode.h"
#include "platform/hooks.h"

#include "config/game_config.h"
#include "objsys/s_class.h"
#include "platform/winsys.h"
#include "platform/keyboard.h"

#include <GL/gl.h>

namespace {

s_class* g_class = nullptr;

// The installed projection, or a plain full-window viewport while none is.
void apply_projection(int width, int height)
{
    // The hook is looked up on every call, so a hook installed later takes effect without
    // re-registering.
    if (const auto& reshape = platform_get_hooks().reshape)
        reshape(width, height);
    else
        glViewport(0, 0, width, height);
}

} // namespace

void s_mode_register(s_mode* mode_object)
{
    // Must come first: the mode field it sets is read just below.
    mode_object->set_mode();
    // As a default binding, every key the mode binds nowhere else goes to the object.
    add_keymap_entry(mode_object->mode, BINDING_DEFAULT, nullptr, nullptr,
                     [mode_object](int key, bool special, bool release, int x, int y) {
                         mode_object->key_cb(key, special, release, x, y);
                         return 0;
                     });
    register_loop_funcs(
        mode_object->mode, [mode_object] { s_mode_init(mode_object); },
        [mode_object](float time_step) { s_mode_loop(mode_object, time_step); }, [mode_object] { mode_object->term(); });
}

void s_mode_init(s_mode* object)
{
    winsys_set_display_func(main_loop);
    winsys_set_idle_func(main_loop);
    winsys_set_reshape_func(apply_projection);
    winsys_set_motion_func([object](int x, int y) { object->motion_cb(x, y); });
    winsys_set_passive_motion_func([object](int x, int y) { object->passive_motion_cb(x, y); });
    winsys_set_mouse_func([object](int button, int state, int x, int y) { object->mouse_cb(button, state, x, y); });
    // Runs last, so the object may replace any callback installed above.
    object->init();
}

void install_plain_mode_callbacks()
{
    winsys_set_display_func(main_loop);
    winsys_set_idle_func(main_loop);
    winsys_set_reshape_func(apply_projection);
    // Cleared so the previous mode object's pointer lambdas stop receiving events.
    winsys_set_mouse_func(nullptr);
    winsys_set_motion_func(nullptr);
    winsys_set_passive_motion_func(nullptr);
}

void s_mode_loop(s_mode* object, float time_step)
{
    // Uses the configured resolution, not the size the window last reported.
    apply_projection(getparam_x_resolution(), getparam_y_resolution());
    check_gl_error();
    object->loop(time_step);
}

s_class* s_mode_get_class() { return g_class; }

void s_mode_register_class()
{
    g_class = s_class_def<s_mode>("s_mode", "Game mode virtual super class", s_object_get_class()).register_class();
}
