// Talking to the game's window as a desktop would, through Xlib loaded at run
// time (the game itself reaches X only through SDL). Kept apart from the tests:
// Xlib's macros clash with GoogleTest.
#pragma once

#include <array>
#include <string>
#include <vector>

// Sends a window the close request a desktop sends (WM_DELETE_WINDOW), which
// SDL turns into its quit event. The window is the X id in decimal.
bool send_close_request(const std::string& window_id);

namespace zv_test {

// What a window shows: RGB pixels, rows from the top.
struct window_pixels {
    int width = 0, height = 0;
    std::vector<std::array<int, 3>> rgb;
    std::array<int, 3> at(int x, int y_from_bottom) const
    {
        return rgb[static_cast<size_t>((height - 1 - y_from_bottom) * width + x)];
    }
};

// The X id (decimal) of a window whose title is title, searched in this
// process; empty when there is none or no display. Looking in-process keeps
// tests from starting programs from a second thread while the game runs.
std::string find_window_named(const std::string& title);

// Reads the window's contents from the X server; false when it cannot.
bool grab_window(const std::string& window_id, window_pixels* out);

}  // namespace zv_test
