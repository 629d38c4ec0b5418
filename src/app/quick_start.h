// Races started from the command line, without menus.
//
// "--race COURSE" sets up a practice race on the course as the player "Zib":
// the splash screen leads straight to loading, the intro and racing; the
// conditions (time of day, weather, wind) are those of the catalogue's first
// race on that course. When the race is over the finished racer stays in view
// with "Race Over" until a key is pressed; Escape during the race or a key
// afterwards ends the game (status 0, options written). With "--two-players"
// a second player ("Player2", the arrow keys) races on the lower half of a
// split screen. The pause key shows the frozen race until a key resumes it.
//
// "--edit COURSE" opens the course in the course editor with the same
// player and conditions; leaving the editor (Escape) ends the game.
//
// With "--ghost" the player races against the ghost of the fastest run kept
// for "Zib" on the course (race/ghost.h); without one the race goes on alone
// with a warning.
//
// "--benchmark COURSE" watches one computer opponent replay its targets (the
// player is a spectator), with automatic detail off so runs compare; at the
// end of the race, or at Escape, the report goes to standard output and the
// game ends with status 0.
//
// "--replay FILE" reads the recording before anything is opened (a bad file
// ends the game with status 2 and a message naming it), then the splash
// screen leads to the replay viewer, whose Escape ends the game.
//
// With the environment variable ZELVARO_TEST_SCRIPT naming a Tcl file, the
// file is sourced once the data scripts have run, and the command
// "zv_test" lets it drive the game: "zv_test key NAME press|release" sends a
// key event, "zv_test mode" answers the game mode, "zv_test shot" takes a
// screenshot of the next frame, "zv_test focus" answers the name of the menu
// widget with the keyboard focus (its label), and "zv_test mouse motion X Y"
// and "zv_test mouse press|release BUTTON X Y" send the pointer's events in
// window pixels (y down). "zv_test joystick attach STICK BUTTONS" plugs in a
// stick the script drives ("zv_test joystick button STICK BUTTON
// press|release" holds or lets go a button), for machines without one.
// "zv_test close" and "zv_test resize W H" put the desktop's close request
// and a window resize in SDL's event queue, and "zv_test resources" answers
// what a long run must not pile up (resident memory, file descriptors, GL
// textures and display lists, playing sound channels, objects in the
// hierarchy) as a dict; "zv_test seed N" seeds what frand draws next (the
// opponents' characters, for one).
// "zv_test racer NAME" answers the race time and the racer's position
// ("time x y z"), and "zv_test replay state|play|pause|seek SECONDS" drives
// the replay viewer and answers "frame frames time length speed playing
// viewed ready".
#pragma once

#include "app/command_line.h"

// Exits with status 2 and a message naming the data directory when the course does not exist there.
void check_race_course(const command_line& line);
// Reads the --replay file; exits with status 2 and a message naming the file when it cannot be played.
void check_replay_file(const command_line& line);
// Installs where the splash screen leads and, for a race, the race's end; before the event loop.
void install_quick_start(const command_line& line);
