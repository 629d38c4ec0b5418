/*
 * Runs the short camera intro before a race: init picks the player to follow, puts every racer at
 * the start in the intro animation and places one or two cameras; the loop animates and draws the
 * scene for about three seconds of animation time, then switches to RACING, and term ends the
 * animation and sets the racers to racing. g_players and g_camera_index are set by init and used
 * by the loop and term. In spectator mode the local player takes no part and the camera follows
 * another player.
 */
#include "screens/intro.h"

#include "anim/s_action.h"
#include "audio/audio.h"
#include "audio/s_action_sound.h"
#include "config/game_config.h"
#include "config/game_state.h"
#include "core/error_util.h"
#include "course/s_course.h"
#include "course/s_heightmap.h"
#include "course/s_terrain.h"
#include "objsys/s_container.h"
#include "objsys/s_script.h"
#include "physics/phys_sim.h"
#include "physics/s_player.h"
#include "platform/fps.h"
#include "platform/game_mode.h"
#include "platform/keyboard.h"
#include "platform/s_mode.h"
#include "platform/winsys.h"
#include "race/racing.h"
#include "race/hud.h"
#include "race/view.h"
#include "render/scene_pass.h"
#include "scene/screenshot.h"
#include "scene/s_sgnode.h"
#include "ui/ui_mgr.h"
#include "ui/ui_snow.h"

namespace {

constexpr float k_intro_seconds = 3.0f;
// Fixed step while recording, so 3 seconds of intro take about 60 recorded frames whatever the
// real frame rate.
constexpr float k_recording_dt = 0.05f;

std::vector<s_player*> g_players;
int g_camera_index = 0;

// A spectating local player is left out of animation and start placement.
bool skipped(const s_player* p) { return g_game.spectator && p == g_game.local_player; }

void start_beep(const s_player* at)
{
    s_object* obj = nullptr;
    // The script object must be an s_action; anything else counts as missing.
    auto* action = s_script_lookup_object(":actions:sounds:start_beep", &obj) ? dynamic_cast<s_action*>(obj) : nullptr;
    if (!action) {
        print_warning(10, "No start beep sound");
        return;
    }
    s_action_inst* inst = nullptr;
    // An instance that fails to start or has already ended gets no volume or position.
    if (!s_action_start(action, &inst) || !inst || s_action_inst_is_over(inst)) return;
    if (auto* sound = dynamic_cast<s_action_sound_inst*>(inst)) s_action_sound_inst_set_volume(sound, 128);
    if (auto* sound3d = dynamic_cast<s_action_sound3d_inst*>(inst))
        s_action_sound3d_inst_set_position(sound3d, at->position);
}

void place_camera(s_player* p, int listener)
{
    set_view_mode(p, 2);
    update_view(p, 0);
    setup_view_matrix(p->view);
    update_listener_for_view(listener, p->view);
}

void intro_init()
{
    s_course* course = g_game.course;
    g_players = s_player_get_players();
    const int n = int(g_players.size());
    // Spectators watch the other players; otherwise only the local player is watched.
    auto watched = [](const s_player* p) { return g_game.spectator ? p != g_game.local_player : p == g_game.local_player; };
    // n marks no player found yet, so the first watched index is stored there while g_camera_index
    // ends on the last. Example: spectator with players local, A, B gives view index 1 and camera
    // index 2.
    g_game.view_player_index = n;
    g_camera_index = -1;
    for (int i = 0; i < n; ++i) {
        if (!watched(g_players[size_t(i)])) continue;
        if (g_game.view_player_index == n) g_game.view_player_index = i;
        g_camera_index = i;
    }
    g_game.num_finished = 0;
    // No watched player means nothing to show, as when a spectator has no other racers.
    if (g_camera_index < 0) {
        print_warning(10, "Player is NULL (no AI for demo?)");
        // Returns before anything is started, so term has nothing of the intro to undo.
        set_game_mode(g_game.from_editor ? EDITOR : RACE_SELECT);
        return;
    }
    for (s_player* p : g_players) {
        if (skipped(p)) continue;
        s_player_start_anim(p, player_anim::intro);
        s_player_set_standing(p);
    }
    install_plain_mode_callbacks();
    g_game.game_time = 0;
    g_game.animation_time = 0;
    init_physical_simulation();
    place_racers_at_start(g_players, g_game.spectator ? g_game.local_player : nullptr);

    // Valid here because g_camera_index was checked to be non-negative above.
    s_player* camera = g_players[size_t(g_camera_index)];
    place_camera(camera, 0);
    if (g_game.split_screen && g_game.second_player) place_camera(g_game.second_player, 1);
    if (g_game.current_race.snowing) switch_to_game_snow(race_snow_view(camera));
    start_beep(camera);
    play_music(nullptr);
    if (g_game.split_screen) ui_set_split_screen(true);
    (void)course;
}

void draw_intro_view(s_player* p, int listener, float dt)
{
    update_view(p, dt);
    race_draw_scene_for_view(p, listener, g_players);
    if (listener == 0) race_draw_falling_snow(p, dt, true);  // the lower view of a split screen has none
    draw_hud(p);
}

void intro_loop(float dt)
{
    if (g_game.recording) dt = k_recording_dt;
    // With the intro animation off, the first frame goes straight on to racing.
    if (!getparam_do_intro_animation()) {
        set_game_mode(RACING);
        return;
    }
    check_gl_error();
    new_frame_for_fps_calc();
    benchmark_new_frame();
    update_audio();
    if (g_game.scene) s_sgnode_update(g_game.scene);
    for (s_player* p : g_players) {
        if (skipped(p)) continue;
        s_player_update_sgnode(p);
        s_player_update_anim(p);
    }
    clear_rendering_context();
    // Split screen draws the followed player in the top half, the second player in the bottom.
    if (g_game.split_screen) top_viewport();
    draw_intro_view(g_players[size_t(g_camera_index)], 0, dt);
    if (g_game.split_screen && g_game.second_player) {
        draw_split_viewport_frame();
        bottom_viewport();
        draw_intro_view(g_game.second_player, 1, dt);
        draw_split_viewport_frame();
    }
    if (g_game.recording) request_screenshot();  // taken from the finished frame before it is shown
    winsys_swap_buffers();
    // Runs after the swap so the next frame and other screens start with the full viewport.
    restore_viewport();
    adjust_settings_for_desired_fps(dt);
    g_game.animation_time += dt;
    // Strictly greater, so the intro lasts a little over 3 seconds of animation time.
    if (g_game.animation_time > k_intro_seconds) set_game_mode(RACING);
}

void intro_term()
{
    for (s_player* p : g_players) {
        if (skipped(p)) continue;
        s_player_stop_anim(p, player_anim::intro);
        s_player_set_racing(p);
    }
    ui_set_split_screen(false);
}

} // namespace

void intro_register()
{
    register_loop_funcs(INTRO, intro_init, intro_loop, intro_term);
    add_keymap_entry(INTRO, BINDING_DEFAULT, nullptr, nullptr, [](int key, bool special, bool release, int, int) {
        // Screenshots are the only key action; other keys do not skip the intro.
        if (key == '=' && !special && !release) request_screenshot();
        return 0;
    });
}
