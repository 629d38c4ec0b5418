// The credits screen (CREDITS): the game's credits rise slowly over the menu
// background between two soft-edged bands, with the menu snow and the corner
// decorations over them, starting again from the bottom when the last line
// has risen into the top band. Any key press or mouse-button press returns to
// the main menu (GAME_TYPE_SELECT); releases do nothing.
//
// The rows (font binding and text) are fixed: the headings and the
// production line come from the language table, names and licence notices
// are the same in every language. A row whose font binding is missing takes
// no space and is reported once per visit of the screen. The layout and the
// scroll are plain functions so that tests can run them without a window.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct credits_row {
    const char* binding;  // "credits_h1", "credits_h2", "credits_text" or "credits_text_small"
    std::string text;     // empty: a blank line of the font's height
};

// The 38 rows in order, headings in the current language.
std::vector<credits_row> credits_rows();

// A row's width, ascent and descent in interface units; false when its font binding is missing.
using credits_metrics = std::function<bool(const credits_row& row, int* width, int* ascent, int* descent)>;

// Where one row is drawn: its baseline and left end (centred on the screen).
struct credits_line {
    size_t row;
    float x, baseline;
};

// One frame of the scroll: the offset after it and the lines drawn in it.
struct credits_frame {
    float offset = 0;
    std::vector<credits_line> lines;
};

// The rising speed in interface units per second, and the bands' places.
constexpr float credits_scroll_speed = 30;
constexpr float credits_bottom_band = 64;  // opaque below, fading for 30 units above
constexpr float credits_top_band = 140;    // opaque within this of the top, fading for 30 units below

// Advances offset by dt and lays the rows out from y = offset + 64 downwards on a screen
// width x height: each row descends by its ascent, sits there, then descends by its
// descent. Once the bottom of the last row is above height - 140 the offset returns to 0.
credits_frame credits_step(float offset, float dt, float width, float height, const std::vector<credits_row>& rows,
                           const credits_metrics& metrics);

// The screen's mouse-button callback: a press (state 1) returns to the main menu.
void credits_mouse_func(int button, int state, int x, int y);

// Registers the mode and its key entry (any key press returns to the main menu).
void credits_register();
