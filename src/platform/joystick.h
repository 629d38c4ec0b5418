// Joysticks: the two sticks' axes and buttons, and joystick-button bindings per game mode.
//
// At most two joysticks (index 0 and 1) are opened at start-up, from the
// joystick source the program installs in the platform hooks (SDL's joystick
// layer; none in tests unless they install one), and kept for the life of
// the process. Button bindings work like key bindings: in mode M
// this button of this joystick (or of both, joystick -1), a configurable
// button read from a parameter (-1 = unassigned), or every button not bound
// otherwise, goes to this handler (mode_bindings.h); nothing is dispatched
// while a switch is pending. Callers check was_joystick_detected before reading a stick; reading
// an axis or button the stick does not have warns once and gives 0.
#pragma once

#include "platform/mode_bindings.h"

#include <functional>
#include <memory>

using button_func_t = int (*)();
using jbutton_handler_t = std::function<void(int button, int joystick, bool release)>;

// One opened joystick as the module sees it; the SDL device in the game, a fake in tests.
class joystick_device {
public:
    virtual ~joystick_device() = default;
    virtual int num_axes() const = 0;
    virtual int num_buttons() const = 0;
    // Raw axis value, -32768..32767.
    virtual int axis(int index) const = 0;
    // 1 while the button is held.
    virtual int button(int index) const = 0;
};

// SDL 1.2's joystick layer, the game's joystick source (the platform hooks
// joystick_start and joystick_open): starts it and returns the number of
// sticks plugged in, -1 when it cannot start.
int sdl_joystick_start();
// Opens SDL's stick index; null when it cannot be opened.
std::unique_ptr<joystick_device> sdl_joystick_open(int index);

// Installs jbutton_handler and opens up to two joysticks from the source; a
// layer that cannot start leaves the game without joysticks after a warning.
void init_joystick();

// True when at least one joystick is open.
bool any_joystick_detected();

// Appends a button binding (button for BINDING_FIXED, button_func for BINDING_CONFIGURABLE;
// joystick -1 binds both sticks); dropped silently when the map is full.
void add_jbuttonmap_entry(int mode, binding_kind_t kind, int button, int joystick, button_func_t button_func,
                          jbutton_handler_t handler);

// Dispatches a joystick-button event to the binding of the current mode.
void jbutton_handler(int button, int joystick, bool release);

// True for index 0 or 1 when that joystick is open.
bool was_joystick_detected(int index);

// The x axis of a joystick in about [-1, 1], inverted when configured.
float get_joystick_x_axis(int index);

// The y axis in about [-1, 1], positive for forward unless inverted.
float get_joystick_y_axis(int index);

// The number of buttons found at start-up.
int num_joystick_buttons(int index);

// 1 while the button is held, else 0.
int is_joystick_button_down(int index, int button);

// Puts a device in place of joystick index (null removes it); for tests.
void set_joystick_device(int index, std::unique_ptr<joystick_device> device);

// Forgets every button binding, the built table and the warn-once flags; for tests.
void reset_jbuttonmap();
