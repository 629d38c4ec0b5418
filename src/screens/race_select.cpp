/*
 * Runs race selection for both practice, which offers open courses with choosable conditions, and
 * cup play, which offers the cup's fixed races with lives. kept_state lasts between visits: the
 * cursor, the lives and progress of the cup attempt, whether the cup is complete, and whether the
 * last started race was watched. screen_state holds the widgets and lookups of one visit. On
 * entry, a race that has just ended is applied to progress and lives; a load failure keeps the
 * attempt as it was; any other entry except from the editor resets it. Each selection change
 * refreshes the description, Start's enable state, g_game.current_race and the requirements panel.
 * Starting a race sets the game flags and switches to LOADING.
 */
#include "screens/race_select.h"

#include "audio/audio.h"
#include "config/course_mgr.h"
#include "config/current_race.h"
#include "config/game_config.h"
#include "config/game_state.h"
#include "config/language.h"
#include "config/save.h"
#include "core/debug.h"
#include "core/error_util.h"
#include "physics/s_player.h"
#include "platform/game_mode.h"
#include "platform/joystick.h"
#include "platform/keyboard.h"
#include "platform/winsys.h"
#include "screens/loading.h"
#include "screens/menu_frame.h"
#include "screens/race_select_rules.h"
#include "ui/button.h"
#include "ui/listbox.h"
#include "ui/ssbutton.h"
#include "ui/textarea.h"
#include "ui/ui_mgr.h"
#include "ui/ui_painter.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <string>
#include <vector>

namespace {

// Layout in interface units (640 wide), the widgets' column 460 wide and centred.
constexpr int k_column_width = 460;
constexpr int k_title_baseline = 410;
constexpr int k_list_row = 330, k_row_height = 44;
constexpr int k_info_row = 208, k_info_height = 107;
constexpr int k_preview_width = 140;
constexpr int k_description_width = 312;
constexpr int k_panel_headline = 180, k_panel_values = 155;
constexpr int k_icon_row = 108, k_icon_size = 32, k_icon_step = 36;
constexpr int k_button_row = 60, k_button_width = 150, k_button_height = 40;
// At most four life icons are drawn; further lives are not shown.
constexpr int k_lives_shown = 4;

// Message numbers of the language table.
enum : int { MSG_BACK = 14, MSG_SELECT_RACE = 22, MSG_RACE = 31 };

// With a 640-wide interface the column starts at x 90.
int column_left() { return get_ui_x_resolution() / 2 - k_column_width / 2; }

// What stays across visits: the cursor, the attempt at the cup and what the
// last started race was.
struct kept_state {
    cup_attempt attempt;          // lives mirror g_game.lives; current_race is the cursor
    bool cup_complete = false;
    bool watched_race = false;    // the last race started was a spectator or benchmark race
};
kept_state g_kept;

// The screen while it is shown.
struct screen_state {
    const event_data_t* event = nullptr;  // null in practice
    const cup_data_t* cup = nullptr;
    // Fed each key in practice; a completed sequence starts the selected course.
    hidden_sequence sequence;
    // Recomputed by update_panel on every selection change and drawn by draw_panel_text.
    race_panel panel;
    std::unique_ptr<button_t> start_button, back_button;
    std::unique_ptr<listbox_t> race_list;
    std::unique_ptr<textarea_t> description;
    std::unique_ptr<ssbutton_t> conditions_button, wind_button, snow_button;
};
// Never destroyed: an exit from this screen must not delete widgets after the
// interface manager's own statics are gone.
screen_state& g_screen = *new screen_state;

// A reference into g_kept, so the list callback and create_widgets change the cursor in place and
// it survives leaving the screen.
int& cursor() { return g_kept.attempt.current_race; }

int race_count()
{
    // Zero with no cup, which keeps Start disabled.
    return g_game.practicing ? int(get_open_courses_list().size()) : g_screen.cup ? int(g_screen.cup->races.size()) : 0;
}

const open_course_data_t* selected_course()
{
    const auto& courses = get_open_courses_list();
    // Null outside practice or with an out-of-range cursor, so every caller checks the result.
    return g_game.practicing && cursor() >= 0 && size_t(cursor()) < courses.size() ? &courses[size_t(cursor())]
                                                                                  : nullptr;
}

const race_data_t* selected_race()
{
    const cup_data_t* cup = g_screen.cup;
    // Null without a cup or with an out-of-range cursor; in practice g_screen.cup is null, so this
    // is always null there.
    return cup && cursor() >= 0 && size_t(cursor()) < cup->races.size() ? &cup->races[size_t(cursor())] : nullptr;
}

// Once per visit: the frame is drawn many times a second.
bool g_warned_life = false;

// ---- the selection ----

// current_race from the selection: the open course with the state buttons in
// practice, the cup's race (with its own conditions) otherwise.
void update_current_race()
{
    if (g_game.practicing) {
        if (const open_course_data_t* course = selected_course()) {
            // Missing buttons give state 0 and neither wind nor snow.
            const int conditions = g_screen.conditions_button ? ssbutton_get_state(g_screen.conditions_button.get()) : 0;
            const bool windy = g_screen.wind_button && ssbutton_get_state(g_screen.wind_button.get()) == 1;
            const bool snowing = g_screen.snow_button && ssbutton_get_state(g_screen.snow_button.get()) == 1;
            // The practice race is built from the open course plus the button states, so a state
            // button click changes the race Start will use.
            g_game.current_race = practice_race(*course, race_conditions(conditions), windy, snowing);
        }
        // Split screen follows head-to-head only in practice; cup races always use one view.
        g_game.split_screen = g_game.head_to_head;
        return;
    }
    // An out-of-range cursor leaves the previous current_race in place.
    if (const race_data_t* race = selected_race()) g_game.current_race = *race;
    g_game.split_screen = false;
}

bool start_enabled()
{
    start_facts f;
    f.practicing = g_game.practicing;
    const open_course_data_t* course = selected_course();
    f.course_open = course && course->open;
    f.cup_complete = g_kept.cup_complete;
    f.lives = g_game.lives;
    f.cursor = cursor();
    f.last_completed_race = g_kept.attempt.last_completed_race;
    // No races means Start is disabled whatever the other facts say.
    return race_count() > 0 && race_start_enabled(f);
}

void update_panel()
{
    const player_progress progress = get_player_progress(g_game.player_name);
    panel_facts f;
    f.practicing = g_game.practicing;
    const open_course_data_t* course = selected_course();
    f.course_open = course && course->open;
    f.cup_complete = g_kept.cup_complete;
    // A complete cup counts every race as completed; otherwise races up to last_completed_race do.
    // E.g. last_completed_race 1 with cursor 2 gives completed false and first_incomplete true.
    f.race_completed = g_kept.cup_complete || cursor() <= g_kept.attempt.last_completed_race;
    f.first_incomplete = cursor() == g_kept.attempt.last_completed_race + 1;
    f.lives = g_game.lives;
    f.difficulty = g_game.difficulty;
    const race_data_t* race = selected_race();
    f.race = race;
    // Clamped because opponents holds one entry per level 0 to 2; with no race there are no
    // opponents.
    f.opponents = race ? race->opponents[size_t(std::clamp(g_game.difficulty, 0, 2))] : 0;
    const std::string name = course ? course->name : race ? race->name : "";
    f.saved = progress.race_result(name);
    g_screen.panel = race_panel_for(f);
    if (g_screen.panel.missing_result)
        print_warning(10, "No saved results for race `%s'.  Using race minimum requirements.", name.c_str());
}

void set_state_buttons_to_race()
{
    const race_data_t* race = selected_race();
    // Only cup races need their state shown on the buttons; practice keeps the player's own
    // choices.
    if (!race || g_game.practicing || !g_screen.conditions_button) return;
    ssbutton_set_state(g_screen.conditions_button.get(), int(race->conditions));
    ssbutton_set_state(g_screen.wind_button.get(), race->windy ? 1 : 0);
    ssbutton_set_state(g_screen.snow_button.get(), race->snowing ? 1 : 0);
}

void selection_changed()
{
    const race_data_t* race = selected_race();
    const open_course_data_t* course = selected_course();
    textarea_set_text(g_screen.description.get(),
                      (course ? course->description : race ? race->description : std::string()).c_str());
    // In a completed cup the buttons show each race's conditions, so they follow the selection.
    if (g_kept.cup_complete) set_state_buttons_to_race();
    button_set_enabled(g_screen.start_button.get(), start_enabled());
    update_current_race();
    update_panel();
}

// ---- starting ----

void draw_frame();

// Start, the benchmark and spectator races of "b" and "d", and the course editor of F12.
enum class start_kind { race, benchmark, spectator, editor };

void start_race(start_kind kind)
{
    // Start is highlighted and one frame drawn at once, so the press shows before loading begins.
    button_set_highlight(g_screen.start_button.get(), true);
    draw_frame();
    // Refreshed so the race reflects the latest button states.
    update_current_race();
    g_game.recording = false;
    g_game.from_editor = kind == start_kind::editor;
    g_game.spectator = kind == start_kind::benchmark || kind == start_kind::spectator;
    g_game.benchmark = kind == start_kind::benchmark;
    if (g_game.spectator) {
        const size_t level = size_t(std::clamp(g_game.difficulty, 0, 2));
        // Watched races set the opponent count to 1 at the current level, clamped to 0..2 as
        // elsewhere.
        g_game.current_race.opponents[level] = 1;
    }
    // Passed to apply_race_return on the way back, so the rule can tell a watched race from the
    // player's own.
    g_kept.watched_race = g_game.spectator;
    menu_click_sound();
    set_game_mode(LOADING);
}

void on_start()
{
    if (button_is_enabled(g_screen.start_button.get())) start_race(start_kind::race);
}

void on_back()
{
    menu_click_sound();
    set_game_mode(g_game.practicing ? GAME_TYPE_SELECT : EVENT_SELECT);
}

// ---- entering ----

// The finished race applied to results, lives and progress; may switch to
// event selection or the credits when the cup was completed.
void apply_returning_race()
{
    race_return r;
    r.prev_mode = g_game.prev_mode;
    r.watched = g_kept.watched_race;
    // Needs both a saved player and a local racer object.
    r.player_known = current_player_is_saved() && g_game.local_player;
    r.race.event = g_screen.event;
    r.race.cup = g_screen.cup;
    r.race.race_name = g_game.current_race.name;
    r.race.difficulty = g_game.difficulty;
    r.race.practicing = g_game.practicing;
    if (const s_player* p = g_game.local_player) {
        r.race.finish.aborted = g_game.race_aborted;
        r.race.finish.time = p->finish_time;
        r.race.finish.herring = p->herring;
        r.race.finish.score = p->score;
        r.race.finish.place = p->place;
        // An aborted race never counts as won, even if the racer's flag is set.
        r.race.won = !g_game.race_aborted && p->race_won;
    }
    player_progress progress = get_player_progress(g_game.player_name);
    // Lives go from g_game into the attempt, through the rule, and back, so the rule works only on
    // the attempt.
    g_kept.attempt.lives = g_game.lives;
    int next = apply_race_return(r, progress, g_kept.attempt);
    g_game.lives = g_kept.attempt.lives;
    // Progress is saved only when the rule reports that the player raced.
    if (r.race.player_raced && !set_player_progress(g_game.player_name, progress))
        print_warning(1, "Couldn't save race results");
    g_kept.watched_race = false;
    // Completion is checked against the updated progress, so finishing the last race marks the cup
    // complete on the same visit.
    if (g_screen.event && g_screen.cup &&
        is_cup_complete(*g_screen.event, *g_screen.cup, progress, g_game.difficulty))
        g_kept.cup_complete = true;
    // Until the credits exist, a finished event goes back to event selection.
    if (next == CREDITS && !mode_has_funcs(CREDITS)) next = EVENT_SELECT;
    // A negative result means staying on race selection.
    if (next >= 0) set_game_mode(next);
}

// A fresh visit: the first race, the cup's completion from the saved games.
void reset_cup_attempt()
{
    // A default attempt starts at cursor 0 with the current lives.
    g_kept.attempt = cup_attempt{};
    g_kept.attempt.lives = g_game.lives;
    g_kept.cup_complete = false;
    g_kept.watched_race = false;
    if (g_game.practicing) {
        // Practice clears the race; update_current_race fills it from the selected course.
        g_game.current_race = race_data_t{};
        return;
    }
    if (!g_screen.cup || g_screen.cup->races.empty()) return;
    g_game.current_race = g_screen.cup->races.front();
    if (g_screen.event &&
        is_cup_complete(*g_screen.event, *g_screen.cup, get_player_progress(g_game.player_name), g_game.difficulty)) {
        g_kept.cup_complete = true;
        // A cup already complete in the saves marks every race completed, so any race can be
        // chosen.
        g_kept.attempt.last_completed_race = int(g_screen.cup->races.size()) - 1;
    }
}

std::unique_ptr<ssbutton_t> state_button(float x, int states, const char* binding, int state, bool enabled)
{
    auto b = ssbutton_create(x, k_icon_row, k_icon_size, k_icon_size, states);
    for (int s = 0; s < states; ++s) {
        // Three-state buttons take the conditions image strip; two-state ones take the toggle
        // strip.
        const texture_rect r = states == 3 ? conditions_button_rect(s) : toggle_button_rect(s);
        ssbutton_set_state_image(b.get(), s, binding, r.s0, r.t0, r.s1, r.t1, ui_colour{});
    }
    ssbutton_set_state(b.get(), state);
    ssbutton_set_enabled(b.get(), enabled);
    ssbutton_set_visible(b.get(), true);
    ssbutton_set_state_change_event_cb(
        b.get(), [](ssbutton_t*, void*) { update_current_race(); }, nullptr);
    menu_name_widget(b.get(), binding);
    return b;
}

void create_widgets()
{
    const int left = column_left(), right = left + k_column_width;
    // Start first: with Start enabled the focus starts there, so Return races.
    g_screen.start_button = menu_button(float(right - k_button_width), k_button_row, k_button_width, k_button_height,
                                        "button_label", MSG_RACE, on_start);
    std::vector<std::string> names;
    if (g_game.practicing) {
        for (const open_course_data_t& c : get_open_courses_list()) names.push_back(c.name);
    } else if (g_screen.cup) {
        for (const race_data_t& r : g_screen.cup->races) names.push_back(r.name);
    }
    // Keeps a cursor from an earlier visit within a shorter list: cursor 7 with 5 courses becomes
    // 4; an empty list gives 0.
    cursor() = names.empty() ? 0 : std::clamp(cursor(), 0, int(names.size()) - 1);
    g_screen.race_list = listbox_create(float(left), k_list_row, k_column_width, k_row_height, "listbox_item",
                                        int(names.size()), listbox_default_list_elem_to_string_func(names));
    if (!names.empty()) listbox_set_current_item(g_screen.race_list.get(), cursor());
    listbox_set_item_change_event_cb(
        g_screen.race_list.get(),
        [](listbox_t* lb, void*) {
            // A negative current item maps to 0.
            cursor() = std::max(listbox_get_current_item(lb), 0);
            selection_changed();
        },
        nullptr);
    listbox_set_visible(g_screen.race_list.get(), true);
    menu_name_widget(g_screen.race_list.get(), "race list");
    g_screen.back_button =
        menu_button(float(left), k_button_row, k_button_width, k_button_height, "button_label", MSG_BACK, on_back);
    g_screen.description = textarea_create(float(right - k_description_width), k_info_row, k_description_width,
                                           k_info_height, "race_description", "");
    textarea_set_visible(g_screen.description.get(), true);

    // State buttons exist only in practice or a completed cup, exactly the cases where draw_lives
    // draws nothing, so both use the same icon row.
    if (g_game.practicing || g_kept.cup_complete) {
        const race_data_t& race = g_game.current_race;
        const bool practice = g_game.practicing;
        // Right-aligned: with right 550, x = 550 - 108 + 4 = 446, so the icons sit at 446, 482 and
        // 518 and the last ends at 550.
        float x = float(right - 3 * k_icon_step + (k_icon_step - k_icon_size));
        // Conditions are never editable; the button only shows the race's value.
        g_screen.conditions_button = state_button(x, 3, "conditions_button", int(race.conditions), false);
        g_screen.wind_button = state_button(x + k_icon_step, 2, "wind_button", race.windy ? 1 : 0, practice);
        g_screen.snow_button =
            state_button(x + 2 * k_icon_step, 2, "snow_button", race.snowing ? 1 : 0, practice && !g_game.head_to_head);
    }
}

void race_select_init()
{
    menu_install_input();
    // Flags from the previous race are cleared on every entry.
    g_game.recording = g_game.from_editor = g_game.benchmark = g_game.race_in_progress = false;
    // A fresh state drops the previous visit's widgets and lookups.
    g_screen = screen_state{};
    g_warned_life = false;
    if (g_game.practicing) {
        g_game.current_event = "__Practice_Event__";
        g_game.current_cup = "__Practice_Cup__";
        // The open course list is recomputed from the player's saved progress.
        compute_open_courses(get_player_progress(g_game.player_name));
    } else {
        g_screen.event = get_event_by_name(g_game.current_event);
        g_screen.cup = g_screen.event ? get_event_cup_by_name(*g_screen.event, g_game.current_cup) : nullptr;
        if (!g_screen.cup) print_warning(10, "Couldn't find cup `%s' of event `%s'", g_game.current_cup.c_str(),
                                         g_game.current_event.c_str());
    }
    // The branches exclude one another: a race that has ended, a failed load, then any entry
    // except from the editor, which keeps the attempt as it was.
    if (returns_from_race(g_game.prev_mode)) {
        apply_returning_race();
    } else if (std::string failure = take_load_failure(); !failure.empty()) {
        // The course never loaded: no race was run, and the cup goes on where it was.
        print_warning(1, "%s", failure.c_str());
    } else if (g_game.prev_mode != EDITOR) {
        reset_cup_attempt();
    }

    write_config_file();
    write_saved_games();
    write_high_scores();

    // Cleared on every entry; start_race sets it again for each kind of start.
    g_game.spectator = false;
    // Widgets come after the attempt is settled, because create_widgets reads the cursor,
    // current_race and cup_complete.
    create_widgets();
    // One call fills the description, Start's state, current_race and the panel for the starting
    // cursor.
    selection_changed();
    init_widget_focus();
    play_music("start_screen");
}

// ---- drawing ----

void draw_preview(int left)
{
    ui_painter& painter = ui_get_painter();
    const float x0 = float(left), y0 = k_info_row, x1 = x0 + k_preview_width, y1 = y0 + k_info_height;
    painter.rect(x0, y0, x1, y1, ui_colour{});
    const race_data_t& race = g_game.current_race;
    if (race.course.empty()) return;
    const ui_colour white{};
    // The course name is used as the preview image binding; when it can't be drawn, a generic
    // image is used.
    if (painter.image(race.course.c_str(), x0 + 3, y0 + 3, x1 - 3, y1 - 3, 0, 0, 1, 1, white)) return;
    painter.image("no_preview", x0 + 3, y0 + 3, x1 - 3, y1 - 3, 0, 0, 1, 1, white);
}

void draw_panel_text(int left)
{
    const race_panel& panel = g_screen.panel;
    // A negative headline means the panel has nothing to show.
    if (panel.headline < 0) return;
    const char* label_font = "race_requirements_label";
    const char* value_font = "race_requirements";
    menu_draw_text(label_font, get_language_string(panel.headline), left, k_panel_headline);
    int x = left;
    for (const panel_value& v : panel.values) {
        const std::string label = std::string(get_language_string(v.label)) + " ";
        menu_draw_text(label_font, label, x, k_panel_values);
        x += menu_text_width(label_font, label);
        menu_draw_text(value_font, v.value, x, k_panel_values);
        // Each value is followed by a 14-unit gap before the next label.
        x += menu_text_width(value_font, v.value) + 14;
    }
}

void draw_lives(int right)
{
    if (g_game.practicing || g_kept.cup_complete) return;
    ui_painter& painter = ui_get_painter();
    const ui_colour white{};
    // Right-aligned like the state buttons: with right 550, x = 550 - 144 + 4 = 410.
    float x = float(right - k_lives_shown * k_icon_step + (k_icon_step - k_icon_size));
    for (int i = 0; i < k_lives_shown; ++i, x += k_icon_step) {
        const bool left = i < g_game.lives;
        // The life texture has two halves: a remaining life uses t 0.5..1 and a lost one t 0..0.5;
        // with 2 lives the first two icons use the upper half.
        if (!painter.image("zib_life", x, k_icon_row, x + k_icon_size, k_icon_row + k_icon_size, 0, left ? 0.5f : 0,
                           1, left ? 1 : 0.5f, white))
            if (!std::exchange(g_warned_life, true)) print_warning(10, "Could no bind texture zib_life");
    }
}

void draw_frame()
{
    menu_begin_frame(false);
    const int left = column_left(), right = left + k_column_width;
    menu_draw_centred_text("menu_label", get_language_string(MSG_SELECT_RACE), k_title_baseline);
    draw_preview(left);
    draw_panel_text(left);
    draw_lives(right);
    menu_end_frame();
}

void race_select_loop(float) { draw_frame(); }

void race_select_term()
{
    g_screen = screen_state{};
    clear_widgets();
    menu_leave();
}

// ---- keys ----

constexpr int k_editor_key = 293;  // F12

// "b" and "d" start a watched race in practice outside head-to-head play with Start enabled.
bool watched_race_allowed()
{
    return g_game.practicing && !g_game.head_to_head && g_screen.start_button &&
           button_is_enabled(g_screen.start_button.get());
}

void screen_key(int k)
{
    if (k == 'c' && g_screen.conditions_button) ssbutton_simulate_mouse_click(g_screen.conditions_button.get());
    if (k == 'w' && g_screen.wind_button) ssbutton_simulate_mouse_click(g_screen.wind_button.get());
    if (k == 's' && g_screen.snow_button) ssbutton_simulate_mouse_click(g_screen.snow_button.get());
    if (k == 'b' && watched_race_allowed()) start_race(start_kind::benchmark);
    if (k == 'd' && watched_race_allowed()) start_race(start_kind::spectator);
    // In practice every key goes to the hidden sequence; a completed sequence starts the selected
    // course as a normal race.
    if (g_game.practicing && g_screen.sequence.feed(k) && race_count() > 0) start_race(start_kind::race);
}

int race_select_key(int key, bool special, bool release, int x, int y)
{
    // Escape (27), on press, goes back.
    if (!release && !special && key == 27) {
        on_back();
        return 0;
    }
    // A developer's key, far from the ones players use: the course in the editor.
    if (!release && special && key == k_editor_key && watched_race_allowed()) {
        start_race(start_kind::editor);
        return 0;
    }
    // Keys taken by menu_common_key stop here; other keys drive the shortcuts and then the
    // widgets, unless a shortcut has already changed the mode.
    if (!menu_common_key(key, special, release)) {
        if (!release && !special) screen_key(menu_lower_key(key, special));
        if (!is_mode_change_pending()) ui_event_key_func(key, special, release, x, y);
    }
    // A redisplay is posted after every key, so the frame shows the result.
    winsys_post_redisplay();
    return 0;
}

void paddle_button(int, int, bool release)
{
    // Starts only while no mode change is pending, so one press can't start a race twice.
    if (!release && !is_mode_change_pending()) on_start();
}

} // namespace

void race_select_register()
{
    register_loop_funcs(RACE_SELECT, race_select_init, race_select_loop, race_select_term);
    add_keymap_entry(RACE_SELECT, BINDING_DEFAULT, nullptr, nullptr, race_select_key);
    // One paddle binding for each joystick, both doing the same thing.
    add_jbuttonmap_entry(RACE_SELECT, BINDING_CONFIGURABLE, 0, 0, getparam_joystick1_paddle_button, paddle_button);
    add_jbuttonmap_entry(RACE_SELECT, BINDING_CONFIGURABLE, 0, 1, getparam_joystick2_paddle_button, paddle_button);
}
