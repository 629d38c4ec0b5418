// What the program lends the core: where the warning threshold comes from and
// how a fatal error leaves.
//
// Hooks follow one idiom across src/: each folder that needs something from a
// folder above it declares one struct <folder>_hooks of std::function slots in
// its hooks.h; src/app/wiring.cpp fills it once at start-up through
// <folder>_set_hooks, and the folder's code reads the slots through
// <folder>_get_hooks(). Each slot says what an empty slot means (tests leave
// slots empty or put fakes there).
#pragma once

#include <functional>

struct core_hooks {
    // The warning threshold (the warning_level option); empty: 100.
    std::function<int()> warning_level;
    // The orderly exit a fatal error leaves through; it must not return. Empty: exit().
    std::function<void(int status)> fatal_exit;
};

// Installs the core's hooks, replacing every slot.
void core_set_hooks(core_hooks hooks);
// The installed hooks.
const core_hooks& core_get_hooks();
