// Screenshot files: numbering that skips taken names without ever opening
// them, and the captured window written as a PNG.
#include "scene/screenshot.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <SDL.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs the test body with the working directory inside a fresh temporary directory.
class InTempDir : public testing::Test {
protected:
    void SetUp() override
    {
        char buf[4096];
        ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
        old_cwd_ = buf;
        ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    }
    void TearDown() override { ASSERT_EQ(chdir(old_cwd_.c_str()), 0); }

    zv_test::TempDir dir_;
    std::string old_cwd_;
};

std::unique_ptr<image_t> small_picture()
{
    auto img = image_create(3, 2, 3);
    for (int r = 0; r < img->height; ++r)
        for (int b = 0; b < img->width * 3; ++b) img->row(r)[b] = std::uint8_t(r * 100 + b * 13);
    return img;
}

}  // namespace

using ScreenshotFiles = InTempDir;

TEST_F(ScreenshotFiles, SkipsTakenNamesAndNeverFollowsPlantedLinks)
{
    dir_.write_file("zib00000.png", "taken");
    dir_.write_file("zib00001.png", "taken");
    std::string outside = dir_.write_file("outside/target", "keep me");
    ASSERT_EQ(symlink(outside.c_str(), "zib00003.png"), 0);

    int counter = 0;
    std::string name;
    auto pixels = small_picture();

    std::FILE* fp = create_screenshot_file(&counter, &name);
    ASSERT_NE(fp, nullptr);
    EXPECT_EQ(name, "zib00002.png");
    EXPECT_EQ(counter, 3);
    ASSERT_TRUE(save_screenshot(fp, name.c_str(), *pixels));

    fp = create_screenshot_file(&counter, &name);
    ASSERT_NE(fp, nullptr);
    EXPECT_EQ(name, "zib00004.png");  // the link's name counts as taken
    ASSERT_TRUE(save_screenshot(fp, name.c_str(), *pixels));

    EXPECT_EQ(zv_test::read_file(outside), "keep me");
    EXPECT_EQ(zv_test::read_file("zib00000.png"), "taken");
    auto back = LoadPNG("zib00002.png");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->data, pixels->data);
}

TEST_F(ScreenshotFiles, UncreatableFileGivesAWarning)
{
    // A working directory that has been removed refuses new files, even to root.
    ASSERT_EQ(mkdir("gone", 0755), 0);
    ASSERT_EQ(chdir("gone"), 0);
    ASSERT_EQ(rmdir((dir_.path() + "/gone").c_str()), 0);
    int counter = 0;
    std::string name;
    testing::internal::CaptureStderr();
    std::FILE* fp = create_screenshot_file(&counter, &name);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(fp, nullptr);
    EXPECT_EQ(counter, 1);  // gave up instead of trying every number
    EXPECT_NE(err.find("Failed to write screenshot to zib00000.png"), std::string::npos) << err;
}

TEST_F(ScreenshotFiles, CapturesTheWholeWindow)
{
    if (!zv_test::ensure_display()) GTEST_SKIP() << "no X display";
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    ASSERT_NE(SDL_SetVideoMode(64, 48, 0, SDL_OPENGL), nullptr) << SDL_GetError();

    // A split-screen frame: the last viewport set covers the bottom half only.
    glViewport(0, 0, 64, 48);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 64, 24);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, 64, 24);
    glFinish();

    // Software renderers under Xvfb read the front buffer as black, so the
    // pixels are checked on the back buffer before the swap; the saved file
    // must still cover the whole window.
    auto pixels = read_window_pixels(GL_BACK);
    SDL_GL_SwapBuffers();
    int status = screenshot();
    SDL_Quit();
    ASSERT_NE(pixels, nullptr);
    ASSERT_EQ(pixels->width, 64);
    ASSERT_EQ(pixels->height, 48);
    const std::uint8_t* top = pixels->row(47);
    const std::uint8_t* bottom = pixels->row(0);
    EXPECT_EQ(top[0], 255);  // red top half
    EXPECT_EQ(top[2], 0);
    EXPECT_EQ(bottom[0], 0);  // blue bottom half
    EXPECT_EQ(bottom[2], 255);

    ASSERT_EQ(status, 0);
    auto img = LoadPNG("zib00000.png");
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->width, 64);
    EXPECT_EQ(img->height, 48);
}
