// The stage of a replay: the recorded race set up again on a fresh course.
//
// A recorded race started on a freshly loaded course (collected herring come
// back only with a new load) with its racers just made, at the start
// positions, their characters loaded. replay_stage_race rebuilds exactly that:
// it makes g_game's current race the recorded one (course, conditions,
// mirroring, difficulty, benchmark and spectator flags), loads the course
// without creating the usual human racers, makes every recorded racer in
// order (computer racers as s_ai_player) and places them. The viewer does it
// for every backward jump, the tests and benchmarks for every playback.
// The racers live in ":players" until the next course load; g_game's
// local_player (and second_player) are held on the first people as a course
// load's own racers would be.
#pragma once

#include "race/replay.h"

#include <string>
#include <vector>

#include <memory>

// Sets the race up afresh; build: build the course's drawing structures (a window is open).
// False with a message when the course or a racer cannot be made.
bool replay_stage_race(const replay_data& replay, bool build, std::vector<s_player*>* racers, std::string* error);

// A replay being watched: its race set up once and run forwards frame by
// frame; a jump backwards sets the stage up again and runs up to the frame
// (the headless race runs far faster than real time).
class replay_session {
public:
    explicit replay_session(replay_data replay) : replay_(std::move(replay)) {}
    replay_session(const replay_session&) = delete;
    replay_session& operator=(const replay_session&) = delete;
    // Sets the stage up (build as for replay_stage_race) and starts at frame 0; false with a message.
    bool open(bool build, std::string* error);
    // Runs the next frame; false at the end of the recording.
    bool step(const race_frame_calls& calls = {});
    // Goes to frame (clamped to the recording): forwards by running frames, backwards by
    // setting the stage up again first. False with a message when the stage cannot be set up.
    bool seek(int frame, std::string* error);
    int frame() const { return playback_ ? playback_->frame() : 0; }
    double time() const { return playback_ ? playback_->time() : 0; }
    int frames() const { return int(replay_.frames.size()); }
    const replay_data& replay() const { return replay_; }
    const std::vector<s_player*>& racers() const { return racers_; }
    // How often the stage was set up (the first open included).
    int stagings() const { return stagings_; }

private:
    replay_data replay_;
    std::vector<s_player*> racers_;
    std::unique_ptr<replay_playback> playback_;
    bool build_ = false;
    int stagings_ = 0;
};
