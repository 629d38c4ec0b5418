// The window system: SDL window, event loop and the orderly exit.
//
// winsys_exit is the only way the process ends once it is running: it runs the
// at-exit handler (options, saved games and scores written) at most once, even
// when a fatal error happens inside the handler itself.
#pragma once

using winsys_atexit_func_t = void (*)();

// Registers the handler that winsys_exit runs before ending the process.
void winsys_atexit(winsys_atexit_func_t func);

// Runs the at-exit handler (once) and ends the process with status.
[[noreturn]] void winsys_exit(int status);
