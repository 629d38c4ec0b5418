// The real game under its own virtual display: the splash screen's texts, as
// the window shows them, sit where the font metrics put them, in the colours
// of their bindings.
#include "support/test_env.h"
#include "support/x_window.h"
#include "ui/tex_font_metrics.h"
#include "ui/text_ink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

struct expected_text {
    const char* tfm;
    const char* text;
    int size, below_centre;
    std::array<float, 3> colour;
};

// The pixel boxes of a centred splash text in a 640 x 480 window.
std::vector<zv_test::pixel_box> splash_boxes(const expected_text& t, const tex_font_metrics& m, float* x,
                                             float* baseline, int* width)
{
    const float scale = float(t.size) / float(m.max_ascent);
    int w = 0;
    get_tex_font_string_bbox(m, t.text, &w, nullptr, nullptr);
    *width = int(float(w) * scale);
    *x = float(320 - *width / 2);
    *baseline = float(240 - t.below_centre);
    return zv_test::glyph_boxes(m, t.text, *x, *baseline, scale);
}

TEST(SplashInTheGame, WindowShowsTheTextsInOurFont)
{
    ASSERT_TRUE(zv_test::use_private_display());
    zv_test::TempDir home;
    fs::create_directories(home.path() + "/.zelvaro-v1");
    std::ofstream(home.path() + "/.zelvaro-v1/options")
        << "namespace eval ZelvaroConfig {\nset data_dir {" << ZELVARO_DATA_DIR
        << "}\nset fullscreen 0\nset x_resolution 640\nset y_resolution 480\nset speed_mode 1\n"
        << "set ui_snow 0\n}\n";  // no flakes between the letters

    const std::string fonts = std::string(ZELVARO_DATA_DIR) + "/fonts/";
    const expected_text texts[] = {
        {"sans_bold_hi", "Speed Mode Enabled!", 20, 200, {1, 0.89f, 0.01f}},
        {"sans_bold_hi", "Demo", 30, 90, {1, 1, 1}},
    };

    std::atomic<bool> done{false};
    zv_test::window_pixels shown;
    std::thread watcher([&] {
        std::string window;
        for (int i = 0; i < 600 && !done; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (window.empty()) {
                window = zv_test::find_window_named("Zelvaro 1.1 DEMO");
                continue;
            }
            // Once the yellow notice is up the frame is complete: it is drawn last.
            zv_test::window_pixels p;
            if (!zv_test::grab_window(window, &p) || p.width != 640 || p.height != 480) continue;
            bool yellow = false;
            for (int x = 150; x < 490 && !yellow; ++x) {
                auto c = p.at(x, 45);
                yellow = c[0] == 255 && c[1] == 227 && c[2] == 3;
            }
            if (!yellow) continue;
            // This very frame is checked: a later grab could already show the menu that follows.
            shown = std::move(p);
            send_close_request(window);
            done = true;
        }
    });
    zv_test::GameRun run;
    run.home = home.path();
    run.timeout_seconds = 90;
    auto r = zv_test::run_game(run);
    done = true;
    watcher.join();
    ASSERT_EQ(shown.width, 640) << "no splash frame with the speed-mode notice was seen\n" << r.err;
    EXPECT_EQ(r.status, 0) << r.err;

    auto pixel = [&](int x, int y) { return shown.at(x, y); };
    for (const expected_text& t : texts) {
        SCOPED_TRACE(t.text);
        auto m = load_tex_font_metrics((fonts + t.tfm + ".tfm").c_str());
        ASSERT_TRUE(m);
        float x = 0, baseline = 0;
        int width = 0;
        auto boxes = splash_boxes(t, *m, &x, &baseline, &width);
        // "Demo" lies on the logo: check only its colour and that its strokes are where the quads are.
        const bool on_black = t.below_centre == 200;
        auto report = zv_test::check_ink(pixel, boxes, int(x) - 15, int(baseline) - 8, int(x) + width + 15,
                                         int(baseline) + t.size, t.colour);
        EXPECT_GT(report.full, 60) << "solid strokes in the binding's colour";
        if (on_black) {
            EXPECT_EQ(report.outside, 0) << report.first_fault;
            EXPECT_EQ(report.off_colour, 0) << report.first_fault;
        }
    }
}

}  // namespace
