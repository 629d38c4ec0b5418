// What the configuration menu and the settings screens share: the base line
// their rows stand on, the title and the row labels, the Cancel and Accept
// buttons and the handling of Escape.
//
// A settings screen keeps the two buttons from configure_settings_buttons in
// its state from init to term; Accept's action stores the screen's values,
// writes the options file and returns to the configuration menu, Cancel only
// returns. Positions are interface units, the origin at the bottom left.
#pragma once

#include "ui/button.h"

#include <functional>
#include <memory>

// The base line b of the rows: h - 438 when h - 128 < h / 2 + 155, else h / 2 - 155 (42 at h = 480).
int configure_base_line();

// Draws a language-table message as the screen's title ("ui_title"), centred on x.
void configure_draw_title(int message, int centre_x);
// Draws a row label ("configure_menu_label") with its left edge at x, standing on row offset row.
void configure_draw_label(int message, int x, int row);
// Draws a text in the label font centred on x, standing on row offset row.
void configure_draw_centred_label(const char* text, int centre_x, int row);

struct settings_buttons {
    std::unique_ptr<button_t> cancel;
    std::unique_ptr<button_t> accept;
};
// Cancel (bottom left) returns to the configuration menu; Accept runs store,
// writes the options file and returns there unless store answers false (the
// screen stays, as after a failed video-mode change).
settings_buttons configure_settings_buttons(std::function<bool()> store);

// The key handler's common part: Escape pressed clicks Cancel unless
// escape_is_input (a key box is waiting for its key); every key then goes to
// the interface manager.
void configure_settings_key(settings_buttons& buttons, int key, bool special, bool release, int x, int y,
                            bool escape_is_input = false);
