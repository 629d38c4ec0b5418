// Process start-up and shutdown of the game.
//
// zelvaro_main brings the subsystems up in their fixed order, registers the
// game modes, requests the splash screen and enters the window system's event
// loop; it never returns normally: the process ends through winsys_exit,
// which runs cleanup (registered once the window is open, so a failure before
// that writes nothing). Tcl's own `exit` goes the same way. The fixed object
// hierarchy is built once; every fixed object holds one reference, so scripts
// can never delete it, and its handle lives in g_game.
#pragma once

#include <tcl.h>

#include <string>

// Runs the game with the process's command line; returns only on early failure.
int zelvaro_main(int argc, char** argv);

// The first start-up steps: the interpreter, the parameters and the options
// file, the command-line language, the debug modes. program is argv[0];
// language the parsed command line's language (empty: the options decide).
// Parameters changed after this call take effect for start_engine.
void start_interpreter_and_options(const char* program, const std::string& language);
// The engine without menus: SDL, the object system ("quorl_init.tcl"), the
// saved games and high scores, the window, OpenGL state, the script
// commands and textures, the fixed objects.
// With write_files_at_exit the options file is written on the orderly exit.
void start_engine(int argc, char** argv, bool write_files_at_exit);

// Creates every `zib_` command in interp (the object commands come with the object system).
void register_script_commands(Tcl_Interp* interp);

// Builds the fixed objects (":servers", ":modes:splash_screen", ":textures", ...)
// whose classes exist, stores their handles in g_game and registers the mode
// objects; fatal when a path is already taken. Called once.
void initialize_object_hierarchy();

// The at-exit handler: writes the options file, the saved games and the high scores,
// then shuts the window system down.
void cleanup();

// Replaces the interpreter's `source`: `source file` services one pending Tcl
// event, then evaluates the file; `source -encoding name file` goes to Tcl's
// own command (after the same event); anything else is a usage error "<file>".
void install_source_command(Tcl_Interp* interp);

// Makes Tcl's `exit` leave through winsys_exit.
void route_tcl_exit_to_winsys();

