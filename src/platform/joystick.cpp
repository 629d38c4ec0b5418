/*
 * Owns up to two opened stick devices and a per-mode table of button bindings with one slot per
 * button and stick. init_joystick installs the button dispatcher and fills the device slots from
 * the platform hooks. Readers go through device, which yields null for an absent or out-of-range
 * stick, so every reading falls back to 0. jbutton_handler looks up the slot of an event for the
 * current game mode.
 */
#include "platform/joystick.h"
#include "platform/hooks.h"

#include "core/debug.h"
#include "core/error_util.h"
#include "config/game_state.h"
#include "platform/game_mode.h"
#include "platform/winsys.h"
#include "config/game_config.h"

#include <array>
#include <vector>

namespace {

constexpr int NUM_JOYSTICKS = 2;
// Raw -32768 maps to -1.0 and 32767 to just under 1.
constexpr float AXIS_SCALE = 1.0f / 32768.0f;

// Button b of joystick j takes slot b * 2 + j.
using jbuttonmap_t = mode_bindings<jbutton_handler_t, 256 * NUM_JOYSTICKS>;

jbuttonmap_t& jbuttonmap()
{
    static jbuttonmap_t m;
    return m;
}

std::array<std::unique_ptr<joystick_device>, NUM_JOYSTICKS>& devices()
{
    static std::array<std::unique_ptr<joystick_device>, NUM_JOYSTICKS> d;
    return d;
}

// Shared by every stick and every axis or button: after the first warning of its kind, none
// follows until reset_jbuttonmap.
bool g_warned_axis = false;
bool g_warned_button = false;

const joystick_device* device(int index)
{
    if (index < 0 || index >= NUM_JOYSTICKS) return nullptr;
    return devices()[static_cast<size_t>(index)].get();
}

bool axis_inverted(int index, bool y_axis)
{
    // Any index other than 0 reads the second joystick's settings.
    if (index == 0) return y_axis ? getparam_joystick1_invert_y_axis() : getparam_joystick1_invert_x_axis();
    return y_axis ? getparam_joystick2_invert_y_axis() : getparam_joystick2_invert_x_axis();
}

} // namespace

void init_joystick()
{
    // Installed before the hook check, so the dispatcher is in place even when no stick opens.
    winsys_set_joy_button_func(jbutton_handler);
    const platform_hooks& src = platform_get_hooks();
    if (!src.joystick_start || !src.joystick_open) return;
    const int count = src.joystick_start();
    // Callers already cope with absent joysticks; a game without them still plays.
    if (count < 0) return;
    print_debug(DEBUG_JOYSTICK, "Found %d joysticks", count);
    // A count above two opens only the first two; a stick that fails to open leaves its slot
    // empty, so stick 1 can exist without stick 0.
    for (int i = 0; i < count && i < NUM_JOYSTICKS; ++i) {
        std::unique_ptr<joystick_device> dev = src.joystick_open(i);
        if (!dev) {
            print_debug(DEBUG_JOYSTICK, "Cannot open joystick %d", i);
            continue;
        }
        const int buttons = dev->num_buttons(), axes = dev->num_axes();
        print_debug(DEBUG_JOYSTICK, "Joystick %d has %d button%s", i, buttons, buttons == 1 ? "" : "s");
        print_debug(DEBUG_JOYSTICK, "Joystick %d has %d ax%ss", i, axes, axes == 1 ? "i" : "e");
        devices()[static_cast<size_t>(i)] = std::move(dev);
    }
}

void add_jbuttonmap_entry(int mode, binding_kind_t kind, int button, int joystick, button_func_t button_func,
                          jbutton_handler_t handler)
{
    auto slots = [kind, button, joystick, button_func] {
        // A configurable button is read from its parameter each time this list is computed; a
        // missing function or an unassigned -1 gives no slots.
        int b = kind == BINDING_CONFIGURABLE ? (button_func ? button_func() : -1) : button;
        std::vector<int> out;
        if (b < 0 || b >= 256) return out;
        for (int j = 0; j < NUM_JOYSTICKS; ++j)
            if (joystick < 0 || joystick == j) out.push_back(b * NUM_JOYSTICKS + j);
        return out;
    };
    jbuttonmap().add(mode, kind, slots, std::move(handler));
}

void jbutton_handler(int button, int joystick, bool release)
{
    // Events that arrive while a switch is pending are dropped before they are even logged.
    if (is_mode_change_pending()) return;
    print_debug(DEBUG_JOYSTICK, "Joystick button %d %s on joystick %d", button, release ? "released" : "pressed",
                joystick);
    if (button < 0 || button >= 256 || joystick < 0 || joystick >= NUM_JOYSTICKS) return;
    const jbutton_handler_t* handler = jbuttonmap().find(button * NUM_JOYSTICKS + joystick, g_game.mode);
    if (handler && *handler) (*handler)(button, joystick, release);
}

bool was_joystick_detected(int index) { return device(index) != nullptr; }

bool any_joystick_detected() { return was_joystick_detected(0) || was_joystick_detected(1); }

namespace {
// Scaled reading of one stick axis; 0 (with one warning) when the stick lacks it.
float read_axis(int index, int axis, const char* axis_name)
{
    const joystick_device* d = device(index);
    if (!d) return 0;
    if (d->num_axes() <= axis) {
        if (!g_warned_axis)
            print_warning(10, "joystick %d's %s axis mapped to axis %d but joystick only has %d axes", index,
                          axis_name, axis, d->num_axes());
        g_warned_axis = true;
        return 0;
    }
    return static_cast<float>(d->axis(axis)) * AXIS_SCALE;
}
}

float get_joystick_x_axis(int index)
{
    float value = read_axis(index, 0, "x");
    return axis_inverted(index, false) ? -value : value;
}

float get_joystick_y_axis(int index)
{
    // Forward on a stick reads negative; the game wants forward positive.
    float value = read_axis(index, 1, "y");
    // Example: a raw -32768 pushed forward returns 1.0 normally, and -1.0 when inverted.
    return axis_inverted(index, true) ? value : -value;
}

int num_joystick_buttons(int index)
{
    const joystick_device* d = device(index);
    return d ? d->num_buttons() : 0;
}

int is_joystick_button_down(int index, int button)
{
    const joystick_device* d = device(index);
    // A negative button gives 0 without a warning; only a number past the stick's count warns.
    if (!d || button < 0) return 0;
    if (button >= d->num_buttons()) {
        if (!g_warned_button)
            print_warning(10,
                          "state of button %d requested, but joystick only has %d buttons.  Further warnings of "
                          "this type will be suppressed",
                          button, d->num_buttons());
        g_warned_button = true;
        return 0;
    }
    return d->button(button) ? 1 : 0;
}

void set_joystick_device(int index, std::unique_ptr<joystick_device> device)
{
    if (index >= 0 && index < NUM_JOYSTICKS) devices()[static_cast<size_t>(index)] = std::move(device);
}

void reset_jbuttonmap()
{
    // The opened devices are kept; only the bindings and the warning flags are reset.
    jbuttonmap().clear();
    g_warned_axis = false;
    g_warned_button = false;
}
