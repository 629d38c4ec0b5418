// Fatal errors and leveled warnings.
//
// Every module reports what goes wrong through here, so that all messages
// carry the same prefixes and end up in the diagnostic log when it is on.
// Formats are always string literals checked by the compiler; text that comes
// from outside (file names, Tcl results, script text) goes in only as an
// argument. A fatal error leaves through the core's fatal_exit hook (the
// orderly exit, which runs the at-exit handler at most once); the warning
// threshold comes from its warning_level hook (core/hooks.h). Until they are
// installed fatal errors call exit() and the threshold is 100.
#pragma once

#define ZV_PRINTF(fmt_index, first_arg) __attribute__((format(printf, fmt_index, first_arg)))

// Prints "*** zelvaro error: <message>" on standard error and exits with status.
[[noreturn]] void handle_error(int status, const char* format, ...) ZV_PRINTF(2, 3);

// As handle_error, with " (<text of errno>)" appended; errno is read first.
[[noreturn]] void handle_system_error(int status, const char* format, ...) ZV_PRINTF(2, 3);

// Prints "%%% zelvaro warning: <message>" when level <= the warning_level parameter.
void print_warning(int level, const char* format, ...) ZV_PRINTF(2, 3);

// No dialog boxes on this platform: warns at level 1 and returns 0.
int message_box(const char* title, const char* text);

// The one fatal message for a failed allocation, naming the source file and line.
#define zv_out_of_memory() handle_error(1, "Out of memory @ [%s:%d]!", __FILE__, __LINE__)
