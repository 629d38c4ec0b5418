/*
 * Race selection's decisions are worked out here as plain functions of the facts they are handed,
 * and the screen code turns the results into widgets and text. race_start_enabled and
 * race_panel_for read flat structs describing the selection. result_values formats the three
 * result fields for the panel. hidden_sequence is the only state: a three-step counter fed one key
 * at a time. apply_race_return first decides whether the player really raced, then passes the race
 * to apply_finished_race and maps its outcome to a mode number.
 */
#include "screens/race_select_rules.h"

#include "platform/game_mode.h"

#include <algorithm>
#include <cstdio>

namespace {

// Message numbers of the language table.
enum : int {
    MSG_NEEDED = 23,
    MSG_TIME = 24,
    MSG_HERRING = 25,
    MSG_SCORE = 26,
    MSG_BEST = 27,
    MSG_RACE_WON_BEST = 28,
    MSG_NO_LIVES = 29,
    MSG_CANNOT_ENTER = 30,
    MSG_PLACE = 77,
};

// With saved null the panel keeps its headline but has no values.
race_panel with_result(int headline, const race_result_t* saved)
{
    race_panel panel;
    panel.headline = headline;
    if (saved) panel.values = result_values(saved->time, saved->herring, saved->score);
    return panel;
}

race_panel requirements_of(const race_data_t& race, int difficulty)
{
    // Only three requirement levels exist, so any difficulty is clamped: 5 reads index 2 and -1
    // reads index 0.
    const size_t level = size_t(std::clamp(difficulty, 0, 2));
    race_panel panel;
    panel.headline = MSG_NEEDED;
    panel.values = result_values(race.time_req[level], race.herring_req[level], race.score_req[level]);
    return panel;
}

race_panel headline_only(int headline)
{
    race_panel panel;
    panel.headline = headline;
    return panel;
}

} // namespace

bool race_start_enabled(const start_facts& f)
{
    if (f.practicing) return f.course_open;
    if (f.cup_complete) return true;
    // Only the race right after the last won one may start, so with last_completed_race -1 only
    // cursor 0 qualifies.
    return f.lives > 0 && f.cursor == f.last_completed_race + 1;
}

std::vector<panel_value> result_values(float time, int herring, int score)
{
    char buf[32];
    std::vector<panel_value> values;
    values.push_back({MSG_TIME, format_race_time(time)});
    // Zero-padded widths: 7 herring gives "007", and a score of 1234 gives "001234".
    std::snprintf(buf, sizeof buf, "%03d", herring);
    values.push_back({MSG_HERRING, buf});
    std::snprintf(buf, sizeof buf, "%06d", score);
    values.push_back({MSG_SCORE, buf});
    return values;
}

race_panel race_panel_for(const panel_facts& f)
{
    if (f.practicing) {
        if (!f.course_open) return headline_only(MSG_CANNOT_ENTER);
        // With no saved best, the default panel has headline -1 and nothing is drawn.
        return f.saved ? with_result(MSG_BEST, f.saved) : race_panel{};
    }
    // Races against opponents have no time, herring or score requirements; the only requirement
    // shown is first place.
    if (f.opponents > 0) {
        if (f.cup_complete) return with_result(MSG_BEST, f.saved);
        if (f.race_completed) return with_result(MSG_RACE_WON_BEST, f.saved);
        if (!f.first_incomplete) return headline_only(MSG_CANNOT_ENTER);
        race_panel panel = headline_only(MSG_NEEDED);
        panel.values.push_back({MSG_PLACE, "1"});
        return panel;
    }
    if (f.race_completed) {
        const int headline = f.cup_complete ? MSG_BEST : MSG_RACE_WON_BEST;
        // A completed race with no saved result, in event play with its data known, falls through
        // to show its requirements under the same headline, flagged missing_result.
        if (f.saved || !f.race) return with_result(headline, f.saved);
        race_panel panel = requirements_of(*f.race, f.difficulty);
        panel.headline = headline;
        panel.missing_result = true;
        return panel;
    }
    // Lives are checked before the cursor, so a player out of lives sees that message on every
    // unwon race.
    if (f.lives <= 0) return headline_only(MSG_NO_LIVES);
    if (!f.first_incomplete || !f.race) return headline_only(MSG_CANNOT_ENTER);
    return requirements_of(*f.race, f.difficulty);
}

bool hidden_sequence::feed(int key)
{
    // The first letter always restarts the sequence at state 1, even in the middle of it.
    if (key == k_hidden_sequence[0]) {
        state = 1;
        return false;
    }
    if (state == 1 && key == k_hidden_sequence[1]) {
        state = 2;
        return false;
    }
    // Any key that does not continue the sequence resets it to 0, and so does completing it.
    const bool done = state == 2 && key == k_hidden_sequence[2];
    state = 0;
    return done;
}

race_data_t practice_race(const open_course_data_t& course, race_conditions conditions, bool windy, bool snowing)
{
    race_data_t race;
    race.course = course.course;
    race.name = course.name;
    race.description = course.description;
    race.par_time = course.par_time;
    race.conditions = conditions;
    race.windy = windy;
    race.snowing = snowing;
    return race;
}

texture_rect conditions_button_rect(int state)
{
    switch (state) {
    // Each rectangle lies inside one quarter of the button image; states 1 and 2 use the right
    // column, and any other state the lower-left quarter.
    case 1: return {0.5625f, 0.0625f, 0.9375f, 0.4375f};
    case 2: return {0.5625f, 0.5625f, 0.9375f, 0.9375f};
    default: return {0.0625f, 0.5625f, 0.4375f, 0.9375f};
    }
}

texture_rect toggle_button_rect(int state)
{
    // State 1 shares the conditions' state-2 rectangle; every other state uses the conditions'
    // default one.
    return state == 1 ? texture_rect{0.5625f, 0.5625f, 0.9375f, 0.9375f}
                      : texture_rect{0.0625f, 0.5625f, 0.4375f, 0.9375f};
}

bool returns_from_race(int prev_mode) { return prev_mode == INTRO || prev_mode == GAME_OVER || prev_mode == CUP_WON; }

int apply_race_return(race_return r, player_progress& progress, cup_attempt& attempt)
{
    // Whatever finished_race carried in player_raced is overwritten: it is true only for a race
    // the player drove, with a known record, that did not come from the intro.
    r.race.player_raced = !r.watched && r.player_known && r.prev_mode != INTRO;
    switch (apply_finished_race(r.race, progress, attempt)) {
    case after_race::credits: return CREDITS;
    case after_race::event_select: return EVENT_SELECT;
    case after_race::race_select: break;
    }
    // -1 keeps race selection active.
    return -1;
}
