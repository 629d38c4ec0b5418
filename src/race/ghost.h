// Ghost races: the player's best run on a course raced against again.
//
// The ghost is the path of the fastest finished run kept for the player and
// course (replay_ghost_path): where the player was after every frame of that
// race. During a ghost race it is drawn as a translucent figure at the place
// the run had reached at the same race time; it takes no part in the race
// (nothing collides with it, it collects nothing). The HUD shows the gap: how
// many seconds the racer is behind (+) or ahead (-) of the ghost at the same
// distance down the course. One ghost at a time, loaded at the start of a race.
#pragma once

#include "math/alglib.h"

#include <string>

// Loads the ghost of player on course for a race mirrored or not; false with a message when there is none.
bool ghost_load(const std::string& course, const std::string& player, bool mirrored, std::string* error);
// Forgets the ghost.
void ghost_clear();
bool ghost_active();
// Where the ghost is at race time t (its finish once the run is over).
point ghost_position(double t);
// The racer's gap to the ghost at race time t and distance z down the course
// (z < 0): positive when behind. False before the ghost has moved or beyond its run.
bool ghost_gap(float z, double t, double* gap);
// "+1.23" or "-0.45": a gap as the HUD shows it.
std::string ghost_gap_text(double gap);
// Draws the ghost at race time t into the current view (camera matrix loaded).
void ghost_draw(double t);
