// The decisions of race selection, kept apart from its widgets and drawing
// so they can be checked without a window: which race may start, what the
// requirements / best-result panel says, the hidden start sequence, the race
// a selection stands for, and what coming back from a race does.
//
// Everything here is a pure function of its arguments (or of the small state
// record it is handed). Mode numbers are those of platform/game_mode.h;
// message numbers are those of the language table.
#pragma once

#include "config/course_mgr.h"
#include "config/game_logic.h"
#include "config/progress.h"

#include <string>
#include <vector>

// ---- Start ----

// What decides whether the selected race may start.
struct start_facts {
    bool practicing = false;
    bool course_open = false;     // practice: the open course's flag
    bool cup_complete = false;    // event play
    int lives = 0;
    int cursor = 0;               // the selected race's index in the cup
    int last_completed_race = -1; // -1: none won in this attempt
};

// Practice: the course is open. Event play: any race of a complete cup; else,
// with lives left, only the race after the last completed one.
bool race_start_enabled(const start_facts& facts);

// ---- The requirements / best-result panel ----

// One value of the panel: its label (a language message) and the text after it.
struct panel_value {
    int label = 0;
    std::string value;
};

struct race_panel {
    int headline = -1;  // language message; -1: nothing is drawn at all
    std::vector<panel_value> values;
    bool missing_result = false;  // a completed race without a saved result shows its requirements instead
};

struct panel_facts {
    bool practicing = false;
    bool course_open = false;
    bool cup_complete = false;
    bool race_completed = false;  // won in this attempt (every race of a complete cup)
    bool first_incomplete = false;  // the race after the last completed one
    int lives = 0;
    int opponents = 0;  // at the current difficulty
    const race_result_t* saved = nullptr;  // the player's best result for the race, or null
    const race_data_t* race = nullptr;     // event play: the race, for its requirements
    int difficulty = 1;
};

race_panel race_panel_for(const panel_facts& facts);

// The values of a result: "Time:" mm:ss.hh, "Herring:" %03d, "Score:" %06d.
std::vector<panel_value> result_values(float time, int herring, int score);

// ---- Hidden start sequence ----

// Three letters (none of c, w, s, b, d) typed in order start the selected
// race in practice, even a course not open yet.
inline constexpr char k_hidden_sequence[3] = {'z', 'e', 'l'};

// The sequence's state: 0 nothing typed, 1 the first letter, 2 the first two.
struct hidden_sequence {
    int state = 0;
    // Takes one lower-cased key press; true when it completes the sequence (the state is then 0 again).
    bool feed(int key);
};

// ---- The race a selection stands for ----

// A practice race on the open course: no requirements and no opponents, its
// par time, and the conditions, wind and snow the state buttons show.
race_data_t practice_race(const open_course_data_t& course, race_conditions conditions, bool windy, bool snowing);

// The state-button image rectangles (s0, t0, s1, t1) of conditions (3 states) and of wind and snow (2 states).
struct texture_rect {
    float s0, t0, s1, t1;
};
texture_rect conditions_button_rect(int state);
texture_rect toggle_button_rect(int state);

// ---- Coming back ----

// Whether entering from prev_mode comes back from a race (intro, results or cup won).
bool returns_from_race(int prev_mode);

// A race as race selection finds it on entry.
struct race_return {
    int prev_mode = -1;
    bool watched = false;       // a spectator or benchmark race: the player did not race
    bool player_known = false;  // the current player is in the saved games
    finished_race race;         // player_raced is decided here
};

// Applies the race: a failed intro (prev_mode INTRO), a watched race or an
// unknown player record nothing and cost no life; otherwise the progression
// rules. Returns the mode to switch to, or -1 to stay in race selection.
int apply_race_return(race_return r, player_progress& progress, cup_attempt& attempt);
