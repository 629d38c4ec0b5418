// What the program lends the racers: the camera and view modes, scores, the
// cup and high-score bookkeeping, the snow spray and the track marks, all
// built in folders above this one.
//
// Every folder's hooks follow the idiom described in core/hooks.h: one
// struct, filled once by src/app/wiring.cpp through physics_set_hooks. An
// empty slot means the facility is absent and its step is skipped.
#pragma once

#include <functional>

class s_player;

struct physics_hooks {
    // The camera following the racer starts afresh (after a reset jump).
    std::function<void(s_player*)> reinit_camera;
    // The view mode of the racer's camera (4 at the finish, 2 at the end of the race).
    std::function<void(s_player*, int view_mode)> set_view_mode;
    // Computes the racer's score at the finish.
    std::function<void(s_player*)> update_score;
    // Whether the current race's requirements are met by the racer.
    std::function<bool(s_player*)> requirements_met;
    // Whether the current cup is already complete.
    std::function<bool()> cup_complete;
    // Whether the current race is its cup's last.
    std::function<bool()> last_race_of_cup;
    // Offers the finished racer's result to the high-score table.
    std::function<void(s_player*)> offer_high_score;
    // Whether the racer beat its best results on this race.
    std::function<bool(s_player*)> beat_best_results;
    // Snow spray for an accepted step of length h at speed.
    std::function<void(s_player*, float h, float speed)> generate_particles;
    // One track mark for the frame; break_track_marks starts a new track.
    std::function<void(s_player*)> add_track_mark;
    std::function<void(s_player*)> break_track_marks;
};

// Installs the racers' hooks, replacing every slot.
void physics_set_hooks(physics_hooks hooks);
// The installed hooks.
const physics_hooks& physics_get_hooks();
