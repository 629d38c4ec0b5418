#include "app/startup.h"
#include "config/data_dir.h"

#include "app/class_table.h"
#include "app/command_line.h"
#include "app/quick_start.h"
#include "app/wiring.h"
#include "anim/s_anim.h"
#include "audio/audio.h"

#include "core/debug.h"
#include "core/version.h"
#include "config/game_state.h"
#include "platform/game_mode.h"
#include "platform/winsys.h"
#include "course/fog.h"
#include "config/course_mgr.h"
#include "config/game_config.h"
#include "config/language.h"
#include "config/save.h"
#include "objsys/s_script.h"
#include "scene/gl_caps.h"
#include "scene/gl_state.h"
#include "render/scene_pass.h"
#include "scene/texture_bindings.h"
#include "platform/joystick.h"
#include "platform/keyboard.h"
#include "ui/fonts.h"
#include "ui/ui_mgr.h"
#include "race/part_sys.h"
#include "race/racing.h"
#include "screens/credits.h"
#include "screens/configure.h"
#include "screens/configure_controls.h"
#include "screens/configure_joystick.h"
#include "screens/configure_settings.h"
#include "screens/event_select.h"
#include "screens/game_type_select.h"
#include "screens/intro.h"
#include "screens/loading.h"
#include "screens/high_scores.h"
#include "screens/new_player.h"
#include "screens/player_select.h"
#include "screens/race_results.h"
#include "screens/replay_view.h"
#include "screens/race_select.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

const char* const k_title = "Zelvaro 1.1 DEMO";

// The command-line language, kept for the life of the process.
std::string g_command_line_language;

Tcl_CmdInfo g_tcl_source;  // Tcl's own source, for the options it understands

int source_cmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    bool plain = objc == 2;
    bool with_encoding = objc == 4 && std::strcmp(Tcl_GetString(objv[1]), "-encoding") == 0;
    if (!plain && !with_encoding) {
        Tcl_WrongNumArgs(interp, 1, objv, "<file>");
        return TCL_ERROR;
    }
    // Lets the splash screen's refresh timer fire at every data script.
    Tcl_DoOneEvent(TCL_DONT_WAIT);
    if (plain) return Tcl_EvalFile(interp, Tcl_GetString(objv[1]));
    return g_tcl_source.objProc(g_tcl_source.objClientData, interp, objc, const_cast<Tcl_Obj**>(objv));
}

void tcl_exit_proc(ClientData status) { winsys_exit(static_cast<int>(reinterpret_cast<intptr_t>(status))); }

void print_notice()
{
    std::fprintf(stderr,
                 "\nZelvaro 1.1 DEMO\n"
                 "A downhill racing game.\n"
                 "This program comes with NO WARRANTY.\n\n");
}

// ZELVARO_DATA, or the options' data_dir when it holds data, or the data found
// beside the executable; without any, the game cannot start.
void use_found_data_dir()
{
    data_dir_choice choice = choose_data_dir(data_dir_inputs_of_process(getparam_data_dir()), is_data_dir);
    if (choice.dir.empty() || !is_data_dir(choice.dir)) {
        std::fprintf(stderr,
                     "zelvaro: no game data in %s (set ZELVARO_DATA to the directory holding quorl_init.tcl)\n",
                     choice.dir.empty() ? getparam_data_dir() : choice.dir.c_str());
        std::exit(1);
    }
    if (choice.configured_ignored)
        print_warning(10, "data_dir %s holds no game data; using %s", getparam_data_dir(), choice.dir.c_str());
    setparam_data_dir(choice.dir.c_str());
}

void create_interpreter(const char* program)
{
    Tcl_FindExecutable(program);
    Tcl_Interp* interp = Tcl_CreateInterp();
    if (!interp) handle_error(1, "cannot create Tcl interpreter");
    g_game.tcl_interp = interp;
    // Without Tcl's library `clock`, `package require` and `unknown` are
    // missing, but the game itself can still run.
    if (Tcl_Init(interp) != TCL_OK)
        print_warning(1, "Tcl library not initialised: %s", Tcl_GetStringResult(interp));
    route_tcl_exit_to_winsys();
}

// Steps 15 and 16: script commands and subsystem inits, in their fixed order.
void register_commands_and_init_subsystems(Tcl_Interp* interp)
{
    register_script_commands(interp);

    init_textures();
    init_fonts();
    init_audio();
    init_ui_manager();
    init_course_manager();
}

} // namespace

void register_script_commands(Tcl_Interp* interp)
{
    register_game_config_callbacks(interp);
    register_fog_callbacks(interp);
    register_particle_callbacks(interp);
    register_texture_callbacks(interp);
    register_model_callbacks(interp);
    register_font_callbacks(interp);
    register_sound_tcl_callbacks(interp);
    register_sound_data_tcl_callbacks(interp);
    register_course_manager_callbacks(interp);
    register_debug_callbacks(interp);
}

void install_source_command(Tcl_Interp* interp)
{
    if (!Tcl_GetCommandInfo(interp, "source", &g_tcl_source)) std::memset(&g_tcl_source, 0, sizeof g_tcl_source);
    Tcl_CreateObjCommand(interp, "source", source_cmd, nullptr, nullptr);
}

void route_tcl_exit_to_winsys() { Tcl_SetExitProc(tcl_exit_proc); }

void cleanup()
{
    write_config_file();
    write_saved_games();
    write_high_scores();
    shutdown_audio();
    winsys_shutdown();
}

void start_interpreter_and_options(const char* program, const std::string& language)
{
    install_program_hooks();
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    create_interpreter(program);
    Tcl_Interp* interp = g_game.tcl_interp;

    init_game_configuration();
    read_config_file();
    use_found_data_dir();
    install_source_command(interp);  // after the options file, which Tcl's own source reads

    if (!language.empty()) {
        g_command_line_language = language;
        setparam_language(g_command_line_language.c_str());
    }
    set_language();
    init_debug(getparam_debug());
}

void start_engine(int argc, char** argv, bool write_files_at_exit)
{
    Tcl_Interp* interp = g_game.tcl_interp;
    if (SDL_Init(SDL_INIT_NOPARACHUTE) < 0) handle_error(1, "Couldn't initialize SDL: %s", SDL_GetError());
    if (getparam_write_diagnostic_log()) setup_diagnostic_log();

    s_script_init(interp, register_all_classes, getparam_data_dir());
    init_saved_games();
    init_high_scores();

    winsys_init(argc, argv, k_title, k_title);
    // Only now: an earlier failure must leave the player's files alone.
    if (write_files_at_exit) winsys_atexit(cleanup);

    if (getparam_first_start()) init_system_gl_config();
    init_gl_states();
    winsys_enable_key_repeat(false);
    tglBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (debug_mode_is_active(DEBUG_GL_INFO)) {
        print_debug(DEBUG_GL_INFO, "OpenGL information:");
        print_gl_info();
    }

    register_commands_and_init_subsystems(interp);
    if (have_separate_specular_color_ext())
        glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);

    initialize_object_hierarchy();
    g_game.player_name.clear();
    g_game.character_name.clear();
}

int zelvaro_main(int argc, char** argv)
{
    // Help, version and a refused command line open nothing and write nothing.
    command_line line = parse_command_line(argc, argv);
    switch (line.what) {
    case command_line::action::help: std::fputs(command_line_usage(), stdout); return 0;
    case command_line::action::version: std::printf("%s\n", game_version_text()); return 0;
    case command_line::action::error:
        std::fprintf(stderr, "zelvaro: %s\n%s", line.error.c_str(), command_line_usage());
        return 2;
    case command_line::action::play: break;
    }
    start_interpreter_and_options(argv[0], line.language);
    check_race_course(line);
    check_replay_file(line);
    // A console without X gets one message, never a text-mode driver's escape codes.
    std::string no_display;
    if (!winsys_prepare_video_driver(&no_display)) {
        std::fprintf(stderr, "*** zelvaro error: %s\n", no_display.c_str());
        return 1;
    }
    print_notice();  // only once the command line and the display are good
    start_engine(argc, argv, true);
    // The screens' modes, in their fixed order; those whose modules do not
    // exist yet (configure, ..., credits) take their places here.
    game_type_select_register();
    configure_register();
    configure_settings_register();
    configure_controls_register();
    configure_joystick_register();
    event_select_register();
    player_select_register();
    new_player_register();
    intro_register();
    racing_register();
    loading_register();
    credits_register();
    paused_register();
    race_select_register();
    high_scores_register();
    race_results_register();
    replay_view_register();
    install_quick_start(line);

    g_game.mode = -1;
    set_game_mode(SPLASH_SCREEN);
    g_game.race_in_progress = false;
    g_game.difficulty = 1;

    init_keyboard();
    init_joystick();
    winsys_show_cursor(false);
    winsys_set_idle_func(main_loop);
    setparam_first_start(false);  // cleared before the first frame, so a failing data script still saves it
    winsys_process_events();
}
