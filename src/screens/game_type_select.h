// The main menu (GAME_TYPE_SELECT): the kind of play or another screen.
//
// Seven buttons, top to bottom "Enter an event", "Head to Head", "Practice",
// "High Scores", "Configure", "Credits", "Quit", and the game's version at the
// bottom right. Keys (presses only, letters in either case): e, p, h, o, c
// choose as the buttons do; Escape or q quit through the orderly exit (the
// options, saved games and high scores are written); "=" takes a screenshot;
// d starts a practice race with the current players once a player and a
// character have been chosen. A button leading to a screen that does not exist
// in this build is disabled, and so is its key.
#pragma once

// Installs the mode and its key binding.
void game_type_select_register();
