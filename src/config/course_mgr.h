// The course catalogue: events made of cups made of races, and the courses
// open for practice.
//
// The data scripts fill it during start-up with `zib_events` (once, all or
// nothing) and `zib_open_courses` (appends; courses parsed before an error
// stay); it then lives unchanged until exit, in script order. Records are
// plain values owned here; callers keep pointers into the lists only while
// the catalogue is not refilled (it never is outside tests). A race without
// "-name" is named after its course, so every race has a name: race names
// key saved results, high scores and practice unlocking. Progress questions
// take the player's progress record and the difficulty explicitly; a saved
// cup name the event does not know counts as no progress (warned once per run).
#pragma once

#include "config/progress.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

#include <tcl.h>

enum class race_conditions { sunny = 0, cloudy = 1, night = 2 };

// One race of a cup. Requirement and opponent triples are indexed by difficulty 0..2.
struct race_data_t {
    std::string course;       // directory under courses/
    std::string name;         // shown in menus; the key of results and unlocking
    std::string description;  // empty when none
    std::array<int, 3> herring_req{};
    std::array<float, 3> time_req{};
    std::array<int, 3> score_req{};
    float par_time = 120;
    bool mirrored = false;
    race_conditions conditions = race_conditions::sunny;
    bool windy = false;
    bool snowing = false;
    std::array<int, 3> opponents{};
};

struct cup_data_t {
    std::string name;  // also the texture binding of its icon
    std::vector<race_data_t> races;
};

struct event_data_t {
    std::string name;  // also the texture binding of its icon
    std::vector<cup_data_t> cups;
};

struct open_course_data_t {
    std::string course;
    std::string name;
    std::string description;
    float par_time = 120;
    bool open = false;  // as computed by the last compute_open_courses
};

// Empties the catalogue (start-up, and tests between cases).
void init_course_manager();

// Creates zib_open_courses, zib_events and zib_get_race_conditions.
void register_course_manager_callbacks(Tcl_Interp* interp);

// A number as a whole score: truncated toward zero, saturated at the int
// range, 0 for NaN (script values and long par times must not overflow).
int whole_score(double value);

// "sunny", "cloudy" or "night".
const char* race_conditions_name(race_conditions conditions);

// The events in script order.
const std::vector<event_data_t>& get_events_list();
// The event with this name, or null.
const event_data_t* get_event_by_name(const std::string& name);
// The event's cup with this name, or null.
const cup_data_t* get_event_cup_by_name(const event_data_t& event, const std::string& name);
// The practice courses in script order, with their open flags as last computed.
const std::vector<open_course_data_t>& get_open_courses_list();

// The first race (over all events and cups) raced on this course directory, or null.
const race_data_t* find_race_on_course(const std::string& course);

// What the start-up refuses to run without: a sentence naming the first
// missing list (events, cups, races, open courses), or "" when complete.
std::string course_catalogue_problem();

// The last cup of the event the player completed at this difficulty, or null.
const cup_data_t* get_last_complete_cup_for_event(const event_data_t& event, const player_progress& progress,
                                                  int difficulty);
// True when the last completed cup is this cup or comes after it.
bool is_cup_complete(const event_data_t& event, const cup_data_t& cup, const player_progress& progress,
                     int difficulty);
// True for the cup right after the last completed one (the first cup when none is).
bool is_cup_first_incomplete_cup(const event_data_t& event, const cup_data_t& cup,
                                 const player_progress& progress, int difficulty);
// True when the event's last cup is completed.
bool is_event_completed(const event_data_t& event, const player_progress& progress, int difficulty);
// Position of b minus position of a in the cup's race list (0 when either is not in it).
int compare_race_positions(const cup_data_t& cup, const race_data_t& a, const race_data_t& b);

// Recomputes the open flags of the practice courses for this player: a course
// is open when a race of the same name is in a cup of some event up to the
// first cup not completed at any difficulty. Race selection calls it on entry.
void compute_open_courses(const player_progress& progress);
