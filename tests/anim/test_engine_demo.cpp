// Through the real engine (zelvaro-shot on the bundled data): a script
// schedules events on the three clocks and animates a course marker from the
// bundled curve file; the frames are checked by values and by pixels.
#include "anim/anim_curve_file.h"
#include "scene/image.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string k_data = ZELVARO_DATA_DIR;

// A marker 8 m down from the start: a flag under an animation node bound to
// the curve file's four channels; a second action that an animation-time
// event ends; one event on each clock.
const char* const k_script = R"(
set sp [objget :course start_pt]
objnew s_sgnode :scene demo_base
objset :scene:demo_base -position [list [lindex $sp 0] 0 [expr {-[lindex $sp 1] - 8}]]
objcall :scene:demo_base set_height_above_terrain 0
objnew s_alias_container :anim sway
objset :anim:sway -filename [file join [zib_get_param data_dir] anim marker_sway.anim]
objnew s_sganim :scene:demo_base marker
objset :scene:demo_base:marker -bound_animations [list \
    {( :anim:sway:marker-rotateZ , z_radians , 1 )} {( :anim:sway:marker-translateY , y_translation , 1 )} \
    {( :anim:sway:marker-translateX , x_translation , 1 )} {( :anim:sway:marker-scaleY , y_scale , 1 )}]
objcall :objects:flag create_instance :scene:demo_base:marker flag
objnew s_action_anim :actions:animations sway
objset :actions:animations:sway -root_anim :anim:sway -root_object :scene:demo_base:marker
objcall :actions:animations:sway start
objnew s_anim_interp :anim blink
objnew s_sganim :scene blinker
objset :scene:blinker -bound_animations {{( :anim:blink , x_scale , 1 )}}
objnew s_action_anim :actions:animations blink
objset :actions:animations:blink -root_anim :anim:blink -root_object :scene:blinker
set ::blink [lindex [objcall :actions:animations:blink start] 1]
objnew s_event :events now
objcall :events:now enqueue
objnew s_event :events game
objset :events:game -clock {game time}
objcall :events:game set_time_relative 0.5
objcall :events:game enqueue
objnew s_event_end_action :events stop
objset :events:stop -clock {animation time} -action_inst $::blink
objcall :events:stop set_time_relative 0.75
objcall :events:stop enqueue
list [objexists :events:now] [objexists :events:game] [objexists :events:stop] [objget $::blink running]
)";

const char* const k_report =
    "list [objexists :events:now] [objexists :events:game] [objexists :events:stop] [objexists $::blink] "
    "[objget :scene:demo_base:marker position] [objget :scene:demo_base:marker rotation] "
    "[objget :scene:demo_base:marker scale]";

struct demo_run {
    zv_test::ProcessResult result;
    std::string png;
};

demo_run run_demo(const zv_test::TempDir& home, int frames)
{
    demo_run d;
    d.png = home.path() + "/frame" + std::to_string(frames) + ".png";
    std::vector<std::string> argv{ZELVARO_SHOT_EXE, "--data", k_data,   "--course", "forest_run",           "--size",
                                  "320x240",        "--eval", k_script, "--frames", std::to_string(frames), "--report",
                                  k_report,         "--out",  d.png};
    d.result = zv_test::run_process(
        argv, home.path(), {"ZELVARO_HOME=" + home.path(), "LIBGL_ALWAYS_SOFTWARE=1", "SDL_AUDIODRIVER=dummy"}, 180);
    return d;
}

std::vector<double> numbers(const std::string& text)
{
    std::string cleaned = text;
    for (char& c : cleaned)
        if (c == '{' || c == '}') c = ' ';
    std::istringstream in(cleaned);
    std::vector<double> out;
    for (double v; in >> v;) out.push_back(v);
    return out;
}

// Columns of the flag's red cloth, row by row (the rows that have any).
std::vector<int> red_columns(const std::string& png)
{
    auto img = image_load(png.c_str());
    std::vector<int> cols;
    if (!img) return cols;
    for (unsigned row = 0; row < img->height; ++row)
        for (unsigned x = 0; x < img->width; ++x) {
            const std::uint8_t* p = img->row(row) + x * img->bpp;
            if (p[0] > p[1] + 60 && p[0] > p[2] + 60) cols.push_back(int(row * 1000 + x));
        }
    return cols;
}

TEST(AnimationInTheEngine, ScriptEventsOnThreeClocksAndAMarkerSwayingFromTheBundledCurveFile)
{
    if (!zv_test::ensure_display()) GTEST_SKIP() << "no display";
    zv_test::TempDir home;
    demo_run early = run_demo(home, 1);
    demo_run late = run_demo(home, 31);
    ASSERT_EQ(early.result.status, 0) << early.result.err;
    ASSERT_EQ(late.result.status, 0) << late.result.err;

    // Before any frame every event waits and the blink instance runs.
    std::vector<double> scheduled = numbers(late.result.out.substr(0, late.result.out.find('\n')));
    EXPECT_EQ(scheduled, (std::vector<double>{1, 1, 1, 1}));
    std::string late_report = late.result.out.substr(late.result.out.find('\n') + 1);
    std::vector<double> v = numbers(late_report);
    ASSERT_EQ(v.size(), 13u) << late_report;
    // One frame: the real-time event fired; game 0.5 s and animation 0.75 s are still ahead.
    std::vector<double> e = numbers(early.result.out.substr(early.result.out.find('\n') + 1));
    ASSERT_EQ(e.size(), 13u);
    EXPECT_EQ((std::vector<double>{e[0], e[1], e[2], e[3]}), (std::vector<double>{0, 1, 1, 1}));
    // 31 frames: every event fired, and the end-action event ended (and so deleted) the blink instance.
    EXPECT_EQ((std::vector<double>{v[0], v[1], v[2], v[3]}), (std::vector<double>{0, 0, 0, 0}));

    // The marker's transform is the curve file's value at the time of the last update (30 frames in).
    anim_read_result curves = engineAnimReadCurveFile(k_data + "/anim/marker_sway.anim");
    ASSERT_TRUE(curves.channels) << curves.error;
    auto at = [&](const char* name, float t) {
        for (anim_channel& ch : *curves.channels)
            if (ch.name == name) return double(engineAnimEvaluate(&ch.curve, t));
        ADD_FAILURE() << name;
        return 0.0;
    };
    const float t = 30.0f / 30;
    EXPECT_NEAR(v[4], at("marker.translateX", t), 1e-4);
    EXPECT_NEAR(v[5], at("marker.translateY", t), 1e-4);
    EXPECT_NEAR(v[9], at("marker.rotateZ", t) * 57.29577951308232, 1e-3);
    EXPECT_NEAR(v[11], at("marker.scaleY", t), 1e-5);
    EXPECT_NEAR(e[9], at("marker.rotateZ", 0) * 57.29577951308232, 1e-3);
    EXPECT_NEAR(e[9], -12, 1e-3) << "the first frame shows the first key";

    // The flag is on screen in both frames and the sway moved its cloth.
    std::vector<int> a = red_columns(early.png), b = red_columns(late.png);
    EXPECT_GT(a.size(), 20u);
    EXPECT_GT(b.size(), 20u);
    std::vector<int> moved;
    std::set_symmetric_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(moved));
    EXPECT_GT(moved.size(), a.size() / 3) << "the flag should look different after its sway";
    std::filesystem::create_directories(ZELVARO_TEST_OUTPUT);
    std::filesystem::copy_file(early.png, std::string(ZELVARO_TEST_OUTPUT) + "/anim_marker_frame1.png",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(late.png, std::string(ZELVARO_TEST_OUTPUT) + "/anim_marker_frame31.png",
                               std::filesystem::copy_options::overwrite_existing);
}

}  // namespace
