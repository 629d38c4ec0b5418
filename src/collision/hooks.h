// What the program lends the collision responses: the racer fields a response
// reads or changes, and the 3D sound a sound response plays, both built in
// folders above this one. A racer is an opaque s_player pointer here.
//
// Every folder's hooks follow the idiom described in core/hooks.h: one
// struct, filled once by src/app/wiring.cpp through collision_set_hooks.
// Without them, responses that need a racer or a sound do nothing for it.
#pragma once

#include "math/alglib.h"

#include <functional>

class s_object;
class s_player;

struct collision_hooks {
    // The racer behind an object, or null when the object is no racer.
    std::function<s_player*(s_object* obj)> as_player;
    // The object of a racer (for its name).
    std::function<s_object*(s_player* player)> player_object;
    // The racer's velocity.
    std::function<vector(s_player* player)> velocity;
    // Adds to the racer's herring count.
    std::function<void(s_player* player, int count)> add_herring;
    // The racer's spring force for a contact of that depth, relative velocity and normal.
    std::function<vector(s_player* player, float depth, vector rel_velocity, vector normal)> spring_force;
    // Adds to the racer's player_collision_force.
    std::function<void(s_player* player, vector force)> add_collision_force;
    // Adds an impulse over dt to the racer's rebound force and time.
    std::function<void(s_player* player, vector impulse, float dt)> accum_rebound_force;
    // Places the 3D sound action at the point and starts it.
    std::function<void(s_object* action, point where)> play_sound_at;
};

// Installs the collision responses' hooks, replacing every slot.
void collision_set_hooks(collision_hooks hooks);
// The installed hooks.
const collision_hooks& collision_get_hooks();
