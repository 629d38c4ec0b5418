// A racer crossing the finish with the program's hooks installed: its score,
// whether it won the race and the cup, and what reaches the high-score table,
// for event play, practice, a completed cup, a player the saved games do not
// know and a computer opponent.
#include "physics_fixture.h"

#include "config/course_mgr.h"
#include "config/save.h"
#include "objsys/s_script.h"

#include <optional>

namespace {

using namespace physics_test;

// Two races of a one-cup event; R1 needs 5 herring in 200 s, R2 only 1 herring.
const char* const k_events = R"(
zib_events [list [list -name Tour -icon i -cups [list [list -name Cup -icon i -races [list \
    [list -course c -name R1 -herring {5 5 5} -time {200 200 200} -score {0 0 0} -par_time 120] \
    [list -course c -name R2 -herring {1 1 1} -time {200 200 200} -score {0 0 0} -par_time 150]]]]]]
)";

class Scoring : public ::testing::Test {
protected:
    void SetUp() override
    {
        slope(20, 0.2f);
        register_course_manager_callbacks(g_game.tcl_interp);
        init_course_manager();
        must(k_events);
        clear_saved_games();
        ASSERT_TRUE(add_player_name("Ann"));
        g_game.player_name = "Ann";
        g_game.difficulty = 1;
        g_game.num_finished = 0;
        g_game.race_aborted = false;
        g_game.current_event = "Tour";
        g_game.current_cup = "Cup";
    }
    void TearDown() override
    {
        for (s_object* o : s_container_get_children(g_game.players)) s_script_objdel(o);
        init_course_manager();
        clear_saved_games();
        g_game.player_name.clear();
        g_game.practicing = false;
        g_game.current_race = race_data_t{};
    }
    // The racer crosses the finish at time with herring and a trick bonus.
    s_player* finish(const char* name, float time, int herring, int bonus = 0, bool ai = false)
    {
        auto* p = static_cast<s_player*>(s_script_objnew(g_game.players, name, s_player_get_class()));
        p->is_ai = ai;
        p->herring = herring;
        p->total_trick_bonus = bonus;
        p->position = on_surface(20, -401);
        g_game.game_time = time;
        s_player_check_finish(p);
        EXPECT_TRUE(p->finished);
        return p;
    }
    void race(int index) { g_game.current_race = get_events_list()[0].cups[0].races[size_t(index)]; }
    static std::optional<high_score_entry> top(const std::string& race)
    {
        std::vector<high_score_entry> rows = get_high_scores(race);
        if (rows.empty()) return std::nullopt;
        return rows.front();
    }
};

TEST_F(Scoring, EventPlayScoresJudgesAndRecordsTheFinish)
{
    // R1 at 100 s with 10 herring: (120 - 100) * 100 + 2000 = 4000, plus 50 for a trick.
    race(0);
    s_player* p = finish("Ann", 100, 10, 50);
    EXPECT_EQ(p->score, 4050);
    EXPECT_TRUE(p->race_won);
    EXPECT_FALSE(p->cup_won) << "not the cup's last race";
    auto best = top("R1");
    ASSERT_TRUE(best);
    EXPECT_EQ(best->player, "Ann");
    EXPECT_EQ(best->score, 4050);
    EXPECT_EQ(best->herring, 10);
    EXPECT_NEAR(best->time, 100, 1e-4);
    EXPECT_EQ(best->difficulty, 1);
}

TEST_F(Scoring, TheLastRaceWinsTheCupOnlyWhileItIsIncomplete)
{
    race(1);
    s_player* p = finish("Ann", 100, 1);
    EXPECT_EQ(p->score, (150 - 100) * 100 + 200);
    EXPECT_TRUE(p->race_won);
    EXPECT_TRUE(p->cup_won);

    ASSERT_TRUE(set_last_completed_cup("Ann", "Tour", 1, "Cup"));
    s_player* again = finish("Ann2", 100, 1);
    EXPECT_TRUE(again->race_won);
    EXPECT_FALSE(again->cup_won) << "the cup was already complete";
}

TEST_F(Scoring, MissedRequirementsLoseTheRaceButStillScore)
{
    race(0);
    s_player* p = finish("Ann", 100, 4);  // 5 herring needed
    EXPECT_EQ(p->score, 2800);
    EXPECT_FALSE(p->race_won);
    EXPECT_FALSE(p->cup_won);
    ASSERT_TRUE(top("R1")) << "a lost race still offers its result to the high scores";
}

TEST_F(Scoring, PracticeRecordsUnderTheCourseNameAndWinsNothing)
{
    g_game.practicing = true;
    g_game.current_event = "__Practice_Event__";
    g_game.current_cup = "__Practice_Cup__";
    race_data_t practice;
    practice.course = "c";
    practice.name = "Open Run";
    practice.par_time = 90;
    g_game.current_race = practice;
    s_player* p = finish("Ann", 60, 2);
    EXPECT_EQ(p->score, 3000 + 400);
    EXPECT_FALSE(p->race_won);
    EXPECT_FALSE(p->cup_won);
    auto best = top("Open Run");
    ASSERT_TRUE(best);
    EXPECT_EQ(best->player, "Ann");
}

TEST_F(Scoring, NoRecordForAnUnsavedPlayerOrAComputerRacer)
{
    race(0);
    s_player* ai = finish("bot", 90, 10, 0, true);
    EXPECT_TRUE(ai->race_won) << "first place";
    EXPECT_FALSE(top("R1")) << "computer racers are not in the high scores";
    g_game.player_name = "Zib";  // a command-line race: nobody the saved games know
    s_player* p = finish("Zib", 100, 10);
    EXPECT_EQ(p->score, 4000);
    EXPECT_FALSE(top("R1"));
}

}  // namespace
