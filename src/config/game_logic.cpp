/*
 * Applies the progression rules to catalogue records, one player_progress record and an in-memory
 * cup_attempt: it formats times, computes scores, judges a finish against a race's requirements
 * and decides which races and cups may be played. apply_finished_race is the one step that changes
 * state. It records a better result first, then, in event play in an incomplete cup, moves the
 * attempt's cursor or takes a life, and it reports where the game goes next. Races and cups are
 * matched by name throughout.
 */
#include "config/game_logic.h"

#include "core/debug.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Linear search that returns the first race with a matching name, or -1 when none matches.
int cup_race_index(const cup_data_t& cup, const std::string& race_name)
{
    for (size_t i = 0; i < cup.races.size(); ++i)
        if (cup.races[i].name == race_name) return int(i);
    return -1;
}

// False for an event with no cups; otherwise compares only the names of the event's final cup and
// this cup.
bool is_last_cup(const event_data_t& event, const cup_data_t& cup)
{
    return !event.cups.empty() && event.cups.back().name == cup.name;
}

} // namespace

const char* get_difficulty_level_name(int level)
{
    static const char* const names[] = {"easy", "normal", "hard", "unknown", "any"};
    // Levels 3 and 4 have their own names; any other value, including negatives, gives "unknown".
    return level >= 0 && level <= 4 ? names[level] : "unknown";
}

std::string format_race_time(double seconds)
{
    // A hair over the exact value: 12.34 stored as 12.3399999 still shows .34.
    double hundredths = std::isfinite(seconds) && seconds > 0 ? std::floor(seconds * 100 + 1e-3) : 0;
    // The cap is 1e9 hundredths, which is about 166666 minutes, so the conversion to long and the
    // printed text stay in range.
    hundredths = std::min(hundredths, 1e9);  // keeps absurd times inside a long
    const long h = long(hundredths);
    char text[48];
    // Minutes are not wrapped at 60: 3725.5 s gives 372550 hundredths and prints 62:05.50.
    std::snprintf(text, sizeof text, "%02ld:%02ld.%02ld", h / 6000, h / 100 % 60, h % 100);
    return text;
}

int race_score(float par_time, float finish_time, int herring, int trick_bonus)
{
    // Example: par 60, finish 50.25 and 3 herring give 975 + 600 = 1575.
    double raw = (double(par_time) - double(finish_time)) * 100.0 + 200.0 * herring;
    // The floor of 0 applies before the trick bonus is added. A finish far over par therefore
    // scores only the bonus, and a negative bonus can still push the total below zero.
    return whole_score(std::max(double(whole_score(raw)), 0.0) + trick_bonus);
}

bool was_race_won(const race_data_t& race, int difficulty, const race_finish& finish)
{
    if (finish.aborted) return false;
    // Levels above 2 are judged as hard and negative levels as easy, which keeps every requirement
    // index within 0..2.
    int level = std::clamp(difficulty, 0, 2);
    // When the race has opponents at this level, only the place counts; the time, herring and
    // score requirements are ignored.
    if (race.opponents[level] > 0) {
        bool first = finish.place == 1;
        print_debug(DEBUG_GAME_LOGIC, first ? "won race, first place" : "lost race, not first");
        return first;
    }
    // Every requirement is inclusive, so a time exactly equal to the limit still wins.
    bool met = finish.time <= race.time_req[level] && finish.herring >= race.herring_req[level] &&
               finish.score >= race.score_req[level];
    print_debug(DEBUG_GAME_LOGIC, met ? "won race, met criteria" : "lost race, did not meet criteria");
    return met;
}

bool is_race_last_in_cup(const cup_data_t& cup, const race_data_t& race)
{
    return !cup.races.empty() && cup.races.back().name == race.name;
}

bool did_player_beat_best_results(const player_progress& progress, const std::string& race_name, int score)
{
    const race_result_t* saved = progress.race_result(race_name);
    // A score equal to the saved one does not count as beating it, so the saved result is kept.
    return !saved || saved->score < score;
}

after_race apply_finished_race(const finished_race& race, player_progress& progress, cup_attempt& attempt)
{
    // A spectator or benchmark race leaves the last race's figures in place: nothing to record.
    if (!race.player_raced) return after_race::race_select;
    // This runs before the practice and cup checks, so practice races and replays of completed
    // cups also update best results.
    if (!race.finish.aborted && did_player_beat_best_results(progress, race.race_name, race.finish.score))
        progress.race_results[race.race_name] = {race.finish.time, race.finish.herring, race.finish.score};
    if (race.practicing || !race.event || !race.cup) return after_race::race_select;
    const event_data_t& event = *race.event;
    const cup_data_t& cup = *race.cup;
    // Races in a completed cup are free replays: no life is lost and the attempt is left
    // unchanged.
    if (is_cup_complete(event, cup, progress, race.difficulty)) return after_race::race_select;

    after_race next = after_race::race_select;
    int index = cup_race_index(cup, race.race_name);
    // A won race whose name is not in the cup gets index -1 and falls to the else branch.
    if (race.won && index >= 0) {
        // A race already passed, won again, changes nothing but the cursor.
        if (attempt.last_completed_race < 0 || index > attempt.last_completed_race) {
            attempt.last_completed_race = index;
            // Winning the cup's last race completes the cup. If it is also the event's last cup,
            // the game goes to the credits; otherwise it goes back to event selection.
            if (index == int(cup.races.size()) - 1) {
                progress.set_last_completed_cup(event.name, race.difficulty, cup.name);
                print_debug(DEBUG_GAME_LOGIC, "Cup %s completed", cup.name.c_str());
                next = is_last_cup(event, cup) ? after_race::credits : after_race::event_select;
            }
        }
        // The cursor moves past any won race except the last one, even when that win did not move
        // last_completed_race.
        if (index < int(cup.races.size()) - 1) attempt.current_race = index + 1;
    } else {
        // Lives stop at 0, and may_start_race then refuses every race of the incomplete cup.
        attempt.lives = std::max(attempt.lives - 1, 0);
    }
    print_debug(DEBUG_GAME_LOGIC, "Current lives: %d", attempt.lives);
    return next;
}

bool may_start_race(const event_data_t& event, const cup_data_t& cup, int race_index,
                    const player_progress& progress, int difficulty, const cup_attempt& attempt)
{
    if (race_index < 0 || race_index >= int(cup.races.size())) return false;
    if (is_cup_complete(event, cup, progress, difficulty)) return true;
    // Only the race right after the last win may start. With last_completed_race at -1 that is
    // race 0, and earlier races are refused until the cup is complete.
    return attempt.lives > 0 && race_index == attempt.last_completed_race + 1;
}

bool may_enter_cup(const event_data_t& event, const cup_data_t& cup, const player_progress& progress,
                   int difficulty)
{
    return is_cup_complete(event, cup, progress, difficulty) ||
           is_cup_first_incomplete_cup(event, cup, progress, difficulty);
}
