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

class s_mode : public s_object {
public:
    int mode = -1;  // the mode number the object serves

    // Stores the class's mode number (-1 for the base class).
    virtual void set_mode() { mode = -1; }
    // Called when the mode becomes current.
    virtual void init() {}
    // One frame of the mode.
    virtual void loop(float time_step) {}
    // Called when the mode stops being current.
    virtual void term() {}
    // A key press or release.
    virtual void key_cb(int key, bool special, bool release, int x, int y) {}
    // A mouse button press (state 1) or release (state 0).
    virtual void mouse_cb(int button, int state, int x, int y) {}
    // Pointer motion with a button held.
    virtual void motion_cb(int x, int y) {}
    // Pointer motion with no button held.
    virtual void passive_motion_cb(int x, int y) {}
};

// Calls set_mode, binds every key of that mode to the object's key slot and
// registers the object's init (below), loop and term for its mode number.
void s_mode_register(s_mode* mode_object);

// Mode init: main_loop becomes display and idle function, the projection the
// reshape function (the platform reshape hook), pointer events go to the object; then the init slot.
void s_mode_init(s_mode* object);
// For plain screen modes without pointer input: main_loop becomes display and idle
// function, the installed projection the reshape function, and the pointer callbacks go.
void install_plain_mode_callbacks();
// Mode frame: re-applies the projection for the configured resolution, checks GL errors, then the loop slot.
void s_mode_loop(s_mode* object, float time_step);

s_class* s_mode_get_class();
void s_mode_register_class();
