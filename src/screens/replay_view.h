// The replay viewer (REPLAY): a recorded race run again and watched.
//
// The viewer sets the recorded race up on its course (race/replay_stage.h)
// and runs it with the recorded frames, at a speed from 1/4x to 4x, through
// the racers' cameras, with the viewed racer's HUD and the course map and a
// title line (the word "Replay", race time and length, speed, "Paused").
// Keys:
//   space          play / pause
//   . and ,        one frame forwards / backwards (pauses)
//   right, left    5 s forwards / backwards; page down, page up 30 s
//   home, end      the start / the end
//   ] and [        faster / slower (1/4x, 1/2x, 1x, 2x, 4x)
//   digits, enter  jump to the typed second of the race (backspace corrects)
//   tab            follow the next racer
//   c              the next camera mode (behind, follow, above)
//   escape, q      leave the viewer
// Going backwards sets the race up again and runs it headless to the frame.
// Racers finishing in a replay score nothing: no high score or saved result
// is touched.
#pragma once

#include "race/replay.h"

#include <functional>
#include <string>

// Installs the mode and its keys.
void replay_view_register();
// Makes replay the one the viewer shows next; leave runs when the viewer is left (it may end the game).
void replay_view_prepare(replay_data replay, std::function<void()> leave);

// For the test script and tests: the viewer's state and a jump to a time (seconds of race).
struct replay_view_state {
    int frame = 0, frames = 0;
    double time = 0, length = 0;
    float speed = 1;
    bool playing = false;
    int viewed = 0;  // index of the followed racer
    bool ready = false;  // set up and not being set up again
};
replay_view_state replay_view_get_state();
// Jumps to the last frame ending at or before t; false with a message when the race cannot be set up.
bool replay_view_seek(double t, std::string* error);
// Pauses (false) or plays (true).
void replay_view_set_playing(bool playing);
