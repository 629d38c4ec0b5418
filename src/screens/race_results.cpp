/*
 * Drives the two modes shown after a race. GAME_OVER keeps animating the race scene and, inside
 * each racer's view, draws a darkened panel with that racer's statistics and one result line, or a
 * benchmark report instead. A key, joystick button or mouse press leads on; a spectator run ends
 * on a timer, and an aborted race leaves on its first frame. The loop reads the aborted flag and
 * whole-second entry time that results_init captures. CUP_WON draws the trophy node from a fixed
 * camera and returns to race selection on input. The decisions sit in small plain functions
 * outside the anonymous namespace.
 */
#include "screens/race_results.h"

#include "audio/audio.h"
#include "config/current_race.h"
#include "config/game_config.h"
#include "config/game_state.h"
#include "config/language.h"
#include "core/error_util.h"
#include "physics/s_player.h"
#include "platform/fps.h"
#include "platform/game_mode.h"
#include "platform/joystick.h"
#include "platform/keyboard.h"
#include "platform/s_mode.h"
#include "platform/winsys.h"
#include "race/part_sys.h"
#include "race/racing.h"
#include "render/scene_pass.h"
#include "scene/s_sgnode.h"
#include "scene/screenshot.h"
#include "scene/viewfrustum.h"
#include "ui/screen_text.h"
#include "ui/ui_mgr.h"

#include <GL/gl.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Fixed step while recording, so each captured frame advances the animation by the same amount.
constexpr float k_recording_dt = 0.05f;
constexpr float k_spectator_results_seconds = 5;

// Message numbers of the language table.
enum : int {
    MSG_TIME = 24,
    MSG_HERRING = 25,
    MSG_SCORE = 26,
    MSG_RACE_OVER = 76,
    MSG_PLACE = 77,
    MSG_MAX_SPEED = 78,
    MSG_AVG_SPEED = 79,
    MSG_ABORTED = 80,
    MSG_BEAT_BEST = 81,
    MSG_WON_CUP = 82,
    MSG_ADVANCED = 83,
    MSG_NOT_ADVANCED = 84,
};

// The results' state from the mode's entry.
bool g_aborted = false;
// Truncated to whole seconds: entering at 12.7 stores 12, so a spectator's results end once
// animation time passes 17, which is 4.3 to 5 seconds after entry.
int g_entry_seconds = 0;

void lead_on()
{
    // A null local player counts as no cup won.
    set_game_mode(results_next_mode(g_game.local_player && g_game.local_player->cup_won));
}

// In a spectator run the local player did not race, so its model is left alone.
bool is_skipped(const s_player* p) { return g_game.spectator && p == g_game.local_player; }

// A label and its value on one line, the pair centred in the view.
struct stat_line {
    std::string label, value;
};

std::vector<stat_line> statistics_of(const s_player* p)
{
    char buf[64];
    std::vector<stat_line> lines;
    lines.push_back({get_language_string(MSG_TIME), format_race_time(p->finish_time)});
    // Clamped to 0..2 because opponents has one count per level; a difficulty of 5 reads index 2.
    const int level = g_game.difficulty < 0 ? 0 : g_game.difficulty > 2 ? 2 : g_game.difficulty;
    // Place is shown when the race is head-to-head or has opponents; otherwise the herring count
    // takes that row.
    if (results_show_place(g_game.head_to_head, g_game.current_race.opponents[size_t(level)])) {
        std::snprintf(buf, sizeof buf, "%3d", p->place);
        lines.push_back({get_language_string(MSG_PLACE), buf});
    } else {
        std::snprintf(buf, sizeof buf, "%3d", p->herring);
        lines.push_back({get_language_string(MSG_HERRING), buf});
    }
    // Width specifiers pad the numbers to a fixed width, e.g. score 420 prints as three spaces
    // then 420.
    std::snprintf(buf, sizeof buf, "%6d", p->score);
    lines.push_back({get_language_string(MSG_SCORE), buf});
    std::snprintf(buf, sizeof buf, "%3.2f km/h", double(p->max_speed));
    lines.push_back({get_language_string(MSG_MAX_SPEED), buf});
    std::snprintf(buf, sizeof buf, "%3.2f km/h", double(p->weighted_speed));
    lines.push_back({get_language_string(MSG_AVG_SPEED), buf});
    return lines;
}

// Copies game state into the plain struct, so choose_result_line itself reads no globals.
result_facts facts_of(const s_player* p)
{
    result_facts f;
    f.aborted = g_aborted;
    f.head_to_head = g_game.head_to_head;
    f.practicing = g_game.practicing;
    f.cup_complete = is_current_cup_complete();
    f.beat_best = current_player_beat_best(p->score);
    f.won = p->race_won;
    f.last_race_of_cup = is_current_race_last_race_in_cup();
    return f;
}

int line_height(const char* binding)
{
    int ascent = 0, descent = 0, width = 0;
    // A font that can't be measured gives height 0, which collapses that part of the layout
    // instead of failing.
    if (!screen_text_font_metrics(binding, "", &width, &ascent, &descent)) return 0;
    return ascent + descent;
}

// The results of one racer over its view: a darkened panel keeps the white
// and yellow letters readable over bright snow and sky.
void draw_results_text(const s_player* p)
{
    ui_setup_display();
    const bool split = g_game.split_screen;
    const char* title_font = split ? "race_over_h2h" : "race_over";
    const char* label_font = split ? "race_stats_label_h2h" : "race_stats_label";
    const char* value_font = split ? "race_stats_h2h" : "race_stats";
    const char* result_font = "race_result_msg";
    // An aborted race shows no statistics, only the title and its result line.
    const std::vector<stat_line> stats = g_aborted ? std::vector<stat_line>{} : statistics_of(p);
    const int message = result_line_message(choose_result_line(facts_of(p)));

    const int title_h = line_height(title_font);
    const int stat_h = line_height(value_font) * 3 / 2;
    const int result_h = message >= 0 ? line_height(result_font) * 2 : 0;
    // Example: title height 20, value font height 10 (row 15), result font 12 (24), five stats:
    // block = 30 + 75 + 24 = 129.
    const int block = title_h * 3 / 2 + stat_h * int(stats.size()) + result_h;
    const int w = get_ui_x_resolution(), h = get_ui_y_resolution();
    // Centres the block: with h 480 and block 129, the title baseline is 609 / 2 - 20 = 284.
    int y = (h + block) / 2 - title_h;  // the title's baseline
    // Split screen uses a narrower panel (340 wide instead of 460) and a smaller margin, since
    // each view is half the screen.
    const int margin = split ? 6 : 14;
    draw_panel(w / 2 - (split ? 170 : 230), (h - block) / 2 - margin, w / 2 + (split ? 170 : 230),
               (h + block) / 2 + margin, k_text_panel_colour);

    if (!draw_centred_text_at(title_font, get_language_string(MSG_RACE_OVER), y))
        print_warning(10, "Couldn't get font for binding race_over");
    y -= title_h / 2;
    bool fonts_ok = true;
    for (const stat_line& line : stats) {
        y -= stat_h;
        // The draw comes before the AND, so every line is still tried after one fails, and one
        // warning covers them all.
        fonts_ok = draw_centred_pair_at(label_font, line.label + " ", value_font, line.value, y) && fonts_ok;
    }
    if (!fonts_ok) print_warning(10, "Couldn't get fonts for race stats");
    if (message >= 0) {
        y -= result_h * 3 / 4;
        if (!draw_centred_text_at(result_font, get_language_string(message), y))
            print_warning(10, "Couldn't get font for binding race_result_msg");
    }
}

void draw_benchmark_report()
{
    ui_setup_display();
    const std::vector<std::string> lines = benchmark_report_lines();
    const int step = line_height("race_stats") * 3 / 2;
    const int h = get_ui_y_resolution(), w = get_ui_x_resolution();
    // y starts half the report's height above the centre, and each line steps down before it is
    // drawn, which centres the lines.
    int y = h / 2 + int(lines.size()) * step / 2;
    draw_panel(w / 2 - 230, y - int(lines.size() + 1) * step + step / 2, w / 2 + 230, y + step / 2,
               k_text_panel_colour);
    for (const std::string& line : lines) {
        y -= step;
        if (!draw_centred_text_at("race_stats", line, y)) {
            print_warning(10, "Couldn't get font for race stats");
            // Stops at the first missing font, so the warning is printed once rather than for each
            // line.
            return;
        }
    }
}

void results_init()
{
    if (g_game.benchmark) {
        // A benchmark is finished first and no longer counted as a spectator run, so the report
        // waits for input instead of timing out.
        benchmark_finish();
        g_game.spectator = false;
    }
    g_game.race_in_progress = false;
    install_plain_mode_callbacks();
    winsys_set_mouse_func([](int, int state, int, int) {
        // Only a mouse event with state 1 leads on.
        if (state == 1) lead_on();
    });
    winsys_set_motion_func(ui_event_motion_func);
    // Race sounds are stopped by context so they don't carry on under the results music.
    for (const char* context : {"flying_sound", "rock_sound", "ice_sound", "snow_sound"}) halt_sound(context);
    play_music("game_over");
    g_aborted = g_game.race_aborted;
    // An aborted race never waits on the spectator timer; the loop leaves on its first frame.
    if (g_aborted) g_game.spectator = false;
    g_entry_seconds = int(g_game.animation_time);
    if (g_game.split_screen) ui_set_split_screen(true);
}

void results_loop(float dt)
{
    if (g_game.recording) dt = k_recording_dt;
    if (g_aborted) {
        // Checked before anything is drawn, so an aborted race shows no results frame.
        set_game_mode(RACE_SELECT);
        return;
    }
    check_gl_error();
    update_audio();
    if (g_game.scene) s_sgnode_update(g_game.scene);
    for (s_player* p : racing_players()) {
        if (is_skipped(p)) continue;
        s_player_update_sgnode(p);
        s_player_update_anim(p);
    }
    clear_rendering_context();
    // The lambda runs once per view with that view's racer, which is how split screen gets one
    // panel per half.
    racing_draw_views(dt, [](s_player* viewed) {
        if (g_game.benchmark) draw_benchmark_report();
        else draw_results_text(viewed);
    });
    if (g_game.recording) request_screenshot();
    winsys_swap_buffers();
    g_game.animation_time += dt;
    // Benchmark results are left out here, so they stay until input.
    if (g_game.spectator && !g_game.benchmark && spectator_results_over(g_entry_seconds, g_game.animation_time))
        set_game_mode(RACE_SELECT);
}

void results_term()
{
    clear_particles();  // the spray still in the air does not outlive the race
    if (s_player* p = g_game.local_player) {
        // The ending animations are stopped so the local player's model does not carry them past
        // this screen.
        s_player_stop_anim(p, player_anim::end_win);
        s_player_stop_anim(p, player_anim::end_lose);
    }
    if (g_game.scene) s_sgnode_mute(g_game.scene, true);
    ui_set_split_screen(false);
}

// ---- cup won ----

void cup_won_init()
{
    install_plain_mode_callbacks();
    winsys_set_mouse_func([](int, int state, int, int) {
        if (state == 1) set_game_mode(RACE_SELECT);
    });
    winsys_set_motion_func(ui_event_motion_func);
    play_music("cup_won");
}

void cup_won_loop(float dt)
{
    check_gl_error();
    update_audio();
    clear_rendering_context();
    restore_viewport();
    // A camera at the origin looking down -z with y up; the trophy node must sit in front of it.
    const scene_view view = make_scene_view({0, 0, 0}, {0, 0, -1}, {0, 1, 0});
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(view.view_mat.data());
    set_scene_view(view);
    setup_view_frustum(view.inv_view_mat, 0.1f, float(getparam_forward_clip_distance()));
    if (g_game.trophy) {
        s_sgnode_update(g_game.trophy);
        draw_node_tree(g_game.trophy);
    }
    ui_setup_display();
    if (!draw_centred_lines("cup_won", get_language_string(MSG_WON_CUP), get_ui_y_resolution() * 3 / 4))
        print_warning(10, "Couldn't get font for binding cup_won");
    // Sets the full window size again after the interface pass.
    reshape(getparam_x_resolution(), getparam_y_resolution());
    winsys_swap_buffers();
    g_game.animation_time += dt;
}

} // namespace

result_line choose_result_line(const result_facts& f)
{
    // The order sets precedence: aborted beats everything, head-to-head shows nothing, and a won
    // practice race that beat the best shows beat_best, never advanced.
    if (f.aborted) return result_line::aborted;
    if (f.head_to_head) return result_line::none;
    if (f.practicing || f.cup_complete) return f.beat_best ? result_line::beat_best : result_line::none;
    if (f.won) return f.last_race_of_cup ? result_line::won_cup : result_line::advanced;
    return result_line::not_advanced;
}

int result_line_message(result_line line)
{
    switch (line) {
    case result_line::aborted: return MSG_ABORTED;
    case result_line::beat_best: return MSG_BEAT_BEST;
    case result_line::won_cup: return MSG_WON_CUP;
    case result_line::advanced: return MSG_ADVANCED;
    case result_line::not_advanced: return MSG_NOT_ADVANCED;
    case result_line::none: break;
    }
    // result_line::none, and any value the switch does not list, give -1, which draw_results_text
    // treats as no line.
    return -1;
}

bool results_show_place(bool head_to_head, int opponents) { return head_to_head || opponents > 0; }

int results_next_mode(bool cup_won) { return cup_won ? CUP_WON : RACE_SELECT; }

bool spectator_results_over(int entry_whole_seconds, float animation_time)
{
    // Strictly greater, so at exactly 5 seconds after the stored second the results still show.
    return animation_time - float(entry_whole_seconds) > k_spectator_results_seconds;
}

void race_results_register()
{
    register_loop_funcs(GAME_OVER, results_init, results_loop, results_term);
    add_keymap_entry(GAME_OVER, BINDING_FIXED, "escape", nullptr, [](int, bool, bool release, int, int) {
        if (release) return 0;
        // Escape also clears the spectator flag before leading on.
        g_game.spectator = false;
        lead_on();
        return 0;
    });
    add_keymap_entry(GAME_OVER, BINDING_CONFIGURABLE, nullptr, getparam_screenshot_key,
                     [](int, bool, bool release, int, int) {
                         if (!release) request_screenshot();
                         return 0;
                     });
    add_keymap_entry(GAME_OVER, BINDING_CONFIGURABLE, nullptr, getparam_prev_player_key,
                     [](int, bool, bool release, int, int) {
                         if (!release) racing_step_viewed_player(-1);
                         return 0;
                     });
    add_keymap_entry(GAME_OVER, BINDING_CONFIGURABLE, nullptr, getparam_next_player_key,
                     [](int, bool, bool release, int, int) {
                         if (!release) racing_step_viewed_player(1);
                         return 0;
                     });
    // The default entry catches every other key; a press, not the release, leads on.
    add_keymap_entry(GAME_OVER, BINDING_DEFAULT, nullptr, nullptr, [](int, bool, bool release, int, int) {
        if (!release) lead_on();
        return 0;
    });
    add_jbuttonmap_entry(GAME_OVER, BINDING_DEFAULT, 0, -1, nullptr, [](int, int, bool release) {
        if (!release) lead_on();
    });

    // CUP_WON has no term function.
    register_loop_funcs(CUP_WON, cup_won_init, cup_won_loop, nullptr);
    add_keymap_entry(CUP_WON, BINDING_CONFIGURABLE, nullptr, getparam_screenshot_key,
                     [](int, bool, bool release, int, int) {
                         if (!release) request_screenshot();
                         return 0;
                     });
    add_keymap_entry(CUP_WON, BINDING_DEFAULT, nullptr, nullptr, [](int, bool, bool release, int, int) {
        if (!release) set_game_mode(RACE_SELECT);
        return 0;
    });
    add_jbuttonmap_entry(CUP_WON, BINDING_DEFAULT, 0, -1, nullptr, [](int, int, bool release) {
        if (!release) set_game_mode(RACE_SELECT);
    });
}
