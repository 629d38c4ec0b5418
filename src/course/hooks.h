// What the program lends the course: the scene octree, the racers a load
// creates and a reset lets go of, the snow spray and track marks a reset
// clears, and the view frustum's planes the fog band is cut by, all built in
// folders above this one.
//
// Every folder's hooks follow the idiom described in core/hooks.h: one
// struct, filled once by src/app/wiring.cpp through course_set_hooks. An
// empty slot does nothing unless its comment says otherwise.
#pragma once

#include "course/course_render.h"
#include "math/alglib.h"

#include <functional>

struct course_hooks {
    // Places the scene octree's root cube (the course's width or length changed); re-files nothing.
    std::function<void(point centre, float half_size)> octree_set_bounds;
    // Deletes the octree's emptied cells (course reset, after the scene is flushed).
    std::function<void()> octree_flush;
    // Lets go of the held human racers (course reset, before their characters are dropped).
    std::function<void()> release_players;
    // Drops the characters of every racer in ":players" before a course reset
    // flushes them (a racer's collider holds the racer).
    std::function<void()> unload_characters;
    // Creates the human racers in ":players" (after course.tcl ran).
    std::function<void()> create_players;
    // Clears the snow spray and the racers' track marks (course reset).
    std::function<void()> reset_surface_effects;
    // The current view frustum's far, left, right and bottom planes; false
    // without a view. Empty: no fog band is drawn.
    std::function<bool(fog_frustum_planes* out)> fog_frustum_planes;
};

// Installs the course's hooks, replacing every slot.
void course_set_hooks(course_hooks hooks);
// The installed hooks.
const course_hooks& course_get_hooks();
