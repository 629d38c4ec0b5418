/*
 * Runs the racing game mode: racing_register hooks racing_init, racing_loop and racing_term into
 * the mode system and binds keys and joystick buttons, whose handlers record held and tapped
 * states in g_flags. Each frame racing_loop turns those flags into racer inputs through
 * get_player_controls, adds the frame to the replay recorder, and passes the inputs to race_step
 * with callbacks that choose the judged racers and draw and present the frame. racing_init
 * prepares racers, recorder and ghost only on a fresh start, not when resuming from the pause or
 * configure screens. racing_term keeps the replay and stops each racer's sounds and track marks.
 */
#include "race/racing.h"

#include "audio/audio.h"
#include "config/game_config.h"
#include "config/game_state.h"
#include "config/language.h"
#include "core/error_util.h"
#include "core/debug.h"
#include "core/version.h"
#include "course/course_render.h"
#include "course/s_course.h"
#include "course/s_heightmap.h"
#include "course/s_terrain.h"
#include "objsys/s_container.h"
#include "physics/phys_sim.h"
#include "physics/race_step.h"
#include "physics/s_player.h"
#include "physics/wind.h"
#include "platform/fps.h"
#include "platform/game_mode.h"
#include "platform/joystick.h"
#include "platform/keyboard.h"
#include "platform/s_mode.h"
#include "platform/winsys.h"
#include "race/ghost.h"
#include "race/hud.h"
#include "race/part_sys.h"
#include "race/replay.h"
#include "race/track_marks.h"
#include "race/view.h"
#include "render/scene_pass.h"
#include "scene/screenshot.h"
#include "scene/viewfrustum.h"
#include "ui/screen_text.h"
#include "ui/ui_mgr.h"
#include "ui/ui_snow.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Replaces the measured frame time while g_game.recording is set, so every recorded frame advances
// the race by the same game time.
constexpr float k_recording_dt = 0.06666667f;  // 1/15 s
// Seconds of game time between automatic camera switches while spectating a field of more than two
// racers.
constexpr float k_spectator_switch_time = 10;

// Held and tapped state per player and action, written by the key and button handlers through
// note_action_event and read, then partly cleared, by get_player_controls.
action_flags g_flags;
// Fetched in racing_init; its order fixes view_player_index, local_player_number and the slot of
// each racer's input in a recorded frame.
std::vector<s_player*> g_players;
replay_recorder g_recorder;
std::string g_replay_path;  // where the race's replay is kept; empty until first kept
bool g_ghost_wanted = false;
// Cleared when the person steps to the next racer by key, which stops spectator_step switching the
// view by itself.
bool g_auto_camera = true;
float g_last_camera_change = 0;

using key_param = const char* (*)();
using button_param = int (*)();

// Indexed by player and action value, so each row must follow the action enumeration order; the
// entries are getters of the configured key name.
const key_param k_keys[2][NUM_ACTIONS] = {
    {getparam_player1_turn_left_key, getparam_player1_turn_right_key, getparam_player1_paddle_key,
     getparam_player1_brake_key, getparam_player1_jump_key, getparam_player1_trick_modifier_key,
     getparam_player1_reset_key, getparam_player1_pause_key, getparam_player1_change_view_key},
    {getparam_player2_turn_left_key, getparam_player2_turn_right_key, getparam_player2_paddle_key,
     getparam_player2_brake_key, getparam_player2_jump_key, getparam_player2_trick_modifier_key,
     getparam_player2_reset_key, getparam_player2_pause_key, getparam_player2_change_view_key},
};
// Joystick buttons exist for actions 2..8; turning is the stick's x axis.
const button_param k_buttons[2][NUM_ACTIONS] = {
    {nullptr, nullptr, getparam_joystick1_paddle_button, getparam_joystick1_brake_button,
     getparam_joystick1_jump_button, getparam_joystick1_trick_button, getparam_joystick1_reset_button,
     getparam_joystick1_pause_button, getparam_joystick1_change_view_button},
    {nullptr, nullptr, getparam_joystick2_paddle_button, getparam_joystick2_brake_button,
     getparam_joystick2_jump_button, getparam_joystick2_trick_button, getparam_joystick2_reset_button,
     getparam_joystick2_pause_button, getparam_joystick2_change_view_button},
};

// Index 0 reads player 1's joystick setting and any other index player 2's; a negative result
// means no joystick is assigned.
int player_joystick(int index) { return index == 0 ? getparam_player1_joystick() : getparam_player2_joystick(); }

// Leaves the input marked absent, with no axes read, when no joystick is assigned or it was not
// detected; an action counts as assigned only when it has a getter returning a button number of 0
// or more.
joystick_input read_joystick(int index)
{
    joystick_input in;
    int j = player_joystick(index);
    in.present = j >= 0 && was_joystick_detected(j);
    if (!in.present) return in;
    in.x = get_joystick_x_axis(j);
    in.y = get_joystick_y_axis(j);
    for (int a = 0; a < NUM_ACTIONS; ++a) in.button_assigned[size_t(a)] = k_buttons[index][a] && k_buttons[index][a]() >= 0;
    return in;
}

bool is_local(s_player* p) { return p == g_game.local_player; }
// In spectator mode the local player takes no part in the race.
bool skipped(s_player* p) { return g_game.spectator && is_local(p); }

// Clears every flag, then seeds the held state from keys and buttons already down, so a control
// held while the mode starts acts from the first frame; only actions from ACTION_LEFT_TURN to
// ACTION_CHARGING are seeded.
void init_actions()
{
    g_flags = {};
    for (int player = 0; player < 2; ++player) {
        int j = player_joystick(player);
        bool joy = j >= 0 && was_joystick_detected(j);
        for (int a = ACTION_LEFT_TURN; a <= ACTION_CHARGING; ++a) {
            g_flags.key[size_t(player)][size_t(a)] = is_key_down(k_keys[player][a]());
            if (joy && k_buttons[player][a]) {
                int button = k_buttons[player][a]();
                if (button >= 0) g_flags.joy[size_t(player)][size_t(a)] = is_joystick_button_down(j, button) != 0;
            }
        }
    }
}

s_player* racer_at(int index)
{
    // Returns null for any index outside the racer list, including the value g_players.size() that
    // racing_init uses as its unset marker.
    return index >= 0 && size_t(index) < g_players.size() ? g_players[size_t(index)] : nullptr;
}

// The viewed racer changed: its camera jumps on its next update.
void view_changed(s_player* viewed)
{
    // Clearing the flag and updating with an almost zero step places the camera at once instead of
    // easing it from the previous racer's view.
    viewed->view.view_initialised = false;
    update_view(viewed, 1e-6f);
    switch_to_game_snow(race_snow_view(viewed));
}


// The terrain height at (x, z) less the compaction depth of the terrains there.
float sunk_height(s_heightmap* hm, float x, float z)
{
    // Example: height 10 under a single terrain with weight 0.5 and compaction depth 0.2 gives 10
    // − 0.1 = 9.9.
    float y = s_heightmap_get_height(hm, x, z);
    s_surface_weight w[3];
    int n = s_heightmap_get_surface_type(hm, x, z, w);
    for (int i = 0; i < n; ++i)
        if (w[i].terrain) y -= s_terrain_get_comp_depth(w[i].terrain) * w[i].weight;
    return y;
}

} // namespace

// Does nothing with fewer than two racers or in head-to-head play. The double modulo keeps the
// index in range for negative steps: with 3 racers, index 0 and step −1 gives ((−1 % 3) + 3) % 3 =
// 2. Skipped racers are passed over for at most n tries, and the new racer is always made the
// viewed one.
void racing_step_viewed_player(int step)
{
    const int n = int(g_players.size());
    if (n < 2 || g_game.head_to_head) return;
    int index = g_game.view_player_index;
    for (int tries = 0; tries < n; ++tries) {
        index = ((index + step) % n + n) % n;
        if (!skipped(g_players[size_t(index)])) break;
    }
    g_game.view_player_index = index;
    view_changed(g_players[size_t(index)]);
}

namespace {

// Reads person index's controls for the frame; none when the player paused the race.
std::optional<racer_input> read_controls(s_player* p, int index)
{
    int j = player_joystick(index);
    joystick_input joy = read_joystick(index);
    race_commands commands;
    racer_input in = get_player_controls(index, p->finished, g_game.head_to_head, j >= 0, &joy, g_flags, &commands);
    if (commands.pause) {
        set_game_mode(PAUSED);
        return std::nullopt;
    }
    if (commands.change_view) {
        int mode = ((index == 0 ? getparam_player1_view_mode() : getparam_player2_view_mode()) + 1) % 3;
        if (index == 0) setparam_player1_view_mode(mode);
        else setparam_player2_view_mode(mode);
        set_view_mode(p, mode);
    }
    return in;
}

void spectator_step()
{
    const int n = int(g_players.size());
    // Automatic switching needs more than two racers and at least k_spectator_switch_time seconds
    // since the last switch.
    if (g_auto_camera && n > 2 && g_game.game_time - g_last_camera_change >= k_spectator_switch_time) {
        g_last_camera_change = g_game.game_time;
        racing_step_viewed_player(1);
    }
    s_heightmap* hm = physics_get_surface();
    if (!hm) return;
    float pw = 0, pl = 0;
    s_heightmap_get_play_dimensions(hm, &pw, &pl);
    // Every opponent whose −z has reached the play length (the course runs towards negative z)
    // becomes the viewed and controlled racer; when several have, the last in the list wins.
    for (int i = 0; i < n; ++i) {
        s_player* p = g_players[size_t(i)];
        if (is_local(p) || -p->position.z < pl - 1e-6f) continue;
        if (g_game.view_player_index != i) {
            g_game.view_player_index = i;
            view_changed(p);
        }
        g_game.local_player_number = i;
    }
}

// The racer whose end decides the race (the finishing opponent while spectating).
s_player* controlled_racer()
{
    // While spectating, local_player_number names the opponent spectator_step last chose, which
    // may be null through racer_at.
    return g_game.spectator ? racer_at(g_game.local_player_number) : g_game.local_player;
}

// The racers whose end decides the race: both people in head-to-head play, else the controlled racer.
std::vector<s_player*> judged_racers()
{
    // An empty list when either person is missing.
    if (g_game.head_to_head) {
        if (!g_game.local_player || !g_game.second_player) return {};
        return {g_game.local_player, g_game.second_player};
    }
    s_player* p = controlled_racer();
    if (!p) return {};
    return {p};
}

void draw_view(s_player* viewed, int listener, float dt, bool advance_snow)
{
    s_player_update_view(viewed, dt);
    race_draw_scene_for_view(viewed, listener, g_players);
    // The ghost is drawn after the scene with the view matrix set again, and only while the mode
    // is RACING, not on screens drawn through this path.
    if (ghost_active() && g_game.mode == RACING) {
        setup_view_matrix(viewed->view);
        ghost_draw(g_game.game_time);
    }
    race_draw_falling_snow(viewed, dt, advance_snow);  // moved only in the first view
    draw_hud(viewed);
    double gap = 0;
    // The gap text is shown only in the local player's view, and only when ghost_gap finds a
    // comparison for the current position and time.
    if (ghost_active() && g_game.mode == RACING && viewed == g_game.local_player &&
        ghost_gap(viewed->position.z, g_game.game_time, &gap)) {
        ui_setup_display();
        const std::string text = std::string(get_language_string(MSG_GHOST)) + " " + ghost_gap_text(gap);
        draw_centred_text_at("replay", text, get_ui_y_resolution() - 40);
    }
}

// The set-up of the race about to start, as its replay records it.
replay_header race_setup()
{
    replay_header h;
    const race_data_t& race = g_game.current_race;
    h.game_version = game_version_text();
    h.course = race.course;
    h.race_name = race.name;
    // Left empty while spectating, as no person races.
    h.player = g_game.spectator ? "" : g_game.player_name;
    h.conditions = int(race.conditions);
    h.mirrored = race.mirrored;
    h.snowing = race.snowing;
    h.windy = race.windy;
    h.speed_mode = getparam_speed_mode();
    h.ode_solver = getparam_ode_solver();
    h.difficulty = g_game.difficulty;
    h.benchmark = g_game.benchmark;
    // Drawn from the cosmetic generator: any seed will do, as long as it is recorded.
    h.wind_seed = std::uint32_t(frand() * 16777216.0f) + 1;
    h.start_animation_time = g_game.animation_time;
    for (s_player* p : g_players) {
        // The name within ":players", where the replay makes the racer again.
        std::string name = s_object_get_name(p);
        // rfind returns npos when there is no colon, and npos + 1 wraps to 0, so the name is kept
        // whole; "a:players:tux" becomes "tux".
        name.erase(0, name.rfind(':') + 1);
        h.racers.push_back({name, p->character, p->is_ai, skipped(p)});
    }
    return h;
}

void racing_init()
{
    // Returning from the pause or configure screens continues the same race, so racer state,
    // recorder and ghost are left as they were.
    const bool resumed = g_game.prev_mode == PAUSED || g_game.prev_mode == CONFIGURE;
    // A resumed benchmark keeps its totals: the report covers the whole run.
    if (g_game.benchmark && !resumed) benchmark_start();
    g_players = s_player_get_players();
    install_plain_mode_callbacks();
    init_actions();
    // Any stored view mode outside 0..2 is replaced by 2.
    if (getparam_player1_view_mode() < 0 || getparam_player1_view_mode() > 2) setparam_player1_view_mode(2);
    if (getparam_player2_view_mode() < 0 || getparam_player2_view_mode() > 2) setparam_player2_view_mode(2);

    if (!resumed) {
        // g_players.size() marks the viewed racer as unset; the first racer that is local (or,
        // while spectating, the first that is not) takes the view, and index 0 is the fallback.
        g_game.view_player_index = int(g_players.size());
        for (size_t i = 0; i < g_players.size(); ++i) {
            s_player* p = g_players[i];
            if (is_local(p)) g_game.local_player_number = int(i);
            if (skipped(p)) continue;
            s_player_reset_state(p);
            // Every racer gets player 1's view mode; in head-to-head play the second player is
            // then given player 2's.
            set_view_mode(p, getparam_player1_view_mode());
            if (g_game.view_player_index == int(g_players.size()) && (g_game.spectator ? !is_local(p) : is_local(p)))
                g_game.view_player_index = int(i);
        }
        if (g_game.head_to_head && g_game.second_player) set_view_mode(g_game.second_player, getparam_player2_view_mode());
        if (g_game.view_player_index == int(g_players.size())) g_game.view_player_index = 0;
        // Clearing the path makes racing_term keep this race as a new replay instead of reusing
        // the last one's place.
        g_recorder.start(race_setup());
        g_replay_path.clear();
        ghost_clear();
        std::string why;
        // A ghost is loaded only when wanted and not spectating; a failed load prints the reason
        // and the race goes on without one.
        if (g_ghost_wanted && !g_game.spectator &&
            !ghost_load(g_game.current_race.course, g_game.player_name, g_game.current_race.mirrored, &why))
            print_warning(1, "Racing without a ghost: %s", why.c_str());
        replay_start_race(g_recorder.data().header, g_players);
        g_auto_camera = true;
        g_last_camera_change = 0;
    }
    play_music("racing");
    // Coming from the intro or the pause screen the snow view is left untouched.
    if (g_game.prev_mode != INTRO && g_game.prev_mode != PAUSED)
        if (s_player* viewed = racer_at(g_game.view_player_index)) switch_to_game_snow(race_snow_view(viewed));
    // An aborted race leaves at once, back to the editor when it was started from there.
    if (g_game.race_aborted) {
        set_game_mode(g_game.from_editor ? EDITOR : GAME_OVER);
        return;
    }
    if (g_game.split_screen) ui_set_split_screen(true);
}

void racing_loop(float dt)
{
    if (g_game.recording) dt = k_recording_dt;
    check_gl_error();
    new_frame_for_fps_calc();
    benchmark_new_frame();
    update_audio();
    clear_rendering_context();

    race_field field{g_players, g_game.spectator ? g_game.local_player : nullptr};
    // One slot per racer; slots of AI racers, of everyone while spectating and of a person who
    // paused stay empty.
    std::vector<std::optional<racer_input>> inputs(g_players.size());
    if (!g_game.spectator) {
        // The racer's slot is found by its position in g_players; controls are still read, with
        // their pause and view side effects, when the racer is not in the list.
        auto read = [&](s_player* p, int index) {
            auto at = std::find(g_players.begin(), g_players.end(), p);
            std::optional<racer_input> in = read_controls(p, index);
            if (at != g_players.end()) inputs[size_t(at - g_players.begin())] = in;
        };
        // The local player reads control set 0 and, in head-to-head play, the second player set 1.
        if (g_game.local_player) read(g_game.local_player, 0);
        if (g_game.head_to_head && g_game.second_player) read(g_game.second_player, 1);
    }
    race_frame_calls calls;
    // race_step calls this to learn which racers end the race; spectating, it first moves the
    // camera and picks the controlled opponent.
    calls.judged = [] {
        if (g_game.spectator) spectator_step();
        return judged_racers();
    };
    calls.present = [dt] {
        // Particles advance only while they are drawn, so with drawing off the spray is frozen.
        if (getparam_draw_particles()) update_particles(dt);
        racing_draw_views(dt);
        if (g_game.recording) request_screenshot();  // taken from the finished frame before it is shown
        winsys_swap_buffers();
    };
    // The frame is recorded with its inputs before the step that uses them.
    g_recorder.add_frame(dt, inputs);
    const bool over = race_step(field, inputs, dt, calls);
    // The local player's path is recorded only when a person races.
    if (g_game.local_player && !g_game.spectator) g_recorder.add_path_point(g_game.local_player->position);
    if (over) {
        g_recorder.stop();  // the end of the race is kept by the term
        set_game_mode(g_game.from_editor ? EDITOR : GAME_OVER);
    }
    adjust_settings_for_desired_fps(dt);
}

void racing_term()
{
    // Kept at every leave: a race quit from the pause screen keeps what was raced.
    if (!g_recorder.data().frames.empty()) {
        // A spectated race records no outcome for any racer.
        g_recorder.note_outcome(g_game.spectator ? nullptr : g_game.local_player);
        replay_keep(g_recorder.data(), &g_replay_path);
    }
    for (s_player* p : g_players) {
        if (skipped(p)) continue;
        s_player_end_sounds(p);
        s_player_break_track_marks(p);
    }
    ui_set_split_screen(false);
}

int key_handler(int player, int action, bool release)
{
    note_action_event(g_flags, player, action, release, false);
    return 0;
}

} // namespace

// Returns the default input, after consuming one-shot state, for a finished racer. Actions from
// ACTION_TRICKS onward act once per press, because their held flags are cleared after each read;
// earlier actions stay held until released. Taps keep a press and release between two frames from
// being lost. Outside head-to-head play, player 0 also obeys the second key set, so that set is
// consumed here too.
racer_input get_player_controls(int index, bool finished, bool head_to_head, bool uses_joystick,
                                const joystick_input* joy, action_flags& flags, race_commands* commands)
{
    race_commands ignored;
    race_commands& cmd = commands ? *commands : ignored;
    cmd = {};
    auto& keys = flags.key[size_t(index)];
    auto& buttons = flags.joy[size_t(index)];
    auto& key_taps = flags.key_tapped[size_t(index)];
    auto& button_taps = flags.joy_tapped[size_t(index)];
    auto consume_one_shots = [&] {
        for (int a = ACTION_TRICKS; a < NUM_ACTIONS; ++a) keys[size_t(a)] = buttons[size_t(a)] = false;
        key_taps = {};
        button_taps = {};
        if (index == 0) {
            for (int a = ACTION_TRICKS; a < NUM_ACTIONS; ++a) flags.key[1][size_t(a)] = false;
            if (!head_to_head) flags.key_tapped[1] = {};
        }
    };
    if (finished) {
        consume_one_shots();
        return {};
    }
    std::array<bool, NUM_ACTIONS> held{};
    for (int a = 0; a < NUM_ACTIONS; ++a) {
        bool assigned = joy && joy->button_assigned[size_t(a)];
        // In head-to-head play with a joystick the keyboard is ignored for turning and for every
        // action that has a button assigned.
        if (head_to_head && uses_joystick && (a <= ACTION_RIGHT_TURN || assigned)) continue;
        const size_t k = size_t(a);
        held[k] = keys[k] || key_taps[k] || (!head_to_head && index == 0 && (flags.key[1][k] || flags.key_tapped[1][k]));
    }
    racer_input in;
    // Both turn keys or neither leave the turn at its default.
    if (held[ACTION_LEFT_TURN] != held[ACTION_RIGHT_TURN]) in.turn = held[ACTION_LEFT_TURN] ? -1.0f : 1.0f;
    // Paddling and braking double as the directions of a flip.
    bool flip_forward = held[ACTION_PADDLING], flip_back = held[ACTION_BRAKING];
    in.paddle = held[ACTION_PADDLING];
    in.brake = held[ACTION_BRAKING];
    in.charge = held[ACTION_CHARGING];
    bool trick = held[ACTION_TRICKS];
    in.reset = held[ACTION_RESET];
    cmd.pause = held[ACTION_PAUSED];
    cmd.change_view = held[ACTION_CHANGE_VIEW];

    if (joy && joy->present) {
        // A stick deflection beyond 0.1 overrides the keys' turn.
        if (std::fabs(joy->x) > 0.1f) in.turn = joy->x;
        auto button = [&](int a) { return buttons[size_t(a)] || button_taps[size_t(a)]; };
        in.paddle = in.paddle || button(ACTION_PADDLING);
        in.brake = in.brake || button(ACTION_BRAKING);
        in.charge = in.charge || button(ACTION_CHARGING);
        trick = trick || button(ACTION_TRICKS);
        in.reset = in.reset || button(ACTION_RESET);
        cmd.pause = cmd.pause || button(ACTION_PAUSED);
        cmd.change_view = cmd.change_view || button(ACTION_CHANGE_VIEW);
        // Without a paddle or brake button, pushing the stick past ±0.5 paddles or brakes; the
        // same deflection always sets the flip direction.
        if (!joy->button_assigned[ACTION_PADDLING] && joy->y > 0.5f) in.paddle = true;
        if (!joy->button_assigned[ACTION_BRAKING] && joy->y < -0.5f) in.brake = true;
        if (joy->y > 0.5f) flip_forward = true;
        if (joy->y < -0.5f) flip_back = true;
    }
    // Rolls need the trick control and a turn beyond ±0.1, so a centred stick with the trick
    // button rolls neither way.
    in.roll_left = trick && in.turn < -0.1f;
    in.roll_right = trick && in.turn > 0.1f;
    in.front_flip = trick && flip_forward;
    in.back_flip = trick && flip_back;
    consume_one_shots();
    return in;
}

void note_action_event(action_flags& flags, int player, int action, bool release, bool joystick)
{
    // Out-of-range players or actions are ignored.
    if (player < 0 || player > 1 || action < 0 || action >= NUM_ACTIONS) return;
    auto& held = joystick ? flags.joy : flags.key;
    auto& tapped = joystick ? flags.joy_tapped : flags.key_tapped;
    held[size_t(player)][size_t(action)] = !release;
    // A release clears only the held flag, so a tap stays set until get_player_controls consumes
    // it.
    if (!release) tapped[size_t(player)][size_t(action)] = true;
}

action_flags& racing_action_flags() { return g_flags; }

void racing_set_ghost(bool wanted) { g_ghost_wanted = wanted; }

void race_draw_scene_for_view(s_player* viewed, int listener, const std::vector<s_player*>& racers)
{
    setup_view_matrix(viewed->view);
    // The near clip plane is 0.1 and the far one the configured forward clip distance.
    setup_view_frustum(viewed->view.inv_view_mat, 0.1f, float(getparam_forward_clip_distance()));
    update_listener_for_view(listener, viewed->view);
    set_course_clipping(true);
    set_course_eye_point(viewed->view.view_pos);
    draw_scene(racers.data(), int(racers.size()), TERRAIN_TEXTURED);
}

const std::vector<s_player*>& racing_players() { return g_players; }

snow_view race_snow_view(const s_player* viewed)
{
    return {viewed->view.view_pos, viewed->view.view_dir, viewed->view.view_up};
}

void race_draw_falling_snow(const s_player* viewed, float dt, bool advance)
{
    if (!g_game.current_race.snowing) return;
    if (advance) move_snow_frame(dt, race_snow_view(viewed));
    draw_ui_snow();
}

void racing_draw_views(float dt, const racing_view_overlay& overlay)
{
    s_player* viewed = racer_at(g_game.view_player_index);
    // With no racer to view only the viewport is restored.
    if (!viewed) {
        restore_viewport();
        return;
    }
    // In split screen the first view is drawn in the top half with listener 0, the second player's
    // in the bottom half with listener 1; only the first view moves the snow, so it advances once
    // per frame.
    if (g_game.split_screen) top_viewport();
    draw_view(viewed, 0, dt, true);
    // The map belongs to the race itself, not to the pause and results screens drawn through here.
    if (g_game.mode == RACING && !g_game.spectator) draw_course_map(g_players, g_game.view_player_index);
    if (overlay) overlay(viewed);
    if (g_game.split_screen && g_game.second_player) {
        draw_split_viewport_frame();
        bottom_viewport();
        draw_view(g_game.second_player, 1, dt, false);
        if (overlay) overlay(g_game.second_player);
        draw_split_viewport_frame();
    }
    restore_viewport();
}

void racing_register()
{
    register_loop_funcs(RACING, racing_init, racing_loop, racing_term);
    add_keymap_entry(RACING, BINDING_FIXED, "escape", nullptr, [](int, bool, bool release, int, int) {
        if (release) return 0;
        // Outside a benchmark, escape opens the configure screen with the race marked in progress,
        // and racing_init then treats the return as a resume.
        if (g_game.benchmark) {
            set_game_mode(GAME_OVER);  // ends the benchmark: the results report the run so far
        } else {
            g_game.race_in_progress = true;
            set_game_mode(CONFIGURE);
        }
        return 0;
    });
    add_keymap_entry(RACING, BINDING_CONFIGURABLE, nullptr, getparam_screenshot_key,
                     [](int, bool, bool release, int, int) {
                         if (!release) request_screenshot();
                         return 0;
                     });
    add_keymap_entry(RACING, BINDING_CONFIGURABLE, nullptr, getparam_prev_player_key,
                     [](int, bool, bool release, int, int) {
                         if (!release) racing_step_viewed_player(-1);
                         return 0;
                     });
    add_keymap_entry(RACING, BINDING_CONFIGURABLE, nullptr, getparam_next_player_key,
                     [](int, bool, bool release, int, int) {
                         if (release) return 0;
                         racing_step_viewed_player(1);
                         // Only the next-racer key turns off automatic spectator switching; the
                         // previous-racer key leaves it on.
                         g_auto_camera = false;
                         return 0;
                     });
    for (int player = 0; player < 2; ++player)
        for (int action = 0; action < NUM_ACTIONS; ++action) {
            add_keymap_entry(RACING, BINDING_CONFIGURABLE, nullptr, k_keys[player][action],
                             [player, action](int, bool, bool release, int, int) {
                                 return key_handler(player, action, release);
                             });
        }
    // The trick key is often left Shift, which makes letters arrive in upper case: a letter
    // bound in lower case still acts while Shift is held.
    add_keymap_entry(RACING, BINDING_DEFAULT, nullptr, nullptr, [](int key, bool special, bool release, int x, int y) {
        // Upper-case letters are passed on in lower case only; other keys go no further here.
        if (!special && key >= 'A' && key <= 'Z') keyboard_handler(key - 'A' + 'a', special, release, x, y);
        return 0;
    });
    // One handler for every button: both players may use the same button numbers on different sticks.
    add_jbuttonmap_entry(RACING, BINDING_DEFAULT, -1, -1, nullptr, [](int button, int joystick, bool release) {
        for (int player = 0; player < 2; ++player) {
            if (joystick != player_joystick(player)) continue;
            // Starts at ACTION_PADDLING because turning has no button getter; a press is noted for
            // every action of that player bound to the button.
            for (int action = ACTION_PADDLING; action < NUM_ACTIONS; ++action)
                if (k_buttons[player][action]() == button) note_action_event(g_flags, player, action, release, true);
        }
    });
}

void place_racers_at_start(const std::vector<s_player*>& racers, const s_player* skip)
{
    // Without a course heightmap no racer is moved.
    s_course* course = g_game.course;
    s_heightmap* hm = course ? s_course_get_heightmap(course) : nullptr;
    if (!hm) return;
    const point2d start = s_course_get_start_pt(course);
    std::vector<s_object*> nodes;
    if (g_game.start_points) nodes = s_container_get_children(g_game.start_points);
    const int n = int(racers.size());
    size_t walk = 0;
    for (int j = 0; j < n; ++j) {
        point at;
        auto* node = walk < nodes.size() ? dynamic_cast<s_sgnode*>(nodes[walk]) : nullptr;
        if (!node) {
            print_warning(10, "No character start positions");
            // Without start nodes racers stand one metre apart across x around the course start:
            // with 4 racers the offsets are −2, −1, 0 and 1.
            float x = start.x + float(j - n / 2), z = start.y;
            at = {x, sunk_height(hm, x, z), z};
        } else {
            at = s_sgnode_get_world_position(node);  // the course may be mirrored
            // When the nodes run out before the last racer, a warning is printed and placement
            // starts again at the first node, so racers share positions.
            if (++walk == nodes.size() && j < n - 1) {
                print_warning(10, "Insufficient character start positions");
                walk = 0;
            }
        }
        s_player* p = racers[size_t(j)];
        // A skipped racer still uses up its start position, so the others keep the places they
        // would have without it.
        if (p == skip) continue;
        p->position = at;
        // Both flags are cleared so the racer's orientation and camera are set again from the new
        // position.
        p->orientation_initialised = false;
        p->view.view_initialised = false;
        p->herring = 0;
        p->score = 0;
        p->velocity = {0, 0, 0};
    }
}
