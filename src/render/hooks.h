// What the program lends the scene pass: the drawing of the racers, their
// track marks and the snow spray, and which racer is the local player, all
// built in folders above this one.
//
// Every folder's hooks follow the idiom described in core/hooks.h: one
// struct, filled once by src/app/wiring.cpp through render_set_hooks. An
// empty slot draws nothing.
#pragma once

#include "math/alglib.h"

#include <functional>

class s_player;

struct render_hooks {
    std::function<void(s_player* racer, const vector& light_dir)> draw_racer;
    std::function<void(s_player* racer, const vector& light_dir)> draw_racer_reflection;
    std::function<void(s_player* racer, const vector& light_dir)> draw_racer_shadow_volume;
    std::function<void(s_player* racer)> draw_track_marks;
    std::function<void()> draw_particles;
    // True for the local player (skipped in spectator mode); empty: no racer is.
    std::function<bool(s_player* racer)> is_local_player;
};

// Installs the scene pass's hooks, replacing every slot.
void render_set_hooks(render_hooks hooks);
// The installed hooks.
const render_hooks& render_get_hooks();
