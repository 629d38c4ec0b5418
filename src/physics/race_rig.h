// The headless race rig: racers on a course without window, OpenGL or audio.
//
// Tests, benchmarks and tools (an AI racing-line recorder, for one) drive
// racers here through the racing mode's own frame (race_step), from a
// scripted input sequence and a given sequence of frame times. Every racer
// of the rig that is not a computer racer counts as a person: its script is
// read each frame and its finish and end are checked as the racing mode
// checks the player's. The
// course is either synthetic (a sloping plane with optional bumps and a jump
// lip, built straight into ":course:heightmap") or a bundled course loaded by
// the game's own course scripts.
//
// Needs the object system with the fixed hierarchy (":course", ":players",
// ":terrains", ...) and g_game.tcl_interp set; the rig owns the racers it
// adds and deletes them when it goes away. Runs are deterministic for the
// same course, racers, inputs and frame times (srand is fixed per rig).
#pragma once

#include "math/alglib.h"
#include "physics/race_step.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class s_class;
class s_player;

// One terrain band of a synthetic course: from z_top down to z_bottom (both ≤ 0).
struct rig_terrain_band {
    float z_top = 0;
    float z_bottom = -1e9f;
    float friction = 0.35f;
    float comp_depth = 0.08f;
};

struct synthetic_course {
    float width = 40;
    float length = 400;
    float play_width = 0;   // 0: the full width
    float play_length = 0;  // 0: the full length
    float angle = 20;       // degrees (at least 5)
    float spacing = 1;      // grid spacing in metres
    // Height added to the sloping plane at (x, z); empty for a plain slope.
    std::function<float(float x, float z)> bump;
    std::vector<rig_terrain_band> bands{rig_terrain_band{}};
    // Reset points (nodes in ":reset_points") at these z on the centre line.
    std::vector<float> reset_points;
};

// A jump lip across the course: a ramp rising to height over length ending at z_lip, then the plane.
std::function<float(float, float)> rig_jump_lip(float z_lip, float length, float height);
// Gentle rolling bumps of the given amplitude.
std::function<float(float, float)> rig_bumps(float amplitude);

// Replaces the current course by the synthetic one; false with a message when it cannot be built.
bool rig_make_synthetic_course(const synthetic_course& course, std::string* error);
// Loads a course of the data directory through the game's course scripts
// (sourced once); textures are skipped without OpenGL. False with a message.
bool rig_load_course(const std::string& dir, std::string* error);
// The start position of racer index on the loaded course (the course's start points, else its top centre).
point rig_start_position(int index);

// The controls of a scripted racer at a race time.
using rig_script = std::function<racer_input(float time)>;

class race_rig {
public:
    race_rig();
    ~race_rig();
    race_rig(const race_rig&) = delete;
    race_rig& operator=(const race_rig&) = delete;

    // Adds a racer named name at position, driven by script (no input when empty); cls is
    // s_player's class or a subclass (null: s_player). Computer racers (is_ai) set their own inputs.
    s_player* add_racer(const std::string& name, point position, rig_script script = {}, s_class* cls = nullptr);
    // Starts the race: clocks at 0, start state for every racer, no carried step.
    void start();
    // One frame of dt seconds for every racer.
    void frame(float dt);
    // Frames from the sequence (cycled) until time seconds have passed or every racer finished;
    // a sequence without a positive frame time runs nothing.
    void run(const std::vector<float>& frame_times, float time);
    // The racers' trajectories, one sample after every frame (its jump and brake: what that frame did).
    const std::vector<racer_sample>& trajectory(int racer) const;
    s_player* racer(int index) const;
    int num_racers() const;
    float time() const;

private:
    struct entry;
    std::vector<std::unique_ptr<entry>> racers_;
    float time_ = 0;
};
