#include "app/quick_start.h"

#include "app/resource_counts.h"

#include "config/course_mgr.h"
#include "config/game_config.h"
#include "config/game_state.h"
#include "config/language.h"
#include "core/error_util.h"
#include "core/file_util.h"
#include "course/s_course.h"
#include "objsys/s_script.h"
#include "physics/s_player.h"
#include "platform/fps.h"
#include "platform/game_mode.h"
#include "platform/joystick.h"
#include "platform/keyboard.h"
#include "platform/winsys.h"
#include "race/part_sys.h"
#include "race/racing.h"
#include "race/replay.h"
#include "render/scene_pass.h"
#include "scene/screenshot.h"
#include "screens/loading.h"
#include "screens/menu_frame.h"
#include "screens/replay_view.h"
#include "screens/s_splash_screen.h"
#include "ui/screen_text.h"
#include "ui/ui_mgr.h"

#include <GL/gl.h>
#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>
#include <tcl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

command_line g_line;
replay_data g_replay;  // --replay: the recording, read before the window opens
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
    race.snowing = race.snowing || g_line.snowing;
    const int opponents = g_line.benchmark ? 1 : g_line.edit ? 0 : g_line.opponents;
    race.opponents = {opponents, opponents, opponents};
    g_game.current_race = race;
    g_game.current_event = "__Practice_Event__";
    g_game.current_cup = "__Practice_Cup__";
    g_game.practicing = true;
    g_game.head_to_head = g_game.split_screen = g_line.two_players;
    g_game.from_editor = g_line.edit;
    g_game.recording = false;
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
    for (const std::string& line : benchmark_report_lines()) std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// The end of a command-line benchmark: its report on standard output, then the exit.
void benchmark_over_init()
{
    print_benchmark_report();
    setparam_auto_adjust_detail(g_saved_auto_detail);
    winsys_exit(0);
}

const char* const k_test_usage =
    "usage: zv_test key NAME press|release | mode ?N? | shot | focus | mouse motion X Y | mouse press|release BUTTON X Y"
    " | game lives|race|player|event|cup | goto MODE | joystick attach STICK BUTTONS"
    " | joystick button STICK BUTTON press|release | close | resize W H | resources | seed N"
    " | racer NAME | replay state|play|pause|seek SECONDS";

// Names in use among the first 65536 of a kind of GL name (textures, display lists).
int count_gl_names(GLboolean (*in_use)(GLuint))
{
    int n = 0;
    for (GLuint id = 1; id < 65536; ++id) n += in_use(id) ? 1 : 0;
    return n;
}

// "zv_test resources": what a long run must not pile up, as a dict: resident
// memory (kB), open file descriptors, GL textures and display lists, playing
// sound channels and the objects in the hierarchy.
Tcl_Obj* resource_counts()
{
    Tcl_Obj* dict = Tcl_NewDictObj();
    auto put = [dict](const char* key, long value) {
        Tcl_DictObjPut(nullptr, dict, Tcl_NewStringObj(key, -1), Tcl_NewLongObj(value));
    };
    put("rss_kb", resident_memory_kb());
    put("fds", open_file_descriptors());
    put("textures", count_gl_names(glIsTexture));
    put("lists", count_gl_names(glIsList));
    put("channels", Mix_Playing(-1));
    put("objects", count_hierarchy_objects());
    return dict;
}

// Pushes an event into SDL's queue, so it takes the real event loop's path.
void push_event(SDL_Event event) { SDL_PushEvent(&event); }

// "zv_test racer NAME": the race time and the racer's position, as "time x y z" (exact decimal floats).
bool racer_value(Tcl_Interp* interp, const char* name)
{
    s_object* obj = nullptr;
    const std::string path = std::string(":players:") + name;
    auto* p = s_script_lookup_object(path.c_str(), &obj) ? dynamic_cast<s_player*>(obj) : nullptr;
    if (!p) return false;
    char text[160];
    std::snprintf(text, sizeof text, "%.9g %.9g %.9g %.9g", double(g_game.game_time), double(p->position.x),
                  double(p->position.y), double(p->position.z));
    Tcl_SetObjResult(interp, Tcl_NewStringObj(text, -1));
    return true;
}

// "zv_test replay state|play|pause|seek SECONDS": the viewer's "frame frames time length speed playing viewed
// ready" (ready: the race is set up, nothing is being loaded).
bool replay_command(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    const char* what = objc >= 3 ? Tcl_GetString(objv[2]) : "";
    if (objc == 4 && std::strcmp(what, "seek") == 0) {
        double t = 0;
        std::string error;
        if (Tcl_GetDoubleFromObj(interp, objv[3], &t) != TCL_OK) return false;
        if (!replay_view_seek(t, &error)) {
            Tcl_SetObjResult(interp, Tcl_NewStringObj(error.c_str(), -1));
            return false;
        }
    } else if (objc == 3 && (std::strcmp(what, "play") == 0 || std::strcmp(what, "pause") == 0)) {
        replay_view_set_playing(std::strcmp(what, "play") == 0);
    } else if (objc != 3 || std::strcmp(what, "state") != 0) {
        return false;
    }
    replay_view_state st = replay_view_get_state();
    char text[200];
    std::snprintf(text, sizeof text, "%d %d %.9g %.9g %g %d %d %d", st.frame, st.frames, st.time, st.length,
                  double(st.speed), st.playing ? 1 : 0, st.viewed, st.ready ? 1 : 0);
    Tcl_SetObjResult(interp, Tcl_NewStringObj(text, -1));
    return true;
}

// "zv_test game NAME": a member of the game state the screens decide by.
bool game_state_value(Tcl_Interp* interp, const char* name)
{
    Tcl_Obj* value = nullptr;
    if (!std::strcmp(name, "lives")) value = Tcl_NewIntObj(g_game.lives);
    else if (!std::strcmp(name, "race")) value = Tcl_NewStringObj(g_game.current_race.name.c_str(), -1);
    else if (!std::strcmp(name, "player")) value = Tcl_NewStringObj(g_game.player_name.c_str(), -1);
    else if (!std::strcmp(name, "event")) value = Tcl_NewStringObj(g_game.current_event.c_str(), -1);
    else if (!std::strcmp(name, "cup")) value = Tcl_NewStringObj(g_game.current_cup.c_str(), -1);
    if (!value) return false;
    Tcl_SetObjResult(interp, value);
    return true;
}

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

// A stick plugged in by the test script (this machine may have none): no
// axes moved, its buttons held and let go by "zv_test joystick button".
class scripted_stick final : public joystick_device {
public:
    explicit scripted_stick(std::shared_ptr<std::vector<char>> held) : held_(std::move(held)) {}
    int num_axes() const override { return 2; }
    int num_buttons() const override { return int(held_->size()); }
    int axis(int) const override { return 0; }
    int button(int index) const override { return index >= 0 && index < num_buttons() && (*held_)[size_t(index)]; }

private:
    std::shared_ptr<std::vector<char>> held_;
};

std::array<std::shared_ptr<std::vector<char>>, 2> g_scripted_buttons;

// "zv_test joystick attach STICK BUTTONS" plugs in a stick of that many
// buttons (replacing whatever stick had the index); "zv_test joystick button
// STICK BUTTON press|release" holds or lets go one of its buttons and sends
// the event as SDL would.
bool scripted_joystick(Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    const char* what = objc >= 3 ? Tcl_GetString(objv[2]) : "";
    int stick = -1, number = -1;
    if (objc < 5 || Tcl_GetIntFromObj(interp, objv[3], &stick) != TCL_OK ||
        Tcl_GetIntFromObj(interp, objv[4], &number) != TCL_OK || stick < 0 || stick > 1 || number < 0 || number > 32)
        return false;
    if (objc == 5 && !std::strcmp(what, "attach")) {
        g_scripted_buttons[size_t(stick)] = std::make_shared<std::vector<char>>(size_t(number), 0);
        set_joystick_device(stick, std::make_unique<scripted_stick>(g_scripted_buttons[size_t(stick)]));
        return true;
    }
    const char* how = objc == 6 ? Tcl_GetString(objv[5]) : "";
    const bool press = !std::strcmp(how, "press");
    auto& held = g_scripted_buttons[size_t(stick)];
    if (std::strcmp(what, "button") || (!press && std::strcmp(how, "release")) || !held || number >= int(held->size()))
        return false;
    (*held)[size_t(number)] = press;
    SDL_Event event{};
    event.type = press ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
    event.jbutton.which = Uint8(stick);
    event.jbutton.button = Uint8(number);
    event.jbutton.state = press ? SDL_PRESSED : SDL_RELEASED;
    winsys_dispatch_event(event, false, 0, 0);
    return true;
}

// "zv_test key NAME press|release", "zv_test mode", "zv_test mode N" (as goto),
// "zv_test shot", "zv_test focus" (the name of the menu widget with the
// keyboard focus), the mouse, a scripted joystick, "zv_test game NAME" and "zv_test goto MODE" (a
// switch to a registered mode, for screens a test cannot reach in reasonable
// time, such as the cup won screen).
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
    if (std::strcmp(sub, "joystick") == 0 && scripted_joystick(interp, objc, objv)) return TCL_OK;
    if (objc == 2 && std::strcmp(sub, "close") == 0) {  // the desktop's close request
        SDL_Event event{};
        event.type = SDL_QUIT;
        push_event(event);
        return TCL_OK;
    }
    int size[2] = {};
    if (objc == 4 && std::strcmp(sub, "resize") == 0 && Tcl_GetIntFromObj(nullptr, objv[2], &size[0]) == TCL_OK &&
        Tcl_GetIntFromObj(nullptr, objv[3], &size[1]) == TCL_OK && size[0] > 0 && size[1] > 0) {
        SDL_Event event{};
        event.type = SDL_VIDEORESIZE;
        event.resize.w = size[0];
        event.resize.h = size[1];
        push_event(event);
        return TCL_OK;
    }
    int seed = 0;
    if (objc == 3 && std::strcmp(sub, "seed") == 0 && Tcl_GetIntFromObj(nullptr, objv[2], &seed) == TCL_OK) {
        std::srand(unsigned(seed));  // what frand draws next, such as the opponents' characters
        return TCL_OK;
    }
    if (objc == 2 && std::strcmp(sub, "resources") == 0) {
        Tcl_SetObjResult(interp, resource_counts());
        return TCL_OK;
    }
    if (objc == 3 && std::strcmp(sub, "game") == 0 && game_state_value(interp, Tcl_GetString(objv[2]))) return TCL_OK;
    if (objc == 3 && std::strcmp(sub, "racer") == 0 && racer_value(interp, Tcl_GetString(objv[2]))) return TCL_OK;
    if (std::strcmp(sub, "replay") == 0) {
        if (replay_command(interp, objc, objv)) return TCL_OK;
        if (objc == 4) return TCL_ERROR;  // the seek's own message
    }
    int mode = -1;
    const bool switch_mode = std::strcmp(sub, "goto") == 0 || std::strcmp(sub, "mode") == 0;
    if (objc == 3 && switch_mode && Tcl_GetIntFromObj(nullptr, objv[2], &mode) == TCL_OK &&
        mode_has_funcs(mode)) {
        set_game_mode(mode);
        return TCL_OK;
    }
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

// The course directories of the data directory, sorted, comma-separated.
std::string course_directory_names()
{
    std::string dir = std::string(getparam_data_dir()) + "/courses";
    std::vector<std::string> names;
    if (auto files = get_dir_file_list(dir.c_str()))
        for (const std::string& name : *files)
            if (s_course_is_plain_name(name) && file_exists((s_course_dir_path(name) + "/course.tcl").c_str()))
                names.push_back(name);
    std::sort(names.begin(), names.end());
    std::string list;
    for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
    return list.empty() ? "none" : list;
}

} // namespace

void check_race_course(const command_line& line)
{
    if (line.race_course.empty()) return;
    std::string script = s_course_dir_path(line.race_course) + "/course.tcl";
    if (s_course_is_plain_name(line.race_course) && file_exists(script.c_str())) return;
    // The player typed a course name: the answer names it and the courses there are, not paths.
    std::fprintf(stderr, "zelvaro: no course '%s' (the courses are: %s)\n", line.race_course.c_str(),
                 course_directory_names().c_str());
    std::exit(2);
}

void check_replay_file(const command_line& line)
{
    if (line.replay_file.empty()) return;
    std::string error;
    if (replay_read_file(line.replay_file, &g_replay, &error)) return;
    std::fprintf(stderr, "zelvaro: %s\n", error.c_str());
    std::exit(2);
}

void install_quick_start(const command_line& line)
{
    g_line = line;
    splash_screen_set_leave_action([] {
        run_test_script();
        if (!g_line.replay_file.empty()) {
            replay_view_prepare(std::move(g_replay), [] { winsys_exit(0); });
            set_game_mode(REPLAY);
            return;
        }
        if (g_line.race_course.empty()) {
            set_game_mode(GAME_TYPE_SELECT);
            return;
        }
        prepare_race();
        racing_set_ghost(g_line.ghost);
        set_game_mode(LOADING);
    });
    if (line.race_course.empty()) return;
    if (line.benchmark && !s_script_lookup_class("s_ai_player"))
        handle_error(1, "the benchmark race needs computer opponents (class s_ai_player), which this build lacks");
    if (line.benchmark) register_loop_funcs(GAME_OVER, benchmark_over_init, nullptr, nullptr);
    register_loop_funcs(
        RACE_SELECT,
        [] {
            if (std::string failure = take_load_failure(); !failure.empty()) handle_error(1, "%s", failure.c_str());
            if (g_game.prev_mode == INTRO) handle_error(1, "the race could not start: there is no racer to watch");
            winsys_exit(0);
        },
        nullptr, nullptr);
}
