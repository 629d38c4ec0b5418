// The configuration screens' decisions without a window: the menu's button
// stack, which graphics boxes a display allows and what Accept stores from
// them, the video lists, the rule that one key serves one binding, and the
// joystick screen's player lists and button numbers.
#include "platform/game_mode.h"
#include "platform/keyboard.h"
#include "screens/configure_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include <string>
#include <vector>

namespace {

TEST(ConfigureMenu, SevenButtonsStackWithAGapOfFiveAtTheUsualHeight)
{
    // At 480 the first top is 0.4 × 480 − 155 + 310 = 347, and each later button sits 40 high plus
    // a gap of 5, so 45 lower: 347, 302, … 77.
    EXPECT_EQ(configure_button_tops(480, std::vector<int>(7, 40)),
              (std::vector<int>{347, 302, 257, 212, 167, 122, 77}));
    // A tall screen puts the stack at 0.4 h - 155 + 310; the gap is capped at (H / 6) / 4.
    EXPECT_EQ(configure_button_tops(1000, std::vector<int>(2, 40))[0], 555);
    // On the 1000-high screen the gap shrinks to 3, so the second top is 555 − 40 − 3.
    EXPECT_EQ(configure_button_tops(1000, std::vector<int>(2, 40))[1], 555 - 40 - 3);
    // A short screen (split screen, 240 high) falls back to h - 438 + 310.
    EXPECT_EQ(configure_button_tops(240, std::vector<int>(7, 40))[0], 112);
}

TEST(ConfigureMenu, OnlyTheSettingsScreensKeepTheReturnMode)
{
    // Every mode from −1 through EDITOR is tried, so the predicate must hold exactly on the range
    // CONFIGURE_GRAPHICS..CONFIGURE_JOYSTICK; this relies on those modes being numbered one after
    // another.
    for (int mode = -1; mode <= EDITOR; ++mode)
        EXPECT_EQ(is_settings_mode(mode), mode >= CONFIGURE_GRAPHICS && mode <= CONFIGURE_JOYSTICK) << mode;
}

// One row of the table: display capabilities, stored options, and the expected {checked, enabled}
// pair of each box in the order of the field's comment.
struct caps_case {
    const char* what;
    graphics_caps caps;
    graphics_options options;
    std::array<box_state, k_graphics_boxes> boxes;  // fog, snow, reflections, shadows, player shadows, transitions, bump
};

TEST(GraphicsScreen, CapabilitiesDecideWhichBoxesAreCheckedAndEnabled)
{
    // The first field is disable_fog, so false here leaves the fog box checked; the fog box shows
    // the inverse of its option.
    const graphics_options all{false, true, true, true, true, true, true};
    const graphics_options no_shadows{true, false, true, false, true, true, false};
    // "no stencil" turns off the three reflection and shadow boxes, and the last two capabilities
    // turn off transitions and bump. In the last case player shadows stays checked but is disabled
    // because shadows are off.
    const caps_case cases[] = {
        {"everything available", {true, true, true}, all,
         {{{true, true}, {true, true}, {true, true}, {true, true}, {true, true}, {true, true}, {true, true}}}},
        {"no stencil", {false, true, true}, all,
         {{{true, true}, {true, true}, {false, false}, {false, false}, {false, false}, {true, true}, {true, true}}}},
        {"no multitexture or bump mapping", {true, false, false}, all,
         {{{true, true}, {true, true}, {true, true}, {true, true}, {true, true}, {false, false}, {false, false}}}},
        {"shadows off disables player shadows", {true, true, true}, no_shadows,
         {{{false, true}, {false, true}, {true, true}, {false, true}, {true, false}, {true, true}, {false, true}}}},
    };
    for (const caps_case& c : cases) EXPECT_EQ(graphics_box_states(c.options, c.caps), c.boxes) << c.what;
}

TEST(GraphicsScreen, AcceptKeepsTheOptionsOfDisabledBoxes)
{
    const graphics_options stored{false, true, true, true, true, true, true};
    // With no capabilities only fog and snow stay enabled. Unchecking fog must store disable_fog
    // true, through the same inversion.
    auto boxes = graphics_box_states(stored, {false, false, false});
    boxes[size_t(graphics_box::fog)].checked = false;
    const graphics_options out = graphics_options_to_store(boxes, stored);
    EXPECT_TRUE(out.disable_fog);
    EXPECT_TRUE(out.ui_snow);
    // Disabled boxes show unchecked, yet Accept returns the stored values for them rather than
    // reading the boxes.
    EXPECT_TRUE(out.draw_reflections && out.draw_shadows && out.draw_player_shadows) << "no stencil: left alone";
    EXPECT_TRUE(out.textured_transitions && out.bump_mapping);
    // With full capabilities the shadows box is enabled, so its unchecked state is stored.
    boxes = graphics_box_states(stored, {true, true, true});
    boxes[size_t(graphics_box::shadows)].checked = false;
    EXPECT_FALSE(graphics_options_to_store(boxes, stored).draw_shadows);
}

TEST(VideoScreen, WidthsMapToTheResolutionListAndBack)
{
    // A width maps to the first list entry at least that wide: 641 → 1 (800), 1100 → 3 (1152), and
    // anything above 1280 → 5 (1600).
    const std::pair<int, int> cases[] = {{320, 0}, {640, 0}, {641, 1}, {800, 1}, {1024, 2}, {1100, 3},
                                         {1152, 3}, {1280, 4}, {1281, 5}, {4000, 5}};
    for (auto [width, index] : cases) EXPECT_EQ(resolution_index(width), index) << width;
    // Index 6 lies past the list's last entry and still gives 1600 × 1200.
    const int widths[] = {640, 800, 1024, 1152, 1280, 1600, 1600};
    const int heights[] = {480, 600, 768, 864, 1024, 1200, 1200};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(resolution_of_index(i).width, widths[i]);
        EXPECT_EQ(resolution_of_index(i).height, heights[i]);
    }
    // The menu items run largest first, and each carries its list index, so the first item holds
    // index 5.
    const auto items = resolution_items();
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items.front().text, "1600x1200");
    EXPECT_EQ(items.front().index, 5);
    EXPECT_EQ(items.back().text, "640x480");
}

TEST(VideoScreen, OldVoodooRenderersAreNotOffered32Bits)
{
    auto texts = [](const std::string& renderer) {
        std::string out;
        for (const depth_item& d : depth_items(renderer)) out += d.text + "/" + std::to_string(d.bpp_mode) + " ";
        return out;
    };
    // Only the Voodoo renderer strings lose the 32-bit item; every renderer keeps 16 and desktop,
    // with bpp modes 1 and 0.
    EXPECT_EQ(texts("llvmpipe (LLVM 15.0.6, 256 bits)"), "32/2 16/1 desktop/0 ");
    EXPECT_EQ(texts("3Dfx/Voodoo3 (tm)/2 TMUs"), "16/1 desktop/0 ");
    // depth_index returns the position of the item whose bpp_mode matches: mode 0 is "desktop",
    // third in the full list.
    EXPECT_EQ(depth_index(depth_items("x"), 0), 2);
    EXPECT_EQ(depth_index(depth_items("Voodoo2"), 2), 0) << "an absent depth selects the first item";
}

TEST(ControlsScreen, AChangedKeyIsTakenFromEveryOtherBox)
{
    std::vector<int> boxes = {'w', 'i', 's', 'k', ' ', 'w'};
    // The key of box 0 is cleared from every other box that holds it, here the last one.
    clear_duplicate_key(boxes, 0);
    EXPECT_EQ(boxes, (std::vector<int>{'w', 'i', 's', 'k', ' ', 0}));
    boxes = {'w', 'i', 0, 0};
    clear_duplicate_key(boxes, 2);
    EXPECT_EQ(boxes, (std::vector<int>{'w', 'i', 0, 0})) << "no key is never a duplicate";
    // Entry: every box in turn, so the earlier binding keeps the key.
    boxes = {'a', 'b', 'a', 'b'};
    // Running the rule over each box from the first means a later duplicate is the one cleared.
    for (size_t i = 0; i < boxes.size(); ++i) clear_duplicate_key(boxes, i);
    EXPECT_EQ(boxes, (std::vector<int>{'a', 'b', 0, 0}));
}

TEST(ControlsScreen, AKeyStringLosesOnlyTheTakenKey)
{
    key_code_t q, f12;
    ASSERT_TRUE(translate_key("q", &q));
    ASSERT_TRUE(translate_key("f12", &f12));
    // The kept keys come back spelled by character_name, even when nothing was removed, as the 'x'
    // case shows.
    EXPECT_EQ(key_string_without("q f12", q.code), character_name(f12.code));
    EXPECT_EQ(key_string_without("q", q.code), "");
    EXPECT_EQ(key_string_without("q f12", 'x'), std::string("q ") + character_name(f12.code));
}

TEST(JoystickScreen, ButtonBoxesHoldNumbersToTheSticksButtons)
{
    struct text_case {
        const char* text;
        int buttons;
        int button;  // stored
        const char* shown;
    };
    // Text must be digits only and is one-based. 0, signs, letters and empty text give −1; numbers
    // past the stick's buttons clamp to its last button (9 on 4 buttons → 3); leading zeros are
    // allowed ("03" → 2).
    const text_case cases[] = {
        {"", 4, -1, ""},   {"x", 4, -1, ""},  {"1x", 4, -1, ""}, {"-", 4, -1, ""},
        {"0", 4, -1, ""},  {"-5", 4, -1, ""}, {"1", 4, 0, "1"},  {"4", 4, 3, "4"},
        {"9", 4, 3, "4"},  {"12", 4, 3, "4"}, {"12", 16, 11, "12"}, {"03", 4, 2, "3"},
        {"3", 0, -1, ""},  // a stick without buttons (or none at all) keeps none
    };
    for (const text_case& c : cases) {
        const int b = joystick_button_from_text(c.text, c.buttons);
        EXPECT_EQ(b, c.button) << '"' << c.text << "\" on " << c.buttons;
        EXPECT_EQ(joystick_button_text(b), c.shown) << '"' << c.text << '"';
    }
    // The options' numbers at entry: -1 and numbers beyond the stick are held likewise.
    EXPECT_EQ(joystick_button_from_text(joystick_button_text(7), 4), 3);
    // −1 shows as empty text, which reads back as −1.
    EXPECT_EQ(joystick_button_from_text(joystick_button_text(-1), 4), -1);
}

TEST(JoystickScreen, HoldingButtonsCapturesTheHighest)
{
    const std::vector<int> held = {1, 3};
    auto down = [&](int b) { return std::find(held.begin(), held.end(), b) != held.end(); };
    // Buttons are scanned below the count given; held {1, 3} returns 3, and −1 when nothing is
    // held.
    EXPECT_EQ(highest_held_button(4, down), 3);
    EXPECT_EQ(highest_held_button(3, down), 1) << "a button beyond the stick is not read";
    EXPECT_EQ(highest_held_button(4, [](int) { return false; }), -1);
}

TEST(JoystickScreen, OnePlayerPerStick)
{
    using P = stick_player;
    struct entry_case {
        int player1, player2;
        std::array<P, 2> shown;
    };
    // Input is the stick index of each player, output is the player of each stick: {1, −1} puts
    // player 1 on stick 1 and leaves stick 0 with none.
    const entry_case entry[] = {
        {0, 1, {P::first, P::second}},  {1, 0, {P::second, P::first}}, {-1, -1, {P::none, P::none}},
        {1, -1, {P::none, P::first}},   {2, 0, {P::second, P::none}},  // 2 names no stick
        {0, 0, {P::second, P::none}},  // both on stick 0: the list shows the player read last
    };
    for (const entry_case& c : entry) EXPECT_EQ(joystick_players(c.player1, c.player2), c.shown) << c.player1 << c.player2;

    // Stick 1 given player 1 while stick 0 has player 1: stick 0 moves to player 2.
    std::array<P, 2> players{P::first, P::first};
    // Stick 1 is the one just changed, so the other stick holding the same player is handed the
    // other player.
    resolve_player_conflict(players, 1);
    EXPECT_EQ(players, (std::array<P, 2>{P::second, P::first}));
    players = {P::none, P::none};
    resolve_player_conflict(players, 0);
    EXPECT_EQ(players, (std::array<P, 2>{P::none, P::none})) << "two sticks may both be unused";

    // Stored values are inverted back to a stick per player: stick 0 holding player 2 and stick 1
    // holding player 1 gives {1, 0}.
    EXPECT_EQ(joystick_players_to_store({P::second, P::first}), (std::array<int, 2>{1, 0}));
    EXPECT_EQ(joystick_players_to_store({P::none, P::second}), (std::array<int, 2>{-1, 1}));
    EXPECT_EQ(joystick_players_to_store({P::none, P::none}), (std::array<int, 2>{-1, -1}));
}

}  // namespace
