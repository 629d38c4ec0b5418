/*
 * Runs the REPLAY game mode, which plays a recorded race back through a replay_session.
 * replay_view_prepare stores the replay and a leave callback; replay_init consumes them on
 * entering the mode, hides the player's name and practice flag, and opens the session. replay_loop
 * steps recorded frames until the session time reaches a clock that advances by frame time times
 * the chosen speed, then draws the followed racer's view. Key handlers and the seek/playing
 * functions move within the replay, change speed or switch racer. The busy flag makes loop and
 * keys do nothing while the session is being set up; replay_term gives the saved game fields back.
 */
#include "screens/replay_view.h"

#include "audio/audio.h"
#include "config/game_config.h"
#include "config/game_state.h"
#include "config/language.h"
#include "core/error_util.h"
#include "physics/s_player.h"
#include "platform/fps.h"
#include "platform/game_mode.h"
#include "platform/keyboard.h"
#include "platform/s_mode.h"
#include "platform/winsys.h"
#include "race/hud.h"
#include "race/part_sys.h"
#include "race/racing.h"
#include "race/replay_stage.h"
#include "race/view.h"
#include "render/scene_pass.h"
#include "scene/screenshot.h"
#include "screens/loading.h"
#include "ui/screen_text.h"
#include "ui/ui_mgr.h"
#include "ui/ui_snow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {

// Playback rates, indexed by viewer::speed; index 2 is normal speed, and the "[" and "]" keys keep
// the index within 0..4.
const float k_speeds[] = {0.25f, 0.5f, 1, 2, 4};
constexpr int k_normal_speed = 2;

struct viewer {
    std::unique_ptr<replay_session> session;
    std::function<void()> leave;
    bool playing = true;
    int speed = k_normal_speed;
    // At 1/4x a 16 ms frame adds 4 ms, so several drawn frames may pass before the next recorded
    // frame is reached.
    double clock = 0;  // the race time the viewer has reached (between frames while playing slowly)
    // Index into both session->racers() and the replay header's racers; viewed_racer clamps it.
    int viewed = 0;
    // The "return" key seeks to this many seconds; at most five digits are kept.
    std::string typed;  // digits of a time being typed
    // Setting the race up services Tcl events, which may draw a frame or press a key: nothing acts meanwhile.
    bool busy = false;
    // What the viewer changes of the game and gives back when left.
    std::string player_name;
    bool practicing = false;
};

// Filled by replay_view_prepare and consumed exactly once by replay_init; without a pending replay
// the mode is left at once.
viewer g_viewer;
replay_data g_pending;
bool g_have_pending = false;

std::string clock_text(double seconds)
{
    int minutes = 0, secs = 0, hundredths = 0;
    get_time_components(float(seconds), &minutes, &secs, &hundredths);
    char text[32];
    // 65.2 seconds gives "1:05.20".
    std::snprintf(text, sizeof text, "%d:%02d.%02d", minutes, secs, hundredths);
    return text;
}

std::string speed_text(float speed)
{
    // Exact comparison works because the speed always comes from k_speeds; other rates print
    // through %g, for example "2x".
    if (speed == 0.25f) return "1/4x";
    if (speed == 0.5f) return "1/2x";
    char text[16];
    std::snprintf(text, sizeof text, "%gx", double(speed));
    return text;
}

s_player* viewed_racer()
{
    // With no session this binds a temporary empty vector, whose lifetime the const reference
    // extends.
    const auto& racers = g_viewer.session ? g_viewer.session->racers() : std::vector<s_player*>{};
    if (racers.empty()) return nullptr;
    g_viewer.viewed = std::clamp(g_viewer.viewed, 0, int(racers.size()) - 1);
    return racers[size_t(g_viewer.viewed)];
}

void follow(int index)
{
    const auto& racers = g_viewer.session->racers();
    const replay_data& r = g_viewer.session->replay();
    const int n = int(racers.size());
    // Walks forward from index, wrapping (-1 becomes n-1; with n=3, 4 becomes 1), and stops at the
    // first racer not marked bystander.
    for (int tries = 0; tries < n; ++tries, ++index) {
        index = ((index % n) + n) % n;
        if (!r.header.racers[size_t(index)].bystander) break;
    }
    g_viewer.viewed = index;
    if (s_player* p = viewed_racer()) {
        // Marking the view uninitialised and updating with a tiny step sets the camera up afresh
        // for the newly followed racer.
        p->view.view_initialised = false;
        update_view(p, 1e-6f);
    }
}

// Moves to frame (any direction); a failure to set the race up again leaves the viewer.
bool go_to_frame(int frame, std::string* error)
{
    if (!g_viewer.session) return false;
    if (g_viewer.busy) {
        *error = "the replay is being set up";
        return false;
    }
    const bool back = frame < g_viewer.session->frame();
    // A backward seek sets the course up again, so the loading screen is drawn first.
    if (back) loading_draw(0);  // setting the course up again takes a moment
    g_viewer.busy = true;
    const bool ok = g_viewer.session->seek(frame, error);
    g_viewer.busy = false;
    if (!ok) return false;
    // Resyncing the clock makes playback continue from the reached frame rather than catching up
    // to the old clock.
    g_viewer.clock = g_viewer.session->time();
    if (back) {
        clear_particles();
        if (s_player* p = viewed_racer()) p->view.view_initialised = false;
    }
    return true;
}

void leave_viewer()
{
    if (g_viewer.leave) g_viewer.leave();
    else set_game_mode(GAME_TYPE_SELECT);
}

void seek_or_leave(int frame)
{
    std::string error;
    if (go_to_frame(frame, &error)) return;
    print_warning(1, "%s", error.c_str());
    leave_viewer();
}

void jump_seconds(double seconds)
{
    // Jumping backwards pauses; jumping forwards keeps the current playing state.
    g_viewer.playing = g_viewer.playing && seconds > 0;
    seek_or_leave(replay_frame_at(g_viewer.session->replay(), g_viewer.session->time() + seconds + 1e-6));
}

void replay_init()
{
    install_plain_mode_callbacks();
    // Saved here and restored in replay_term, since the two fields are overwritten for the whole
    // replay.
    g_viewer.player_name = g_game.player_name;
    g_viewer.practicing = g_game.practicing;
    // Nobody's results: a replayed finish must not reach the high scores or the saved games.
    g_game.player_name.clear();
    g_game.practicing = true;
    if (!g_have_pending) {
        set_game_mode(GAME_TYPE_SELECT);
        return;
    }
    g_have_pending = false;
    set_loading_text(g_pending.header.race_name);
    loading_draw(0);
    // The pending replay is moved into the session and reset, so a later entry without prepare
    // finds nothing to play.
    g_viewer.session = std::make_unique<replay_session>(std::move(g_pending));
    g_pending = {};
    std::string error;
    g_viewer.busy = true;
    const bool opened = g_viewer.session->open(true, &error);
    g_viewer.busy = false;
    if (!opened) {
        print_warning(1, "%s", error.c_str());
        // Dropping the session before leaving makes the loop draw nothing and replay_term end no
        // sounds.
        g_viewer.session.reset();
        leave_viewer();
        return;
    }
    g_viewer.playing = true;
    g_viewer.speed = k_normal_speed;
    g_viewer.clock = 0;
    g_viewer.typed.clear();
    // A stored view mode outside 0..2 is replaced by 1, and every racer gets the same mode.
    if (getparam_player1_view_mode() < 0 || getparam_player1_view_mode() > 2) setparam_player1_view_mode(1);
    for (s_player* p : g_viewer.session->racers()) set_view_mode(p, getparam_player1_view_mode());
    follow(0);
    if (g_game.current_race.snowing)
        if (s_player* p = viewed_racer()) switch_to_game_snow(race_snow_view(p));
    play_music("racing");
}

// One line at the bottom, clear of the HUD: "Replay  0:12.34 / 1:05.20  1/4x  Kodi".
void draw_title_line()
{
    const replay_data& r = g_viewer.session->replay();
    std::string line = std::string(get_language_string(MSG_REPLAY)) + "  " + clock_text(g_viewer.session->time()) +
                       " / " + clock_text(r.duration()) + "  " + speed_text(k_speeds[g_viewer.speed]);
    // The name is shown only when the followed index exists in the header's racer list.
    if (size_t(g_viewer.viewed) < r.header.racers.size()) line += "  " + r.header.racers[size_t(g_viewer.viewed)].name;
    if (!g_viewer.typed.empty()) line += "  -> " + g_viewer.typed + " s";
    ui_setup_display();
    draw_centred_text_at("replay", line, 12);
    if (!g_viewer.playing) draw_centred_text_at("paused", get_language_string(MSG_PAUSED), get_ui_y_resolution() / 2);
}

void replay_loop(float dt)
{
    check_gl_error();
    new_frame_for_fps_calc();
    update_audio();
    // Returning before clear_rendering_context leaves whatever was last drawn, such as the loading
    // screen, on display.
    if (g_viewer.busy) return;
    clear_rendering_context();
    if (!g_viewer.session) return;
    replay_session& s = *g_viewer.session;
    float advanced = 0;
    if (g_viewer.playing) {
        g_viewer.clock += double(dt) * k_speeds[g_viewer.speed];
        const auto& frames = s.replay().frames;
        // At most a second of race per shown frame, so a slow machine still shows the race go by.
        for (int steps = 0; s.frame() < s.frames() && steps < 240; ++steps) {
            const float next = frames[size_t(s.frame())].dt;
            // The 1e-9 tolerance lets a frame whose end matches the clock exactly still be stepped
            // despite rounding.
            if (s.time() + next > g_viewer.clock + 1e-9) break;
            s.step();
            advanced += next;
        }
        // At the last frame playback pauses and the clock is pinned to the end time.
        if (s.frame() >= s.frames()) {
            g_viewer.playing = false;
            g_viewer.clock = s.time();
        }
    }
    // Particles move by the race time actually stepped, so they stand still while paused or
    // between slow frames.
    if (advanced > 0 && getparam_draw_particles()) update_particles(advanced);
    s_player* viewed = viewed_racer();
    if (viewed) {
        const auto& racers = s.racers();
        // The 1e-6 floor gives the view and snow a nonzero step even when no frame advanced.
        s_player_update_view(viewed, std::max(advanced, 1e-6f));
        race_draw_scene_for_view(viewed, 0, racers);
        race_draw_falling_snow(viewed, std::max(advanced, 1e-6f), advanced > 0);
        draw_hud(viewed);
        draw_course_map(racers, g_viewer.viewed);
        draw_title_line();
    }
    reshape(getparam_x_resolution(), getparam_y_resolution());
    winsys_swap_buffers();
}

void replay_term()
{
    g_game.player_name = g_viewer.player_name;
    g_game.practicing = g_viewer.practicing;
    if (g_viewer.session)
        for (s_player* p : g_viewer.session->racers()) s_player_end_sounds(p);
    g_viewer.session.reset();
}

void key(const char* keys, std::function<void()> action)
{
    // Acts only on press, never on release, and ignores keys while there is no session or it is
    // busy.
    add_keymap_entry(REPLAY, BINDING_FIXED, keys, nullptr, [action = std::move(action)](int, bool, bool release, int, int) {
        if (!release && g_viewer.session && !g_viewer.busy) action();
        return 0;
    });
}

} // namespace

void replay_view_prepare(replay_data replay, std::function<void()> leave)
{
    // Must be called before switching to REPLAY; leave replaces the default return to game type
    // selection.
    g_pending = std::move(replay);
    g_have_pending = true;
    g_viewer.leave = std::move(leave);
}

replay_view_state replay_view_get_state()
{
    replay_view_state st;
    if (!g_viewer.session) return st;
    st.frame = g_viewer.session->frame();
    st.frames = g_viewer.session->frames();
    st.time = g_viewer.session->time();
    st.length = g_viewer.session->replay().duration();
    st.speed = k_speeds[g_viewer.speed];
    st.playing = g_viewer.playing;
    st.viewed = g_viewer.viewed;
    // Ready only once setup has finished, a frame exists and the game is actually in REPLAY mode.
    st.ready = !g_viewer.busy && st.frame >= 0 && g_game.mode == REPLAY;
    return st;
}

bool replay_view_seek(double t, std::string* error)
{
    if (!g_viewer.session) {
        *error = "no replay is being watched";
        return false;
    }
    return go_to_frame(replay_frame_at(g_viewer.session->replay(), t), error);
}

void replay_view_set_playing(bool playing)
{
    g_viewer.playing = playing;
    // Resyncing the clock makes playback resume from the frame shown.
    if (g_viewer.session) g_viewer.clock = g_viewer.session->time();
}

void replay_view_register()
{
    register_loop_funcs(REPLAY, replay_init, replay_loop, replay_term);
    key("space", [] { replay_view_set_playing(!g_viewer.playing); });
    key(".", [] {
        replay_view_set_playing(false);
        // Advances exactly one recorded frame while paused, with the clock following.
        g_viewer.session->step();
        g_viewer.clock = g_viewer.session->time();
    });
    key(",", [] {
        replay_view_set_playing(false);
        // Stepping back one frame goes through a full seek, which sets the race up again.
        seek_or_leave(g_viewer.session->frame() - 1);
    });
    key("right", [] { jump_seconds(5); });
    key("left", [] { jump_seconds(-5); });
    key("page_down", [] { jump_seconds(30); });
    key("page_up", [] { jump_seconds(-30); });
    key("home", [] { seek_or_leave(0); });
    // Seeking to the frame count moves past the last frame, to the end of the race.
    key("end", [] { seek_or_leave(g_viewer.session->frames()); });
    key("]", [] { g_viewer.speed = std::min(g_viewer.speed + 1, int(std::size(k_speeds)) - 1); });
    key("[", [] { g_viewer.speed = std::max(g_viewer.speed - 1, 0); });
    for (const char* digit : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"})
        key(digit, [digit] {
            if (g_viewer.typed.size() < 5) g_viewer.typed += digit;
        });
    key("backspace", [] {
        if (!g_viewer.typed.empty()) g_viewer.typed.pop_back();
    });
    key("return", [] {
        if (g_viewer.typed.empty()) return;
        // Seeks to the typed number of whole seconds, clearing the typed digits first.
        const double t = std::atof(g_viewer.typed.c_str());
        g_viewer.typed.clear();
        seek_or_leave(replay_frame_at(g_viewer.session->replay(), t + 1e-6));
    });
    key("tab", [] { follow(g_viewer.viewed + 1); });
    key("c", [] {
        s_player* p = viewed_racer();
        if (!p) return;
        // Cycles the view mode 0, 1, 2 and stores it as player 1's parameter, then applies it to
        // every racer.
        const int mode = (get_view_mode(p) + 1) % 3;
        setparam_player1_view_mode(mode);
        for (s_player* racer : g_viewer.session->racers()) set_view_mode(racer, mode);
    });
    key("escape q", leave_viewer);
    key("=", [] { request_screenshot(); });
}
