// The snow of the game: the menu snow drifting over every menu screen (when
// the option ui_snow is on) and the falling snow around the camera in a
// snowing race, drawn from one process-wide flake pool (snow_pool.h).
//
// The splash screen initialises the pool in menu mode. Menu screens call
// update_ui_snow and draw_ui_snow in their frames; the interface manager
// hands the pointer's motion to push_ui_snow, reset_ui_snow_cursor_pos and
// make_ui_snow (interface units). The intro and racing modes switch the pool
// to game mode around the viewed racer's camera, move it each frame and draw
// it after the scene; screens that return to the menus switch it back. Each
// switch keeps the flakes' places on the screen.
//
// The pool is never freed; everything runs on the main thread. The flakes
// take the course's particle colour in game mode, read through a source the
// program installs.
#pragma once

#include "ui/snow_pool.h"

#include <array>
#include <functional>

// Menu mode; every live flake at a random place; the pointer reference unset.
void init_ui_snow();
// One menu-mode step of dt seconds; windy: the flakes drift to the right.
void update_ui_snow(float dt, bool windy);
// Draws the flakes: over the interface in menu mode, as billboards in the current 3D view in game mode.
void draw_ui_snow();
// The pointer at (x, y) in interface units: the next update blows flakes along its motion.
void push_ui_snow(int x, int y);
// The pointer at (x, y) without a motion to push with.
void reset_ui_snow_cursor_pos(int x, int y);
// One flake at (x, y) in interface units, unless 10000 exist.
void make_ui_snow(int x, int y);

// Game mode around view: every flake stays where it is on the screen and is put into the world there.
void switch_to_game_snow(const snow_view& view);
// One game-mode step of dt seconds around view (the current race's wind blows it when windy).
void move_snow_frame(float dt, const snow_view& view);
// Menu mode again: flakes keep their screen places, at most size 11, drifting down.
void switch_to_ui_snow();
// Places flake i in the world around view from its screen position and size.
void convert_particle_to_3d(int i, const snow_view& view);

// The pool itself (tests and benchmarks look at and seed the flakes).
snow_pool& ui_snow_pool();
