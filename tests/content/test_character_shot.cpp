// Zib racing, seen from behind through zelvaro-shot on a bundled course: the
// character's black back and orange feet fill the spot where the racer
// slides, and the same spot is plain snow once the character is unloaded.
// The frames stay in the build tree's test-output folder.
#include "scene/image.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

struct colour_counts {
    int dark = 0;    // the penguin's black back and head
    int orange = 0;  // its feet and beak
};

// Counts the character's colours in the middle third of the frame.
colour_counts count_colours(const image_t& img)
{
    colour_counts c;
    for (int row = img.height / 3; row < img.height * 2 / 3; ++row) {
        const std::uint8_t* line = img.row(row);
        for (int x = img.width / 3; x < img.width * 2 / 3; ++x) {
            int r = line[x * img.bpp], g = line[x * img.bpp + 1], b = line[x * img.bpp + 2];
            if (r < 50 && g < 50 && b < 60) ++c.dark;
            if (r > 170 && g > 70 && g < 190 && b < 90) ++c.orange;
        }
    }
    return c;
}

TEST(CharacterShot, ZibFromBehindAtTheStart)
{
    if (!zv_test::ensure_display()) GTEST_SKIP() << "no display";
    const std::string out_dir = std::string(ZELVARO_TEST_OUTPUT) + "/characters";
    std::filesystem::create_directories(out_dir);
    zv_test::TempDir home;
    auto shot = [&](const std::string& out, const std::string& eval) {
        std::vector<std::string> argv{ZELVARO_SHOT_EXE, "--data", ZELVARO_DATA_DIR, "--course", "forest_run",
                                      "--racers", "1", "--view", "behind", "--frames", "15", "--size", "320x240",
                                      "--out", out};
        if (!eval.empty()) argv.insert(argv.end(), {"--eval", eval});
        auto r = zv_test::run_process(argv, home.path(),
                                      {"ZELVARO_HOME=" + home.path(), "LIBGL_ALWAYS_SOFTWARE=1", "SDL_AUDIODRIVER=dummy"},
                                      180);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err.find("Couldn't load character"), std::string::npos) << r.err;
        return image_load(out.c_str());
    };
    auto zib = shot(out_dir + "/zib_behind.png", "objget :players:player character");
    ASSERT_TRUE(zib);
    colour_counts with = count_colours(*zib);
    EXPECT_GT(with.dark, 300) << "Zib's back";
    EXPECT_GT(with.orange, 8) << "Zib's feet";

    auto empty = shot(out_dir + "/zib_unloaded.png", "objset :players:player -character {}");
    ASSERT_TRUE(empty);
    colour_counts without = count_colours(*empty);
    EXPECT_LT(without.dark, with.dark / 10) << "without the character the spot is snow";
    EXPECT_EQ(without.orange, 0);
}

}  // namespace
