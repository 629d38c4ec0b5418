// The race being played, as the catalogue, the saved games and the
// progression rules see it: the questions the racers, the results screen and
// race selection ask about g_game's current event, cup, race and player.
//
// Everything here reads g_game and the saved-game tables and changes nothing
// but the high-score table (offer_current_high_score). In practice (and for a
// command-line race) there is no event or cup record: the cup questions
// answer false. Only a player known to the saved games records anything, so
// a race run without a selected player (the command line's) leaves no trace.
#pragma once

#include "config/course_mgr.h"
#include "config/game_logic.h"

// The catalogue record of the current event, or null (practice, none selected, unknown name).
const event_data_t* current_event_record();
// The catalogue record of the current cup, or null.
const cup_data_t* current_cup_record();

// Whether the current cup was complete for the current player at the current difficulty.
bool is_current_cup_complete();
// Whether the current race is the last race of the current cup.
bool is_current_race_last_race_in_cup();
// The outcome of the local player's finish in the current race at the current difficulty.
bool was_current_race_won(const race_finish& finish);
// Whether score beats the current player's saved result for the current race (or there is none).
bool current_player_beat_best(int score);
// Whether the current player exists in the saved games (a command-line race has none).
bool current_player_is_saved();
// Offers the current player's finish to the current race's top ten (nothing for an unsaved player).
void offer_current_high_score(const race_finish& finish);
