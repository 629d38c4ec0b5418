// The real game on the bundled data with SDL's disk audio driver: what the
// splash screen and a race send to the sound card is captured to a file and
// measured.
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// A race with the music alone, then with the sounds alone: each is heard
// while the racer slides down the course. The mixer makes every buffer from
// what plays at that moment, so the end of the capture is the end of the run
// however far the slow disk driver lags behind.
TEST(GameAudio, ARaceHasItsMusicAndTheRacersSounds)
{
    if (!zv_test::ensure_display()) GTEST_SKIP() << "no X display";
    const char* const script = R"(
set ::racing 0
proc ::report {} {
    if {[zv_test mode] == 16} {
        if {[incr ::racing] == 1} { zv_test key w press }
        if {$::racing == 4} exit
    }
    after 1000 ::report
}
after 1000 ::report
)";
    struct mix {
        const char* options;
        const char* what;
    };
    for (const mix& m : {mix{"set sound_volume 0", "the racing music"}, mix{"set music_volume 0", "the racer's sounds"}}) {
        zv_test::TempDir home;
        std::filesystem::create_directories(home.path() + "/.zelvaro-v1");
        std::ofstream(home.path() + "/.zelvaro-v1/options") << "namespace eval ZelvaroConfig {\n" << m.options << "\n}\n";
        const std::string test_script = home.write_file("race.tcl", script);
        const std::string capture = home.path() + "/mix.raw";
        const auto run = zv_test::run_process(
            {ZELVARO_GAME_EXE, "--race", "forest_run"}, home.path(),
            {"ZELVARO_HOME=" + home.path(), "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + capture,
             "LIBGL_ALWAYS_SOFTWARE=1", "ZELVARO_TEST_SCRIPT=" + test_script},
            240);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string pcm = zv_test::read_file(capture);
        const double seconds = pcm.size() / (4.0 * 22050);
        ASSERT_GT(seconds, 2.0) << run.err;
        const double last = rms(pcm, seconds - 1, seconds);
        std::printf("%s: captured %.1f s, last second RMS %.0f (of 32767)\n", m.what, seconds, last);
        EXPECT_GT(last, 100) << m.what << "\n" << run.err;  // 6 dB of headroom below the old 200
    }
}

// The loudest moments of a race, a jump and a crash over the sliding sounds
// and the music at full volume, never reach full scale: the mix has headroom
// and a limiter instead of clipping.
TEST(GameAudio, TheMixStaysBelowFullScaleThroughAJumpAndACrash)
{
    if (!zv_test::ensure_display()) GTEST_SKIP() << "no X display";
    const char* const script = R"(
set ::racing 0
proc ::report {} {
    if {[zv_test mode] == 16} {
        incr ::racing
        if {$::racing == 1} { zv_test key w press }
        if {$::racing == 3} { zv_test key space press }
        if {$::racing == 5} { zv_test key space release }
        if {$::racing == 6} {
            puts stderr "jump started at [objget :players:Zib jump_start_time]"
            # Any blow now throws the racer over: the landing crashes.
            objset :players:Zib -minimum_crash_gravities 0.05
        }
        if {$::racing == 12} exit
    }
    after 500 ::report
}
after 500 ::report
)";
    zv_test::TempDir home;
    std::filesystem::create_directories(home.path() + "/.zelvaro-v1");
    std::ofstream(home.path() + "/.zelvaro-v1/options")
        << "namespace eval ZelvaroConfig {\nset sound_volume 128\nset music_volume 128\n}\n";
    const std::string test_script = home.write_file("race.tcl", script);
    const std::string capture = home.path() + "/mix.raw";
    const auto run = zv_test::run_process(
        {ZELVARO_GAME_EXE, "--race", "ice_ridge"}, home.path(),
        {"ZELVARO_HOME=" + home.path(), "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + capture,
         "LIBGL_ALWAYS_SOFTWARE=1", "ZELVARO_TEST_SCRIPT=" + test_script},
        240);
    ASSERT_EQ(run.status, 0) << run.err;
    const size_t jump = run.err.find("jump started at ");
    ASSERT_NE(jump, std::string::npos) << run.err;
    EXPECT_GT(std::atof(run.err.c_str() + jump + 16), 0.5) << "the racer jumped in the race\n" << run.err;
    const std::string pcm = zv_test::read_file(capture);
    ASSERT_GT(pcm.size(), 4u * 22050 * 2) << run.err;
    int peak = 0;
    size_t at_full = 0;
    for (size_t i = 0; i + 1 < pcm.size(); i += 2) {
        const int v = static_cast<std::int16_t>(static_cast<unsigned char>(pcm[i]) |
                                                (static_cast<unsigned char>(pcm[i + 1]) << 8));
        peak = std::max(peak, std::abs(v));
        at_full += std::abs(v) >= 32767;
    }
    const double seconds = pcm.size() / (4.0 * 22050);
    std::printf("captured %.1f s; peak %d of 32767; loudest second RMS %.0f\n", seconds, peak,
                [&] {
                    double loudest = 0;
                    for (double t = 0; t + 1 <= seconds; t += 0.5) loudest = std::max(loudest, rms(pcm, t, t + 1));
                    return loudest;
                }());
    EXPECT_LT(peak, 32767) << at_full << " samples at full scale";
    EXPECT_GT(peak, 4000) << "the race was heard";
}

}  // namespace
