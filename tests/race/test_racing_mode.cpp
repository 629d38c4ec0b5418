// The racing mode driven through the main loop on a real context over a short
// synthetic course: keys reach the player's racer, recording advances the race
// by exactly 1/15 s a frame, a resume keeps the race where it was, the race
// ends two seconds after the finish and the statistics stop there.
#include "physics/physics_fixture.h"

#include "ai/s_ai_player.h"

#include "platform/game_mode.h"
#include "platform/keyboard.h"
#include "race/racing.h"
#include "render/scene_pass.h"
#include "scene/gl_state.h"
#include "objsys/s_script.h"
#include "support/test_gl_context.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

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

// What a frame leaves of a racer that the next frame or the race depends on, float by float.
std::vector<float> racer_state(const s_player* p)
{
    return {p->position.x, p->position.y, p->position.z, p->velocity.x, p->velocity.y, p->velocity.z,
            p->orientation.x, p->orientation.y, p->orientation.z, p->orientation.w, p->plane_nml.x, p->plane_nml.y,
            p->plane_nml.z, p->direction.x, p->direction.y, p->direction.z, p->net_force.x, p->net_force.y,
            p->net_force.z, p->turn_fact, p->turn_blend, p->brake_blend, p->force_blend, p->velocity_blend,
            p->paddle_phase, p->flap_phase, p->jump_phase, p->jump_amt, p->jump_force.y, p->barrel_roll_factor,
            p->flip_factor, p->height_above_surface, p->max_speed, p->weighted_speed, p->finish_time,
            p->finish_real_time, float(p->airborne), float(p->braking), float(p->paddling), float(p->jumping),
            float(p->mode), float(p->place), float(p->finished), float(p->game_over), float(p->trick_count),
            float(p->total_trick_bonus), float(p->herring)};
}

// The racing mode and the headless rig run one race step: the player's keys
// in the racing mode and the same inputs scripted in the rig, with the same
// frame times, leave the player's racer and a computer opponent bit for bit
// the same in every frame, through a jump with a roll, the finish and the end.
TEST_F(RacingMode, TheRigAndTheRacingModeRunTheSameStepBitForBit)
{
    racers[0]->position = physics_test::on_surface(18, -3);
    s_script_objdel(racers[1]);
    racers[1] = static_cast<s_player*>(s_script_objnew(g_game.players, "robot", s_ai_player_get_class()));
    racers[1]->position = physics_test::on_surface(24, -6);
    const point starts[2] = {racers[0]->position, racers[1]->position};

    // The frames in which player 1 holds each action (from the second: entering the mode reads the keyboard).
    struct held_span {
        int from, to, action;
    };
    const held_span script[] = {
        {1, 60, ACTION_PADDLING}, {15, 30, ACTION_LEFT_TURN}, {35, 50, ACTION_RIGHT_TURN},
        {60, 85, ACTION_CHARGING}, {86, 92, ACTION_LEFT_TURN}, {86, 92, ACTION_TRICKS},
        {95, 120, ACTION_BRAKING}, {120, 150, ACTION_PADDLING},
    };
    auto held = [&](int frame, int action) {
        for (const held_span& h : script)
            if (h.action == action && frame >= h.from && frame < h.to) return true;
        return false;
    };
    auto input_at = [&](int frame) {
        racer_input in;
        in.turn = held(frame, ACTION_LEFT_TURN) ? -1.0f : held(frame, ACTION_RIGHT_TURN) ? 1.0f : 0.0f;
        in.paddle = held(frame, ACTION_PADDLING);
        in.brake = held(frame, ACTION_BRAKING);
        in.charge = held(frame, ACTION_CHARGING);
        const bool trick = held(frame, ACTION_TRICKS);
        in.roll_left = trick && in.turn < -0.1f;
        in.roll_right = trick && in.turn > 0.1f;
        in.front_flip = trick && in.paddle;
        in.back_flip = trick && in.brake;
        return in;
    };

    std::vector<float> frame_times;
    std::vector<std::vector<float>> played[2];
    bool rolled = false;
    set_game_mode(RACING);
    for (int f = 0; f < 30 * 30; ++f) {
        action_flags& flags = racing_action_flags();
        for (int a = 0; a < NUM_ACTIONS; ++a) flags.key[0][size_t(a)] = held(f, a);
        frame();
        if (g_game.mode != RACING) break;  // the frame after the end of the race runs another mode
        frame_times.push_back(g_game.time_step);
        for (int i = 0; i < 2; ++i) played[i].push_back(racer_state(racers[size_t(i)]));
        rolled = rolled || racers[0]->barrel_roll_left;
    }
    ASSERT_NE(g_game.mode, RACING) << "the race ended";
    ASSERT_TRUE(racers[0]->finished && racers[0]->game_over);
    ASSERT_TRUE(rolled) << "the script's roll happened in the air";
    ASSERT_TRUE(racers[1]->finished) << "the opponent raced to the finish";

    size_t rig_frame = 0;
    race_rig rig;
    s_player* person = rig.add_racer("person", starts[0], [&](float) { return input_at(int(rig_frame)); });
    s_player* robot = rig.add_racer("robot2", starts[1], {}, s_ai_player_get_class());
    ASSERT_TRUE(person && robot);
    rig.start();
    for (rig_frame = 0; rig_frame < frame_times.size(); ++rig_frame) {
        rig.frame(frame_times[rig_frame]);
        const std::vector<float> got[2] = {racer_state(person), racer_state(robot)};
        for (int i = 0; i < 2; ++i) {
            const std::vector<float>& want = played[i][rig_frame];
            for (size_t k = 0; k < want.size(); ++k)
                ASSERT_EQ(std::memcmp(&got[i][k], &want[k], sizeof(float)), 0)
                    << (i ? "opponent" : "player") << ", frame " << rig_frame << ", value " << k << ": " << got[i][k]
                    << " in the rig, " << want[k] << " in the racing mode";
        }
    }
}

}  // namespace
