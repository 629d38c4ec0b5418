// The pause of a race, in the real game on the bundled data: the word shown is
// the player's language's, and its letters stay readable over the bright
// snow and sky of stonegate_run because each carries a dark outline.
#include "scene/image.h"
#include "support/test_env.h"
#include "ui/tex_font_metrics.h"
#include "ui/text_ink.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Pauses the race a second after it starts and takes a screenshot of the pause.
const char* const k_pause_script = R"tcl(
set ::racing 0
set ::paused 0
proc ::report {} {
    set mode [zv_test mode]
    if {$mode == 16 && [incr ::racing] == 2} {
        zv_test key p press
        zv_test key p release
    }
    if {$mode == 19} {
        incr ::paused
        if {$::paused == 2} { zv_test shot }
        if {$::paused == 3} exit
    }
    after 500 ::report
}
after 500 ::report
)tcl";

TEST(PauseScreen, FrenchPauseIsInFrenchAndEveryLetterIsOutlined)
{
    if (!zv_test::ensure_display()) GTEST_SKIP() << "no display";
    zv_test::TempDir home, work;
    zv_test::GameRun run;
    run.home = home.path();
    run.data_dir = ZELVARO_DATA_DIR;
    run.args = {"--language", "french", "--race", "stonegate_run"};
    run.timeout_seconds = 240;
    run.env = {"ZELVARO_TEST_SCRIPT=" + work.write_file("pause.tcl", k_pause_script)};
    run.cwd = work.path();
    auto r = zv_test::run_game(run);
    ASSERT_EQ(r.status, 0) << r.err;
    auto shot = image_load((work.path() + "/zib00000.png").c_str());
    ASSERT_TRUE(shot) << "no screenshot\n" << r.err;
    std::filesystem::create_directories(ZELVARO_TEST_OUTPUT);  // kept for a look at the frame
    std::filesystem::copy_file(work.path() + "/zib00000.png", std::string(ZELVARO_TEST_OUTPUT) + "/pause_french.png",
                               std::filesystem::copy_options::overwrite_existing);

    // The "paused" binding: sans_bold (the high-resolution atlas) at 48 units,
    // centred at half the interface's height of 480 units, 640 units wide.
    auto m = load_tex_font_metrics((std::string(ZELVARO_DATA_DIR) + "/fonts/sans_bold_hi.tfm").c_str());
    ASSERT_TRUE(m);
    const std::string text = "En pause";
    const float scale = 48.0f / float(m->max_ascent);
    int width = 0;
    get_tex_font_string_bbox(*m, text, &width, nullptr, nullptr);
    const float k = float(shot->width) / 640.0f;
    const float x = float(320 - int(float(width) * scale) / 2) * k, baseline = 240 * k;
    auto boxes = zv_test::glyph_boxes(*m, text, x, baseline, scale * k);
    ASSERT_EQ(boxes.size(), text.size());
    int letters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == ' ') continue;
        ++letters;
        int white = 0, dark = 0;
        for (int y = int(boxes[i].y0); y < int(boxes[i].y1); ++y)
            for (int px = int(boxes[i].x0); px < int(boxes[i].x1); ++px) {
                const std::uint8_t* p = shot->row(y) + px * shot->bpp;  // rows from the bottom, as GL counts
                if (p[0] >= 245 && p[1] >= 245 && p[2] >= 245) ++white;
                if (p[0] + p[1] + p[2] < 3 * 60) ++dark;
            }
        EXPECT_GT(white, 20) << "white strokes of '" << text[i] << "'";
        EXPECT_GT(dark, 20) << "the dark outline of '" << text[i] << "'";
    }
    EXPECT_EQ(letters, 7);
}

}  // namespace
