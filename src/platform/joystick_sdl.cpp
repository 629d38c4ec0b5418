// The game's joystick source: SDL 1.2's joystick layer.
#include "core/debug.h"
#include "core/error_util.h"
#include "platform/joystick.h"

#include <SDL/SDL.h>

namespace {

// Wraps one open SDL joystick; the axis and button counts are read once, when the object is built.
class sdl_joystick_device final : public joystick_device {
public:
    explicit sdl_joystick_device(SDL_Joystick* js)
        : js_(js), axes_(SDL_JoystickNumAxes(js)), buttons_(SDL_JoystickNumButtons(js)) {}
    // The joysticks stay open for the life of the process.
    int num_axes() const override { return axes_; }
    int num_buttons() const override { return buttons_; }
    // Returns SDL's raw signed 16-bit axis position, unscaled.
    int axis(int index) const override { return SDL_JoystickGetAxis(js_, index); }
    int button(int index) const override { return SDL_JoystickGetButton(js_, index); }

private:
    SDL_Joystick* js_;
    int axes_;
    int buttons_;
};

}  // namespace

// Returns -1 when the joystick subsystem cannot start, otherwise the number of joysticks SDL sees,
// which may be 0.
int sdl_joystick_start()
{
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) < 0) {
        print_warning(10, "Couldn't initialize SDL joystick support: %s", SDL_GetError());
        return -1;
    }
    // Enabling joystick events makes button presses arrive as SDL_JOYBUTTON events through the
    // normal SDL event queue.
    SDL_JoystickEventState(SDL_ENABLE);
    return SDL_NumJoysticks();
}

std::unique_ptr<joystick_device> sdl_joystick_open(int index)
{
    print_debug(DEBUG_JOYSTICK, "Using joystick `%s' as joystick %d", SDL_JoystickName(index), index);
    SDL_Joystick* js = SDL_JoystickOpen(index);
    // Null when SDL cannot open this index; the caller must check.
    if (!js) return nullptr;
    return std::make_unique<sdl_joystick_device>(js);
}
