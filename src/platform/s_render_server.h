// The render server ":servers:render": the script-facing drawing operations.
//
// Data scripts that run for a long time (the splash screen's data loading,
// course loading) call its "redraw" to keep the screen alive: one pass of the
// window system's event loop, which also draws a frame of the current mode.
// A redraw started while another is still running does nothing, so timers
// firing inside a redraw never nest passes.
#pragma once

#include "objsys/s_object.h"

#include <string>

class s_class;

class s_render_server : public s_object {};

// One event-loop pass, unless a redraw is already running.
void s_render_server_redraw();

// Replaces the subtext of the loading screen (through the platform loading_text hook).
void s_render_server_set_loading_text(const std::string& text);

s_class* s_render_server_get_class();
void s_render_server_register_class();
