// The credits without a window: the rows and their fonts, the scroll (line
// places over time, missing fonts taking no space, the restart), headings in
// the player's language, and which input leaves for the main menu.
#include "config/game_config.h"
#include "config/game_state.h"
#include "config/language.h"
#include "platform/game_mode.h"
#include "platform/keyboard.h"
#include "screens/credits.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Every row 20 up and 5 down, 100 wide; rows of "credits_text_small" have no font.
bool fixed_metrics(const credits_row& row, int* width, int* ascent, int* descent)
{
    if (std::strcmp(row.binding, "credits_text_small") == 0) return false;
    *width = 100;
    *ascent = 20;
    *descent = 5;
    return true;
}

bool no_fonts(const credits_row&, int*, int*, int*) { return false; }

TEST(Credits, ThirtyEightRowsInTheirFonts)
{
    const std::vector<credits_row> rows = credits_rows();
    ASSERT_EQ(rows.size(), 38u);
    EXPECT_STREQ(rows[0].binding, "credits_h1");
    EXPECT_EQ(rows[0].text, "Zelvaro");
    for (size_t heading : {4, 11, 15, 19, 22, 25}) EXPECT_STREQ(rows[heading].binding, "credits_h2") << heading;
    for (size_t small : {5, 26, 35, 36, 37}) EXPECT_STREQ(rows[small].binding, "credits_text_small") << small;
    for (size_t blank : {3, 10, 14, 18, 21, 24, 34}) EXPECT_EQ(rows[blank].text, "") << blank;
    EXPECT_EQ(rows[4].text, "Core Development Team");
    EXPECT_EQ(rows[25].text, "Thanks To:");
    bool dejavu = false;
    for (const credits_row& r : rows) dejavu = dejavu || r.text.find("DejaVu fonts: Bitstream Vera licence") == 0;
    EXPECT_TRUE(dejavu) << "the fonts' licence is named";
}

TEST(Credits, HeadingsAreInThePlayersLanguage)
{
    setparam_language("german");
    set_language();
    const std::vector<credits_row> rows = credits_rows();
    EXPECT_EQ(rows[15].text, "Musik");
    EXPECT_EQ(rows[25].text, "Dank an:");
    EXPECT_EQ(rows[6].text, "The Zelvaro developers") << "names are not translated";
    setparam_language("english");
    set_language();
}

TEST(Credits, LinesRiseThirtyUnitsASecondFromUnderTheBottomBand)
{
    const std::vector<credits_row> rows = credits_rows();
    const struct {
        float offset, dt;
    } steps[] = {{0, 0}, {0, 0.5f}, {15, 1}, {200, 0.04f}, {0, 3.0f}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.offset);
        const credits_frame f = credits_step(s.offset, s.dt, 640, 480, rows, fixed_metrics);
        const float offset = s.offset + 30 * s.dt;
        EXPECT_FLOAT_EQ(f.offset, offset);
        ASSERT_EQ(f.lines.size(), 33u) << "the five small rows take no space";
        // The title's baseline is one ascent below y_offset + 64; each further row 25 lower.
        for (size_t k = 0; k < f.lines.size(); ++k) {
            EXPECT_FLOAT_EQ(f.lines[k].baseline, offset + 64 - 20 - 25 * float(k));
            EXPECT_FLOAT_EQ(f.lines[k].x, 270);
        }
        EXPECT_EQ(f.lines[4].row, 4u);
        EXPECT_EQ(f.lines[5].row, 6u) << "row 5 (small) is skipped";
    }
}

TEST(Credits, TheScrollStartsAgainOnceTheLastRowIsInTheTopBand)
{
    const std::vector<credits_row> rows = credits_rows();
    // 33 rows of 25 units: the bottom is at offset + 64 - 825, in the top band above 340.
    EXPECT_FLOAT_EQ(credits_step(1100, 0, 640, 480, rows, fixed_metrics).offset, 1100);
    EXPECT_FLOAT_EQ(credits_step(1101.5f, 0, 640, 480, rows, fixed_metrics).offset, 0);
    // A long pause moves the text by 30 dt at once, and so can end the round.
    EXPECT_FLOAT_EQ(credits_step(0, 30, 640, 480, rows, fixed_metrics).offset, 900);
    EXPECT_FLOAT_EQ(credits_step(0, 40, 640, 480, rows, fixed_metrics).offset, 0);

    // With every font missing nothing takes space: the round lasts (480 - 140 - 64) / 30 = 9.2 s.
    float offset = 0, restarted_at = -1;
    for (int frame = 1; frame <= 1000 && restarted_at < 0; ++frame) {
        const credits_frame f = credits_step(offset, 0.01f, 640, 480, rows, no_fonts);
        EXPECT_TRUE(f.lines.empty());
        if (f.offset == 0) restarted_at = float(frame) * 0.01f;
        offset = f.offset;
    }
    EXPECT_NEAR(restarted_at, 9.2f, 0.015f);
}

TEST(Credits, AKeyOrButtonPressLeavesForTheMainMenuAReleaseDoesNot)
{
    reset_mode_table();
    reset_keymap();
    credits_register();
    set_game_mode(CREDITS);
    g_game.mode = CREDITS;  // entered, without drawing a frame
    ASSERT_FALSE(is_mode_change_pending());

    keyboard_handler('a', false, true, 0, 0);
    credits_mouse_func(1, 0, 10, 10);
    EXPECT_FALSE(is_mode_change_pending()) << "releases stay";

    keyboard_handler('a', false, false, 0, 0);
    EXPECT_TRUE(is_mode_change_pending());
    set_game_mode(CREDITS);
    credits_mouse_func(3, 1, 10, 10);
    EXPECT_TRUE(is_mode_change_pending());
    set_game_mode(CREDITS);
    keyboard_handler(27, false, false, 0, 0);  // escape too
    EXPECT_TRUE(is_mode_change_pending());

    // The request is for the main menu.
    bool menu_entered = false;
    register_loop_funcs(GAME_TYPE_SELECT, [&] { menu_entered = true; }, nullptr, nullptr);
    main_loop();
    EXPECT_TRUE(menu_entered);
    EXPECT_EQ(g_game.mode, GAME_TYPE_SELECT);
    reset_mode_table();
    reset_keymap();
}

}  // namespace
