/*
 * Answers questions about the race in g_game. It looks up the current event and cup records in the
 * catalogue and the current player's saved progress, then hands these, with g_game's race and
 * difficulty, to the shared progression rules. Only offer_current_high_score writes anything, and
 * only for a player found in the saved name list.
 */
#include "config/current_race.h"

#include "config/game_state.h"
#include "config/save.h"

#include <algorithm>

const event_data_t* current_event_record()
{
    // Practice, or an empty event name, gives null without a lookup, so every cup question below
    // then answers false.
    if (g_game.practicing || g_game.current_event.empty()) return nullptr;
    return get_event_by_name(g_game.current_event);
}

const cup_data_t* current_cup_record()
{
    const event_data_t* event = current_event_record();
    return event ? get_event_cup_by_name(*event, g_game.current_cup) : nullptr;
}

bool is_current_cup_complete()
{
    const event_data_t* event = current_event_record();
    const cup_data_t* cup = current_cup_record();
    return event && cup && is_cup_complete(*event, *cup, get_player_progress(g_game.player_name), g_game.difficulty);
}

bool is_current_race_last_race_in_cup()
{
    const cup_data_t* cup = current_cup_record();
    return cup && is_race_last_in_cup(*cup, g_game.current_race);
}

bool was_current_race_won(const race_finish& finish)
{
    return was_race_won(g_game.current_race, g_game.difficulty, finish);
}

bool current_player_beat_best(int score)
{
    return did_player_beat_best_results(get_player_progress(g_game.player_name), g_game.current_race.name, score);
}

bool current_player_is_saved()
{
    if (g_game.player_name.empty()) return false;
    const std::vector<std::string> names = get_player_name_list();
    return std::find(names.begin(), names.end(), g_game.player_name) != names.end();
}

void offer_current_high_score(const race_finish& finish)
{
    // A race without a name is never recorded, even for a saved player.
    if (!current_player_is_saved() || g_game.current_race.name.empty()) return;
    set_high_score(g_game.player_name, g_game.current_event, g_game.current_cup, g_game.current_race.name,
                   finish.herring, finish.time, g_game.difficulty, finish.score);
}
