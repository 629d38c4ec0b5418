// The mode machine: switching order, re-entrant passes and the time step.
#include "config/game_state.h"
#include "core/clock.h"
#include "platform/game_mode.h"
#include "platform/fps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_log;
double g_fake_now = 0;
int g_request_from_init[NUM_GAME_MODES];  // mode an init requests, -1 for none
bool g_redraw_from_init[NUM_GAME_MODES];  // init runs a nested main_loop pass

double fake_clock() { return g_fake_now; }

template <int M>
void plain_init()
{
    g_log.push_back("init" + std::to_string(M));
    if (g_request_from_init[M] >= 0) set_game_mode(g_request_from_init[M]);
    if (g_redraw_from_init[M]) main_loop();
}
template <int M>
void plain_loop(float)
{
    g_log.push_back("loop" + std::to_string(M));
}
template <int M>
void plain_term()
{
    g_log.push_back("term" + std::to_string(M));
}
template <int M>
void register_plain()
{
    register_loop_funcs(M, plain_init<M>, plain_loop<M>, plain_term<M>);
}

class ModeMachine : public ::testing::Test {
protected:
    void SetUp() override
    {
        set_time_step_clock_source(fake_clock);
        g_fake_now = 100;
        reset_mode_table();
        g_log.clear();
        for (int& r : g_request_from_init) r = -1;
        for (bool& r : g_redraw_from_init) r = false;
        register_plain<0>();
        register_plain<1>();
        register_plain<2>();
        register_plain<3>();
    }
    void TearDown() override { set_time_step_clock_source(nullptr); }
    std::vector<std::string> pass()
    {
        g_log.clear();
        main_loop();
        return g_log;
    }
};

using log_t = std::vector<std::string>;

TEST_F(ModeMachine, FirstPassEntersSplashWithoutTerm)
{
    set_game_mode(SPLASH_SCREEN);
    EXPECT_EQ(pass(), (log_t{"init0", "loop0"}));
    EXPECT_EQ(g_game.mode, 0);
    EXPECT_EQ(g_game.prev_mode, -1);
}

TEST_F(ModeMachine, SwitchScenarios)
{
    struct scenario_t {
        const char* name;
        std::vector<int> requests;  // set_game_mode calls made during mode 0's frame
        int init_requests_from;  // mode whose init requests init_request_to (-1: none)
        int init_request_to;
        log_t expected;
        int final_mode;
        int final_prev;
    };
    const scenario_t scenarios[] = {
        {"only the last of two requests runs", {1, 2}, -1, -1, {"term0", "init2", "loop2"}, 2, 0},
        {"requesting the current mode does nothing", {0}, -1, -1, {"loop0"}, 0, -1},
        {"an init that requests a third mode", {1}, 1, 3, {"term0", "init1", "term1", "init3", "loop3"}, 3, 1},
        {"a switch into an empty entry runs no loop", {22}, -1, -1, {"term0"}, 22, 0},
        {"an unknown mode is ignored", {24}, -1, -1, {"loop0"}, 0, -1},
    };
    for (const scenario_t& s : scenarios) {
        SetUp();
        set_game_mode(0);
        pass();
        if (s.init_requests_from >= 0) g_request_from_init[s.init_requests_from] = s.init_request_to;
        for (int m : s.requests) set_game_mode(m);
        EXPECT_EQ(pass(), s.expected) << s.name;
        EXPECT_EQ(g_game.mode, s.final_mode) << s.name;
        EXPECT_EQ(g_game.prev_mode, s.final_prev) << s.name;
        EXPECT_FALSE(is_mode_change_pending()) << s.name;
    }
}

TEST_F(ModeMachine, RequestDuringFrameWaitsForNextPass)
{
    set_game_mode(0);
    pass();
    set_game_mode(1);
    EXPECT_TRUE(is_mode_change_pending());
    EXPECT_EQ(g_game.mode, 0);
    EXPECT_EQ(pass(), (log_t{"term0", "init1", "loop1"}));
}

TEST_F(ModeMachine, NestedPassFromInitDrawsButNeverSwitches)
{
    set_game_mode(0);
    pass();
    // Mode 1's init requests mode 2 and then redraws: the nested pass must
    // draw mode 1 and leave the switch to the outer pass, since terming mode 1
    // while its init is still running would tear it down half-built.
    g_request_from_init[1] = 2;
    g_redraw_from_init[1] = true;
    set_game_mode(1);
    EXPECT_EQ(pass(), (log_t{"term0", "init1", "loop1", "term1", "init2", "loop2"}));
    EXPECT_EQ(g_game.mode, 2);
    EXPECT_EQ(g_game.prev_mode, 1);
}

namespace {
void nested_loop(float)
{
    g_log.push_back("outer");
    main_loop();
}
}

TEST_F(ModeMachine, NestedPassFromFrameDoesNothing)
{
    register_loop_funcs(1, nullptr, nested_loop, nullptr);
    set_game_mode(1);
    EXPECT_EQ(pass(), (log_t{"outer"}));
}

TEST_F(ModeMachine, ObjectFunctionsAndReregistration)
{
    // Functions that carry their object, as mode objects register theirs.
    std::string object = "object";
    register_loop_funcs(
        1, [&object] { g_log.push_back(object + "-init"); }, [&object](float) { g_log.push_back(object + "-loop"); },
        [&object] { g_log.push_back(object + "-term"); });
    set_game_mode(1);
    EXPECT_EQ(pass(), (log_t{"object-init", "object-loop"}));
    set_game_mode(0);
    EXPECT_EQ(pass(), (log_t{"object-term", "init0", "loop0"}));
    register_plain<1>();
    set_game_mode(1);
    EXPECT_EQ(pass(), (log_t{"term0", "init1", "loop1"}));
}

TEST_F(ModeMachine, AModeExistsOnceItHasAnInitOrALoop)
{
    EXPECT_TRUE(mode_has_funcs(1));
    EXPECT_FALSE(mode_has_funcs(CREDITS)) << "nothing registered";
    register_loop_funcs(CREDITS, nullptr, nullptr, [] {});
    EXPECT_FALSE(mode_has_funcs(CREDITS)) << "a term alone shows nothing";
    register_loop_funcs(CREDITS, nullptr, [](float) {}, nullptr);
    EXPECT_TRUE(mode_has_funcs(CREDITS));
    EXPECT_FALSE(mode_has_funcs(22));
    EXPECT_FALSE(mode_has_funcs(-1));
    EXPECT_FALSE(mode_has_funcs(NUM_GAME_MODES));
}

namespace {
void slow_init() { g_fake_now += 5; }
void record_step(float step) { g_log.push_back(std::to_string(step)); }
}

TEST_F(ModeMachine, TimeStepFloorAndClockReset)
{
    // An init resets the clock, so time spent loading is not a frame.
    register_loop_funcs(1, slow_init, record_step, nullptr);
    set_game_mode(1);
    g_fake_now = 100.25;
    EXPECT_EQ(pass(), (log_t{std::to_string(1e-6f)}));
    EXPECT_FLOAT_EQ(g_game.time_step, 1e-6f);
    g_fake_now += 0.5;
    EXPECT_EQ(pass(), (log_t{std::to_string(0.5f)}));
    // A clock that does not move (or steps back) still gives the floor.
    g_fake_now -= 3;
    EXPECT_EQ(pass(), (log_t{std::to_string(1e-6f)}));

    // A mode without init keeps the clock: its first step is the whole gap.
    register_loop_funcs(2, nullptr, record_step, nullptr);
    g_fake_now += 2;
    set_game_mode(2);
    EXPECT_EQ(pass(), (log_t{std::to_string(2.0f)}));
}

TEST(Clock, MonotonicClockAdvancesAndEpochClockIsEpoch)
{
    double a = get_monotonic_time();
    double b = get_monotonic_time();
    EXPECT_GE(b, a);
    EXPECT_GT(get_clock_time(), 1.6e9);
}

}  // namespace
