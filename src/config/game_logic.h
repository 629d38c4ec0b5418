// Progression rules: scoring a race, judging it against its requirements,
// lives, advancing through a cup, completing cups and which races and cups
// may be played.
//
// Everything here is a function of the catalogue's records, one player's
// progress record and the state of the cup being played; nothing reads the
// screen or the files, so the screens call these and the saved games store
// what they change. A cup attempt starts with 4 lives on its first race and
// is kept only in memory; a completed cup stays completed for that player
// and difficulty, and its races can then be replayed without costing lives.
#pragma once

#include "config/course_mgr.h"
#include "config/progress.h"

#include <string>

constexpr int k_lives_per_cup = 4;

// The name of a difficulty level: "easy", "normal", "hard"; "unknown" (3), "any" (4); "unknown" outside 0..4.
const char* get_difficulty_level_name(int level);

// A race time as "mm:ss.hh" (minutes, seconds, hundredths), truncated, never
// rounded up; negative and non-finite times show as 00:00.00. The one format of
// race times on every screen (HUD, race panel, results, high scores).
std::string format_race_time(double seconds);

// trunc((par_time - finish_time) * 100 + 200 * herring), at least 0, plus the
// trick bonus (which is never clamped).
int race_score(float par_time, float finish_time, int herring, int trick_bonus);

// How the local player's race ended.
struct race_finish {
    bool aborted = false;
    float time = 0;
    int herring = 0;
    int score = 0;
    int place = 1;  // 1 = first
};

// The outcome at this difficulty: an aborted race is lost; with opponents only
// first place wins; otherwise time <=, herring >= and score >= the requirements.
bool was_race_won(const race_data_t& race, int difficulty, const race_finish& finish);

// True when the race is the cup's last race (compared by name).
bool is_race_last_in_cup(const cup_data_t& cup, const race_data_t& race);

// True when the progress holds no result for the race name or a lower score.
bool did_player_beat_best_results(const player_progress& progress, const std::string& race_name, int score);

// The attempt at one cup, kept by race selection while the player stays in the cup.
struct cup_attempt {
    int lives = k_lives_per_cup;
    int last_completed_race = -1;  // index of the last race won in this attempt; -1 none
    int current_race = 0;          // the selected race's index
};

// A finished race as race selection sees it when the player comes back.
struct finished_race {
    const event_data_t* event = nullptr;  // null in practice
    const cup_data_t* cup = nullptr;      // null in practice
    std::string race_name;                // results key: the race's name, the open course's in practice
    int difficulty = 1;
    bool practicing = false;
    bool player_raced = true;  // false for spectator and benchmark races and without a player
    bool won = false;
    race_finish finish;
};

// Where the game goes after race selection applied a race.
enum class after_race { race_select, event_select, credits };

// Applies a finished race: records the result when it beats the saved one
// (never for aborted races or races the player did not run), then, in event
// play in a cup not yet complete, advances on a win (completing the cup after
// its last race) or takes a life (clamped at 0).
after_race apply_finished_race(const finished_race& race, player_progress& progress, cup_attempt& attempt);

// Whether the race at this index of the cup may be started in event play.
bool may_start_race(const event_data_t& event, const cup_data_t& cup, int race_index,
                    const player_progress& progress, int difficulty, const cup_attempt& attempt);

// Whether the cup may be entered from event selection: complete, or the first incomplete one.
bool may_enter_cup(const event_data_t& event, const cup_data_t& cup, const player_progress& progress,
                   int difficulty);
