// What the program lends the animation layer: the reader of the real-time
// clock that events on clock 0 run by.
//
// Every folder's hooks follow the idiom described in core/hooks.h: one
// struct, filled once by src/app/wiring.cpp through anim_set_hooks.
#pragma once

#include <functional>

struct anim_hooks {
    // Seconds on the real-time clock (clock 0); empty: s_event_process_real_time.
    std::function<double()> real_time;
};

// Installs the animation layer's hooks, replacing every slot.
void anim_set_hooks(anim_hooks hooks);
// The installed hooks.
const anim_hooks& anim_get_hooks();
