// The screens after a race: the race results (GAME_OVER) over the still
// animated finish scene, and the cup won screen (CUP_WON) with the trophy.
//
// The results show, per view (each half in split screen), "Race Over", the
// viewed racer's time, place or herring, score and speeds, and one result
// line saying what the race meant; a benchmark run shows its frame report
// instead. Any key, joystick button or mouse press leads on: to CUP_WON when
// the local player won the cup, else to RACE_SELECT, which applies the race
// to lives and progress. A spectator race returns by itself after five to
// six seconds; an aborted race returns on the first frame. The cup won screen
// shows the ":trophy" node the course content places in front of a fixed
// camera and leads on to RACE_SELECT.
//
// The choices (which result line, place or herring, where a key leads, when
// a spectator's results end) are plain functions below, so they are tested
// without a display; the modes themselves draw with GL.
#pragma once

// The line under the statistics.
enum class result_line { none, aborted, beat_best, won_cup, advanced, not_advanced };

// What decides the result line.
struct result_facts {
    bool aborted = false;
    bool head_to_head = false;
    bool practicing = false;
    bool cup_complete = false;  // the cup was complete before the race
    bool beat_best = false;     // the score beats the player's saved best for the race
    bool won = false;
    bool last_race_of_cup = false;
};

// The first line that applies: aborted; nothing head to head; in practice or a
// complete cup a beaten best or nothing; a won last race; a won race; a lost one.
result_line choose_result_line(const result_facts& facts);
// The language message of the line, or -1 for none.
int result_line_message(result_line line);
// Whether the statistics show the place (head to head, or opponents in the race) instead of the herring.
bool results_show_place(bool head_to_head, int opponents);
// The mode a key, button or click leads to.
int results_next_mode(bool cup_won);
// Whether a spectator's results are over: more than 5 s of animation time after the entry's whole second.
bool spectator_results_over(int entry_whole_seconds, float animation_time);

// Registers GAME_OVER and CUP_WON with their bindings.
void race_results_register();
