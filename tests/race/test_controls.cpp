// A player's racer input from the held keys and the joystick: the table of
// cases the racing mode relies on.
#include "race/racing.h"

#include <gtest/gtest.h>

namespace {

// One table row: the arguments passed to get_player_controls, the keys held per player, the
// joystick state and the expected racer_input. Members left out stay zero or false, so a row whose
// expected value is {} expects no turn and no action.
struct controls_case {
    const char* name;
    int index = 0;
    bool head_to_head = false;
    bool uses_joystick = false;
    bool finished = false;
    std::vector<std::pair<int, int>> keys;  // (player, action) held
    // Passed only when present is true; a default-built joystick_input makes the call get nullptr,
    // as for a player with no stick.
    joystick_input joy;
    racer_input want;
};

// With paddle_button set, ACTION_PADDLING counts as assigned to a button, and the table shows that
// pushing the stick forward then no longer paddles.
joystick_input stick(float x, float y, bool paddle_button = false)
{
    joystick_input j;
    j.present = true;
    j.x = x;
    j.y = y;
    j.button_assigned[ACTION_PADDLING] = paddle_button;
    return j;
}

racer_input turn(float t) { return {.turn = t}; }

// Every row fills a fresh action_flags, so nothing one row holds or consumes reaches the next.
TEST(Controls, KeysAndJoystickGiveTheFramesInput)
{
    const racer_input paddle{.paddle = true};
    const racer_input brake{.brake = true};
    // Not head to head, player 2's keys also drive racer 0; head to head they do not. A stick x of
    // 0.6 becomes turn 0.6, while 0.05 falls in the dead zone and gives 0.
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
        {"paddling", 0, false, false, false, {{0, ACTION_PADDLING}}, {}, paddle},
        {"braking", 0, false, false, false, {{0, ACTION_BRAKING}}, {}, brake},
        {"jump charge", 0, false, false, false, {{0, ACTION_CHARGING}}, {}, {.charge = true}},
        {"stick forward paddles", 0, false, true, false, {}, stick(0, 0.8f), paddle},
        {"stick forward with a paddle button paddles not", 0, false, true, false, {}, stick(0, 0.8f, true), {}},
        {"stick back brakes", 0, false, true, false, {}, stick(0, -0.8f), brake},
        {"trick alone: no roll, no flip", 0, false, false, false, {{0, ACTION_TRICKS}}, {}, {}},
        {"trick and left roll left", 0, false, false, false, {{0, ACTION_TRICKS}, {0, ACTION_LEFT_TURN}}, {},
         {.turn = -1, .roll_left = true}},
        {"trick and right roll right", 0, false, false, false, {{0, ACTION_TRICKS}, {0, ACTION_RIGHT_TURN}}, {},
         {.turn = 1, .roll_right = true}},
        {"trick and paddling flip forward", 0, false, false, false, {{0, ACTION_TRICKS}, {0, ACTION_PADDLING}}, {},
         {.paddle = true, .front_flip = true}},
        {"trick and braking flip back", 0, false, false, false, {{0, ACTION_TRICKS}, {0, ACTION_BRAKING}}, {},
         {.brake = true, .back_flip = true}},
        {"trick and the stick forward with a paddle button flips forward", 0, false, true, false,
         {{0, ACTION_TRICKS}}, stick(0, 0.8f, true), {.front_flip = true}},
        {"a finished player reads nothing", 0, false, false, true, {{0, ACTION_PADDLING}, {0, ACTION_LEFT_TURN}}, {},
         {}},
    };
    for (const controls_case& c : cases) {
        action_flags flags;
        for (auto [player, action] : c.keys) flags.key[size_t(player)][size_t(action)] = true;
        // An absent joystick is passed as nullptr rather than as a zeroed stick.
        const joystick_input* joy = c.joy.present ? &c.joy : nullptr;
        // With nullptr for the commands, pause and change view are not reported, so the rows check
        // only racer_input.
        racer_input got = get_player_controls(c.index, c.finished, c.head_to_head, c.uses_joystick, joy, flags, nullptr);
        const racer_input& w = c.want;
        // Members are compared one by one so that a failure names the member and the row.
        EXPECT_FLOAT_EQ(got.turn, w.turn) << c.name;
        EXPECT_EQ(got.paddle, w.paddle) << c.name;
        EXPECT_EQ(got.brake, w.brake) << c.name;
        EXPECT_EQ(got.charge, w.charge) << c.name;
        EXPECT_EQ(got.roll_left, w.roll_left) << c.name;
        EXPECT_EQ(got.roll_right, w.roll_right) << c.name;
        EXPECT_EQ(got.front_flip, w.front_flip) << c.name;
        EXPECT_EQ(got.back_flip, w.back_flip) << c.name;
        EXPECT_EQ(got.reset, w.reset) << c.name;
    }
}

// Tricks with paddling held gives a front flip. Reset comes from both the key and the joystick
// button, yet it still fires only once.
TEST(Controls, OneShotActionsActOncePerPressHeldActionsKeepActing)
{
    action_flags flags;
    for (int a : {ACTION_TRICKS, ACTION_RESET, ACTION_PAUSED, ACTION_CHANGE_VIEW, ACTION_PADDLING, ACTION_CHARGING})
        flags.key[0][size_t(a)] = true;
    flags.joy[0][ACTION_RESET] = true;
    joystick_input joy = stick(0, 0);
    race_commands cmd;
    // The first read acts on the one-shot presses (trick, reset, pause and view change) and on the
    // held paddle and jump keys.
    racer_input first = get_player_controls(0, false, false, true, &joy, flags, &cmd);
    EXPECT_TRUE(first.front_flip && first.reset && cmd.pause && cmd.change_view && first.paddle && first.charge);
    // Read again with the same flags and keys still held, the one-shot actions stay off, and cmd's
    // pause and view change come back false. The held paddle and charge remain on.
    racer_input second = get_player_controls(0, false, false, true, &joy, flags, &cmd);
    EXPECT_FALSE(second.front_flip || second.reset || cmd.pause || cmd.change_view);
    EXPECT_TRUE(second.paddle && second.charge) << "held keys still count";
}


// A key or button pressed and released between two frames still acts in the
// next frame, once; a key held across frames keeps acting.
TEST(Controls, ATapBetweenTwoFramesActsOnce)
{
    // One tap to try: what is the member of racer_input that the tap must set for exactly one
    // read.
    struct tap_case {
        const char* name;
        int action;
        bool joystick;
        bool player_two;  // the second player's keys, driving player 1 alone
        bool racer_input::*what;
    };
    const tap_case cases[] = {
        {"paddle key", ACTION_PADDLING, false, false, &racer_input::paddle},
        {"jump key", ACTION_CHARGING, false, false, &racer_input::charge},
        {"trick key (braking held)", ACTION_TRICKS, false, false, &racer_input::back_flip},
        {"reset button", ACTION_RESET, true, false, &racer_input::reset},
        {"brake button", ACTION_BRAKING, true, false, &racer_input::brake},
        {"player 2's paddle key", ACTION_PADDLING, false, true, &racer_input::paddle},
    };
    // A centred stick, so the joystick cases get no turn, paddle or brake from the axes.
    joystick_input joy = stick(0, 0);
    for (const tap_case& c : cases) {
        action_flags flags;
        const int player = c.player_two ? 1 : 0;
        // Braking held on the keyboard turns the tapped trick into a back flip, as in the
        // trick-and-braking row of the table.
        if (c.action == ACTION_TRICKS) flags.key[0][ACTION_BRAKING] = true;
        // Press (false) then release (true) with no read in between. The tap must survive the
        // release until the next get_player_controls.
        note_action_event(flags, player, c.action, false, c.joystick);
        note_action_event(flags, player, c.action, true, c.joystick);
        EXPECT_TRUE(get_player_controls(0, false, false, c.joystick, &joy, flags, nullptr).*c.what) << c.name;
        EXPECT_FALSE(get_player_controls(0, false, false, c.joystick, &joy, flags, nullptr).*c.what)
            << c.name << ", once";
    }
    // Pause is not part of racer_input. It is reported through race_commands, so this tap is
    // checked through cmd.
    race_commands cmd;
    action_flags pause;
    note_action_event(pause, 0, ACTION_PAUSED, false, false);
    note_action_event(pause, 0, ACTION_PAUSED, true, false);
    get_player_controls(0, false, false, false, nullptr, pause, &cmd);
    EXPECT_TRUE(cmd.pause) << "pause key";
    get_player_controls(0, false, false, false, nullptr, pause, &cmd);
    EXPECT_FALSE(cmd.pause) << "pause key, once";

    // A press with no release counts as held, so braking is on in every read until the release
    // arrives.
    action_flags flags;
    note_action_event(flags, 0, ACTION_BRAKING, false, false);
    EXPECT_TRUE(get_player_controls(0, false, false, false, nullptr, flags, nullptr).brake);
    EXPECT_TRUE(get_player_controls(0, false, false, false, nullptr, flags, nullptr).brake) << "still held";
    note_action_event(flags, 0, ACTION_BRAKING, true, false);
    EXPECT_FALSE(get_player_controls(0, false, false, false, nullptr, flags, nullptr).brake) << "released";
    note_action_event(flags, 2, ACTION_BRAKING, false, false);  // no third player: ignored
    // An action number of NUM_ACTIONS is dropped too, so after these two events nothing is held.
    note_action_event(flags, 0, NUM_ACTIONS, false, false);
    EXPECT_FALSE(get_player_controls(0, false, false, false, nullptr, flags, nullptr).brake);
}

}  // namespace
