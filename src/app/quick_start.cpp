#include "app/quick_start.h"

#include "config/course_mgr.h"
#include "config/game_config.h"
#include "config/game_state.h"
#include "config/language.h"
#include "core/error_util.h"
#include "core/file_util.h"
#include "objsys/s_script.h"
#include "physics/s_player.h"
#include "platform/fps.h"
#include "platform/game_mode.h"
#include "platform/keyboard.h"
#include "platform/winsys.h"
#include "race/racing.h"
#include "render/scene_pass.h"
#include "scene/screenshot.h"
#include "scene/s_sgnode.h"
#include "screens/loading.h"
#include "screens/menu_frame.h"
#include "screens/s_splash_screen.h"
#include "screens/screen_text.h"
#include "ui/ui_mgr.h"

#include <SDL/SDL.h>
#include <tcl.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

command_line g_line;
bool g_saved_auto_detail = false;

std::string lower(std::string s)
{
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Player 1 races as Zib when the character server lists Zib, else as its first character;
// player 2 takes the next character.
void pick_characters()
{
    std::vector<std::string> names = character_server_names();
    size_t first = 0;
    for (size_t i = 0; i < names.size(); ++i)
        if (lower(names[i]) == "zib") first = i;
    g_game.character_name = names.empty() ? "" : names[first];
    g_game.player2_character_name = names.empty() ? "" : names[(first + 1) % names.size()];
}

void prepare_race()
{
    race_data_t race;
    if (const race_data_t* in_event = find_race_on_course(g_line.race_course)) race = *in_event;
    race.course = g_line.race_course;
    if (race.name.empty()) race.name = g_line.race_course;
    race.mirrored = g_line.mirrored;
    const int opponents = g_line.benchmark ? 1 : g_line.opponents;
    race.opponents = {opponents, opponents, opponents};
    g_game.current_race = race;
    g_game.current_event = "__Practice_Event__";
    g_game.current_cup = "__Practice_Cup__";
    g_game.practicing = true;
    g_game.head_to_head = g_game.split_screen = g_line.two_players;
    g_game.from_editor = g_game.recording = false;
    g_game.spectator = g_game.benchmark = g_line.benchmark;
    g_game.player_name = "Zib";
    g_game.player2_name = g_line.two_players ? "Player2" : "";
    pick_characters();
    if (g_line.benchmark) {
        // Comparable figures: the detail controller must not change the scene mid-run.
        g_saved_auto_detail = getparam_auto_adjust_detail();
        setparam_auto_adjust_detail(false);
    }
}

void print_benchmark_report()
{
    benchmark_finish();
    double elapsed = 0;
    int frames = 0, triangles = 0;
    benchmark_get_stats(&elapsed, &frames, &triangles);
    const double seconds = elapsed > 0 ? elapsed : 1e-9;
    std::printf("Time: %.2f\n", elapsed);
    std::printf("Total frames: %d\n", frames);
    std::printf("Total triangles: %d\n", triangles);
    std::printf("Avg FPS: %.3f\n", frames / seconds);
    std::printf("Avg tris/sec: %.3f\n", triangles / seconds);
    std::printf("Avg tris/frame: %.3f\n", frames > 0 ? double(triangles) / frames : 0.0);
    std::fflush(stdout);
}

// The end of a command-line race: the results screens take this place in the menus.
void race_over_init()
{
    if (!g_game.benchmark) return;
    print_benchmark_report();
    setparam_auto_adjust_detail(g_saved_auto_detail);
    winsys_exit(0);
}

void race_over_loop(float dt)
{
    check_gl_error();
    clear_rendering_context();
    if (g_game.scene) s_sgnode_update(g_game.scene);
    for (s_player* p : racing_players()) {
        s_player_update_sgnode(p);
        s_player_update_anim(p);
    }
    racing_draw_views(dt);
    ui_setup_display();
    draw_centred_text_at("race_over", get_language_string(76), get_ui_y_resolution() / 2);  // "Race Over"
    reshape(getparam_x_resolution(), getparam_y_resolution());
    winsys_swap_buffers();
    g_game.animation_time += dt;
}

const char* const k_test_usage =
    "usage: zv_test key NAME press|release | mode | shot | focus | mouse motion X Y | mouse press|release BUTTON X Y";

// "zv_test mouse motion X Y" and "zv_test mouse press|release BUTTON X Y", in
// window pixels (y down), sent through the window system as SDL would.
bool send_mouse_event(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    const char* what = objc >= 3 ? Tcl_GetString(objv[2]) : "";
    const bool motion = std::strcmp(what, "motion") == 0;
    const bool press = std::strcmp(what, "press") == 0;
    if (!motion && !press && std::strcmp(what, "release") != 0) return false;
    if (objc != (motion ? 5 : 6)) return false;
    int numbers[3] = {};
    for (int i = 3; i < objc; ++i)
        if (Tcl_GetIntFromObj(interp, objv[i], &numbers[i - 3]) != TCL_OK) return false;
    SDL_Event event{};
    if (motion) {
        event.type = SDL_MOUSEMOTION;
        event.motion.x = Uint16(numbers[0]);
        event.motion.y = Uint16(numbers[1]);
    } else {
        event.type = press ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.button = Uint8(numbers[0]);
        event.button.state = press ? SDL_PRESSED : SDL_RELEASED;
        event.button.x = Uint16(numbers[1]);
        event.button.y = Uint16(numbers[2]);
    }
    winsys_dispatch_event(event, false, 0, 0);
    return true;
}

// "zv_test key NAME press|release", "zv_test mode", "zv_test shot", "zv_test
// focus" (the name of the menu widget with the keyboard focus) and the mouse.
int test_command(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    const char* sub = objc >= 2 ? Tcl_GetString(objv[1]) : "";
    if (objc == 4 && std::strcmp(sub, "key") == 0) {
        key_code_t key;
        const char* how = Tcl_GetString(objv[3]);
        if (translate_key(Tcl_GetString(objv[2]), &key) &&
            (!std::strcmp(how, "press") || !std::strcmp(how, "release"))) {
            keyboard_handler(key.code, key.special, std::strcmp(how, "release") == 0, 0, 0);
            return TCL_OK;
        }
    }
    if (objc == 2 && std::strcmp(sub, "mode") == 0) {
        Tcl_SetObjResult(interp, Tcl_NewIntObj(g_game.mode));
        return TCL_OK;
    }
    if (objc == 2 && std::strcmp(sub, "shot") == 0) {
        request_screenshot();
        return TCL_OK;
    }
    if (objc == 2 && std::strcmp(sub, "focus") == 0) {
        Tcl_SetObjResult(interp, Tcl_NewStringObj(menu_focused_widget_name().c_str(), -1));
        return TCL_OK;
    }
    if (std::strcmp(sub, "mouse") == 0 && send_mouse_event(interp, objc, objv)) return TCL_OK;
    Tcl_SetObjResult(interp, Tcl_NewStringObj(k_test_usage, -1));
    return TCL_ERROR;
}

void run_test_script()
{
    static bool done = false;
    const char* path = std::getenv("ZELVARO_TEST_SCRIPT");
    if (done || !path || !*path) return;
    done = true;
    Tcl_Interp* interp = g_game.tcl_interp;
    Tcl_CreateObjCommand(interp, "zv_test", test_command, nullptr, nullptr);
    if (Tcl_EvalFile(interp, path) != TCL_OK)
        handle_error(1, "test script %s failed: %s", path, Tcl_GetStringResult(interp));
}

} // namespace

void check_race_course(const command_line& line)
{
    if (line.race_course.empty()) return;
    std::string script = std::string(getparam_data_dir()) + "/courses/" + line.race_course + "/course.tcl";
    if (is_plain_course_name(line.race_course) && file_exists(script.c_str())) return;
    std::fprintf(stderr, "zelvaro: no course '%s' (no %s)\n", line.race_course.c_str(), script.c_str());
    std::exit(2);
}

void install_quick_start(const command_line& line)
{
    g_line = line;
    splash_screen_set_leave_action([] {
        run_test_script();
        if (g_line.race_course.empty()) {
            set_game_mode(GAME_TYPE_SELECT);
            return;
        }
        prepare_race();
        set_game_mode(LOADING);
    });
    if (line.race_course.empty()) return;
    if (line.benchmark && !s_script_lookup_class("s_ai_player"))
        handle_error(1, "the benchmark race needs computer opponents (class s_ai_player), which this build lacks");
    register_loop_funcs(GAME_OVER, race_over_init, race_over_loop, nullptr);
    add_keymap_entry(GAME_OVER, BINDING_DEFAULT, nullptr, nullptr, [](int, bool, bool release, int, int) {
        if (!release) winsys_exit(0);
        return 0;
    });
    // The intro finds nobody to watch (a benchmark without an opponent): race selection would come next.
    register_loop_funcs(
        RACE_SELECT, [] { handle_error(1, "the race could not start: there is no racer to watch"); }, nullptr,
        nullptr);
}
