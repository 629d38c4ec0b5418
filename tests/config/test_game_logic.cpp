// The progression rules over small in-memory catalogues and progress
// records: scores, outcomes at the requirement borders, what a finished race
// does to results, lives and cups, and which races and cups may be played.
#include "config/game_logic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

TEST(GameLogic, DifficultyNames)
{
    // Levels 0 to 2 are named, 3 and 5 are unknown, and 4 is "any"; negative levels are unknown
    // too.
    const char* names[] = {"easy", "normal", "hard", "unknown", "any", "unknown"};
    for (int level = 0; level < 6; ++level) EXPECT_STREQ(get_difficulty_level_name(level), names[level]);
    EXPECT_STREQ(get_difficulty_level_name(-1), "unknown");
}

TEST(GameLogic, ScoreIsClampedBeforeTheTrickBonus)
{
    struct row {
        float par, time;
        int herring, bonus, score;
    };
    // The rows follow 100 points per second under par plus 200 per herring. For example, (120 -
    // 100) * 100 + 10 * 200 = 4000. The sum is floored at 0 and truncated before the bonus is
    // added.
    const row rows[] = {
        {120, 100, 10, 0, 4000},     {120, 150, 3, 0, 0},  // -3000 + 600 clamps to 0
        {120, 150, 3, 200, 200},  // ... before the bonus, which is not clamped
        {120, 100.375f, 0, 0, 1962},  // 1962.5 truncates toward zero
        {60, 60.5f, 0, -25, -25},  // -50 clamps to 0; a negative bonus stays
        {90, 90, 0, 0, 0},           {3e38f, 0, 0, 1000, 2147483647},  // saturates instead of overflowing
    };
    for (const row& r : rows)
        EXPECT_EQ(race_score(r.par, r.time, r.herring, r.bonus), r.score) << r.time << " s, " << r.herring;
}

// Requirements are indexed by difficulty 0 to 2, and only difficulty 1 has opponents.
race_data_t race_with(int opponents)
{
    race_data_t race;
    race.name = "r";
    race.herring_req = {5, 10, 15};
    race.time_req = {80, 70.5f, 60};
    race.score_req = {0, 1000, 2000};
    race.opponents = {0, opponents, 0};
    return race;
}

// Finish fields are aborted, time, herring, score and position. Without opponents every
// requirement must be met (time at most, herring and score at least); with opponents only first
// place counts; an abort always loses.
TEST(GameLogic, OutcomeAtTheRequirementBorders)
{
    struct row {
        const char* name;
        int opponents;
        race_finish finish;
        bool won;
    };
    // Requirements at difficulty 1: time 70.5, herring 10, score 1000.
    const row rows[] = {
        {"all exactly met", 0, {false, 70.5f, 10, 1000, 3}, true},
        {"a little slow", 0, {false, 70.5625f, 10, 1000, 1}, false},
        {"one herring short", 0, {false, 70.5f, 9, 1000, 1}, false},
        {"one point short", 0, {false, 70.5f, 10, 999, 1}, false},
        {"aborted", 0, {true, 10, 50, 9000, 1}, false},
        {"first against opponents", 2, {false, 99, 0, 0, 1}, true},
        {"second, all requirements met", 2, {false, 10, 50, 9000, 2}, false},
        {"aborted in first place", 2, {true, 10, 50, 9000, 1}, false},
    };
    for (const row& r : rows) EXPECT_EQ(was_race_won(race_with(r.opponents), 1, r.finish), r.won) << r.name;
    // Opponents count at the current difficulty only.
    EXPECT_TRUE(was_race_won(race_with(2), 0, {false, 80, 5, 0, 4}));
}

// An event "Tour" with cups "A" (races a1..a3) and "B" (b1..b3).
event_data_t tour()
{
    event_data_t event;
    event.name = "Tour";
    for (const char* cup_name : {"A", "B"}) {
        cup_data_t cup;
        cup.name = cup_name;
        for (int i = 1; i <= 3; ++i) {
            race_data_t race = race_with(0);
            // Adding 32 turns the ASCII capital into its lowercase letter, which gives the names
            // a1 to a3 and b1 to b3.
            race.name = std::string(1, char(cup_name[0] + 32)) + std::to_string(i);
            cup.races.push_back(race);
        }
        event.cups.push_back(cup);
    }
    return event;
}

TEST(GameLogic, ApplyingAFinishedRace)
{
    const event_data_t event = tour();
    struct row {
        const char* name;
        int cup;  // 0 = A, 1 = B
        const char* race;
        bool won, aborted, practicing, player_raced;
        int score;
        // Lives, index of the last completed race, and index of the current race.
        cup_attempt before;
        const char* completed_before;  // last completed cup at difficulty 1 before the race
        // expected
        after_race next;
        cup_attempt after;
        const char* completed_after;
        int saved_score;  // -1: no result saved; the progress starts with 500 for a1
    };
    // Traces: winning a2 from {4, 0, 1} moves to {4, 1, 2}. Winning a1 again moves the current
    // race to 1 but never lowers the last completed race. Each loss or abort costs a life unless
    // there are none left, the cup is already complete, or the player is practicing.
    const row rows[] = {
        {"win in the middle",
         0,
         "a2",
         true,
         false,
         false,
         true,
         900,
         {4, 0, 1},
         "",
         after_race::race_select,
         {4, 1, 2},
         "",
         900},
        {"win of the last race",
         0,
         "a3",
         true,
         false,
         false,
         true,
         900,
         {3, 1, 2},
         "",
         after_race::event_select,
         {3, 2, 2},
         "A",
         900},
        {"win of the event's last race",
         1,
         "b3",
         true,
         false,
         false,
         true,
         900,
         {4, 1, 2},
         "A",
         after_race::credits,
         {4, 2, 2},
         "B",
         900},
        {"re-winning an earlier race",
         0,
         "a1",
         true,
         false,
         false,
         true,
         900,
         {2, 1, 2},
         "",
         after_race::race_select,
         {2, 1, 1},
         "",
         900},
        {"a loss", 0, "a2", false, false, false, true, 900, {4, 0, 1}, "", after_race::race_select, {3, 0, 1}, "", 900},
        {"an abort costs a life, records nothing",
         0,
         "a2",
         false,
         true,
         false,
         true,
         900,
         {4, 0, 1},
         "",
         after_race::race_select,
         {3, 0, 1},
         "",
         -1},
        {"no lives to lose",
         0,
         "a2",
         false,
         false,
         false,
         true,
         900,
         {0, 0, 1},
         "",
         after_race::race_select,
         {0, 0, 1},
         "",
         900},
        {"a lower score is not recorded",
         0,
         "a1",
         false,
         false,
         false,
         true,
         100,
         {4, -1, 0},
         "",
         after_race::race_select,
         {3, -1, 0},
         "",
         500},
        {"complete cup: recorded, no life lost",
         0,
         "a2",
         false,
         false,
         false,
         true,
         900,
         {4, -1, 0},
         "A",
         after_race::race_select,
         {4, -1, 0},
         "A",
         900},
        {"practice: recorded only",
         0,
         "a2",
         false,
         false,
         true,
         true,
         900,
         {4, -1, 0},
         "",
         after_race::race_select,
         {4, -1, 0},
         "",
         900},
        {"spectator race: nothing",
         0,
         "a2",
         true,
         false,
         false,
         false,
         900,
         {4, 0, 1},
         "",
         after_race::race_select,
         {4, 0, 1},
         "",
         -1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        player_progress progress;
        // Seeds a1 with a result whose score field is 500, so the lower score of 100 must not
        // replace it.
        progress.race_results["a1"] = {50, 3, 500};
        if (*r.completed_before) progress.set_last_completed_cup("Tour", 1, r.completed_before);
        finished_race race;
        // Practice races carry no event or cup.
        race.event = r.practicing ? nullptr : &event;
        race.cup = r.practicing ? nullptr : &event.cups[size_t(r.cup)];
        race.race_name = r.race;
        race.difficulty = 1;
        race.practicing = r.practicing;
        race.player_raced = r.player_raced;
        race.won = r.won;
        // 65 s and 12 herring meet the difficulty 1 requirements, but the outcome comes only from
        // the row's won flag.
        race.finish = {r.aborted, 65, 12, r.score, 1};
        cup_attempt attempt = r.before;
        EXPECT_EQ(apply_finished_race(race, progress, attempt), r.next);
        EXPECT_EQ(attempt.lives, r.after.lives);
        EXPECT_EQ(attempt.last_completed_race, r.after.last_completed_race);
        EXPECT_EQ(attempt.current_race, r.after.current_race);
        const std::string* cup = progress.last_completed_cup("Tour", 1);
        EXPECT_EQ(cup ? *cup : "", r.completed_after);
        EXPECT_EQ(progress.last_completed_cup("Tour", 0), nullptr);  // other levels untouched
        const race_result_t* saved = progress.race_result(r.race);
        // a1 is seeded, so it always has a result to compare.
        if (std::string(r.race) == "a1") {
            ASSERT_NE(saved, nullptr);
            EXPECT_EQ(saved->score, r.saved_score);
        } else {
            EXPECT_EQ(saved ? saved->score : -1, r.saved_score);
        }
    }
}

TEST(GameLogic, WhichRacesMayStartAndWhichCupsMayBeEntered)
{
    const event_data_t event = tour();
    struct row {
        const char* name;
        const char* completed;  // last completed cup at difficulty 1
        int cup, race;
        cup_attempt attempt;
        bool may_start;
    };
    // A race may start only if it is the one after the last completed race, lives remain, and its
    // index is in range. A completed cup lifts the order and lives rules but not the range rule.
    const row rows[] = {
        {"first race of a fresh cup", "", 0, 0, {4, -1, 0}, true},
        {"second race before the first is won", "", 0, 1, {4, -1, 0}, false},
        {"the race after the last won one", "", 0, 1, {2, 0, 1}, true},
        {"a race already won", "", 0, 0, {2, 0, 1}, false},
        {"no lives left", "", 0, 1, {0, 0, 1}, false},
        {"any race of a complete cup, no lives needed", "A", 0, 2, {0, -1, 0}, true},
        {"out of range", "A", 0, 3, {4, -1, 0}, false},
    };
    for (const row& r : rows) {
        player_progress progress;
        if (*r.completed) progress.set_last_completed_cup("Tour", 1, r.completed);
        EXPECT_EQ(may_start_race(event, event.cups[size_t(r.cup)], r.race, progress, 1, r.attempt), r.may_start)
            << r.name;
    }
    player_progress progress;
    // Cup B opens only after A is completed at the same difficulty; progress at difficulty 1 does
    // not open B at difficulty 0.
    EXPECT_TRUE(may_enter_cup(event, event.cups[0], progress, 1));
    EXPECT_FALSE(may_enter_cup(event, event.cups[1], progress, 1));
    progress.set_last_completed_cup("Tour", 1, "A");
    EXPECT_TRUE(may_enter_cup(event, event.cups[0], progress, 1));
    EXPECT_TRUE(may_enter_cup(event, event.cups[1], progress, 1));
    EXPECT_FALSE(may_enter_cup(event, event.cups[1], progress, 0));
}

TEST(GameLogic, LastRaceAndBestResults)
{
    const event_data_t event = tour();
    EXPECT_TRUE(is_race_last_in_cup(event.cups[0], event.cups[0].races[2]));
    EXPECT_FALSE(is_race_last_in_cup(event.cups[0], event.cups[0].races[1]));
    player_progress progress;
    // A race with no result is beaten by any score; an equal score does not beat the best, a
    // higher one does.
    EXPECT_TRUE(did_player_beat_best_results(progress, "a1", 0));
    progress.race_results["a1"] = {50, 3, 500};
    EXPECT_FALSE(did_player_beat_best_results(progress, "a1", 500));
    EXPECT_TRUE(did_player_beat_best_results(progress, "a1", 501));
}

}  // namespace

namespace {

// Race times on every screen: minutes, seconds and hundredths, truncated.
TEST(GameLogic, RaceTimesAreTruncatedToHundredths)
{
    struct row {
        double seconds;
        const char* shown;
    };
    // Negative values and NaN show as zero. Values are truncated, so 59.999 shows 59.99, and
    // minutes grow past two digits, as 100:00.50 shows. The float literals such as 0.29f must
    // still show the intended hundredths.
    const row rows[] = {
        {0, "00:00.00"},          {-3, "00:00.00"},       {12.34f, "00:12.34"},  {0.29f, "00:00.29"},
        {59.999, "00:59.99"},     {60, "01:00.00"},        {83.456, "01:23.45"},  {3599.99, "59:59.99"},
        {6000.5, "100:00.50"},    {std::nan(""), "00:00.00"},
    };
    for (const row& r : rows) EXPECT_EQ(format_race_time(r.seconds), r.shown) << r.seconds;
}

}  // namespace
