/*
 * Builds the course catalogue from Tcl data scripts and answers questions about it. The zib_events
 * and zib_open_courses commands split their argument into words and read each record with
 * walk_options, which feeds "-option value" pairs to a per-record handler and turns unknown
 * options, bad values and trailing options into one message. Cups and events share parse_group,
 * which calls parse_race or parse_cup on each member. Parsed records go into the file-level lists
 * g_events and g_open_courses, which the getters expose by reference. Progress questions reduce to
 * indices: completed_cup_index turns the saved name of the last completed cup into a position in
 * the event, and the cup and race lookups compare positions against it.
 */
#include "config/course_mgr.h"
#include "config/hooks.h"

#include "config/game_state.h"
#include "core/error_util.h"
#include "core/script_command.h"
#include "objsys/tcl_util.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <strings.h>

namespace {

// Filled by zib_events and emptied again when any event fails to parse, so a failed call leaves no
// events at all.
std::vector<event_data_t> g_events;
// Appended by each zib_open_courses call; the open flags of its records change only in
// compute_open_courses.
std::vector<open_course_data_t> g_open_courses;
// Set by the first unknown saved cup name, so completed_cup_index warns once until
// init_course_manager clears it.
bool g_warned_unknown_cup = false;

// Saved-game files keep names in 40-byte fields, terminator included.
constexpr size_t k_max_saved_name = 39;

// The words of a Tcl list, or nothing when text is not a list.
std::optional<std::vector<Tcl_Obj*>> list_words(Tcl_Obj* text)
{
    int count = 0;
    Tcl_Obj** items = nullptr;
    // With a null interpreter a text that is not a list leaves no message in any result; every
    // caller writes its own message instead.
    if (Tcl_ListObjGetElements(nullptr, text, &count, &items) != TCL_OK) return std::nullopt;
    return std::vector<Tcl_Obj*>(items, items + count);
}

// A number of seconds that fits the float it is kept in.
bool read_seconds(Tcl_Obj* word, double* seconds)
{
    // Rejects NaN, infinities and magnitudes a float cannot hold, so the later float conversion
    // cannot overflow: 1e39 fails while 3600 passes.
    return Tcl_GetDoubleFromObj(nullptr, word, seconds) == TCL_OK && std::isfinite(*seconds) &&
           std::fabs(*seconds) <= double(std::numeric_limits<float>::max());
}

// Only the word "yes" (any case) is true.
bool yes(Tcl_Obj* word) { return strcasecmp(Tcl_GetString(word), "yes") == 0; }

void warn_long_name(const std::string& name, const char* kind)
{
    // Only warns, so the record still loads: a 39-byte name passes silently and a 40-byte one is
    // reported.
    if (name.size() > k_max_saved_name)
        print_warning(10, "%s name `%s' is longer than %d bytes; saved games would not find it again", kind,
                      name.c_str(), int(k_max_saved_name));
}

// Walks "-option value" pairs. handle(option, value) returns "" when it took
// the pair, a message on a bad value, or nullopt for an unknown option;
// missing(option) gives the message for an option without a value (empty:
// the option is skipped).
template <class Handle, class Missing>
std::string walk_options(const std::vector<Tcl_Obj*>& words, Handle handle, Missing missing,
                         const std::string& unknown_prefix, const std::string& unknown_suffix)
{
    // Words are read in pairs, so i always lands on an option word; with five words i takes 0, 2
    // and 4, and the fifth word is an option with no value.
    for (size_t i = 0; i < words.size(); i += 2) {
        std::string option = Tcl_GetString(words[i]);
        // For a trailing option, known ones get missing's message or are skipped when it is empty,
        // and unknown ones get the same unknown-option message as a paired one.
        if (i + 1 >= words.size()) {
            std::optional<std::string> message = missing(option);
            if (!message) return unknown_prefix + option + unknown_suffix;
            if (message->empty()) continue;
            return *message;
        }
        // The first bad value ends the walk, so later pairs are never read; a repeated option is
        // handled again and its last value wins.
        std::optional<std::string> result = handle(option, words[i + 1]);
        if (!result) return unknown_prefix + option + unknown_suffix;
        if (!result->empty()) return *result;
    }
    return "";
}

bool is_one_of(const std::string& option, std::initializer_list<const char*> options)
{
    return std::any_of(options.begin(), options.end(), [&](const char* o) { return option == o; });
}

std::string parse_race(Tcl_Interp* interp, Tcl_Obj* data, race_data_t& race)
{
    auto words = list_words(data);
    if (!words) return "race data is not a list";
    // Flags for the options checked after the walk; any option not given keeps the race_data_t
    // default.
    bool have_course = false, have_name = false, have_herring = false, have_time = false, have_score = false;
    auto handle = [&](const std::string& option, Tcl_Obj* value) -> std::optional<std::string> {
        const char* text = Tcl_GetString(value);
        if (option == "-course") {
            race.course = text;
            have_course = true;
        } else if (option == "-name") {
            race.name = text;
            have_name = true;
        } else if (option == "-description") {
            race.description = text;
        } else if (option == "-herring") {
            // A failure may leave the tuple helper's explanation in the interpreter result, which
            // command_error then appends to.
            if (!get_tcl_int_tuple(interp, text, race.herring_req.data(), 3))
                return "Value for -herring is not a list or has the wrong number of elements";
            have_herring = true;
        } else if (option == "-opponents") {
            if (!get_tcl_int_tuple(interp, text, race.opponents.data(), 3))
                return "Value for -opponents is not a list or has the wrong number of elements";
        } else if (option == "-time") {
            if (!get_tcl_tuple(interp, text, race.time_req.data(), 3))
                return "Value for -time is not a list or hsa the wrong number of elements";
            have_time = true;
        } else if (option == "-par_time") {
            double par = 0;
            // Read as a double first so read_seconds can refuse values that the float field could
            // not hold.
            if (!read_seconds(value, &par)) return "Value for -par_time is not valid";
            race.par_time = float(par);
        } else if (option == "-score") {
            float score[3];
            if (!get_tcl_tuple(interp, text, score, 3))
                return "Value for -score is not a list or has the wrong number of elements";
            // The score is an integer; requirements given with fractions truncate to it.
            for (int k = 0; k < 3; ++k) race.score_req[k] = whole_score(score[k]);
            have_score = true;
        } else if (option == "-mirrored") {
            // Any word but "yes", "no" and typos included, leaves the flag false without an error.
            race.mirrored = yes(value);
        } else if (option == "-conditions") {
            // Matching ignores case; an unknown word fails the whole race instead of falling back
            // to sunny.
            if (strcasecmp(text, "sunny") == 0) race.conditions = race_conditions::sunny;
            else if (strcasecmp(text, "cloudy") == 0) race.conditions = race_conditions::cloudy;
            else if (strcasecmp(text, "night") == 0) race.conditions = race_conditions::night;
            else return "Invalid value for -conditions in race data";
        } else if (option == "-windy") {
            race.windy = yes(value);
        } else if (option == "-snowing") {
            race.snowing = yes(value);
        } else {
            // nullopt tells walk_options the option is unknown, so it builds the
            // unrecognized-option message itself.
            return std::nullopt;
        }
        return "";
    };
    auto missing = [](const std::string& option) -> std::optional<std::string> {
        // Only these options give a missing-value error, so this list must match the handler's
        // options; an unknown trailing option falls through to the unknown-option message.
        if (!is_one_of(option, {"-course", "-name", "-description", "-herring", "-opponents", "-time", "-par_time",
                                "-score", "-mirrored", "-conditions", "-windy", "-snowing"}))
            return std::nullopt;
        return "No data supplied for " + option + " in race data";
    };
    std::string error = walk_options(*words, handle, missing, "unrecognized option `", "' in race data");
    if (!error.empty()) return error;
    // Checked only after the walk, so the options may come in any order.
    if (!have_course) return "No course specified in race data";
    if (!have_herring || !have_time || !have_score) return "Must specify requirement for herring, time, and score.";
    // Results, high scores and unlocking are keyed by name: a nameless race goes by its course.
    if (!have_name) race.name = race.course;
    warn_long_name(race.name, "Race");
    return "";
}

void bind_icon(const std::string& name, const std::string& icon)
{
    // Without a bind_icon hook the icon is dropped silently; cup and event names double as the
    // names the icon is bound to.
    if (const auto& bind = config_get_hooks().bind_icon) bind(name.c_str(), icon.c_str());
}

// Cups and events have one shape: a name, an icon and a list of members
// (races or cups); only the words of their messages differ.
struct group_words {
    const char* kind;         // "cup", "event"
    const char* capitalised;  // "Cup", "Event"
    const char* list_option;  // "-races", "-cups"
    const char* member;       // "race", "cup"
    const char* Member;       // "Race", "Cup"
};

template <class Member, class ParseMember>
std::string parse_group(Tcl_Obj* data, const group_words& w, std::string& name, std::vector<Member>& members,
                        ParseMember parse_member)
{
    // Suffix shared by the messages below, " in cup data" or " in event data".
    const std::string in = std::string(" in ") + w.kind + " data";
    auto words = list_words(data);
    if (!words) return std::string(w.kind) + " data is not a list";
    bool have_name = false, have_icon = false, have_members = false;
    std::string icon;
    auto handle = [&](const std::string& option, Tcl_Obj* value) -> std::optional<std::string> {
        if (option == "-name") {
            name = Tcl_GetString(value);
            have_name = true;
        } else if (option == "-icon") {
            icon = Tcl_GetString(value);
            have_icon = true;
        } else if (option == w.list_option) {
            auto items = list_words(value);
            if (!items) return std::string(w.Member) + " data is not a list in event data";
            // A repeated list option clears the members first, so only the last list is kept.
            members.clear();
            for (Tcl_Obj* item : *items) {
                Member member;
                // The first bad member aborts the group with that member's message unchanged, so
                // an error deep in a race reaches the command as it was written.
                std::string error = parse_member(item, member);
                if (!error.empty()) return error;
                members.push_back(std::move(member));
            }
            have_members = true;
        } else {
            return std::nullopt;
        }
        return "";
    };
    auto missing = [&](const std::string& option) -> std::optional<std::string> {
        if (!is_one_of(option, {"-name", "-icon", w.list_option})) return std::nullopt;
        return "No data supplied for " + option + in;
    };
    std::string error = walk_options(*words, handle, missing, "Unrecognized argument `", "'");
    if (!error.empty()) return error;
    if (!have_name) return "Must specify a name" + in;
    if (!have_icon) return "Must specify an icon texture" + in;
    // An empty list would leave the menus without a first or last member.
    if (!have_members || members.empty()) return std::string("Must specify a ") + w.member + " list" + in;
    // Reached only after every check passed, so a rejected group binds no icon; a later failure in
    // zib_events does not undo bindings already made.
    warn_long_name(name, w.capitalised);
    bind_icon(name, icon);
    return "";
}

std::string parse_cup(Tcl_Interp* interp, Tcl_Obj* data, cup_data_t& cup)
{
    // The group words fill the messages: a cup without -races yields "Must specify a race list in
    // cup data".
    return parse_group(data, {"cup", "Cup", "-races", "race", "Race"}, cup.name, cup.races,
                       [interp](Tcl_Obj* item, race_data_t& race) { return parse_race(interp, item, race); });
}

std::string parse_event(Tcl_Interp* interp, Tcl_Obj* data, event_data_t& event)
{
    // Each cup of the -cups list goes through parse_cup, which parses its races in turn, so one
    // event call checks its whole tree.
    return parse_group(data, {"event", "Event", "-cups", "cup", "Cup"}, event.name, event.cups,
                       [interp](Tcl_Obj* item, cup_data_t& cup) { return parse_cup(interp, item, cup); });
}

std::string parse_open_course(Tcl_Obj* data, open_course_data_t& course)
{
    auto words = list_words(data);
    if (!words) return "open course data is not a list";
    bool have_course = false, have_name = false;
    auto handle = [&](const std::string& option, Tcl_Obj* value) -> std::optional<std::string> {
        if (option == "-course") {
            course.course = Tcl_GetString(value);
            have_course = true;
        } else if (option == "-name") {
            course.name = Tcl_GetString(value);
            have_name = true;
        } else if (option == "-description") {
            course.description = Tcl_GetString(value);
        } else if (option == "-par_time") {
            double par = 0;
            if (!read_seconds(value, &par)) return "Invalid value for -par_time in open course data";
            course.par_time = float(par);
        } else {
            return std::nullopt;
        }
        return "";
    };
    auto missing = [&](const std::string& option) -> std::optional<std::string> {
        // A trailing -par_time without a value is not an error: it warns and keeps the default of
        // a fresh record, 120 seconds.
        if (option == "-par_time") {
            print_warning(100, "No data supplied for -par_time in open course data.  Using %g seconds.",
                          double(open_course_data_t{}.par_time));
            return "";
        }
        if (!is_one_of(option, {"-course", "-name", "-description"})) return std::nullopt;
        return "No data supplied for " + option + " in open course data";
    };
    std::string error = walk_options(*words, handle, missing, "unrecognized option `", "' in open course data");
    if (!error.empty()) return error;
    if (!have_course) return "No course specified in open course data";
    if (!have_name) return "No name specified in open course data";
    warn_long_name(course.name, "Course");
    return "";
}

// Appends "Error in call to <command>: <message>\n<usage>" to the result (which
// may already hold a tuple helper's explanation) and fails.
int command_error(Tcl_Interp* interp, const char* command, const std::string& message, const char* usage)
{
    // The null pointer ends Tcl_AppendResult's variable argument list.
    Tcl_AppendResult(interp, "Error in call to ", command, ": ", message.c_str(), "\n", usage,
                     static_cast<char*>(nullptr));
    return TCL_ERROR;
}

#define ZV_EVENTS_USAGE "Usage: zib_events { list of event data }"
#define ZV_OPEN_COURSES_USAGE "Usage: zib_open_courses { list of open courses }"

int zib_events_cb(const script_command&, Tcl_Interp* interp, int, Tcl_Obj* const objv[])
{
    const char* usage = ZV_EVENTS_USAGE;
    // Cleared before parsing, so a tuple helper's explanation added later survives into the error
    // message.
    Tcl_ResetResult(interp);
    auto items = list_words(objv[1]);
    if (!items) return command_error(interp, "zib_events", "Argument is not a list", usage);
    // The guard tests for stored events, so after a failed call or one with an empty list another
    // call is still accepted.
    if (!g_events.empty())
        return command_error(interp, "zib_events", "zib_events has already been called; it can only be called once.",
                             usage);
    for (Tcl_Obj* item : *items) {
        event_data_t event;
        std::string error = parse_event(interp, item, event);
        if (!error.empty()) {
            // All or nothing: events parsed before the failing one are discarded too.
            g_events.clear();
            return command_error(interp, "zib_events", error, usage);
        }
        g_events.push_back(std::move(event));
    }
    return TCL_OK;
}

int zib_open_courses_cb(const script_command&, Tcl_Interp* interp, int, Tcl_Obj* const objv[])
{
    const char* usage = ZV_OPEN_COURSES_USAGE;
    Tcl_ResetResult(interp);
    auto items = list_words(objv[1]);
    if (!items) return command_error(interp, "zib_open_courses", "Argument is not a list", usage);
    for (Tcl_Obj* item : *items) {
        open_course_data_t course;
        std::string error = parse_open_course(item, course);
        // No rollback here: courses appended before the bad one stay in the list.
        if (!error.empty()) return command_error(interp, "zib_open_courses", error, usage);
        g_open_courses.push_back(std::move(course));
    }
    return TCL_OK;
}

int zib_get_race_conditions_cb(const script_command&, Tcl_Interp* interp, int, Tcl_Obj* const[])
{
    // Reports the conditions of the current race in the shared game state, by the same words the
    // parser accepts.
    Tcl_SetObjResult(interp, Tcl_NewStringObj(race_conditions_name(g_game.current_race.conditions), -1));
    return TCL_OK;
}

const script_command k_commands[] = {
    {"zib_open_courses", 2, 2, word_parity::any,
     "Error in call to zib_open_courses: Wrong number of arguments\n" ZV_OPEN_COURSES_USAGE, zib_open_courses_cb},
    {"zib_events", 2, 2, word_parity::any, "Error in call to zib_events: Incorrect number of arguments\n" ZV_EVENTS_USAGE,
     zib_events_cb},
    {"zib_get_race_conditions", 1, 1, word_parity::any,
     "Error in call to zib_get_race_conditions: Incorrect number of arguments\nUsage: zib_get_race_conditions",
     zib_get_race_conditions_cb},
};

// Index of the cup named by the progress record at this level; -1 for none
// or for a name the event does not hold (warned once per run).
int completed_cup_index(const event_data_t& event, const player_progress& progress, int difficulty)
{
    // The progress record keeps a cup name per event and difficulty, not an index, so it is looked
    // up here: with cups A, B, C and a saved B the result is 1.
    const std::string* saved = progress.last_completed_cup(event.name, difficulty);
    if (!saved) return -1;
    for (size_t i = 0; i < event.cups.size(); ++i)
        if (event.cups[i].name == *saved) return int(i);
    if (!g_warned_unknown_cup) {
        print_warning(10, "Couldn't find saved cup `%s'", saved->c_str());
        g_warned_unknown_cup = true;
    }
    return -1;
}

int cup_index(const event_data_t& event, const cup_data_t& cup)
{
    for (size_t i = 0; i < event.cups.size(); ++i)
        if (&event.cups[i] == &cup || event.cups[i].name == cup.name) return int(i);
    return -1;
}

int race_index(const cup_data_t& cup, const race_data_t& race)
{
    for (size_t i = 0; i < cup.races.size(); ++i)
        if (&cup.races[i] == &race || cup.races[i].name == race.name) return int(i);
    return -1;
}

} // namespace

void init_course_manager()
{
    g_events.clear();
    g_open_courses.clear();
    g_warned_unknown_cup = false;
}

void register_course_manager_callbacks(Tcl_Interp* interp)
{
    create_script_commands(interp, k_commands);
}

int whole_score(double value)
{
    if (std::isnan(value)) return 0;
    double whole = std::trunc(value);
    // Compared as doubles before converting, because converting an out-of-range double to int is
    // undefined; 1e12 gives the int maximum, -2.9 gives -2.
    if (whole >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (whole <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return int(whole);
}

const char* race_conditions_name(race_conditions conditions)
{
    switch (conditions) {
    case race_conditions::cloudy: return "cloudy";
    case race_conditions::night: return "night";
    // Any other value falls back to sunny, the enum's zero.
    default: return "sunny";
    }
}

const std::vector<event_data_t>& get_events_list() { return g_events; }

const event_data_t* get_event_by_name(const std::string& name)
{
    for (const event_data_t& event : g_events)
        if (event.name == name) return &event;
    return nullptr;
}

const cup_data_t* get_event_cup_by_name(const event_data_t& event, const std::string& name)
{
    for (const cup_data_t& cup : event.cups)
        if (cup.name == name) return &cup;
    return nullptr;
}

const std::vector<open_course_data_t>& get_open_courses_list() { return g_open_courses; }

const race_data_t* find_race_on_course(const std::string& course)
{
    // Search runs event, then cup, then race, so a course used by several races yields the first
    // in script order.
    for (const event_data_t& event : g_events)
        for (const cup_data_t& cup : event.cups)
            for (const race_data_t& race : cup.races)
                if (race.course == course) return &race;
    return nullptr;
}

std::string course_catalogue_problem()
{
    // Parsing refuses empty cup and race lists, so events imply both.
    if (g_events.empty()) return "The data scripts define no events (zib_events): there is nothing to race.";
    // Checked after events, so with both lists empty only the events sentence is returned.
    if (g_open_courses.empty())
        return "The data scripts define no practice courses (zib_open_courses): there is nothing to practise.";
    return "";
}

const cup_data_t* get_last_complete_cup_for_event(const event_data_t& event, const player_progress& progress,
                                                  int difficulty)
{
    int index = completed_cup_index(event, progress, difficulty);
    // The index comes from this event's own list, so it is always in range when not negative.
    return index < 0 ? nullptr : &event.cups[size_t(index)];
}

bool is_cup_complete(const event_data_t& event, const cup_data_t& cup, const player_progress& progress,
                     int difficulty)
{
    int last = completed_cup_index(event, progress, difficulty);
    int index = cup_index(event, cup);
    // With saved cup index 1, cups 0 and 1 are complete and cup 2 is not; no progress or an
    // unknown cup gives false.
    return last >= 0 && index >= 0 && index <= last;
}

bool is_cup_first_incomplete_cup(const event_data_t& event, const cup_data_t& cup,
                                 const player_progress& progress, int difficulty)
{
    int index = cup_index(event, cup);
    // No progress gives -1, so cup 0 is the first incomplete one; once the last cup is completed
    // no cup matches.
    return index >= 0 && index == completed_cup_index(event, progress, difficulty) + 1;
}

bool is_event_completed(const event_data_t& event, const player_progress& progress, int difficulty)
{
    // With three cups the event is completed only when the saved cup has index 2; an event without
    // cups never is.
    return !event.cups.empty() && completed_cup_index(event, progress, difficulty) == int(event.cups.size()) - 1;
}

int compare_race_positions(const cup_data_t& cup, const race_data_t& a, const race_data_t& b)
{
    int ia = race_index(cup, a), ib = race_index(cup, b);
    // Positive when a comes before b: a at 0 and b at 2 give 2.
    return ia < 0 || ib < 0 ? 0 : ib - ia;
}

void compute_open_courses(const player_progress& progress)
{
    for (open_course_data_t& course : g_open_courses) {
        course.open = false;
        for (const event_data_t& event : g_events) {
            int furthest = -1;
            // Levels 0 to 2 match the difficulty-indexed triples; the furthest progress at any
            // level decides.
            for (int level = 0; level < 3; ++level)
                furthest = std::max(furthest, completed_cup_index(event, progress, level));
            // Cups up to the first one not completed at any level.
            int last = std::min(furthest + 1, int(event.cups.size()) - 1);
            // With no progress furthest is -1 and last is 0, so the first cup's races open; with
            // three cups all done, min holds last at 2.
            for (int i = 0; i <= last && !course.open; ++i)
                for (const race_data_t& race : event.cups[size_t(i)].races)
                    if (race.name == course.name) course.open = true;
            // One event that opens the course is enough; the remaining events are not searched.
            if (course.open) break;
        }
    }
}
