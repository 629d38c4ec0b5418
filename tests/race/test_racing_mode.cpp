// The racing mode driven through the main loop on a real context over a short
// synthetic course: keys reach the player's racer, recording advances the race
// by exactly 1/15 s a frame, a resume keeps the race where it was, the race
// ends two seconds after the finish and the statistics stop there.
#include "physics/physics_fixture.h"

#include "platform/game_mode.h"
#include "platform/keyboard.h"
#include "race/racing.h"
#include "render/scene_pass.h"
#include "scene/gl_state.h"
#include "objsys/s_script.h"
#include "support/test_gl_context.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

double g_clock = 0;
double test_clock() { return g_clock; }

class RacingMode : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!zv_test::ensure_gl_context()) GTEST_SKIP() << "no OpenGL context";
        init_gl_states();
        reset_gl_state();
        setparam_warning_level(5);  // a synthetic course has no sky or terrain textures
        physics_test::slope(20, 0.1f, 0, {}, 120);
        reset_mode_table();
        reset_keymap();
        init_keyboard();
        racing_register();
        register_loop_funcs(PAUSED, nullptr, nullptr, nullptr);
        register_loop_funcs(GAME_OVER, nullptr, nullptr, nullptr);
        set_time_step_clock_source(test_clock);
        for (const char* name : {"p1", "p2"})
            racers.push_back(static_cast<s_player*>(s_script_objnew(g_game.players, name, s_player_get_class())));
        racers[0]->position = physics_test::on_surface(18, -3);
        racers[1]->position = physics_test::on_surface(22, -3);
        g_game.local_player = racers[0];
        g_game.recording = false;
        g_game.num_finished = 0;
        g_game.game_time = g_game.animation_time = 0;
    }
    void TearDown() override
    {
        set_time_step_clock_source(nullptr);
        setparam_warning_level(100);
        reset_mode_table();
        reset_keymap();
        g_game.local_player = nullptr;
        g_game.recording = g_game.spectator = false;
        for (s_player* p : racers) s_script_objdel(p);
        clear_scene_view();
    }
    // One pass of the main loop taking dt seconds of wall time.
    void frame(double dt = 1.0 / 30)
    {
        g_clock += dt;
        main_loop();
    }
    void enter(int mode)
    {
        set_game_mode(mode);
        frame();
    }
    std::vector<s_player*> racers;
};

TEST_F(RacingMode, KeysSteerThePlayersRacerAndEveryRacerMoves)
{
    enter(RACING);
    ASSERT_EQ(g_game.mode, RACING);
    EXPECT_EQ(g_game.view_player_index, 0);
    keyboard_handler('a', false, false, 0, 0);  // player 1 turns left
    frame();
    EXPECT_EQ(racers[0]->turn_fact, -1);
    EXPECT_EQ(racers[1]->turn_fact, 0) << "the opponent reads no keys";
    keyboard_handler('a', false, true, 0, 0);
    frame();
    EXPECT_EQ(racers[0]->turn_fact, 0);
    // With left Shift (the trick key) held, letters arrive in upper case and still steer.
    keyboard_handler('A', false, false, 0, 0);
    frame();
    EXPECT_EQ(racers[0]->turn_fact, -1);
    keyboard_handler('A', false, true, 0, 0);
    frame();
    EXPECT_EQ(racers[0]->turn_fact, 0);
    for (int i = 0; i < 30; ++i) frame();
    for (s_player* p : racers) EXPECT_LT(p->position.z, -4) << s_object_get_name(p);
    EXPECT_TRUE(racers[0]->view.view_initialised) << "the viewed racer's camera follows";
}

TEST_F(RacingMode, RecordingAdvancesExactlyOneFifteenthOfASecondAFrame)
{
    g_game.recording = true;
    enter(RACING);
    float before = g_game.game_time;
    for (int i = 0; i < 10; ++i) frame(0.5);
    EXPECT_NEAR(g_game.game_time - before, 10 * 0.06666667f, 1e-5);
}

TEST_F(RacingMode, AResumeKeepsTheRaceAFreshStartResetsIt)
{
    enter(RACING);
    for (int i = 0; i < 20; ++i) frame();
    const point where = racers[0]->position;
    const float time = g_game.game_time, top = racers[0]->max_speed;
    ASSERT_GT(top, 0);
    enter(PAUSED);
    enter(RACING);  // back from the pause (the entry frame takes no time): nothing reset
    frame();
    EXPECT_NEAR(g_game.game_time, time + 1.0f / 30, 1e-4);
    EXPECT_LT(racers[0]->position.z, where.z);
    EXPECT_GE(racers[0]->max_speed, top);
    enter(GAME_OVER);
    g_game.game_time = 0;
    enter(RACING);  // a fresh start (not from the pause)
    EXPECT_LT(racers[0]->max_speed, top) << "statistics start again";
}

TEST_F(RacingMode, TheRaceEndsTwoSecondsAfterTheFinishWithTheStatisticsOfTheRun)
{
    racers[1]->position = physics_test::on_surface(22, -60);  // out of the way
    enter(RACING);
    int frames = 0;
    while (!racers[0]->finished && frames++ < 30 * 60) frame();
    ASSERT_TRUE(racers[0]->finished);
    const float finish_time = racers[0]->finish_time, average = racers[0]->weighted_speed;
    // Distance over time, in km/h, as the results show it.
    EXPECT_NEAR(average, (120 - 3) / std::cos(20 * float(ZV_DEG_TO_RAD)) / finish_time * 3.6f, average * 0.1f);
    EXPECT_EQ(racers[0]->place, 1);
    while (g_game.mode == RACING && frames++ < 30 * 70) frame();
    EXPECT_EQ(g_game.mode, GAME_OVER);
    EXPECT_NEAR(g_game.animation_time - racers[0]->finish_real_time, 2, 0.1);
    EXPECT_EQ(racers[0]->weighted_speed, average) << "no statistics after the finish";
}

TEST_F(RacingMode, ASpectatorWatchesTheOpponentsAndTheFinisherEndsTheRace)
{
    g_game.spectator = true;
    racers[1]->position = physics_test::on_surface(22, -90);
    const point local = racers[0]->position;
    enter(RACING);
    EXPECT_EQ(g_game.view_player_index, 1) << "the first racer that is not the player";
    EXPECT_EQ(g_game.local_player_number, 0);
    int frames = 0;
    while (g_game.mode == RACING && frames++ < 30 * 60) frame();
    EXPECT_EQ(g_game.mode, GAME_OVER);
    EXPECT_TRUE(racers[1]->finished);
    EXPECT_EQ(g_game.local_player_number, 1) << "the finisher became the controlled racer";
    EXPECT_EQ(racers[0]->position.z, local.z) << "the player takes no part";
    EXPECT_FALSE(racers[0]->finished);
}

}  // namespace
