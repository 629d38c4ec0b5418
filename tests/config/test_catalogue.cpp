// The course catalogue as the data scripts use it: zib_events,
// zib_open_courses and zib_get_race_conditions through Tcl, their messages,
// what stays after a failure, and the progress questions the menus ask.
#include "config/hooks.h"
#include "config/course_mgr.h"
#include "config/game_state.h"
#include "support/tcl_harness.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Tests the course catalogue through the Tcl commands zib_events, zib_open_courses and
// zib_get_race_conditions, and the progress queries the menus use. Each error test checks the
// exact error text, which is the message followed by its usage line. A failed zib_events leaves no
// events, while a failed zib_open_courses keeps the courses before the bad entry. The fixture
// registers the commands on the shared interpreter, defines helper procs, resets the course
// manager and clears the config hooks. Teardown does the same and also clears the current race.
// Progress adds one event, Tour, with cups A, B and C, and four practice courses.
const char* const k_events_usage = "\nUsage: zib_events { list of event data }";
const char* const k_open_usage = "\nUsage: zib_open_courses { list of open courses }";

// Helpers wrapping one race or cup into a whole catalogue, so each row shows only what it is about.
const char* const k_procs = R"(
proc race_event {race} { list [list -name E -icon i -cups [list [list -name C -icon i -races [list $race]]]] }
proc cup_event {cup} { list [list -name E -icon i -cups [list $cup]] }
set ::req {-herring {1 2 3} -time {60 50 40} -score {0 100 200}}
)";

struct Catalogue : ::testing::Test {
    void SetUp() override
    {
        Tcl_Interp* ip = zv_test::objsys_interp();
        register_course_manager_callbacks(ip);
        ASSERT_TRUE(zv_test::eval(k_procs).ok);
        // Resets the course manager, so every test starts without events or open courses.
        init_course_manager();
        config_set_hooks({});
    }
    void TearDown() override
    {
        init_course_manager();
        config_set_hooks({});
        // The current race is cleared because the values test sets it to a catalogue race.
        g_game.current_race = race_data_t{};
    }
};

struct error_row {
    const char* script;
    std::string message;  // the whole error result
};

// before is stderr-style text that comes ahead of the prefix, such as "Expected a tuple of 3
// integers.\n" for a bad tuple. The usage line is always appended.
std::string events_error(const std::string& message, const std::string& before = "")
{
    return before + "Error in call to zib_events: " + message + k_events_usage;
}

TEST_F(Catalogue, BadDataGivesItsMessageAndLeavesNoEvents)
{
    const std::vector<error_row> rows = {
        // Commands themselves.
        {"zib_events", events_error("Incorrect number of arguments")},
        {"zib_events \"\\{\"", events_error("Argument is not a list")},
        {"zib_events [list \"\\{x\"]", events_error("event data is not a list")},
        // Race data: values.
        {"zib_events [race_event \"-course c $req -name\"]", events_error("No data supplied for -name in race data")},
        {"zib_events [race_event \"$req -course\"]", events_error("No data supplied for -course in race data")},
        {"zib_events [race_event \"-course c $req -snowing\"]",
         events_error("No data supplied for -snowing in race data")},
        {"zib_events [race_event \"-course c $req -bogus 1\"]",
         events_error("unrecognized option `-bogus' in race data")},
        {"zib_events [race_event \"-course c $req -herring {1 2}\"]",
         events_error("Value for -herring is not a list or has the wrong number of elements",
                      "Expected a tuple of 3 integers.\n")},
        {"zib_events [race_event \"-course c $req -opponents {1 2 3 4}\"]",
         events_error("Value for -opponents is not a list or has the wrong number of elements",
                      "Expected a tuple of 3 integers.\n")},
        {"zib_events [race_event \"-course c $req -time {1 x 3}\"]",
         events_error("Value for -time is not a list or hsa the wrong number of elements",
                      "Expected a tuple of 3 doubles.\n")},
        {"zib_events [race_event \"-course c $req -score 5\"]",
         events_error("Value for -score is not a list or has the wrong number of elements",
                      "Expected a tuple of 3 doubles.\n")},
        {"zib_events [race_event \"-course c $req -conditions foggy\"]",
         events_error("Invalid value for -conditions in race data")},
        {"zib_events [race_event \"-course c $req -par_time soon\"]", events_error("Value for -par_time is not valid")},
        {"zib_events [race_event \"-course c $req -par_time 1e40\"]", events_error("Value for -par_time is not valid")},
        // Race data: structure and completeness.
        {"zib_events [race_event \"\\{bad\"]", events_error("race data is not a list")},
        {"zib_events [race_event \"-name n $req\"]", events_error("No course specified in race data")},
        {"zib_events [race_event \"-course c -herring {1 2 3} -time {1 2 3}\"]",
         events_error("Must specify requirement for herring, time, and score.")},
        // Cup data.
        {"zib_events [cup_event [list -name C -icon i -races \"\\{bad\"]]",
         events_error("Race data is not a list in event data")},
        {"zib_events [cup_event {-name C -icon i -races {} -colour red}]",
         events_error("Unrecognized argument `-colour'")},
        {"zib_events [cup_event {-icon i -races {} -name}]", events_error("No data supplied for -name in cup data")},
        {"zib_events [cup_event [list -icon i -races [list \"-course c $req\"]]]",
         events_error("Must specify a name in cup data")},
        {"zib_events [cup_event [list -name C -races [list \"-course c $req\"]]]",
         events_error("Must specify an icon texture in cup data")},
        {"zib_events [cup_event {-name C -icon i}]", events_error("Must specify a race list in cup data")},
        // An empty race list would leave the menus without a first race.
        {"zib_events [cup_event {-name C -icon i -races {}}]", events_error("Must specify a race list in cup data")},
        // Event data.
        {"zib_events [list [list -name E -icon i -cups \"\\{bad\"]]",
         events_error("Cup data is not a list in event data")},
        {"zib_events [list [list -name E -icon i -cups [list \"\\{bad\"]]]", events_error("cup data is not a list")},
        {"zib_events {{-name E -icon i -cups {} -when now}}", events_error("Unrecognized argument `-when'")},
        {"zib_events {{-name E -icon i -cups}}", events_error("No data supplied for -cups in event data")},
        {"zib_events {{-icon i -cups {}}}", events_error("Must specify a name in event data")},
        {"zib_events {{-name E -cups {}}}", events_error("Must specify an icon texture in event data")},
        {"zib_events {{-name E -icon i -cups {}}}", events_error("Must specify a cup list in event data")},
        // The third command.
        {"zib_get_race_conditions now",
         "Error in call to zib_get_race_conditions: Incorrect number of arguments\nUsage: zib_get_race_conditions"},
    };
    for (const error_row& row : rows) {
        SCOPED_TRACE(row.script);
        // A good first event must not survive a failure in a later one.
        std::string script = std::string(row.script);
        // "zib_events " is 11 characters long, so substr(11) keeps the bracketed argument. For
        // example, "zib_events [cup_event {-name C -icon i}]" becomes "zib_events [concat
        // [race_event \"-course ok $req\"] [cup_event {-name C -icon i}]]". Rows not starting with
        // "zib_events [" run unchanged.
        if (script.rfind("zib_events [", 0) == 0)
            script = "zib_events [concat [race_event \"-course ok $req\"] " + script.substr(11) + "]";
        zv_test::TclResult r = zv_test::eval(script);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.text, row.message);
        // Checked after every row, so no row may leave events behind, including the good one put
        // in front of it.
        EXPECT_TRUE(get_events_list().empty());
    }
}

TEST_F(Catalogue, OpenCourseMessagesKeepEarlierCourses)
{
    const std::vector<error_row> rows = {
        {"zib_open_courses a b", "Wrong number of arguments"},
        {"zib_open_courses \"\\{\"", "Argument is not a list"},
        {"zib_open_courses [list {-course a -name A} \"\\{\"]", "open course data is not a list"},
        {"zib_open_courses {{-course a -name A} {-course b}}", "No name specified in open course data"},
        {"zib_open_courses {{-course a -name A} {-name B}}", "No course specified in open course data"},
        {"zib_open_courses {{-course a -name A} {-course b -name B -par_time x}}",
         "Invalid value for -par_time in open course data"},
        {"zib_open_courses {{-course a -name A} {-course b -name B -laps 3}}",
         "unrecognized option `-laps' in open course data"},
        {"zib_open_courses {{-course a -name A} {-course b -name B -description}}",
         "No data supplied for -description in open course data"},
    };
    // Open courses build up across calls. Each row whose script includes course a adds one before
    // failing, so the expected count runs 0, 0, 1, 2 … 6, and the last stored course is A.
    size_t expected = 0;
    for (const error_row& row : rows) {
        SCOPED_TRACE(row.script);
        zv_test::TclResult r = zv_test::eval(row.script);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.text, "Error in call to zib_open_courses: " + row.message + k_open_usage);
        // The courses before the bad one stay.
        if (std::string(row.script).find("-course a -name A") != std::string::npos) ++expected;
        ASSERT_EQ(get_open_courses_list().size(), expected);
    }
    EXPECT_EQ(get_open_courses_list().back().name, "A");
}

TEST_F(Catalogue, ValuesAsTheScriptsMeanThem)
{
    std::vector<std::pair<std::string, std::string>> bound;
    // The hook records each icon binding as a (name, texture) pair.
    config_set_hooks({.bind_icon = [&](const char* b, const char* t) { bound.emplace_back(b, t); }});
    testing::internal::CaptureStderr();
    zv_test::TclResult r = zv_test::eval(R"(zib_events {
        {-name "Frost Tour" -icon ev_frost -cups {
            {-name "Powder Cup" -icon cup_powder -races {
                {-course one -name "Race One" -description "First." -herring {1 2 3} -time {90 80 70.5}
                 -score {1.9 2000.7 -3.5} -par_time 80 -mirrored Yes -windy YES -snowing yes
                 -conditions NIGHT -opponents {0 1 3}}
                {-course two -herring {1 1 1} -time {1 1 1} -score {0 0 0} -mirrored true -windy 1
                 -snowing on -conditions Cloudy}
                {-course three -name "A race name that is much too long for saves" -herring {0 0 0}
                 -time {1 1 1} -score {1e20 -1e20 0}}}}}}}
        zib_open_courses {{-course one -name "Race One" -par_time}}
        zib_get_race_conditions)");
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(r.ok) << r.text;
    // The condition defaults to sunny while no race is selected.
    EXPECT_EQ(r.text, "sunny");  // no race selected yet

    ASSERT_EQ(get_events_list().size(), 1u);
    const cup_data_t& cup = get_events_list()[0].cups.at(0);
    ASSERT_EQ(cup.races.size(), 3u);
    const race_data_t& one = cup.races[0];
    EXPECT_EQ(one.description, "First.");
    EXPECT_EQ(one.herring_req, (std::array<int, 3>{1, 2, 3}));
    EXPECT_FLOAT_EQ(one.time_req[2], 70.5f);
    // Each score is truncated toward zero: 1.9 → 1, 2000.7 → 2000 and -3.5 → -3.
    EXPECT_EQ(one.score_req, (std::array<int, 3>{1, 2000, -3}));  // truncated like the integer score
    EXPECT_FLOAT_EQ(one.par_time, 80);
    EXPECT_TRUE(one.mirrored && one.windy && one.snowing);
    EXPECT_EQ(one.conditions, race_conditions::night);
    EXPECT_EQ(one.opponents, (std::array<int, 3>{0, 1, 3}));

    // 1e20 and -1e20 are clamped to the int limits instead of overflowing.
    EXPECT_EQ(cup.races[2].score_req, (std::array<int, 3>{2147483647, -2147483647 - 1, 0}));  // saturated

    const race_data_t& two = cup.races[1];
    EXPECT_EQ(two.name, "two");  // a nameless race goes by its course
    EXPECT_FALSE(two.mirrored || two.windy || two.snowing);  // only "yes" is true
    EXPECT_EQ(two.conditions, race_conditions::cloudy);
    EXPECT_EQ(two.opponents, (std::array<int, 3>{0, 0, 0}));
    // A race without -par_time gets 120.
    EXPECT_FLOAT_EQ(two.par_time, 120);

    // In open course data a missing -par_time value only warns and falls back to 120, whereas a
    // missing race option is an error.
    EXPECT_NE(err.find("No data supplied for -par_time in open course data.  Using 120 seconds."), std::string::npos)
        << err;
    // An overlong race name is still accepted, and a warning naming it is printed.
    EXPECT_NE(err.find("A race name that is much too long for saves"), std::string::npos) << err;
    ASSERT_EQ(get_open_courses_list().size(), 1u);
    EXPECT_FLOAT_EQ(get_open_courses_list()[0].par_time, 120);

    // Icons are bound under the cup's and the event's names.
    EXPECT_EQ(bound, (std::vector<std::pair<std::string, std::string>>{{"Powder Cup", "cup_powder"},
                                                                       {"Frost Tour", "ev_frost"}}));

    g_game.current_race = cup.races[0];
    EXPECT_EQ(zv_test::eval("zib_get_race_conditions").text, "night");
    // The result points into the stored catalogue, and an unknown course gives nullptr.
    EXPECT_EQ(find_race_on_course("two"), &cup.races[1]);
    EXPECT_EQ(find_race_on_course("nowhere"), nullptr);
}

TEST_F(Catalogue, EventsAreDefinedOnce)
{
    // An empty first call defines nothing, so it does not count.
    ASSERT_TRUE(zv_test::eval("zib_events {}").ok);
    ASSERT_TRUE(zv_test::eval("zib_events [race_event \"-course first $req\"]").ok);
    zv_test::TclResult r = zv_test::eval("zib_events [race_event \"-course second $req\"]");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.text, events_error("zib_events has already been called; it can only be called once."));
    ASSERT_EQ(get_events_list().size(), 1u);
    EXPECT_EQ(get_events_list()[0].cups[0].races[0].course, "first");
}

TEST_F(Catalogue, StartUpRefusesAnEmptyCatalogue)
{
    // Reports the first missing part, events before practice courses, and becomes empty once both
    // are defined.
    EXPECT_NE(course_catalogue_problem().find("no events (zib_events)"), std::string::npos);
    ASSERT_TRUE(zv_test::eval("zib_events [race_event \"-course c $req\"]").ok);
    EXPECT_NE(course_catalogue_problem().find("no practice courses (zib_open_courses)"), std::string::npos);
    ASSERT_TRUE(zv_test::eval("zib_open_courses {{-course c -name c}}").ok);
    EXPECT_EQ(course_catalogue_problem(), "");
}

// An event of three cups of three races each: races a1..a3, b1..b3, c1..c3.
class Progress : public Catalogue {
protected:
    void SetUp() override
    {
        Catalogue::SetUp();
        // races builds prefix1..3, each with the shared requirements. Course x is a practice
        // course that belongs to no cup.
        ASSERT_TRUE(zv_test::eval(R"(
            proc races {prefix} {
                set out {}
                foreach n {1 2 3} { lappend out [list -course $prefix$n -name $prefix$n {*}$::req] }
                return $out
            }
            zib_events [list [list -name Tour -icon i -cups [list \
                [list -name A -icon i -races [races a]] [list -name B -icon i -races [races b]] \
                [list -name C -icon i -races [races c]]]]]
            zib_open_courses {{-course a1 -name a1} {-course b2 -name b2} {-course c3 -name c3}
                              {-course x -name "not raced"}})")
                        .ok);
        event = get_event_by_name("Tour");
        ASSERT_NE(event, nullptr);
    }
    // at() throws for an index other than 0..2.
    const cup_data_t& cup(int i) { return event->cups.at(size_t(i)); }
    const event_data_t* event = nullptr;
};

TEST_F(Progress, CupsCompleteFirstIncompleteAndEventCompleted)
{
    struct row {
        const char* completed;  // last completed cup at difficulty 1, "" none
        bool complete[3];
        bool first_incomplete[3];
        bool event_done;
    };
    // The last completed cup at difficulty 1 makes it and every earlier cup complete, and the next
    // cup the first incomplete one. After C no cup is first incomplete and the event is completed.
    const row rows[] = {
        {"", {false, false, false}, {true, false, false}, false},
        {"A", {true, false, false}, {false, true, false}, false},
        {"B", {true, true, false}, {false, false, true}, false},
        {"C", {true, true, true}, {false, false, false}, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.completed);
        player_progress progress;
        if (*r.completed) progress.set_last_completed_cup("Tour", 1, r.completed);
        // C is marked done at difficulty 2 in every row, yet the results follow difficulty 1 only.
        progress.set_last_completed_cup("Tour", 2, "C");  // other levels do not count
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(is_cup_complete(*event, cup(i), progress, 1), r.complete[i]) << i;
            EXPECT_EQ(is_cup_first_incomplete_cup(*event, cup(i), progress, 1), r.first_incomplete[i]) << i;
        }
        EXPECT_EQ(is_event_completed(*event, progress, 1), r.event_done);
        const cup_data_t* last = get_last_complete_cup_for_event(*event, progress, 1);
        EXPECT_EQ(last ? last->name : "", r.completed);
    }
}

TEST_F(Progress, AnUnknownSavedCupCountsAsNoneAndWarnsOnce)
{
    player_progress progress;
    progress.set_last_completed_cup("Tour", 0, "Vanished Cup");
    testing::internal::CaptureStderr();
    // An unknown saved cup counts as no cup completed, so cup A is the first incomplete one.
    EXPECT_EQ(get_last_complete_cup_for_event(*event, progress, 0), nullptr);
    EXPECT_FALSE(is_cup_complete(*event, cup(0), progress, 0));
    EXPECT_TRUE(is_cup_first_incomplete_cup(*event, cup(0), progress, 0));
    std::string err = testing::internal::GetCapturedStderr();
    const std::string warning = "Couldn't find saved cup `Vanished Cup'";
    ASSERT_NE(err.find(warning), std::string::npos) << err;
    // A second search starting just past the first match finds nothing, so the three calls warned
    // only once.
    EXPECT_EQ(err.find(warning, err.find(warning) + 1), std::string::npos) << err;
}

TEST_F(Progress, PracticeOpensCoursesUpToTheFirstIncompleteCup)
{
    struct row {
        const char* name;
        std::vector<std::pair<int, const char*>> completed;  // (difficulty, cup)
        bool open[4];  // a1, b2, c3, "not raced"
    };
    // A course opens if it belongs to a cup up to and including the first incomplete one. Course
    // a1 in A is always open, b2 needs A done, and c3 needs B done at any level. Course x never
    // opens because no cup contains it.
    const std::vector<row> rows = {
        {"nothing completed", {}, {true, false, false, false}},
        {"first cup on easy", {{0, "A"}}, {true, true, false, false}},
        // The furthest cup over all levels counts.
        {"A on easy, B on hard", {{0, "A"}, {2, "B"}}, {true, true, true, false}},
        {"everything", {{1, "C"}}, {true, true, true, false}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        player_progress progress;
        for (const auto& [level, name] : r.completed) progress.set_last_completed_cup("Tour", level, name);
        // Recomputes the open flags in place on the stored list, so every row overwrites the flags
        // set by the previous one.
        compute_open_courses(progress);
        const auto& courses = get_open_courses_list();
        for (int i = 0; i < 4; ++i) EXPECT_EQ(courses[size_t(i)].open, r.open[i]) << courses[size_t(i)].name;
    }
}

TEST_F(Progress, RacePositionsWithinACup)
{
    const cup_data_t& a = cup(0);
    // The result is the second race's index minus the first's: 2 - 0 = 2. A race from another cup
    // gives 0.
    EXPECT_EQ(compare_race_positions(a, a.races[0], a.races[2]), 2);
    EXPECT_EQ(compare_race_positions(a, a.races[2], a.races[0]), -2);
    EXPECT_EQ(compare_race_positions(a, a.races[1], a.races[1]), 0);
    EXPECT_EQ(compare_race_positions(a, a.races[0], cup(1).races[0]), 0);  // not in this cup
}

}  // namespace
