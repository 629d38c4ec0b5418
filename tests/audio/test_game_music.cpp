// The real game on the bundled data with SDL's disk audio driver: what the
// splash screen sends to the sound card is captured to a file and measured.
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// RMS of signed 16-bit samples in [from, to) seconds of a 22050 Hz stereo capture.
double rms(const std::string& pcm, double from, double to)
{
    const size_t frame = 4, rate = 22050;
    const size_t a = static_cast<size_t>(from * rate) * frame, b = static_cast<size_t>(to * rate) * frame;
    double sum = 0;
    size_t n = 0;
    for (size_t i = a; i + 1 < b && i + 1 < pcm.size(); i += 2, ++n) {
        const auto v = static_cast<std::int16_t>(static_cast<unsigned char>(pcm[i]) |
                                                 (static_cast<unsigned char>(pcm[i + 1]) << 8));
        sum += static_cast<double>(v) * v;
    }
    return n ? std::sqrt(sum / n) : 0;
}

TEST(GameAudio, TheSplashScreenPlaysItsMusicAndTheGameRunsWithoutADevice)
{
    if (!zv_test::ensure_display()) GTEST_SKIP() << "no X display";
    zv_test::TempDir home;
    const std::string capture = home.path() + "/mix.raw";
    const auto run = zv_test::run_process({ZELVARO_GAME_EXE}, home.path(),
                                          {"ZELVARO_HOME=" + home.path(), "SDL_AUDIODRIVER=disk",
                                           "SDL_DISKAUDIOFILE=" + capture, "LIBGL_ALWAYS_SOFTWARE=1"},
                                          30);
    const std::string pcm = zv_test::read_file(capture);
    const double seconds = pcm.size() / (4.0 * 22050);
    ASSERT_GT(seconds, 3.0) << run.err;
    // Silence while the data loads, then the splash music to the end: the
    // loudest second is music (the disk driver runs slower than real time, so
    // how much of it the capture holds depends on the machine's load).
    double loudest = 0;
    for (double t = 0; t + 1 <= seconds; t += 0.5) loudest = std::max(loudest, rms(pcm, t, t + 1));
    const double last = rms(pcm, seconds - 1, seconds);
    std::printf("captured %.1f s; loudest second RMS %.0f, last second RMS %.0f (of 32767)\n", seconds, loudest, last);
    EXPECT_GT(loudest, 800) << run.err;
    EXPECT_GT(last, 200) << run.err;
    EXPECT_EQ(run.err.find("Failed to load"), std::string::npos) << run.err;

    // No driver at all: one warning, the game starts and keeps running until killed.
    zv_test::TempDir home2;
    const auto silent = zv_test::run_process(
        {ZELVARO_GAME_EXE}, home2.path(),
        {"ZELVARO_HOME=" + home2.path(), "SDL_AUDIODRIVER=no_such_driver", "LIBGL_ALWAYS_SOFTWARE=1"}, 10);
    const std::string warning = "Couldn't set 22050 Hz 16-bit audio";
    EXPECT_NE(silent.err.find(warning), std::string::npos) << silent.err;
    EXPECT_EQ(silent.err.find(warning), silent.err.rfind(warning)) << silent.err;
    EXPECT_EQ(silent.status, 128 + 9) << silent.err;  // killed at the time limit, not crashed
}

}  // namespace
