// A player's controls from the held keys and the joystick: the table of
// cases the racing mode relies on.
#include "race/racing.h"

#include <gtest/gtest.h>

namespace {

struct controls_case {
    const char* name;
    int index = 0;
    bool head_to_head = false;
    bool uses_joystick = false;
    bool finished = false;
    std::vector<std::pair<int, int>> keys;  // (player, action) held
    joystick_input joy;
    player_controls want;
};

joystick_input stick(float x, float y, bool paddle_button = false)
{
    joystick_input j;
    j.present = true;
    j.x = x;
    j.y = y;
    j.button_assigned[ACTION_PADDLING] = paddle_button;
    return j;
}

player_controls turn(float t)
{
    player_controls c;
    c.turn = t;
    return c;
}

TEST(Controls, KeysAndJoystickGiveTheFramesControls)
{
    player_controls paddle_flip;
    paddle_flip.paddle = paddle_flip.front_flip = true;
    player_controls flip_only;
    flip_only.front_flip = true;
    player_controls brake_flip;
    brake_flip.brake = brake_flip.back_flip = true;
    player_controls trick_only;
    trick_only.trick = true;
    const controls_case cases[] = {
        {"left and right cancel", 0, false, false, false, {{0, ACTION_LEFT_TURN}, {0, ACTION_RIGHT_TURN}}, {}, {}},
        {"left", 0, false, false, false, {{0, ACTION_LEFT_TURN}}, {}, turn(-1)},
        {"right", 0, false, false, false, {{0, ACTION_RIGHT_TURN}}, {}, turn(1)},
        {"player 2 keys drive player 1 alone", 0, false, false, false, {{1, ACTION_RIGHT_TURN}}, {}, turn(1)},
        {"player 2 keys are theirs head to head", 0, true, false, false, {{1, ACTION_RIGHT_TURN}}, {}, {}},
        {"keyboard turns ignored for a joystick player", 1, true, true, false, {{1, ACTION_LEFT_TURN}}, stick(0, 0),
         {}},
        {"stick turns", 1, true, true, false, {{1, ACTION_LEFT_TURN}}, stick(0.6f, 0), turn(0.6f)},
        {"stick dead zone", 0, false, true, false, {}, stick(0.05f, 0), {}},
        {"paddling paddles and flips forward", 0, false, false, false, {{0, ACTION_PADDLING}}, {}, paddle_flip},
        {"braking brakes and flips back", 0, false, false, false, {{0, ACTION_BRAKING}}, {}, brake_flip},
        {"stick forward paddles", 0, false, true, false, {}, stick(0, 0.8f), paddle_flip},
        {"stick forward with a paddle button only flips", 0, false, true, false, {}, stick(0, 0.8f, true),
         flip_only},
        {"stick back brakes", 0, false, true, false, {}, stick(0, -0.8f), brake_flip},
        {"trick alone: no roll, no flip", 0, false, false, false, {{0, ACTION_TRICKS}}, {}, trick_only},
        {"a finished player reads nothing", 0, false, false, true, {{0, ACTION_PADDLING}, {0, ACTION_LEFT_TURN}}, {},
         {}},
    };
    for (const controls_case& c : cases) {
        action_flags flags;
        for (auto [player, action] : c.keys) flags.key[size_t(player)][size_t(action)] = true;
        const joystick_input* joy = c.joy.present ? &c.joy : nullptr;
        player_controls got = get_player_controls(c.index, c.finished, c.head_to_head, c.uses_joystick, joy, flags);
        const player_controls& w = c.want;
        EXPECT_FLOAT_EQ(got.turn, w.turn) << c.name;
        EXPECT_EQ(got.paddle, w.paddle) << c.name;
        EXPECT_EQ(got.brake, w.brake) << c.name;
        EXPECT_EQ(got.front_flip, w.front_flip) << c.name;
        EXPECT_EQ(got.back_flip, w.back_flip) << c.name;
        EXPECT_EQ(got.trick, w.trick) << c.name;
        EXPECT_EQ(got.jump, w.jump) << c.name;
    }
}

TEST(Controls, OneShotActionsActOncePerPressHeldActionsKeepActing)
{
    action_flags flags;
    for (int a : {ACTION_TRICKS, ACTION_RESET, ACTION_PAUSED, ACTION_CHANGE_VIEW, ACTION_PADDLING, ACTION_CHARGING})
        flags.key[0][size_t(a)] = true;
    flags.joy[0][ACTION_RESET] = true;
    joystick_input joy = stick(0, 0);
    player_controls first = get_player_controls(0, false, false, true, &joy, flags);
    EXPECT_TRUE(first.trick && first.reset && first.pause && first.change_view && first.paddle && first.jump);
    player_controls second = get_player_controls(0, false, false, true, &joy, flags);
    EXPECT_FALSE(second.trick || second.reset || second.pause || second.change_view);
    EXPECT_TRUE(second.paddle && second.jump) << "held keys still count";
}


// A key or button pressed and released between two frames still acts in the
// next frame, once; a key held across frames keeps acting.
TEST(Controls, ATapBetweenTwoFramesActsOnce)
{
    struct tap_case {
        const char* name;
        int action;
        bool joystick;
        bool player_two;  // the second player's keys, driving player 1 alone
        bool player_controls::*what;
    };
    const tap_case cases[] = {
        {"paddle key", ACTION_PADDLING, false, false, &player_controls::paddle},
        {"jump key", ACTION_CHARGING, false, false, &player_controls::jump},
        {"trick key", ACTION_TRICKS, false, false, &player_controls::trick},
        {"reset button", ACTION_RESET, true, false, &player_controls::reset},
        {"brake button", ACTION_BRAKING, true, false, &player_controls::brake},
        {"player 2's paddle key", ACTION_PADDLING, false, true, &player_controls::paddle},
    };
    joystick_input joy = stick(0, 0);
    for (const tap_case& c : cases) {
        action_flags flags;
        const int player = c.player_two ? 1 : 0;
        note_action_event(flags, player, c.action, false, c.joystick);
        note_action_event(flags, player, c.action, true, c.joystick);
        EXPECT_TRUE(get_player_controls(0, false, false, c.joystick, &joy, flags).*c.what) << c.name;
        EXPECT_FALSE(get_player_controls(0, false, false, c.joystick, &joy, flags).*c.what) << c.name << ", once";
    }
    action_flags flags;
    note_action_event(flags, 0, ACTION_BRAKING, false, false);
    EXPECT_TRUE(get_player_controls(0, false, false, false, nullptr, flags).brake);
    EXPECT_TRUE(get_player_controls(0, false, false, false, nullptr, flags).brake) << "still held";
    note_action_event(flags, 0, ACTION_BRAKING, true, false);
    EXPECT_FALSE(get_player_controls(0, false, false, false, nullptr, flags).brake) << "released";
    note_action_event(flags, 2, ACTION_BRAKING, false, false);  // no third player: ignored
    note_action_event(flags, 0, NUM_ACTIONS, false, false);
    EXPECT_FALSE(get_player_controls(0, false, false, false, nullptr, flags).brake);
}

}  // namespace
