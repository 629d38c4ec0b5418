// What the program lends the interface: whether the splash screen has
// finished loading, and the course's particle colour for falling snow in a
// race, both known only to folders above this one.
//
// Every folder's hooks follow the idiom described in core/hooks.h: one
// struct, filled once by src/app/wiring.cpp through ui_set_hooks.
#pragma once

#include <array>
#include <functional>

struct ui_hooks {
    // Whether the splash screen has finished loading (the missing-cursor
    // warning waits for that); empty: not finished.
    std::function<bool()> loading_done;
    // The colour of game-mode flakes (the course's particle colour); empty: white.
    std::function<std::array<float, 4>()> snow_colour;
};

// Installs the interface's hooks, replacing every slot.
void ui_set_hooks(ui_hooks hooks);
// The installed hooks.
const ui_hooks& ui_get_hooks();
