// The program's wiring: every hook a lower layer offers is installed here.
//
// Lower layers reach facilities above them only through hooks: each folder
// that needs them declares one struct <folder>_hooks of std::function slots
// in its hooks.h, and this module is the one place that fills them, one
// <folder>_set_hooks call per folder, so the game, the snapshot tool and the tests that start the engine
// get the same connections. install_program_hooks only stores functions: it
// needs no window, interpreter or course and may run before anything else.
#pragma once

// Installs every hook of every subsystem; calling it again changes nothing.
void install_program_hooks();
