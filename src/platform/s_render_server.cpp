/*
 * Provides the script-visible render server, which can pump one event-loop pass or set the loading
 * text. The script methods call the free functions, which return true to the script. A file-wide
 * flag turns a redraw requested during another redraw into a no-op.
 */
#include "platform/s_render_server.h"
#include "platform/hooks.h"

#include "platform/winsys.h"
#include "objsys/s_class.h"

namespace {
s_class* g_class = nullptr;
bool g_redrawing = false;
}

void s_render_server_redraw()
{
    // Example: a timer that fires inside the pass and calls redraw again returns here at once, so
    // passes never nest.
    if (g_redrawing) return;
    g_redrawing = true;
    winsys_process_events_once();
    g_redrawing = false;
}

// Does nothing while no loading_text hook is installed.
void s_render_server_set_loading_text(const std::string& text)
{
    // The splash screen's own loading text is a property of the splash object, not this.
    if (const auto& show = platform_get_hooks().loading_text) show(text);
}

s_class* s_render_server_get_class() { return g_class; }

void s_render_server_register_class()
{
    g_class = s_class_def<s_render_server>("s_render_server", "A render server", s_object_get_class())
                  .method("redraw", "refresh the display", "True", {},
                          [](s_render_server&, s_cmd& cmd) {
                              s_render_server_redraw();
                              // The script always gets true, including when the call was skipped
                              // as a nested redraw.
                              s_cmd_put_bool(cmd, true);
                              return true;
                          })
                  .method("set_loading_text", "set the subtext for the loading screen", "True",
                          {{s_type::string, 1, "text"}},
                          [](s_render_server&, s_cmd& cmd) {
                              // The method's single string argument is at index 0.
                              s_render_server_set_loading_text(s_cmd_get_string(cmd, 0));
                              s_cmd_put_bool(cmd, true);
                              return true;
                          })
                  .register_class();
}
