// Game modes implemented by objects: the class s_mode and its registration.
//
// A mode object (the splash screen, the course editor) lives in ":modes" for
// the whole run. s_mode_register binds it to the mode table and the keymap:
// the main loop then reaches the object only through the s_mode_* functions,
// which install the window system's callbacks before the object's own init
// runs, so a mode may still override any of them there. Derived classes
// override the virtual slots; set_mode stores the class's own mode number.
// The object must outlive its registration (fixed objects are never deleted).
#pragma once

#include "platform/game_mode.h"
#include "platform/winsys.h"
#include "objsys/s_object.h"

class s_class;

class s_mode : public s_object, public game_mode_object {
public:
    int mode = -1;  // the mode number the object serves

    // Stores the class's mode number (-1 for the base class).
    virtual void set_mode() { mode = -1; }
    void init() override {}
    void loop(float time_step) override {}
    void term() override {}
    void key_cb(int key, bool special, bool release, int x, int y) override {}
    void mouse_cb(int button, int state, int x, int y) override {}
    void motion_cb(int x, int y) override {}
    void passive_motion_cb(int x, int y) override {}
};

// Calls set_mode, binds every key of that mode to the object and installs the
// object functions below for its mode number.
void s_mode_register(s_mode* mode_object);

// Mode init: main_loop becomes display and idle function, the projection the
// reshape function, pointer events go to the object; then the init slot.
void s_mode_init(game_mode_object* object);
// Mode frame: re-applies the projection for the configured resolution, checks GL errors, then the loop slot.
void s_mode_loop(game_mode_object* object, float time_step);
// Mode term: the term slot.
void s_mode_term(game_mode_object* object);
// Pointer callbacks forwarding to the slots.
void s_mode_mouse_cb(game_mode_object* object, int button, int state, int x, int y);
void s_mode_motion_cb(game_mode_object* object, int x, int y);
void s_mode_passive_motion_cb(game_mode_object* object, int x, int y);
// Keymap handler forwarding to the key slot (user_data is the s_mode); returns 0.
int s_mode_key_cb(void* user_data, int key, bool special, bool release, int x, int y);

// Installs the projection routine modes apply (the scene pass's reshape); null
// restores the plain full-window viewport.
void s_mode_set_reshape_func(winsys_reshape_func_t reshape);
// The projection routine currently applied by mode objects.
winsys_reshape_func_t s_mode_get_reshape_func();

s_class* s_mode_get_class();
void s_mode_register_class();
