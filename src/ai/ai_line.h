// Racing lines from recorded runs: picking AI targets out of a run.
//
// A racing line is made by driving a racer down a course (a person, or the
// line-following driver of tools/record_targets under the headless race rig)
// and keeping, every few metres of travel, where the racer was, how fast it
// went and when. A run is the racer's state (racer_sample) at the start of every frame with
// the inputs of that frame; a frame that released a jump or braked marks its
// target. ai_pick_targets turns a run into target records (plain values, so
// tools can write them out); ai_create_targets makes them s_aitarget nodes
// of a container, as course scripts do from the written form.
#pragma once

#include "math/alglib.h"
#include "physics/race_step.h"

#include <string>
#include <vector>

class s_container;
class s_sgnode;

struct ai_target_record {
    point position{0, 0, 0};
    vector velocity{0, 0, 0};
    float time = 0;
    bool jump = false;
    bool brake = false;
};

// Targets every `spacing` metres of travel after the first sample, one at each
// jump release, and the last sample; samples too slow to give a direction are skipped.
std::vector<ai_target_record> ai_pick_targets(const std::vector<racer_sample>& run, float spacing);
// Creates a node `name` under parent holding the targets in order (replacing a node
// of that name); null with a message in *error when a target cannot be made.
s_sgnode* ai_create_targets(s_container* parent, const std::string& name, const std::vector<ai_target_record>& line,
                            std::string* error);
