#include "screens/s_splash_screen.h"
#include "ui/screen_text.h"

#include "audio/audio.h"
#include "config/course_mgr.h"
#include "config/game_state.h"
#include "platform/winsys.h"
#include "physics/s_character_server.h"
#include "config/game_config.h"
#include "config/language.h"
#include "core/file_util.h"
#include "objsys/s_class.h"
#include "scene/gl_state.h"
#include "scene/s_texture.h"
#include "scene/texture_bindings.h"
#include "render/scene_pass.h"
#include "ui/fonts.h"
#include "ui/ui_mgr.h"

#include <GL/gl.h>

#include <string>

namespace {

s_class* g_class = nullptr;
std::function<void()> g_leave_action;

const char* const k_data_script = "zelvaro_init.tcl";

// The quarters of the logo, each drawn at its own texture size so they meet at the centre.
struct logo_quarter {
    const char* binding;
    int sx;  // -1: left of the centre, +1: right
    int sy;  // -1: below the centre, +1: above
};
const logo_quarter k_logo[4] = {
    {"splash_screen_tl", -1, 1},
    {"splash_screen_bl", -1, -1},
    {"splash_screen_tr", 1, 1},
    {"splash_screen_br", 1, -1},
};

void draw_logo()
{
    s_texture* tex[4] = {};
    for (int i = 0; i < 4; ++i)
        if (!get_texture_binding_texture(k_logo[i].binding, &tex[i])) return;
    set_gl_options(gl_set::overlay);
    const int cx = get_ui_x_resolution() / 2, cy = get_ui_y_resolution() / 2;
    glColor4f(1, 1, 1, 1);
    for (int i = 0; i < 4; ++i) {
        int w = 0, h = 0;
        s_texture_get_size(tex[i], &w, &h);
        s_texture_bind(tex[i]);
        draw_quad(k_logo[i].sx < 0 ? cx - w : cx, k_logo[i].sy < 0 ? cy - h : cy, w, h);
    }
}

// Centred text with its baseline below the centre of the interface area; a
// missing font binding skips it silently.
void draw_centred_text(const char* binding_name, const std::string& text, int below_centre)
{
    draw_centred_text_at(binding_name, text, get_ui_y_resolution() / 2 - below_centre);
}

} // namespace

void run_data_script()
{
    Tcl_Interp* interp = g_game.tcl_interp;
    std::string data_dir = getparam_data_dir();
    std::string previous;
    change_dir(data_dir.c_str(), &previous);
    int rc = Tcl_EvalFile(interp, k_data_script);
    std::string result = Tcl_GetStringResult(interp);
    change_dir(previous.c_str(), nullptr);
    if (rc != TCL_OK)
        handle_error(1,
                     "error evaluating %s/%s: %s\nPlease check the value of `data_dir' in the Zelvaro options "
                     "file and make sure it\npoints to the location of the latest version of the zelvaro-data "
                     "files.",
                     data_dir.c_str(), k_data_script, result.c_str());
}

const char* const splash_refresh_screen_script =
    "proc refresh_screen {} {\n"
    "    if [objget :modes:splash_screen loading] {\n"
    "        objcall :servers:render redraw\n"
    "        after 50 refresh_screen\n"
    "    }\n"
    "}\n"
    "refresh_screen\n";

void s_splash_screen::on_create()
{
    s_mode::on_create();
    loading_text = get_language_string(0);  // "Loading, Please Wait..."
}

void s_splash_screen::init()
{
    winsys_set_passive_motion_func(ui_event_motion_func);
    // The menu snow is set up here once its module exists.
    done = false;
    splash_screen_draw_frame(this);

    loading = true;
    if (Tcl_Eval(g_game.tcl_interp, splash_refresh_screen_script) != TCL_OK)
        print_warning(10, "Failed to execute refresh_screen Tcl function");

    run_data_script();
    // Menus with nothing to choose from would fail much later and less clearly.
    std::string missing = course_catalogue_problem();
    if (!missing.empty()) handle_error(1, "%s", missing.c_str());

    play_music("splash_screen");
    // The console starts here once its module exists.
    if (g_game.character_server) {
        s_character_server_load_display_players(g_game.character_server,
                                                [this](const std::string& text) { loading_text = text; });
        // Until a player is chosen, races are run with the first character (Zib in the bundled list).
        if (g_game.character_name.empty())
            g_game.character_name = s_character_server_default_character(g_game.character_server);
    }
    loading = false;
    done = true;
}

void s_splash_screen::loop(float)
{
    splash_screen_draw_frame(this);
    if (done) splash_screen_leave(this);
}

void s_splash_screen::key_cb(int key, bool, bool release, int, int)
{
    if (release) return;
    if (done) {
        splash_screen_leave(this);
        return;
    }
    // Only the lower-case code: with left Shift held the key arrives as "S" and does nothing.
    if (key == 's') setparam_speed_mode(!getparam_speed_mode());
}

void s_splash_screen::mouse_cb(int, int, int, int)
{
    if (done) splash_screen_leave(this);
}

void splash_screen_draw(s_splash_screen* splash)
{
    check_gl_error();
    update_audio();
    glClearColor(0, 0, 0, 1);
    tglClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    restore_viewport();
    ui_setup_display();
    // The menu snow is drawn here (when ui_snow is on and "snow_particle" is bound) once it exists.
    draw_logo();
    draw_centred_text("splash_subtext", splash->loading_text, 140);
    draw_centred_text("demo_text2", "Demo", 90);
    if (getparam_speed_mode()) draw_centred_text("speed_mode_text", "Speed Mode Enabled!", 200);
    draw_widgets();
    reshape(getparam_x_resolution(), getparam_y_resolution());
}

void splash_screen_draw_frame(s_splash_screen* splash)
{
    splash_screen_draw(splash);
    winsys_swap_buffers();
}

void splash_screen_leave(s_splash_screen*)
{
    if (g_leave_action) g_leave_action();
    else set_game_mode(GAME_TYPE_SELECT);
    for (const logo_quarter& q : k_logo) unbind_texture(q.binding);
}

void splash_screen_set_leave_action(std::function<void()> action) { g_leave_action = std::move(action); }

s_class* s_splash_screen_get_class() { return g_class; }

void s_splash_screen_register_class()
{
    g_class = s_class_def<s_splash_screen>("s_splash_screen", "splash screen object", s_mode_get_class())
                  .property<s_type::boolean>("loading", "Is loading still in progress?", s_access::r,
                                             [](s_splash_screen& s) { return s.loading; }, nullptr)
                  .member("loading_text", "Text displayed while loading", &s_splash_screen::loading_text)
                  .register_class();
}
