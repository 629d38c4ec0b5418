// One player's progress: what the saved games keep for a player.
//
// For every event the last cup the player completed at each difficulty level
// (0 easy, 1 normal, 2 hard; absent when none), and the best result of every
// race, keyed by race name and shared by all difficulties. The saved-game
// files are read into and written from this record; the progression rules
// (game_logic.h) and the catalogue's progress queries (course_mgr.h) read and
// change it and nothing else, so they can be tested without files.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>

// A race's recorded result.
struct race_result_t {
    float time = 0;   // finishing time, seconds
    int herring = 0;
    int score = 0;
};

struct player_progress {
    // event name -> last completed cup name per difficulty level
    std::map<std::string, std::array<std::optional<std::string>, 3>> last_completed_cups;
    // race name -> best result
    std::map<std::string, race_result_t> race_results;

    // The last cup completed in the event at the level, or null when none (or the level is out of range).
    const std::string* last_completed_cup(const std::string& event, int difficulty) const
    {
        auto it = last_completed_cups.find(event);
        if (it == last_completed_cups.end() || difficulty < 0 || difficulty > 2 || !it->second[difficulty])
            return nullptr;
        return &*it->second[difficulty];
    }

    // Records the cup as the last completed one of the event at the level (0..2).
    void set_last_completed_cup(const std::string& event, int difficulty, const std::string& cup)
    {
        if (difficulty >= 0 && difficulty <= 2) last_completed_cups[event][difficulty] = cup;
    }

    // The saved result of the race, or null.
    const race_result_t* race_result(const std::string& race) const
    {
        auto it = race_results.find(race);
        return it == race_results.end() ? nullptr : &it->second;
    }
};
