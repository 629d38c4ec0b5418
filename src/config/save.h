// Saved games and high scores.
//
// Each player's progress lives in memory in three tables (keyed by player
// name): the progress table (event -> last completed cup per difficulty
// level; a player exists exactly when this table has an entry), the
// player-info table (character and difficulty) and the results table
// (race -> best time, herring and score; not kept per difficulty). A fourth
// table keeps the ten best results of every race over all players, best
// first. This module owns all four; callers go through the functions below.
//
// On disk each player is "<per-user directory>/<name>.sav" and the high scores
// are "scores" (layouts in save_record.h). The files are read once at start-up
// and rewritten completely on entry into race selection and at exit. Every
// file is replaced through a temporary file, so an interrupted write leaves
// the old file whole. Only files of players removed during this run (or read
// successfully and no longer listed) are deleted; a file that could not be
// read is never overwritten nor deleted, and a damaged file is copied aside
// ("<name>.sav.bad", "scores.bad") before it is replaced by what could be read.
//
// Player names become file names and object names, so every name is checked:
// names that could leave the per-user directory or break a path or a script
// word are refused, by the readers (the file is skipped and left alone) and by
// every function that takes a player.
#pragma once

#include "config/progress.h"

#include <string>
#include <string_view>
#include <vector>

// The longest player name (it fits the 40-byte name of a high-score list entry).
constexpr std::size_t k_max_player_name = 39;

// Null when name can be a player name, else why not ("contains a slash", ...).
const char* player_name_problem(std::string_view name);

// Empties the tables and forgets which files were read, as before start-up.
void clear_saved_games();

// Reads every "<name>.sav" of the per-user directory into the tables.
void init_saved_games();

// Rewrites the file of every player and deletes those of removed players.
void write_saved_games();

// Reads "scores" into the high-score table.
void init_high_scores();

// Rewrites "scores" unless it could not be read at start-up.
void write_high_scores();

// Takes one saved-game file's bytes (path names it in messages) into the
// tables under player; warns for every refused record. False when the file
// was damaged (wrong magic, refused records, a partial record, too large).
bool load_saved_game(const std::string& player, std::string_view bytes, const std::string& path);

// Inserts the records of a high-score file's bytes; false when any was refused.
bool load_high_scores(std::string_view bytes, const std::string& path);

// The bytes the player's file gets; empty when the player has neither progress nor results.
std::string saved_game_bytes(const std::string& player);

// The bytes of the whole "scores" file.
std::string high_score_bytes();

// All player names, in name order.
std::vector<std::string> get_player_name_list();

// Creates an empty player; false when the name exists or is refused (with a warning).
bool add_player_name(const std::string& name);

// Removes the player's progress and results (its info stays); its file goes at the next write.
bool delete_player_name(const std::string& name);

// Stores the player's character and difficulty (0..2); false when refused.
bool set_player_info(const std::string& player, const std::string& character, int difficulty);

// The stored character and difficulty; false when the player has none.
bool get_player_info(const std::string& player, std::string* character, int* difficulty);

// Records cup as the last completed cup of event at the difficulty; false when refused.
bool set_last_completed_cup(const std::string& player, const std::string& event, int difficulty,
                            const std::string& cup);

// The last completed cup of event at the difficulty; false when none is recorded.
bool get_last_completed_cup(const std::string& player, const std::string& event, int difficulty, std::string* cup);

// Stores the player's result for race (replacing an earlier one); false when refused.
bool set_saved_race_results(const std::string& player, const std::string& race, float time, int herring, int score);

// The player's stored result for race; false when there is none.
bool get_saved_race_results(const std::string& player, const std::string& race, float* time, int* herring, int* score);

// The player's completed cups and race results, as the progression rules take them
// (empty for an unknown player).
player_progress get_player_progress(const std::string& player);

// Replaces the player's completed cups and race results by those of progress,
// creating the player; false (with a warning, nothing changed) when a name or level is refused.
bool set_player_progress(const std::string& player, const player_progress& progress);

// Offers a result to the race's top ten (a tie goes before the older entry);
// false when refused or not good enough.
bool set_high_score(const std::string& player, const std::string& event, const std::string& cup,
                    const std::string& race, int herring, double time, int difficulty, int score);

// One row of the high-score screen.
struct high_score_entry {
    std::string player;
    std::string race;
    int score = 0;
    int herring = 0;
    double time = 0;
    int difficulty = 0;
};

// The race's used entries, best first.
std::vector<high_score_entry> get_high_scores(const std::string& race);
