// One frame of a race: the step every driver of racers shares.
//
// The racing mode, the headless race rig (and through it the benchmarks,
// tools and tests) advance a race only through race_step, so the same inputs
// and frame times give the same racers wherever a race is run; a replay feeds
// recorded racer_inputs back through it.
//
// A frame, in order: the controls read for people become their racers' inputs
// (a finished racer brakes and turns left, nothing else); the course's moving
// objects move; every racer taking part advances once with its own collision
// node off, so each pair of racers is tested once, by the earlier one in the
// list; places and the course's progress log take the new positions; the
// caller names the racers whose finish and end decide the race, and those are
// checked; the characters' animations advance; the caller presents the frame;
// then both clocks advance and the speed statistics take the frame.
// Computer racers are given no inputs: they steer themselves in their update
// and check their own finish there.
#pragma once

#include "math/alglib.h"
#include "physics/s_player.h"

#include <functional>
#include <optional>
#include <vector>

// The racers of a race.
struct race_field {
    // Every racer on the course in ":players" order; places are counted among all of them.
    std::vector<s_player*> racers;
    // A racer that takes no part (the local player while watching the opponents); may be null.
    s_player* bystander = nullptr;
};

// What the driver of a race adds to a frame; each part may be left empty.
struct race_frame_calls {
    // Called once the racers moved and were placed: the racers whose finish is
    // checked and whose end decides the race (empty: nobody's, the race goes on).
    std::function<std::vector<s_player*>()> judged;
    // Draws the frame: racers moved and animated, clocks still at the frame's start.
    std::function<void()> present;
};

// A racer's state at a race time, as races record it for racing lines and checks.
struct racer_sample {
    float time = 0;
    point position{0, 0, 0};
    vector velocity{0, 0, 0};
    bool jump = false;   // the frame released a jump charge
    bool brake = false;  // the frame braked
};

// Advances the race by one frame of dt seconds. inputs[i] holds the controls
// read this frame for field.racers[i] (none: no controls were read for it;
// entries beyond the vector's end count as none). True when the race is over:
// at least one racer was judged and every judged racer's race has ended.
bool race_step(const race_field& field, const std::vector<std::optional<racer_input>>& inputs, float dt,
               const race_frame_calls& calls = {});
