// The splash screen's logo as the game draws it, read back through the
// snapshot tool: four quarters of known colours land textured in their
// corners around the centre of the window, and the bundled logo shows its
// own colours rather than white rectangles.
#include "scene/image.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

struct rgb {
    int r = 0, g = 0, b = 0;
    bool operator<(const rgb& o) const { return std::tie(r, g, b) < std::tie(o.r, o.g, o.b); }
};

rgb pixel(const image_t& img, int x, int row_from_top)
{
    const std::uint8_t* p = img.row(img.height - 1 - row_from_top) + x * img.bpp;
    return {p[0], p[1], p[2]};
}

class SplashLogo : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!zv_test::ensure_display()) GTEST_SKIP() << "no display";
        std::filesystem::create_directories(ZELVARO_TEST_OUTPUT);
    }
    // The splash frame at 640 × 480 drawn by the snapshot tool, saved under out.
    std::unique_ptr<image_t> splash(const std::string& data_dir, const std::string& out)
    {
        auto r = zv_test::run_process(
            {ZELVARO_SHOT_EXE, "--data", data_dir, "--view", "splash", "--out", out}, home_.path(),
            {"ZELVARO_HOME=" + home_.path(), "LIBGL_ALWAYS_SOFTWARE=1", "SDL_AUDIODRIVER=dummy"}, 120);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
        return image_load(out.c_str());
    }
    zv_test::TempDir home_;
};

}  // namespace

TEST_F(SplashLogo, QuartersAreDrawnTexturedInTheirCorners)
{
    zv_test::TempDir data;
    data.write_file("quorl_init.tcl", zv_test::read_file(std::string(ZELVARO_DATA_DIR) + "/quorl_init.tcl"));
    struct quarter {
        const char* name;
        rgb colour;
        int dx, dy;
    } quarters[] = {
        {"tl", {200, 30, 40}, -1, -1},
        {"tr", {30, 180, 60}, 1, -1},
        {"bl", {40, 60, 210}, -1, 1},
        {"br", {230, 200, 20}, 1, 1},
    };
    std::string script;
    for (const quarter& q : quarters) {
        // 64 × 32: a quarter is as large as its texture, so this checks the size as well.
        auto img = image_create(64, 32, 3);
        for (int r = 0; r < 32; ++r)
            for (int k = 0; k < 64; ++k) {
                std::uint8_t* p = img->row(r) + k * 3;
                p[0] = std::uint8_t(q.colour.r), p[1] = std::uint8_t(q.colour.g), p[2] = std::uint8_t(q.colour.b);
            }
        std::string file = data.path() + "/logo_" + q.name + ".png";
        ASSERT_TRUE(WritePNG(file.c_str(), *img));
        script += std::string("zib_load_texture splash_screen_") + q.name + " logo_" + q.name + ".png 0\n" +
                  "zib_bind_texture splash_screen_" + q.name + " splash_screen_" + q.name + "\n";
    }
    data.write_file("zelvaro_init.tcl", script);

    auto img = splash(data.path(), std::string(ZELVARO_TEST_OUTPUT) + "/splash_fixture_logo.png");
    ASSERT_TRUE(img);
    ASSERT_EQ(img->width, 640);
    ASSERT_EQ(img->height, 480);
    for (const quarter& q : quarters) {
        SCOPED_TRACE(q.name);
        // Well inside the quarter, and just outside it (the black background).
        rgb inside = pixel(*img, 320 + q.dx * 32, 240 + q.dy * 16);
        EXPECT_EQ(inside.r, q.colour.r);
        EXPECT_EQ(inside.g, q.colour.g);
        EXPECT_EQ(inside.b, q.colour.b);
        rgb outside = pixel(*img, 320 + q.dx * 70, 240 + q.dy * 16);
        EXPECT_EQ(outside.r + outside.g + outside.b, 0);
    }
}

TEST_F(SplashLogo, BundledLogoShowsItsColours)
{
    auto img = splash(ZELVARO_DATA_DIR, std::string(ZELVARO_TEST_OUTPUT) + "/splash_bundled_logo.png");
    ASSERT_TRUE(img);
    // Each quarter of the bundled logo is a picture, not a flat rectangle:
    // many colours, and not all of them white.
    for (int dx : {-1, 1})
        for (int dy : {-1, 1}) {
            std::set<rgb> colours;
            int white = 0, samples = 0;
            for (int y = 8; y < 120; y += 4)
                for (int x = 8; x < 160; x += 4) {
                    rgb c = pixel(*img, 320 + dx * x, 240 + dy * y);
                    colours.insert(c);
                    white += c.r == 255 && c.g == 255 && c.b == 255;
                    ++samples;
                }
            EXPECT_GT(colours.size(), 20u) << dx << "," << dy;
            EXPECT_LT(white, samples / 2) << dx << "," << dy;
        }
}
