// Test scripts of steps for the real game (ZELVARO_TEST_SCRIPT): a Tcl step
// runner and the "note" lines its steps report.
//
// A script is step_runner(...) followed by "set ::steps {...}": a list of
// {MODE BODY} pairs. The runner waits until the game is in a step's mode,
// lets it draw a little (settle), runs the body and looks for the next step
// a while later (pause); when a mode does not come within patience it
// reports "stuck at step N in mode M" and ends the game with status 3.
// Bodies may use "note WORDS" (a line on standard error that script_notes
// collects), "press KEY" (press and release), "click X Y" (pointer moved
// there, button 1 pressed and released, window pixels, y down) and
// "options" (the options file's text now).
#pragma once

#include <string>
#include <vector>

namespace zv_test {

struct step_timing {
    int patience_ms = 15000;  // how long a step waits for its mode
    int settle_ms = 500;  // from the mode's arrival to the body
    int pause_ms = 1000;  // from the mode's arrival to looking for the next step
};

// The Tcl step runner with these timings; the steps are set after it.
std::string step_runner(const step_timing& timing = {});

// The words of every "note" line in a game's standard error, in order.
std::vector<std::string> script_notes(const std::string& err);

}  // namespace zv_test
