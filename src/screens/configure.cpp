/*
 * Runs two game modes: the configuration menu and the pause screen. configure_init builds the
 * buttons into g_screen, and configure_term, which is registered through menu_release_at_exit,
 * frees them. Each frame, configure_loop re-lays the buttons out and draws the title.
 * configure_key turns presses into shortcuts and passes every key on to the interface manager.
 * return_mode survives term and is overwritten only when the previous mode is not a settings
 * screen, so a trip through Graphics or Controls still leads back to where the menu was entered
 * from. The pause screen redraws the race views with a zero time step, and any press returns to
 * RACING.
 */
#include "screens/configure.h"

#include "audio/audio.h"
#include "config/game_config.h"
#include "config/game_state.h"
#include "config/language.h"
#include "platform/fps.h"
#include "platform/game_mode.h"
#include "platform/joystick.h"
#include "platform/keyboard.h"
#include "platform/s_mode.h"
#include "platform/winsys.h"
#include "race/racing.h"
#include "render/scene_pass.h"
#include "scene/gl_state.h"
#include "scene/s_sgnode.h"
#include "screens/configure_frame.h"
#include "screens/configure_rules.h"
#include "screens/menu_frame.h"
#include "ui/button.h"
#include "ui/screen_text.h"
#include "ui/ui_mgr.h"

#include <memory>
#include <vector>

namespace {

constexpr int k_button_width = 300;
constexpr int k_button_height = 40;

struct menu_entry {
    int message;  // label
    char shortcut;  // lower-case key, 0 when none
    int mode;  // the settings screen it opens; -1 for Quit/Back and Resume
};

// Graphics, Video, Audio, Controls, Joysticks; Quit/Back and Resume follow.
constexpr menu_entry k_settings[] = {
    {41, 'g', CONFIGURE_GRAPHICS}, {42, 'v', CONFIGURE_VIDEO},    {43, 'a', CONFIGURE_AUDIO},
    {44, 'c', CONFIGURE_CONTROLS}, {85, 0, CONFIGURE_JOYSTICK},
};

// The buttons live only from init to term. return_mode is left alone by term, so it carries over
// between visits.
struct configure_screen {
    std::vector<std::unique_ptr<button_t>> settings;
    std::unique_ptr<button_t> back;
    std::unique_ptr<button_t> resume;
    int return_mode = GAME_TYPE_SELECT;
};

configure_screen g_screen;

// Without a loaded scene there is nothing to mute, and the call is skipped.
void mute_scene(bool on)
{
    if (g_game.scene) s_sgnode_mute(g_game.scene, on);
}

void open_settings(int mode)
{
    // The same test decides whether the button is enabled, so a shortcut key of a faded button
    // does nothing and plays no click.
    if (!mode_has_funcs(mode) || (mode == CONFIGURE_JOYSTICK && !any_joystick_detected())) return;
    menu_click_sound();
    set_game_mode(mode);
}

void resume_race()
{
    menu_click_sound();
    mute_scene(false);
    set_game_mode(RACING);
}

// Leaving a race this way marks it aborted and unmutes the scene before switching, because the
// race mode is what ends the race.
void quit_or_back()
{
    menu_click_sound();
    if (g_game.race_in_progress) {
        g_game.race_aborted = true;
        mute_scene(false);
    }
    set_game_mode(g_screen.return_mode);
}

// This runs on every frame, so the buttons follow any change of the interface resolution.
void layout_buttons()
{
    std::vector<button_t*> order;
    for (auto& b : g_screen.settings) order.push_back(b.get());
    order.push_back(g_screen.back.get());
    // Resume keeps its place in the stack when hidden, so the other buttons
    // stand where they stood during the race.
    order.push_back(g_screen.resume.get());
    std::vector<int> heights(order.size(), k_button_height);
    std::vector<int> tops = configure_button_tops(get_ui_y_resolution(), heights);
    // The buttons are centred horizontally: at an x resolution of 640 the left edge is 320 - 150 =
    // 170.
    const float x = float(get_ui_x_resolution() / 2 - k_button_width / 2);
    // Each button is placed at its top minus its height, which is its lower edge.
    for (size_t i = 0; i < order.size(); ++i) button_set_position(order[i], x, float(tops[i] - heights[i]));
}

void configure_term();

void configure_init()
{
    menu_install_input();
    // The release hook is installed before anything is built, so term runs whichever way the mode
    // is left.
    menu_release_at_exit(configure_term);
    mute_scene(true);
    // Coming back from a settings screen keeps the earlier destination rather than sending the
    // player to that screen.
    if (!is_settings_mode(g_game.prev_mode)) g_screen.return_mode = g_game.prev_mode;
    for (const menu_entry& e : k_settings) {
        const int mode = e.mode;
        auto b = menu_button(0, 0, k_button_width, k_button_height, "button_label", e.message,
                             [mode] { open_settings(mode); });
        // The joystick screen has nothing to set without a stick: its button is shown faded.
        button_set_enabled(b.get(), mode_has_funcs(mode) && (mode != CONFIGURE_JOYSTICK || any_joystick_detected()));
        g_screen.settings.push_back(std::move(b));
    }
    const int back_message = g_screen.return_mode == RACING ? 7 : 14;  // "Quit" or "Back"
    g_screen.back = menu_button(0, 0, k_button_width, k_button_height, "button_label", back_message, quit_or_back);
    g_screen.resume = menu_button(0, 0, k_button_width, k_button_height, "button_label", 45, resume_race);
    // Resume is still created outside a race but is hidden there. It keeps its slot in the layout.
    button_set_visible(g_screen.resume.get(), g_game.race_in_progress);
    layout_buttons();
    init_widget_focus();
    play_music("start_screen");
}

void configure_loop(float)
{
    menu_begin_frame(false);
    layout_buttons();
    configure_draw_title(40, get_ui_x_resolution() / 2);  // "Configuration"
    menu_end_frame();
}

void configure_term()
{
    g_screen.settings.clear();
    g_screen.back.reset();
    g_screen.resume.reset();
    clear_widgets();
    menu_leave();
}

// Resume counts only while it exists and is both visible and enabled, which after init means a
// race is in progress.
bool resume_active() { return g_screen.resume && g_screen.resume->visible && g_screen.resume->enabled; }

int configure_key(int key, bool special, bool release, int x, int y)
{
    // Only presses of ordinary keys that the common menu handler did not consume are treated as
    // shortcuts. All keys, releases included, still reach the interface manager below.
    if (!release && !menu_common_key(key, special, release) && !special) {
        const int k = menu_lower_key(key, special);
        // Escape and 'b' resume the race when Resume is available and otherwise act as Quit/Back.
        // 'q' always quits or goes back.
        if (k == 27 || k == 'b') {
            if (resume_active()) resume_race();
            else quit_or_back();
        } else if (k == 'q') {
            quit_or_back();
        } else {
            // Entries with no shortcut (0) never match.
            for (const menu_entry& e : k_settings)
                if (e.shortcut && k == e.shortcut) open_settings(e.mode);
        }
    }
    ui_event_key_func(key, special, release, x, y);
    winsys_post_redisplay();
    return 0;
}

// ---- Pause ----

void paused_init()
{
    install_plain_mode_callbacks();
    winsys_set_motion_func(ui_event_motion_func);
    winsys_set_passive_motion_func(ui_event_motion_func);
    mute_scene(true);
    play_music("paused");
    if (g_game.split_screen) ui_set_split_screen(true);
}

void paused_loop(float dt)
{
    check_gl_error();
    new_frame_for_fps_calc();
    benchmark_new_frame();
    update_audio();
    clear_rendering_context();
    // The racers stand still: their views are drawn with a zero time step.
    racing_draw_views(0);
    set_gl_options(gl_set::overlay);
    ui_setup_display();
    // In split-screen play the text stands at a fixed height of 120; otherwise it is vertically
    // centred.
    const int baseline = g_game.split_screen ? 120 : get_ui_y_resolution() / 2;
    draw_centred_text_at("paused", get_language_string(MSG_PAUSED), baseline);
    reshape(getparam_x_resolution(), getparam_y_resolution());
    winsys_swap_buffers();
    adjust_settings_for_desired_fps(dt);
}

void paused_term()
{
    mute_scene(false);
    ui_set_split_screen(false);
}

// Any key press resumes the race; releases change nothing.
int paused_key(int, bool, bool release, int, int)
{
    if (!release) set_game_mode(RACING);
    return 0;
}

int paused_view_key(int step, bool release)
{
    if (release) return 0;
    // In head-to-head play the viewed racer stays fixed, and the keys do nothing.
    if (g_game.head_to_head) return 0;
    racing_step_viewed_player(step);
    return 0;
}

}  // namespace

void configure_register()
{
    register_loop_funcs(CONFIGURE, configure_init, configure_loop, configure_term);
    add_keymap_entry(CONFIGURE, BINDING_DEFAULT, nullptr, nullptr, configure_key);
}

void paused_register()
{
    register_loop_funcs(PAUSED, paused_init, paused_loop, paused_term);
    // The previous-racer and next-racer entries take their keys from the options. The default
    // entry handles every other key.
    add_keymap_entry(PAUSED, BINDING_CONFIGURABLE, nullptr, getparam_prev_player_key,
                     [](int, bool, bool release, int, int) { return paused_view_key(-1, release); });
    add_keymap_entry(PAUSED, BINDING_CONFIGURABLE, nullptr, getparam_next_player_key,
                     [](int, bool, bool release, int, int) { return paused_view_key(1, release); });
    add_keymap_entry(PAUSED, BINDING_DEFAULT, nullptr, nullptr, paused_key);
    // A joystick button press resumes the race as a key press does.
    add_jbuttonmap_entry(PAUSED, BINDING_DEFAULT, 0, -1, nullptr, [](int, int, bool release) {
        if (!release) set_game_mode(RACING);
    });
}
