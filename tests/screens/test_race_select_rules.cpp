// Race selection's and the results screen's decisions without a window:
// which race may start, the requirements / best-result panel, the hidden
// start sequence, coming back from a race (results, lives, cursor, cups,
// where the game goes next), the result line and where a key leads.
#include "platform/game_mode.h"
#include "screens/race_results.h"
#include "screens/race_select_rules.h"
#include "ui/screen_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds a race whose requirements differ at each of the three difficulty levels, so a test
// reading the wrong level shows it: at level 1 they are 5 herring, 75.5 s and 2500 points. The
// opponent count is the same at every level.
race_data_t race_named(const std::string& name, int opponents = 0)
{
    race_data_t r;
    r.course = "c";
    r.name = name;
    r.herring_req = {1, 5, 9};
    r.time_req = {90, 75.5f, 60};
    r.score_req = {100, 2500, 4000};
    r.opponents = {opponents, opponents, opponents};
    return r;
}

// Two cups of three races; the second cup's last race has an opponent.
event_data_t tour()
{
    event_data_t e;
    e.name = "Tour";
    e.cups.push_back({"Cup1", {race_named("a1"), race_named("a2"), race_named("a3")}});
    // b3 is the last race of the event's last cup, so winning it leads to CREDITS in the
    // cup-completion test rather than EVENT_SELECT.
    e.cups.push_back({"Cup2", {race_named("b1"), race_named("b2"), race_named("b3", 1)}});
    return e;
}

// The start_facts fields are, in order: practicing, course open, cup complete, lives, the race's
// index in the cup and the index of the last completed race (-1 for none). A complete cup ignores
// lives; an incomplete cup allows only the race at last completed + 1, and only with lives left:
// with last 1, index 2 may start and index 0 may not.
TEST(RaceSelectRules, StartRule)
{
    struct row {
        const char* what;
        start_facts facts;
        bool enabled;
    };
    const row rows[] = {
        {"practice, open course", {true, true, false, 0, 3, -1}, true},
        {"practice, closed course", {true, false, false, 4, 0, -1}, false},
        {"complete cup, any race, no lives", {false, false, true, 0, 1, 2}, true},
        {"incomplete cup, first race", {false, false, false, 4, 0, -1}, true},
        {"incomplete cup, a later race", {false, false, false, 4, 1, -1}, false},
        {"incomplete cup, the race after the last won", {false, false, false, 2, 2, 1}, true},
        {"incomplete cup, a race already won", {false, false, false, 2, 0, 1}, false},
        {"no lives left", {false, false, false, 0, 0, -1}, false},
    };
    for (const row& r : rows) EXPECT_EQ(race_start_enabled(r.facts), r.enabled) << r.what;
}

// Each row gives the headline message (-1 for no panel at all) and the panel's values as
// label=value strings; the facts lambda sets difficulty 1, so requirements come from index 1 of
// race_named's arrays.
TEST(RaceSelectRules, PanelHeadlinesAndValues)
{
    const race_data_t plain = race_named("a1");
    const race_data_t duel = race_named("b3", 1);
    // 83.456 s is expected as 01:23.45, so the hundredths are cut rather than rounded; herring is
    // padded to three digits and the score to six.
    const race_result_t best{83.456f, 7, 4321};
    struct row {
        const char* what;
        panel_facts facts;
        int headline;
        std::vector<std::string> values;  // label message number and value, "24=01:23.45"
    };
    auto facts = [](bool practicing, bool open, bool complete, bool completed, bool first, int lives,
                    const race_data_t* race, const race_result_t* saved) {
        panel_facts f;
        f.practicing = practicing;
        f.course_open = open;
        f.cup_complete = complete;
        f.race_completed = completed;
        f.first_incomplete = first;
        f.lives = lives;
        f.race = race;
        // Taken at index 1 to match difficulty 1: the duel gives 1 opponent, the plain race 0, and
        // no race 0.
        f.opponents = race ? race->opponents[1] : 0;
        f.saved = saved;
        f.difficulty = 1;
        return f;
    };
    const std::vector<std::string> best_values = {"24=01:23.45", "25=007", "26=004321"};
    // Index 1 of race_named's requirements: 75.5 s becomes 01:15.50, 5 herring 005 and 2500 points
    // 002500.
    const std::vector<std::string> needed = {"24=01:15.50", "25=005", "26=002500"};
    // A race with an opponent shows no requirements when it is next, only label 77 with the
    // opponent count, and keeps headline 23 even with no lives, where a plain race falls to 29. A
    // race beyond the next one gets 30 and no values. A saved result replaces the requirements
    // only once the race is won or the cup complete; the next race shows requirements even with a
    // result saved.
    const row rows[] = {
        {"practice, open, best result", facts(true, true, false, false, false, 0, nullptr, &best), 27, best_values},
        {"practice, open, no result: nothing at all", facts(true, true, false, false, false, 0, nullptr, nullptr), -1, {}},
        {"practice, closed", facts(true, false, false, false, false, 0, nullptr, &best), 30, {}},
        {"opponents, complete cup", facts(false, false, true, true, false, 4, &duel, &best), 27, best_values},
        {"opponents, complete cup, no result", facts(false, false, true, true, false, 4, &duel, nullptr), 27, {}},
        {"opponents, race won", facts(false, false, false, true, false, 4, &duel, &best), 28, best_values},
        {"opponents, next race", facts(false, false, false, false, true, 4, &duel, nullptr), 23, {"77=1"}},
        {"opponents, next race, no lives", facts(false, false, false, false, true, 0, &duel, nullptr), 23, {"77=1"}},
        {"opponents, a later race", facts(false, false, false, false, false, 4, &duel, nullptr), 30, {}},
        {"complete cup", facts(false, false, true, true, false, 0, &plain, &best), 27, best_values},
        {"race won", facts(false, false, false, true, false, 3, &plain, &best), 28, best_values},
        {"race won, no saved result: requirements", facts(false, false, false, true, false, 3, &plain, nullptr), 28, needed},
        {"next race", facts(false, false, false, false, true, 3, &plain, &best), 23, needed},
        {"a later race", facts(false, false, false, false, false, 3, &plain, nullptr), 30, {}},
        {"no lives", facts(false, false, false, false, true, 0, &plain, nullptr), 29, {}},
    };
    for (const row& r : rows) {
        const race_panel panel = race_panel_for(r.facts);
        EXPECT_EQ(panel.headline, r.headline) << r.what;
        std::vector<std::string> got;
        // Joining label and value lets a whole panel compare in one EXPECT_EQ, and a mismatch
        // prints every entry.
        for (const panel_value& v : panel.values) got.push_back(std::to_string(v.label) + "=" + v.value);
        EXPECT_EQ(got, r.values) << r.what;
    }
    // rows[11] is the won race with no saved result, which falls back to the requirements and sets
    // missing_result; rows[10], the same race with its best saved, does not.
    EXPECT_TRUE(race_panel_for(rows[11].facts).missing_result);
    EXPECT_FALSE(race_panel_for(rows[10].facts).missing_result);
}

TEST(RaceSelectRules, HiddenSequence)
{
    // The letters are read from k_hidden_sequence, so the rows below follow whatever three letters
    // it holds; the test requires them distinct and none of them in "cwsbd".
    const char z = k_hidden_sequence[0], e = k_hidden_sequence[1], l = k_hidden_sequence[2];
    for (char c : k_hidden_sequence) EXPECT_EQ(std::string("cwsbd").find(c), std::string::npos) << c;
    EXPECT_NE(z, e);
    EXPECT_NE(e, l);
    EXPECT_NE(z, l);
    struct row {
        const char* what;
        std::string keys;
        std::vector<bool> starts;  // after each key
        int state;
    };
    // feed returns true only on the key that completes the sequence, which also puts state back to
    // 0. The first letter always leads to state 1, even partway through; any other wrong key leads
    // to 0. state counts the letters matched so far, 2 after a half-typed sequence.
    const std::string seq{z, e, l};
    const row rows[] = {
        {"in order", seq, {false, false, true}, 0},
        {"twice", seq + seq, {false, false, true, false, false, true}, 0},
        {"the first letter again keeps state 1", std::string{z, z, e, l}, {false, false, false, true}, 0},
        {"the first letter in state 2 goes back to 1", std::string{z, e, z, e, l}, {false, false, false, false, true}, 0},
        {"another key resets", std::string{z, 'x', e, l}, {false, false, false, false}, 0},
        {"another key in state 2 resets", std::string{z, e, 'x', l}, {false, false, false, false}, 0},
        {"the last letters alone do nothing", std::string{e, l}, {false, false}, 0},
        {"half typed", std::string{z, e}, {false, false}, 2},
    };
    for (const row& r : rows) {
        // A fresh hidden_sequence for each row, so no state carries over between rows.
        hidden_sequence s;
        std::vector<bool> starts;
        for (char c : r.keys) starts.push_back(s.feed(c));
        EXPECT_EQ(starts, r.starts) << r.what;
        EXPECT_EQ(s.state, r.state) << r.what;
    }
}

TEST(RaceSelectRules, PracticeRaceAndStateButtonImages)
{
    open_course_data_t course{"ice_ridge", "Ice Ridge", "Long icy pitches.", 96, true};
    // practice_race copies the open course's identifier, name, description and par time, takes the
    // conditions, wind and snow from its arguments (true and false here), and sets every
    // requirement and opponent count to zero at all three levels.
    const race_data_t r = practice_race(course, race_conditions::night, true, false);
    EXPECT_EQ(r.course, "ice_ridge");
    EXPECT_EQ(r.name, "Ice Ridge");
    EXPECT_EQ(r.description, "Long icy pitches.");
    EXPECT_FLOAT_EQ(r.par_time, 96);
    EXPECT_EQ(r.conditions, race_conditions::night);
    EXPECT_TRUE(r.windy);
    EXPECT_FALSE(r.snowing);
    for (int level = 0; level < 3; ++level) {
        EXPECT_EQ(r.herring_req[size_t(level)], 0);
        EXPECT_EQ(r.time_req[size_t(level)], 0);
        EXPECT_EQ(r.score_req[size_t(level)], 0);
        EXPECT_EQ(r.opponents[size_t(level)], 0);
    }
    // Sunny top left, cloudy bottom right, night top right; toggles off top left, on top right.
    EXPECT_FLOAT_EQ(conditions_button_rect(0).s0, 0.0625f);
    // The rects are texture coordinates with t rising upward: a t0 of 0.5625 puts a button in the
    // upper half, a t1 of 0.4375 in the lower and an s0 of 0.5625 in the right half, each 1/16
    // clear of the middle.
    EXPECT_FLOAT_EQ(conditions_button_rect(0).t0, 0.5625f);
    EXPECT_FLOAT_EQ(conditions_button_rect(1).s0, 0.5625f);
    EXPECT_FLOAT_EQ(conditions_button_rect(1).t1, 0.4375f);
    EXPECT_FLOAT_EQ(conditions_button_rect(2).s0, 0.5625f);
    EXPECT_FLOAT_EQ(conditions_button_rect(2).t0, 0.5625f);
    EXPECT_FLOAT_EQ(toggle_button_rect(0).s1, 0.4375f);
    EXPECT_FLOAT_EQ(toggle_button_rect(1).s0, 0.5625f);
    EXPECT_FLOAT_EQ(toggle_button_rect(1).t0, 0.5625f);
}

// Coming back from a race: what is recorded, lives, the cursor and the next mode.
class RaceReturn : public ::testing::Test {
protected:
    // Builds the return from a race the player ran in the given cup at difficulty 1; finish's
    // first field is the aborted flag, and its score of 3000 is what a recorded result carries.
    // prev_mode defaults to GAME_OVER, one of the modes returns_from_race accepts.
    race_return back_from(int cup, const char* race, bool won, int prev_mode = GAME_OVER)
    {
        race_return r;
        r.prev_mode = prev_mode;
        r.player_known = true;
        r.race.event = &event;
        r.race.cup = &event.cups[size_t(cup)];
        r.race.race_name = race;
        r.race.difficulty = 1;
        r.race.won = won;
        r.race.finish = {false, 70, 6, 3000, 1};
        return r;
    }
    // Each test gets a fresh fixture: the attempt starts with 4 lives at race 0, and progress with
    // no results and no completed cup.
    event_data_t event = tour();
    player_progress progress;
    cup_attempt attempt;
};

TEST_F(RaceReturn, ALostRaceCostsALifeAndIsRecorded)
{
    // apply_race_return returns -1 in every case here that does not send the game to another mode;
    // a lost race leaves the cursor where it was.
    EXPECT_EQ(apply_race_return(back_from(0, "a1", false), progress, attempt), -1);
    EXPECT_EQ(attempt.lives, 3);
    EXPECT_EQ(attempt.current_race, 0);
    ASSERT_TRUE(progress.race_result("a1"));
    EXPECT_EQ(progress.race_result("a1")->score, 3000);
}

TEST_F(RaceReturn, AnAbortedRaceCostsALifeAndRecordsNothing)
{
    race_return r = back_from(0, "a1", false);
    // Only the aborted flag differs from the lost race above, which is recorded.
    r.race.finish.aborted = true;
    EXPECT_EQ(apply_race_return(r, progress, attempt), -1);
    EXPECT_EQ(attempt.lives, 3);
    EXPECT_FALSE(progress.race_result("a1"));
}

// Three returns that change nothing: one whose previous mode is INTRO, one that was only watched
// and one without a known player. Each row uses its own progress and attempt, so a change made by
// one row cannot hide in another.
TEST_F(RaceReturn, RacesThePlayerDidNotRunChangeNothing)
{
    struct row {
        const char* what;
        race_return r;
    };
    race_return failed_intro = back_from(0, "a1", false, INTRO);
    race_return watched = back_from(0, "a1", false);
    watched.watched = true;
    race_return unknown = back_from(0, "a1", false);
    unknown.player_known = false;
    for (const row& r : {row{"failed intro", failed_intro}, row{"spectator or benchmark", watched},
                         row{"no saved player", unknown}}) {
        player_progress p;
        cup_attempt a;
        EXPECT_EQ(apply_race_return(r.r, p, a), -1) << r.what;
        EXPECT_EQ(a.lives, 4) << r.what;
        EXPECT_FALSE(p.race_result("a1")) << r.what;
    }
}

TEST_F(RaceReturn, WinningMovesTheCursorAndOnlyTheNextRaceMayStart)
{
    // With race 0 passed and race 1 won, the cursor and the last completed race both step on,
    // lives stay at 4, and the start rule then allows only index 2.
    attempt.last_completed_race = 0;
    attempt.current_race = 1;
    EXPECT_EQ(apply_race_return(back_from(0, "a2", true), progress, attempt), -1);
    EXPECT_EQ(attempt.current_race, 2);
    EXPECT_EQ(attempt.last_completed_race, 1);
    EXPECT_EQ(attempt.lives, 4);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(race_start_enabled({false, false, false, attempt.lives, i, attempt.last_completed_race}), i == 2) << i;
}

TEST_F(RaceReturn, WinningTheLastRaceCompletesTheCup)
{
    // Winning index 2 with index 1 completed finishes Cup1, recorded for event Tour at difficulty
    // 1, and sends the game to event selection.
    attempt.last_completed_race = 1;
    EXPECT_EQ(apply_race_return(back_from(0, "a3", true), progress, attempt), EVENT_SELECT);
    ASSERT_TRUE(progress.last_completed_cup("Tour", 1));
    EXPECT_EQ(*progress.last_completed_cup("Tour", 1), "Cup1");
    // The event's last cup: the credits.
    cup_attempt second;
    second.last_completed_race = 1;
    EXPECT_EQ(apply_race_return(back_from(1, "b3", true), progress, second), CREDITS);
}

TEST_F(RaceReturn, PracticeAndCompleteCupsCostNoLife)
{
    race_return practice = back_from(0, "a1", false);
    practice.race.practicing = true;
    // Practice returns carry no event or cup; a lost practice race keeps its result and costs
    // nothing.
    practice.race.event = nullptr;
    practice.race.cup = nullptr;
    EXPECT_EQ(apply_race_return(practice, progress, attempt), -1);
    EXPECT_EQ(attempt.lives, 4);
    EXPECT_TRUE(progress.race_result("a1")) << "practice results are kept";

    // Once Cup1 is recorded as completed at difficulty 1, losing a2 in it costs no life either.
    progress.set_last_completed_cup("Tour", 1, "Cup1");
    EXPECT_EQ(apply_race_return(back_from(0, "a2", false), progress, attempt), -1);
    EXPECT_EQ(attempt.lives, 4);
}

TEST_F(RaceReturn, ReplayingAPassedRaceChangesNothing)
{
    // Winning race 0 again after race 1 was completed neither moves last_completed_race back nor
    // gives back a life.
    attempt.last_completed_race = 1;
    attempt.lives = 2;
    EXPECT_EQ(apply_race_return(back_from(0, "a1", true), progress, attempt), -1);
    EXPECT_EQ(attempt.last_completed_race, 1);
    EXPECT_EQ(attempt.lives, 2);
}

TEST(RaceSelectRules, ComingBackFromARace)
{
    // INTRO, GAME_OVER and CUP_WON count as coming back from a race; the other modes, and -1, do
    // not.
    for (int mode : {int(INTRO), int(GAME_OVER), int(CUP_WON)}) EXPECT_TRUE(returns_from_race(mode)) << mode;
    for (int mode : {int(EVENT_SELECT), int(GAME_TYPE_SELECT), int(EDITOR), int(LOADING), -1}) EXPECT_FALSE(returns_from_race(mode)) << mode;
}

TEST(RaceResults, ResultLine)
{
    struct row {
        const char* what;
        result_facts facts;
        result_line line;
        int message;
    };
    // aborted, head_to_head, practicing, cup_complete, beat_best, won, last_race_of_cup
    const row rows[] = {
        {"aborted", {true, false, false, false, true, true, true}, result_line::aborted, 80},
        {"head to head", {false, true, true, false, true, true, false}, result_line::none, -1},
        {"practice, beaten best", {false, false, true, false, true, false, false}, result_line::beat_best, 81},
        {"practice", {false, false, true, false, false, true, false}, result_line::none, -1},
        {"complete cup, beaten best", {false, false, false, true, true, true, true}, result_line::beat_best, 81},
        {"complete cup", {false, false, false, true, false, true, true}, result_line::none, -1},
        {"won the last race", {false, false, false, false, true, true, true}, result_line::won_cup, 82},
        {"won", {false, false, false, false, false, true, false}, result_line::advanced, 83},
        {"lost", {false, false, false, false, true, false, true}, result_line::not_advanced, 84},
    };
    // The rows fix the precedence: aborted before all else; head to head shows no line even with a
    // beaten best; practice and complete cups show only a beaten best; otherwise winning the last
    // race comes before plain winning, and a loss shows its line even with a beaten best.
    // result_line::none maps to message -1.
    for (const row& r : rows) {
        EXPECT_EQ(choose_result_line(r.facts), r.line) << r.what;
        EXPECT_EQ(result_line_message(choose_result_line(r.facts)), r.message) << r.what;
    }
}

TEST(RaceResults, PlaceOrHerringLeadingOnAndTheSpectatorsReturn)
{
    // The place is shown when the flag is set or the number is nonzero; with false and 0 it is
    // not.
    EXPECT_TRUE(results_show_place(true, 0));
    EXPECT_TRUE(results_show_place(false, 2));
    EXPECT_FALSE(results_show_place(false, 0));
    // A true argument leads to CUP_WON, false back to RACE_SELECT.
    EXPECT_EQ(results_next_mode(true), CUP_WON);
    EXPECT_EQ(results_next_mode(false), RACE_SELECT);
    // Entered at 12.7 s: the entry's whole second is 12, and the results end after 17 s.
    EXPECT_FALSE(spectator_results_over(12, 16.9f));
    // 12 + 5 = 17, and the results end only strictly after it: at 17.0 they are still showing.
    EXPECT_FALSE(spectator_results_over(12, 17.0f));
    EXPECT_TRUE(spectator_results_over(12, 17.01f));
}

// A headline too wide for the screen is broken at the space nearest its middle.
TEST(RaceResults, WideHeadlinesBreakAtTheMiddleSpace)
{
    using lines = std::pair<std::string, std::string>;
    EXPECT_EQ(split_at_middle_space("Congratulations! You won the cup!"), lines("Congratulations!", "You won the cup!"));
    // By character index, the spaces at 4 and 8 lie equally far from 6 (13 / 2), and the expected
    // break is at the earlier one.
    EXPECT_EQ(split_at_middle_space("a bb ccc dddd"), lines("a bb", "ccc dddd"));
    // With no space the whole text stays on the first line and the second is empty; an empty text
    // gives two empty lines.
    EXPECT_EQ(split_at_middle_space("Congratulations!"), lines("Congratulations!", ""));
    EXPECT_EQ(split_at_middle_space(""), lines("", ""));
}

}  // namespace
