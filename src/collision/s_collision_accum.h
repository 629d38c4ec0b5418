// The collision accumulator: the contacts one racer's sphere made during one
// force evaluation, reduced to a single net contact.
//
// An accumulator is a fixed array of 40 entries (point, depth, normal,
// friction); adding a 41st contact drops it silently, so nothing allocates
// while racers collide. The net contact is the deepest push, plus the
// strongest push across it, plus the strongest push across both, so two walls
// meeting at a corner push out along both instead of trapping the racer. The
// game holds one object for the racers (g_game.collision_accum, reset at every
// force evaluation); collision_accum_data is the same thing as a plain value
// for code that reduces contacts of its own (mesh collidables).
#pragma once

#include "math/alglib.h"
#include "objsys/s_object.h"

#include <array>

class s_class;

inline constexpr int k_collision_accum_capacity = 40;

struct collision_accum_entry {
    point pt{0, 0, 0};
    float depth = 0;
    vector normal{0, 0, 0};
    float friction = 0;
};

// The net contact; depth 0 and a zero normal when nothing pushes.
struct collision_net {
    point pt{0, 0, 0};
    float depth = 0;
    vector normal{0, 0, 0};
    float friction = 0;
};

struct collision_accum_data {
    std::array<collision_accum_entry, k_collision_accum_capacity> entries{};
    int count = 0;

    void reset() { count = 0; }
    bool is_empty() const { return count == 0; }
    // Stores the contact unless the array is full.
    void add(point pt, float depth, vector normal, float friction);
    // The net contact of the stored entries (all zero when empty).
    collision_net net() const;
};

class s_collision_accum : public s_object {
public:
    collision_accum_data data;
};

void s_collision_accum_reset(s_collision_accum* accum);
bool s_collision_accum_is_empty(const s_collision_accum* accum);
// Stores a contact; the 41st and later contacts since the last reset are dropped.
void s_collision_accum_add(s_collision_accum* accum, point pt, float depth, vector normal, float friction);
// The net contact: point and friction are the means, depth and normal those of the summed push.
void s_collision_accum_get_net_collision(const s_collision_accum* accum, point* pt, float* depth, vector* normal,
                                         float* friction);

s_class* s_collision_accum_get_class();
void s_collision_accum_register_class();
