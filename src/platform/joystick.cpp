#include "platform/joystick.h"

#include "core/debug.h"
#include "core/error_util.h"
#include "config/game_state.h"
#include "platform/game_mode.h"
#include "platform/winsys.h"
#include "config/game_config.h"

#include <SDL/SDL.h>

#include <array>
#include <vector>

namespace {

constexpr size_t MAX_JBUTTONMAP_ENTRIES = 1000;
constexpr int NUM_JOYSTICKS = 2;
constexpr int NUM_BUTTON_SLOTS = 256 * NUM_JOYSTICKS;
constexpr float AXIS_SCALE = 1.0f / 32768.0f;

struct jbuttonmap_entry_t {
    int mode = 0;
    binding_kind_t kind = BINDING_FIXED;
    int button = -1;
    int joystick = -1;
    button_func_t button_func = nullptr;
    jbutton_handler_t handler = nullptr;
    object_jbutton_handler_t object_handler = nullptr;
    void* user_data = nullptr;
};

struct jbutton_tables_t {
    std::vector<jbuttonmap_entry_t> map;
    std::array<int, NUM_BUTTON_SLOTS> table{};
    int built_for = -1;
    bool built = false;
};

jbutton_tables_t& tables()
{
    static jbutton_tables_t t;
    return t;
}

class sdl_joystick_device final : public joystick_device {
public:
    explicit sdl_joystick_device(SDL_Joystick* js)
        : js_(js), axes_(SDL_JoystickNumAxes(js)), buttons_(SDL_JoystickNumButtons(js)) {}
    // The joysticks stay open for the life of the process.
    int num_axes() const override { return axes_; }
    int num_buttons() const override { return buttons_; }
    int axis(int index) const override { return SDL_JoystickGetAxis(js_, index); }
    int button(int index) const override { return SDL_JoystickGetButton(js_, index); }

private:
    SDL_Joystick* js_;
    int axes_;
    int buttons_;
};

std::array<std::unique_ptr<joystick_device>, NUM_JOYSTICKS>& devices()
{
    static std::array<std::unique_ptr<joystick_device>, NUM_JOYSTICKS> d;
    return d;
}

bool g_warned_axis = false;
bool g_warned_button = false;

const joystick_device* device(int index)
{
    if (index < 0 || index >= NUM_JOYSTICKS) return nullptr;
    return devices()[static_cast<size_t>(index)].get();
}

bool applies(const jbuttonmap_entry_t& e, int mode) { return e.mode == mode || e.mode == ALL_MODES; }

void set_slots(int entry, int button, int joystick)
{
    if (button < 0 || button >= 256) return;
    auto& table = tables().table;
    if (joystick < 0) {
        for (int j = 0; j < NUM_JOYSTICKS; ++j) table[static_cast<size_t>(button * 2 + j)] = entry;
    } else if (joystick < NUM_JOYSTICKS) {
        table[static_cast<size_t>(button * 2 + joystick)] = entry;
    }
}

void init_jbutton_table(int mode)
{
    jbutton_tables_t& t = tables();
    t.table.fill(-1);
    for (size_t i = 0; i < t.map.size(); ++i)
        if (t.map[i].kind == BINDING_DEFAULT && applies(t.map[i], mode)) t.table.fill(static_cast<int>(i));
    for (size_t i = 0; i < t.map.size(); ++i) {
        const jbuttonmap_entry_t& e = t.map[i];
        if (e.kind == BINDING_DEFAULT || !applies(e, mode)) continue;
        int button = e.kind == BINDING_CONFIGURABLE ? (e.button_func ? e.button_func() : -1) : e.button;
        set_slots(static_cast<int>(i), button, e.joystick);
    }
    t.built_for = mode;
    t.built = true;
}

void add_entry(const jbuttonmap_entry_t& e)
{
    if (tables().map.size() < MAX_JBUTTONMAP_ENTRIES) tables().map.push_back(e);
}

bool axis_inverted(int index, bool y_axis)
{
    if (index == 0) return y_axis ? getparam_joystick1_invert_y_axis() : getparam_joystick1_invert_x_axis();
    return y_axis ? getparam_joystick2_invert_y_axis() : getparam_joystick2_invert_x_axis();
}

void open_joystick(int index)
{
    print_debug(DEBUG_JOYSTICK, "Using joystick `%s' as joystick %d", SDL_JoystickName(index), index);
    SDL_Joystick* js = SDL_JoystickOpen(index);
    if (!js) {
        print_debug(DEBUG_JOYSTICK, "Cannot open joystick %d", index);
        return;
    }
    auto dev = std::make_unique<sdl_joystick_device>(js);
    int buttons = dev->num_buttons(), axes = dev->num_axes();
    print_debug(DEBUG_JOYSTICK, "Joystick %d has %d button%s", index, buttons, buttons == 1 ? "" : "s");
    print_debug(DEBUG_JOYSTICK, "Joystick %d has %d ax%ss", index, axes, axes == 1 ? "i" : "e");
    devices()[static_cast<size_t>(index)] = std::move(dev);
}

} // namespace

void init_joystick()
{
    winsys_set_joy_button_func(jbutton_handler);
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) < 0) {
        // Callers already cope with absent joysticks; a game without them still plays.
        print_warning(10, "Couldn't initialize SDL joystick support: %s", SDL_GetError());
        return;
    }
    SDL_JoystickEventState(SDL_ENABLE);
    int count = SDL_NumJoysticks();
    print_debug(DEBUG_JOYSTICK, "Found %d joysticks", count);
    for (int i = 0; i < count && i < NUM_JOYSTICKS; ++i) open_joystick(i);
}

void add_jbuttonmap_entry(int mode, binding_kind_t kind, int button, int joystick, button_func_t button_func,
                          jbutton_handler_t handler)
{
    jbuttonmap_entry_t e;
    e.mode = mode;
    e.kind = kind;
    e.button = button;
    e.joystick = joystick;
    e.button_func = button_func;
    e.handler = handler;
    add_entry(e);
}

void add_object_jbuttonmap_entry(int mode, binding_kind_t kind, int button, int joystick,
                                 button_func_t button_func, object_jbutton_handler_t handler, void* user_data)
{
    jbuttonmap_entry_t e;
    e.mode = mode;
    e.kind = kind;
    e.button = button;
    e.joystick = joystick;
    e.button_func = button_func;
    e.object_handler = handler;
    e.user_data = user_data;
    add_entry(e);
}

void jbutton_handler(int button, int joystick, bool release)
{
    if (is_mode_change_pending()) return;
    jbutton_tables_t& t = tables();
    if (!t.built || t.built_for != g_game.mode) init_jbutton_table(g_game.mode);
    print_debug(DEBUG_JOYSTICK, "Joystick button %d %s on joystick %d", button, release ? "released" : "pressed",
                joystick);
    if (button < 0 || button >= 256 || joystick < 0 || joystick >= NUM_JOYSTICKS) return;
    int slot = t.table[static_cast<size_t>(button * 2 + joystick)];
    if (slot < 0) return;
    const jbuttonmap_entry_t& e = t.map[static_cast<size_t>(slot)];
    if (e.object_handler) {
        e.object_handler(e.user_data, button, joystick, release);
    } else if (e.handler) {
        print_debug(DEBUG_JOYSTICK, "calling jbutton callback");
        e.handler(button, joystick, release);
    }
}

bool was_joystick_detected(int index) { return device(index) != nullptr; }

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
    tables().map.clear();
    tables().built = false;
    tables().built_for = -1;
    g_warned_axis = false;
    g_warned_button = false;
}
