// The game-state record g_game: one global instance shared by every subsystem.
//
// It holds the current and previous game mode, the clocks, the frame's time
// step, the process's Tcl interpreter, the selection (event, cup, race), the
// players and the play flags, and the handles of the fixed objects built at
// start-up. The fixed objects are held here for the whole run and never deleted.
// Members are added by the modules that own them; each is zero or null until set.
#pragma once

#include <tcl.h>

struct game_data_t {
    int mode = -1;               // current game mode; -1 until the first switch
    int prev_mode = -1;          // the mode before the last switch
    float game_time = 0;         // the race clock
    float animation_time = 0;    // advanced by the animating modes' loops
    float time_step = 0;         // duration of the current frame
    Tcl_Interp* tcl_interp = nullptr;
    int difficulty = 1;
};

extern game_data_t g_game;
