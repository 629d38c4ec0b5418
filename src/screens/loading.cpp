/*
 * Runs the loading mode. Its init draws one frame, then perform_load loads the course, makes the
 * opponents and requests the next mode, all before the init returns. The file-scope globals hold
 * state across loads: the subtext under the title, the last successful load that
 * course_load_needed compares against, the one-time opponent warning and the failure message that
 * race selection collects. Opponent characters come from a Tcl query of the character server and
 * are picked by choose_opponent_characters.
 */
#include "screens/loading.h"

#include "audio/audio.h"
#include "config/game_config.h"
#include "config/game_state.h"
#include "config/language.h"
#include "core/error_util.h"
#include "course/s_course.h"
#include "math/alglib.h"
#include "objsys/s_container.h"
#include "objsys/s_script.h"
#include "physics/s_player.h"
#include "platform/game_mode.h"
#include "platform/s_mode.h"
#include "platform/winsys.h"
#include "render/scene_pass.h"
#include "scene/gl_state.h"
#include "ui/screen_text.h"
#include "ui/ui_mgr.h"
#include "ui/ui_snow.h"

#include <tcl.h>

#include <algorithm>
#include <utility>

namespace {

const char* const k_opponent_class = "s_ai_player";
const char* const k_character_server = ":servers:character";

std::string g_subtext;
// This flag and the course, conditions and editor flag below are written only by a successful
// load, and a failed load clears the flag, so a reload is never skipped after a failure.
bool g_have_previous = false;
std::string g_previous_course;
int g_previous_conditions = 0;
bool g_previous_for_editor = false;
// Set on the first warning and never reset, so the warning appears at most once per run.
bool g_warned_no_opponents = false;
std::string g_load_failure;

void warn_no_opponents(const char* why)
{
    if (g_warned_no_opponents) return;
    g_warned_no_opponents = true;
    print_warning(10, "Racing without computer opponents: %s", why);
}

// The count comes from the race's table at the difficulty clamped to 0..2. If a racer cannot be
// created, the loop stops with a warning: earlier opponents stay and later ones are not made.
void create_opponents()
{
    const int count = g_game.current_race.opponents[size_t(std::clamp(g_game.difficulty, 0, 2))];
    if (count <= 0 || !g_game.players) return;
    s_class* cls = s_script_lookup_class(k_opponent_class);
    if (!cls) {
        warn_no_opponents("the computer-opponent class is not available");
        return;
    }
    std::vector<std::string> names = character_server_names();
    if (names.empty()) {
        warn_no_opponents("there are no characters");
        return;
    }
    int start = g_game.benchmark ? 0 : int(frand() * float(names.size()));
    for (const std::string& name :
         choose_opponent_characters(names, g_game.character_name, count, start, g_game.spectator)) {
        // The racer is created under a placeholder name derived from "ai". Only after its
        // character is loaded is it moved to a unique name built from the character's name.
        std::string child = s_container_create_unique_child_name(g_game.players, "ai");
        auto* racer = dynamic_cast<s_player*>(s_script_objnew(g_game.players, child.c_str(), cls));
        if (!racer) {
            print_warning(10, "Could not create a computer opponent: %s", s_script_get_error_msg());
            return;
        }
        racer->load_character(name);
        std::string final_name = s_container_create_unique_child_name(g_game.players, name);
        s_script_objmv(racer, g_game.players, final_name.c_str());
    }
}

void loading_init()
{
    install_plain_mode_callbacks();
    play_music("loading");
    set_loading_text("Loading script");
    loading_draw(0);
    perform_load();
}

} // namespace

// Evaluates "objget :servers:character characters" at global level and copies each list element.
// The words are held by reference count during the evaluation and released after it. Returns empty
// when the server is missing, the command fails or the result is not a list.
std::vector<std::string> character_server_names()
{
    std::vector<std::string> names;
    s_object* server = nullptr;
    if (!s_script_lookup_object(k_character_server, &server) || !server) return names;
    Tcl_Interp* interp = g_game.tcl_interp;
    Tcl_Obj* words[] = {Tcl_NewStringObj("objget", -1), Tcl_NewStringObj(k_character_server, -1),
                        Tcl_NewStringObj("characters", -1)};
    for (Tcl_Obj* w : words) Tcl_IncrRefCount(w);
    int rc = Tcl_EvalObjv(interp, 3, words, TCL_EVAL_GLOBAL);
    for (Tcl_Obj* w : words) Tcl_DecrRefCount(w);
    if (rc != TCL_OK) return names;
    Tcl_Obj* list = Tcl_GetObjResult(interp);
    int n = 0;
    Tcl_Obj** items = nullptr;
    if (Tcl_ListObjGetElements(interp, list, &n, &items) != TCL_OK) return names;
    for (int i = 0; i < n; ++i) names.emplace_back(Tcl_GetString(items[i]));
    return names;
}

std::string take_load_failure() { return std::exchange(g_load_failure, std::string()); }

void set_loading_text(const std::string& text) { g_subtext = text; }
const std::string& get_loading_text() { return g_subtext; }

// The cursor wraps modulo the list size, and a negative start counts as 0. Each pick skips at most
// one step, so names repeat. For example, names {A, B, C}, human B, count 3 and start 1 give C (B
// skipped), A, then C again. A single name equal to the human's wraps back onto itself and is
// chosen anyway.
std::vector<std::string> choose_opponent_characters(const std::vector<std::string>& names, const std::string& human,
                                                    int count, int start, bool spectator)
{
    std::vector<std::string> out;
    if (names.empty()) return out;
    const size_t n = names.size();
    size_t cursor = size_t(std::max(start, 0)) % n;
    for (int i = 0; i < count; ++i) {
        if (!spectator && names[cursor] == human) cursor = (cursor + 1) % n;
        out.push_back(names[cursor]);
        cursor = (cursor + 1) % n;
    }
    return out;
}

// Only an editor load after an editor load of the same course and conditions skips the reload. A
// race on the same course as the last race still reloads, because for_editor is false.
bool course_load_needed(bool have_previous, const std::string& previous_course, int previous_conditions,
                        bool previous_for_editor, const std::string& course, int conditions, bool for_editor)
{
    return !(have_previous && previous_course == course && previous_conditions == conditions && for_editor &&
             previous_for_editor);
}

void perform_load()
{
    s_course* course = g_game.course;
    const race_data_t& race = g_game.current_race;
    const int conditions = int(race.conditions);
    s_course_set_loading(course, true);
    if (Tcl_Eval(g_game.tcl_interp, "begin_loading_course") != TCL_OK)
        print_warning(10, "Error executing begin_loading_course: %s", Tcl_GetStringResult(g_game.tcl_interp));
    g_load_failure.clear();
    std::string error;
    if (course_load_needed(g_have_previous, g_previous_course, g_previous_conditions, g_previous_for_editor,
                           race.course, conditions, g_game.from_editor) &&
        !s_course_try_load(course, race.course.c_str(), !g_game.from_editor, &error)) {
        // A damaged course is the data's fault, not the game's: race selection
        // says why and another course can be chosen.
        g_have_previous = false;
        s_course_set_loading(course, false);
        g_game.race_in_progress = false;
        // A failure with no message still leaves a non-empty text, so race selection can tell a
        // failed load from none.
        g_load_failure = error.empty() ? "the course could not be loaded" : error;
        set_game_mode(RACE_SELECT);
        return;
    }
    // Opponents are made only after a successful load, and never for the editor.
    if (!g_game.from_editor) create_opponents();

    g_have_previous = true;
    g_previous_course = race.course;
    g_previous_conditions = conditions;
    s_course_set_mirroring(course, race.mirrored);
    s_course_set_loading(course, false);
    if (g_game.from_editor) {
        set_game_mode(EDITOR);
    } else {
        set_game_mode(INTRO);
        g_game.race_in_progress = true;
    }
    g_game.race_aborted = false;
    g_previous_for_editor = g_game.from_editor;
}

// Draws a frame in the interface projection, then reshape restores the window projection before
// the swap. On a 600-unit-high interface with a font descent of 8, the title baseline is at 300 -
// 8 = 292 and the subtext at 212.
void loading_draw(float dt)
{
    check_gl_error();
    update_audio();
    clear_rendering_context();
    set_gl_options(gl_set::overlay);
    ui_setup_display();
    if (getparam_ui_snow()) {
        update_ui_snow(dt, g_game.current_race.windy);
        draw_ui_snow();
    }
    ui_draw_menu_decorations(true);
    const int h = get_ui_y_resolution();
    const std::string title = get_language_string(0);  // "Loading, Please Wait..."
    int width = 0, descent = 0;
    if (screen_text_metrics("loading", title, &width, &descent))
        draw_centred_text_at("loading", title, h / 2 - descent);
    else
        print_warning(10, "Couldn't get font for binding %s", "loading");
    if (!g_subtext.empty()) {
        if (screen_text_metrics("loading_subtext", g_subtext, &width, &descent))
            draw_centred_text_at("loading_subtext", g_subtext, h / 2 - descent - 80);
        else
            print_warning(10, "Couldn't get font for binding %s", "loading_subtext");
    }
    reshape(getparam_x_resolution(), getparam_y_resolution());
    winsys_swap_buffers();
}

void loading_register() { register_loop_funcs(LOADING, loading_init, [](float dt) { loading_draw(dt); }, nullptr); }
