// The developer console of the course editor: 100 fixed lines, 5 scrolling
// lines and an input line that evaluates what the developer types as a Tcl
// command in the game's interpreter.
//
// The engine never draws it: console_draw publishes the lines, joined by
// line feeds, in the script variable ::ZVProfiler::profilerData (creating
// the namespace when needed) for the editor's scripts to show, or an empty
// string while the display is off. Lines are at most 299 characters and the
// input line at most 300: longer texts are cut, never overflowed. A command's
// result or error message becomes a scrolling line; an error never escapes.
// One console per process, on the main thread.
#pragma once

#include <string>
#include <vector>

constexpr int CONSOLE_FIXED_LINES = 100;
constexpr int CONSOLE_SCROLL_LINES = 5;
constexpr int CONSOLE_LINE_LENGTH = 299;
constexpr int CONSOLE_INPUT_LENGTH = 300;

// Clears every line and the input, looks up the fonts "console_text" and "console_stext" (warning when missing).
void console_init();
// Turns the published display on or off.
void console_set_display(bool on);
// Removes every fixed line.
void console_clear_fixed();
// Appends a fixed line; once 100 are held the last one is overwritten.
void console_put_fixed(const char* line);
// Shifts the scrolling lines up by one and puts line last.
void console_add_scroll_line(const char* line);
// Replaces the last scrolling line.
void console_update_scroll_line(const char* line);
// Publishes the text in ::ZVProfiler::profilerData (empty while the display is off).
void console_draw();
// Edits the input line with a key (shown as the last scrolling line); Tab or Return evaluate it. Returns 0.
int console_key_cb(int key, bool special, bool release);
// The text console_draw publishes while the display is on.
std::string console_text();
