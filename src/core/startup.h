// Process start-up and shutdown of the game.
//
// zelvaro_main brings the subsystems up in their fixed order and never
// returns normally: the process ends through winsys_exit.
#pragma once

// Runs the game with the process's command line; returns only on early failure.
int zelvaro_main(int argc, char** argv);
