// The splash screen ":modes:splash_screen", game mode 0.
//
// Its init runs the game's data script "zelvaro_init.tcl" from the data
// directory, which loads all content and may take many seconds; meanwhile a
// self-re-arming Tcl timer ("refresh_screen", every 50 ms while the "loading"
// property is 1) redraws the screen through ":servers:render". A failing data
// script is fatal (status 1) with a message naming the data directory. Once
// loading is done, the first frame, a key press or a mouse button leads to the
// main menu (GAME_TYPE_SELECT) and the four logo bindings are released. Before
// that, the key "s" toggles the parameter speed_mode.
#pragma once

#include "platform/s_mode.h"

#include <functional>
#include <string>

class s_splash_screen : public s_mode {
public:
    void on_create() override;
    void set_mode() override { mode = 0; }
    void init() override;
    void loop(float time_step) override;
    void term() override {}
    void key_cb(int key, bool special, bool release, int x, int y) override;
    void mouse_cb(int button, int state, int x, int y) override;

    bool done = false;
    std::string loading_text;
    bool loading = false;
};

// The exact text of the refresh timer defined by the splash screen's init.
extern const char* const splash_refresh_screen_script;

// Evaluates "zelvaro_init.tcl" in the data directory; a failure is fatal (status 1).
void run_data_script();

// Draws one splash frame (logo, texts, widgets) into the back buffer without presenting it.
void splash_screen_draw(s_splash_screen* splash);

// Draws one splash frame and presents it.
void splash_screen_draw_frame(s_splash_screen* splash);

// Runs the leave action (by default: request the main menu) and releases the logo
// bindings; harmless when repeated.
void splash_screen_leave(s_splash_screen* splash);
// Replaces what leaving the splash screen requests (a race started from the command line).
void splash_screen_set_leave_action(std::function<void()> action);

s_class* s_splash_screen_get_class();
void s_splash_screen_register_class();
