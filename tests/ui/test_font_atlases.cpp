// The bundled font atlases: the generator writes the same bytes every time,
// covers every printable Latin-1 character (all the five languages' letters
// and signs, and '?') with white glyphs in dark outlines, and its metrics agree
// with its pictures. And the splash
// screen of the real engine shows its texts where the metrics put them, in
// their bindings' colours.
#include "scene/image.h"
#include "support/test_env.h"
#include "ui/tex_font_metrics.h"
#include "ui/text_ink.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace fs = std::filesystem;

namespace {

const std::string k_fonts = std::string(ZELVARO_DATA_DIR) + "/fonts/";
const char* const k_atlases[] = {"sans_hi", "sans_lo", "sans_bold_hi", "sans_bold_lo", "sans_mono_hi", "sans_mono_lo"};

std::map<std::string, std::string> files_in(const std::string& dir)
{
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out[e.path().filename()] = zv_test::read_file(e.path());
    return out;
}

TEST(FontAtlases, GeneratorWritesTheSameBytesAsTheBuild)
{
    zv_test::TempDir fresh;
    auto run = zv_test::run_process({ZV_GEN_FONTS, fresh.path()}, fresh.path(), {}, 120);
    ASSERT_EQ(run.status, 0) << run.err;
    auto written = files_in(fresh.path() + "/fonts");
    EXPECT_EQ(written.size(), 12u);
    for (const auto& [name, bytes] : written)
        EXPECT_TRUE(zv_test::read_file(k_fonts + name) == bytes) << "a second run wrote different bytes: " << name;
}

bool power_of_two(int v) { return v > 0 && (v & (v - 1)) == 0; }

TEST(FontAtlases, EveryLatin1LetterIsCoveredAndItsPixelsAreWhereTheMetricsSay)
{
    EXPECT_TRUE(fs::is_regular_file(k_fonts + "LICENSE-DejaVu.txt"));
    for (const char* name : k_atlases) {
        SCOPED_TRACE(name);
        auto m = load_tex_font_metrics((k_fonts + name + ".tfm").c_str());
        auto img = image_load((k_fonts + name + ".png").c_str());
        ASSERT_TRUE(m && img);
        EXPECT_TRUE(power_of_two(img->width) && power_of_two(img->height));
        ASSERT_EQ(img->bpp, 4);
        EXPECT_GT(m->max_ascent, 0);
        EXPECT_GT(m->max_descent, 0);
        for (int c = 0; c < 256; ++c) {
            const bool printable = (c >= 32 && c <= 126) || c >= 160;
            EXPECT_EQ(m->glyphs[size_t(c)].present, printable) << c;
        }
        // The accented letters of the French, Italian, German and Spanish texts, and the
        // Spanish inverted marks, each have real ink.
        for (unsigned char c :
             std::string("\xE9\xE8\xEA\xE0\xE1\xE4\xF6\xFC\xF3\xFA\xED\xF4\xF9\xC9\xDC\xC4\xA1\xBF\xF1\xE7\xDF?")) {
            const tex_font_glyph& g = m->glyphs[c];
            // Texel rectangle back from the texture coordinates (which add half a texel).
            int tx = int(std::lround(g.tex[0][0] * img->width - 0.5f));
            int ty = int(std::lround(g.tex[0][1] * img->height - 0.5f));
            int w = int(g.corner[3][0] - g.corner[0][0]), h = int(g.corner[3][1] - g.corner[0][1]);
            ASSERT_GT(w * h, 0) << int(c);
            int ink = 0, border = 0, white = 0, outline = 0;
            for (int y = ty - 1; y <= ty + h; ++y)
                for (int x = tx - 1; x <= tx + w; ++x) {
                    const std::uint8_t* p = img->row(y) + x * 4;  // rows counted from the bottom
                    EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]) << "grey only: a binding's colour tints the white";
                    bool edge = x < tx || y < ty || x >= tx + w || y >= ty + h;
                    (edge ? border : ink) += p[3];
                    white += p[3] == 255 && p[0] == 255;
                    outline += p[3] >= 128 && p[0] < 64;
                }
            EXPECT_GT(ink, 255 * 4) << int(c);
            EXPECT_GT(white, 0) << "solid glyph texels " << int(c);
            EXPECT_GT(outline, 4) << "a solid dark outline around glyph " << int(c);
            EXPECT_EQ(border, 0) << "padding around glyph " << int(c) << " is transparent";
        }
    }
}

struct shot_run {
    zv_test::ProcessResult result;
    std::unique_ptr<image_t> image;
};

shot_run splash_shot(int width, int height, const std::string& eval)
{
    zv_test::TempDir home;
    std::string out = home.path() + "/splash.png";
    shot_run r;
    r.result = zv_test::run_process(
        {ZELVARO_SHOT_EXE, "--data", ZELVARO_DATA_DIR, "--view", "splash", "--size",
         std::to_string(width) + "x" + std::to_string(height), "--eval", eval, "--out", out},
        home.path(), {"ZELVARO_HOME=" + home.path(), "LIBGL_ALWAYS_SOFTWARE=1", "SDL_AUDIODRIVER=dummy"}, 180);
    if (r.result.status == 0) r.image = image_load(out.c_str());
    // Kept for a look at the frame.
    if (r.image)
        fs::copy_file(out, std::string(ZELVARO_TEST_OUTPUT) + "/splash.png", fs::copy_options::overwrite_existing);
    return r;
}

TEST(SplashScreen, TextsAppearWhereTheirMetricsSayInTheirBindingsColours)
{
    if (!zv_test::ensure_display()) GTEST_SKIP() << "no display";
    fs::create_directories(ZELVARO_TEST_OUTPUT);
    // A larger window than the interface's 640 x 480: everything scales by 1.6.
    const int W = 1024, H = 768;
    const float k = 1.6f;
    auto shot = splash_shot(W, H, "zib_set_param speed_mode 1; objset :modes:splash_screen -loading_text {Ready}");
    ASSERT_EQ(shot.result.status, 0) << shot.result.err;
    ASSERT_TRUE(shot.image);
    const image_t& img = *shot.image;
    auto pixel = [&](int x, int y) {
        const std::uint8_t* p = img.row(y) + x * 3;
        return std::array<int, 3>{p[0], p[1], p[2]};
    };

    struct text_case {
        const char* tfm;
        const char* text;
        int size, below_centre;
        std::array<float, 3> colour;
    };
    // The bindings of the start-up scripts: "speed_mode_text" and "splash_subtext".
    const text_case cases[] = {
        {"sans_bold_hi", "Speed Mode Enabled!", 20, 200, {1, 0.89f, 0.01f}},
        {"sans_hi", "Ready", 20, 140, {1, 1, 1}},
    };
    for (const text_case& c : cases) {
        SCOPED_TRACE(c.text);
        auto m = load_tex_font_metrics((k_fonts + c.tfm + ".tfm").c_str());
        ASSERT_TRUE(m);
        const float scale = float(c.size) / float(m->max_ascent);
        int width = 0;
        get_tex_font_string_bbox(*m, c.text, &width, nullptr, nullptr);
        const int ui_width = int(float(width) * scale);
        const float x = float(320 - ui_width / 2) * k, baseline = float(240 - c.below_centre) * k;
        auto boxes = zv_test::glyph_boxes(*m, c.text, x, baseline, scale * k);
        // A band a little wider than the text's line, clear of the logo above it.
        auto r = zv_test::check_ink(pixel, boxes, int(x) - 20, int(baseline) - 10, int(x + ui_width * k) + 20,
                                    int(baseline + 22 * k), c.colour);
        EXPECT_EQ(r.outside, 0) << r.first_fault;
        EXPECT_EQ(r.off_colour, 0) << r.first_fault;
        EXPECT_GT(r.full, 100) << "solid strokes in the binding's colour";
    }
}

}  // namespace
