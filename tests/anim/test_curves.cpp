// Animation nodes, curve files and their evaluation, against values worked
// out by hand from the curve formulas.
#include "anim/anim_fixture.h"
#include "anim/anim_curve_file.h"
#include "anim/s_anim.h"
#include "objsys/s_script.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using anim_test::ok;

// A failed script makes ok return text starting with "ERROR:", which std::stod cannot parse, so
// the test throws instead of comparing a made-up number.
double value_of(const std::string& script) { return std::stod(ok(script)); }

TEST(AnimNodes, CurvesAndRampsEvaluateAsWorkedOutByHand)
{
    anim_test::ensure_world();
    struct node_case {
        const char* setup;  // run on :anim:n after it is created
        const char* cls;
        float t;
        double expected;
    };
    // Keyframe tuples are time, value and two tangent numbers; with both tangents 0 the segment
    // eases like 3s² − 2s³, so t = 0.25 gives 0.1875 − 0.03125 = 0.15625.
    const char* k01 = "objset :anim:n -keyframes {{(0,0,0,0)} {( 1 , 1 , 0 , 0 )}}";
    // The expected values fit a cubic Hermite segment whose unit tangents are scaled by the 2-unit
    // span: at s = 0.25 the value is 0.15625·4 + (0.140625 − 0.046875)·2 = 0.8125.
    const char* k04 = "objset :anim:n -keyframes {{(0,0,1,1)} {(2,4,1,1)}}";
    const char* k13 = "objset :anim:n -keyframes {{(1,7,0,0)} {(3,9,0,0)}}; objset :anim:n -loop 1";
    // The ramp rises linearly from 0 to goal over length: half way at t = 1 gives 5, past the end
    // it holds 10, looping reads t = 3 as 1, t = −1 extends the line to −5, and a zero length
    // jumps straight to the goal.
    const char* ramp = "objset :anim:n -goal 10; objset :anim:n -length 2";
    // Without loop, t = 2 on k01 holds the last value 1, while looping with length 1 reads it as t
    // = 0 and gives 0.
    const node_case cases[] = {
        {k01, "s_anim_curve", 0.5f, 0.5},
        {k01, "s_anim_curve", 0.25f, 0.15625},
        {k01, "s_anim_curve", 2, 1},
        {"objset :anim:n -keyframes {{(0,0,0,0)} {(1,1,0,0)}}; objset :anim:n -loop 1", "s_anim_curve", 2, 0},
        {k04, "s_anim_curve", 1, 2.0},
        {k04, "s_anim_curve", 0.5f, 0.8125},
        {k13, "s_anim_curve", 4, 7},  // wraps from 0 with length 3
        {"objset :anim:n -keyframes {{(0,3,0,0)}}; objset :anim:n -loop 1", "s_anim_curve", 5,
         3},  // no NaN at length 0
        {"", "s_anim_curve", 1, 0},
        {ramp, "s_anim_interp", 1, 5},
        {ramp, "s_anim_interp", 3, 10},
        {"objset :anim:n -goal 10; objset :anim:n -length 2; objset :anim:n -loop 1", "s_anim_interp", 3, 5},
        {ramp, "s_anim_interp", -1, -5},
        {"objset :anim:n -goal 4; objset :anim:n -length 0", "s_anim_interp", 0, 4},
    };
    for (const node_case& c : cases) {
        ok(std::string("new ") + c.cls + " :anim:n");
        // An empty setup leaves the curve without keyframes, which evaluates to 0.
        if (*c.setup) ok(c.setup);
        std::string t = std::to_string(c.t);
        EXPECT_NEAR(value_of("objcall :anim:n get_value " + t + " 0"), c.expected, 1e-6) << c.setup << " at " << c.t;
        // The second argument, the current value, must not change the result of either node kind.
        EXPECT_NEAR(value_of("objcall :anim:n get_value " + t + " 123"), c.expected, 1e-6) << "current is ignored";
        ok("objdel :anim:n");
    }
}

TEST(AnimNodes, KeyframesReadBackAndBadStringsEmptyTheCurve)
{
    anim_test::ensure_world();
    ok("new s_anim_curve :anim:k");
    // Spaces inside a tuple are accepted, and each key reads back with four decimals.
    EXPECT_EQ(ok("objset :anim:k -keyframes {{(0, 1, 0, 0)}}; objget :anim:k keyframes"),
              "{( 0.0000, 1.0000, 0.0000, 0.0000 ) }");
    zv_test::TclResult r = zv_test::eval("objset :anim:k -keyframes {{(0,1,0,0)} {(1, x, 0, 0)}}");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.text.find("bad keyframe string '(1, x, 0, 0)'"), std::string::npos) << r.text;
    // The rejected string leaves no keys at all rather than the key set before.
    EXPECT_EQ(ok("objget :anim:k keyframes"), "");
    ok("objdel :anim:k");
}

// ---- curve files ----

struct curve_fixture {
    // The defaults form a valid file: one translateX channel with linear keys at frame 0 (value 0)
    // and frame 24 (value 10).
    const char* version = "1.1";
    const char* unit = "film";
    const char* angular = "deg";
    const char* output = "linear";
    const char* weighted = "0";
    const char* pre = "constant";
    const char* post = "constant";
    const char* keys = "0 0 linear linear 1 1 0;\n24 10 linear linear 1 1 0;\n";
};

std::string fixture_text(const curve_fixture& f)
{
    std::string s = std::string("animVersion ") + f.version + ";\nmayaVersion 4.0;\ntimeUnit " + f.unit +
                    ";\nlinearUnit cm;\nangularUnit " + f.angular + ";\nstartTime 0;\n";
    s += "anim translate.translateX translateX box 0 0 0;\nanimData {\n  input time;\n  output ";
    s += std::string(f.output) + ";\n  weighted " + f.weighted + ";\n  preInfinity " + f.pre + ";\n  postInfinity " +
         f.post + ";\n  keys {\n" + f.keys + "  }\n}\n";
    return s;
}

// The name t.anim prefixes the error messages, as in "t.anim:16: ...".
anim_read_result read_text(const std::string& text) { return engineAnimReadCurves(text.data(), text.size(), "t.anim"); }

TEST(CurveFiles, EvaluationMatchesHandValuesForEachTangentAndInfinity)
{
    struct eval_case {
        const char* what;
        curve_fixture fixture;
        float t;
        double expected;
    };
    auto with = [](auto change) {
        curve_fixture f;
        change(f);
        return f;
    };
    const char* spline2 = "0 0 spline spline 1 1 0;\n24 10 spline spline 1 1 0;\n";
    // By these expectations film time runs at 24 frames a second, so t = 0.5 is frame 12 and reads
    // 5; cycle maps 1.25 s (frame 30) to frame 6, giving 2.5, cycleRelative adds the 10 gained per
    // cycle for 12.5, and oscillate mirrors frame 26.4 to 21.6, giving 9, then at 2.25 s (frame
    // 54) runs forward again from frame 6.
    const eval_case cases[] = {
        {"linear tangents", {}, 0.5f, 5},
        {"cycle", with([](auto& f) { f.post = "cycle"; }), 1.25f, 2.5},
        {"cycleRelative after", with([](auto& f) { f.post = "cycleRelative"; }), 1.25f, 12.5},
        {"cycleRelative before", with([](auto& f) { f.pre = "cycleRelative"; }), -0.25f, -2.5},
        {"oscillate", with([](auto& f) { f.post = "oscillate"; }), 1.1f, 9},
        {"oscillate twice", with([](auto& f) { f.post = "oscillate"; }), 2.25f, 2.5},
        {"linear end tangent is flat", with([](auto& f) { f.post = "linear"; }), 1.5f, 10},
        {"spline inside", with([&](auto& f) { f.keys = spline2; }), 0.5f, 5},
        {"spline extrapolates", with([&](auto& f) {
             f.keys = spline2;
             f.post = "linear";
         }),
         1.5f, 15},
        {"constant before", {}, -1, 0},
        {"flat quarter", with([](auto& f) { f.keys = "0 0 flat flat 1 1 0;\n24 10 flat flat 1 1 0;\n"; }), 0.25f,
         1.5625},
        {"flat half", with([](auto& f) { f.keys = "0 0 flat flat 1 1 0;\n24 10 flat flat 1 1 0;\n"; }), 0.5f, 5},
        {"spline three keys", with([](auto& f) {
             // With values 0, 10, 0 at frames 0, 24, 48 the curve is symmetric about frame 24, so
             // t = 0.5 and t = 1.5 both read 6.25.
             f.keys = "0 0 spline spline 1 1 0;\n24 10 spline spline 1 1 0;\n48 0 spline spline 1 1 0;\n";
         }),
         0.5f, 6.25},
        {"spline three keys, second half", with([](auto& f) {
             f.keys = "0 0 spline spline 1 1 0;\n24 10 spline spline 1 1 0;\n48 0 spline spline 1 1 0;\n";
         }),
         1.5f, 6.25},
        {"step holds", with([](auto& f) { f.keys = "0 0 linear step 1 1 0;\n24 10 linear linear 1 1 0;\n"; }), 0.5f, 0},
        {"step reaches", with([](auto& f) { f.keys = "0 0 linear step 1 1 0;\n24 10 linear linear 1 1 0;\n"; }), 1, 10},
        {"angular output", with([](auto& f) {
             // 90 degrees come back as π/2 radians.
             f.output = "angular";
             f.keys = "0 90 linear linear 1 1 0;\n24 0 linear linear 1 1 0;\n";
         }),
         0, 1.5707964},
        {"weighted fixed quarter", with([](auto& f) {
             // These weighted fixed tangents are expected to match the flat case: 1.5625 at a
             // quarter and 5 at half way.
             f.weighted = "1";
             f.keys =
                 "0 0 fixed fixed 1 1 0 0 0.333333333 0 0.333333333;\n"
                 "24 10 fixed fixed 1 1 0 0 0.333333333 0 0.333333333;\n";
         }),
         0.25f, 1.5625},
        {"weighted fixed half", with([](auto& f) {
             f.weighted = "1";
             f.keys =
                 "0 0 fixed fixed 1 1 0 0 0.333333333 0 0.333333333;\n"
                 "24 10 fixed fixed 1 1 0 0 0.333333333 0 0.333333333;\n";
         }),
         0.5f, 5},
        {"static before", with([](auto& f) {
             // With both keys at 5 the curve is constant, so any infinity mode, even oscillate or
             // cycleRelative, keeps 5 outside the keys.
             f.pre = "oscillate";
             f.post = "linear";
             f.keys = "0 5 flat flat 1 1 0;\n24 5 flat flat 1 1 0;\n";
         }),
         -3, 5},
        {"static after", with([](auto& f) {
             f.pre = "cycleRelative";
             f.post = "cycleRelative";
             f.keys = "0 5 flat flat 1 1 0;\n24 5 flat flat 1 1 0;\n";
         }),
         7, 5},
        {"ntsc frames", with([](auto& f) {
             // The expectations imply 30 frames a second for ntsc and 15 for game: 0.5 s is half
             // way to the second key in each.
             f.unit = "ntsc";
             f.keys = "0 0 linear linear 1 1 0;\n30 10 linear linear 1 1 0;\n";
         }),
         0.5f, 5},
        {"game frames", with([](auto& f) {
             f.unit = "game";
             f.keys = "0 0 linear linear 1 1 0;\n15 10 linear linear 1 1 0;\n";
         }),
         0.5f, 5},
        {"version 1.0 has no third integer", with([](auto& f) {
             // Version 1.0 keys end after two integers instead of three.
             f.version = "1.0";
             f.keys = "0 0 linear linear 1 1;\n24 10 linear linear 1 1;\n";
         }),
         0.5f, 5},
        {"clamped next to a near neighbour is flat", with([](auto& f) {
             f.keys = "0 0 clamped clamped 1 1 0;\n24 0.04 clamped clamped 1 1 0;\n48 10 clamped clamped 1 1 0;\n";
         }),
         1, 0.04},
    };
    for (const eval_case& c : cases) {
        anim_read_result r = read_text(fixture_text(c.fixture));
        // Every case must parse to one channel, named from the anim line's object and attribute as
        // box.translateX.
        ASSERT_TRUE(r.channels) << c.what << ": " << r.error;
        ASSERT_EQ(r.channels->size(), 1u);
        EXPECT_EQ((*r.channels)[0].name, "box.translateX");
        float v = engineAnimEvaluate(&(*r.channels)[0].curve, c.t);
        EXPECT_NEAR(v, c.expected, 2e-5) << c.what;
    }
}

TEST(CurveFiles, MalformedFilesAreRefusedWithTheirLine)
{
    const std::string good = fixture_text({});
    struct bad_case {
        std::string text;
        const char* message;
    };
    std::string no_keys_end = good.substr(0, good.find("  }\n}"));
    std::string no_block_end = good.substr(0, good.rfind('}'));
    auto replace = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    // One more step key than k_anim_max_keys is placed at the start of the keys block, so the
    // count limit is hit.
    std::string huge_keys = replace(
        "keys {\n", "keys {\n" + [] {
            std::string k;
            for (int i = 0; i <= k_anim_max_keys; ++i) k += std::to_string(i + 100) + " 0 step step 1 1 0\n";
            return k;
        }());
    const bad_case cases[] = {
        {no_keys_end, "t.anim:16: the file ends inside a keys block"},
        {no_block_end, "t.anim:17: the file ends inside an animData block"},
        {"timeUnit film;\nangularUnit deg;\n", "t.anim:2: missing header animVersion"},
        {"animVersion 1.1;\ntimeUnit film;\n", "missing header angularUnit"},
        {replace("24 10 linear", "24 nan linear"), "t.anim:16: bad number 'nan'"},
        {replace("24 10 linear", "inf 10 linear"), "bad number 'inf'"},
        {replace("24 10 linear", "24 1e40 linear"), "number out of range '1e40'"},
        {replace("24 10 linear", "24 10x linear"), "bad number '10x'"},
        {replace("linear 1 1 0;\n24", "linear 1 99999999999 0;\n24"), "integer out of range"},
        {replace("box 0 0 0", std::string(300, 'n') + " 0 0 0"), "name longer than 255 bytes"},
        {huge_keys, "too many keys"},
        {replace("anim translate.translateX translateX box 0 0 0;\n", ""), "no animation channel with keys"},
    };
    for (const bad_case& c : cases) {
        anim_read_result r = read_text(c.text);
        EXPECT_FALSE(r.channels) << c.message;
        EXPECT_NE(r.error.find(c.message), std::string::npos) << "got: " << r.error;
    }
}

TEST(CurveFiles, OutOfOrderKeysAreDroppedAndAShortAnimLineKeepsItsBlock)
{
    curve_fixture f;
    // The 1e-30 key after 0, the second key at 24 and the 12 after it are each dropped with a
    // warning, leaving the keys at 0 and 24.
    f.keys =
        "0 0 linear linear 1 1 0;\n1e-30 4 linear linear 1 1 0;\n24 10 linear linear 1 1 0;\n"
        "24 3 linear linear 1 1 0;\n12 3 linear linear 1 1 0;\n";
    std::string text = fixture_text(f);
    text.replace(text.find("box 0 0 0;"), 10, "box;");  // no trailing integers
    anim_read_result r = read_text(text);
    ASSERT_TRUE(r.channels) << r.error;
    EXPECT_EQ((*r.channels)[0].curve.keys.size(), 2u);
    EXPECT_EQ(r.warnings.size(), 3u);
    EXPECT_EQ(engineAnimEvaluate(&(*r.channels)[0].curve, std::nanf("")), 0) << "no time: the first key";
    // A 300-byte word on an ignored line and very long lines are harmless.
    text.insert(text.find("input time"), "comment " + std::string(100000, 'w') + ";\n");
    EXPECT_TRUE(read_text(text).channels);
}

// Evaluates a fresh copy of the curve once (no history in its cache).
float fresh(const anim_curve& c, float t)
{
    // Resetting both cache fields to −1 makes the copy start its search from nothing, giving the
    // reference value the cached curve must match exactly.
    anim_curve copy = c;
    copy.last_index = copy.last_interval = -1;
    return engineAnimEvaluate(&copy, t);
}

TEST(CurveFiles, TheCacheNeverChangesAResult)
{
    curve_fixture f;
    f.post = "oscillate";
    f.pre = "cycle";
    f.keys =
        "0 0 spline step 1 1 0;\n6 4 linear flat 1 1 0;\n12 -2 flat spline 1 1 0;\n18 8 step linear 1 1 0;\n"
        "24 1 clamped clamped 1 1 0;\n30 3 spline spline 1 1 0;\n";
    // The same keys are checked unweighted and weighted.
    for (const char* weighted : {"0", "1"}) {
        f.weighted = weighted;
        anim_read_result r = read_text(fixture_text(f));
        ASSERT_TRUE(r.channels) << r.error;
        anim_curve& c = (*r.channels)[0].curve;
        std::vector<float> times;
        // Ascending, descending with a different step, small steps back around each quarter, then
        // random times from a fixed seed so failures repeat; −3 to 4 s covers both infinities of
        // keys spanning frames 0 to 30.
        for (int i = 0; i <= 200; ++i) times.push_back(-1.5f + i * 0.02f);  // ascending
        for (int i = 200; i >= 0; --i) times.push_back(-1.5f + i * 0.0173f);  // descending
        for (int k = 0; k <= 5; ++k) times.insert(times.end(), {k * 0.25f, k * 0.25f - 0.01f, k * 0.25f});
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> any(-3, 4);
        for (int i = 0; i < 300; ++i) times.push_back(any(rng));
        for (float t : times)
            ASSERT_EQ(engineAnimEvaluate(&c, t), fresh(c, t)) << "weighted " << weighted << " t " << t;
    }
}

TEST(CurveFiles, WeightedSegmentsSolveTheirBezierTimeAxis)
{
    curve_fixture f;
    f.weighted = "1";
    f.keys = "0 0 fixed fixed 1 1 0 30 0.9 10 0.8;\n24 10 fixed fixed 1 1 0 -20 0.2 45 0.5;\n";
    anim_read_result r = read_text(fixture_text(f));
    ASSERT_TRUE(r.channels) << r.error;
    const anim_key& a = (*r.channels)[0].curve.keys[0];
    const anim_key& b = (*r.channels)[0].curve.keys[1];
    // Control points of the segment's cubic Bezier in time and value, with each tangent
    // contributing a third of its length; comparing x with t assumes the stored key times are in
    // the units engineAnimEvaluate takes.
    double x[4] = {a.time, a.time + a.out_x / 3.0, b.time - b.in_x / 3.0, b.time};
    double y[4] = {a.value, a.value + a.out_y / 3.0, b.value - b.in_y / 3.0, b.value};
    auto bez = [](const double* p, double s) {
        double u = 1 - s;
        return u * u * u * p[0] + 3 * u * u * s * p[1] + 3 * u * s * s * p[2] + s * s * s * p[3];
    };
    for (int i = 1; i < 20; ++i) {
        double t = i / 20.0;
        double lo = 0, hi = 1;
        // Eighty halvings of [0,1] find the Bezier parameter whose time equals t, assuming x rises
        // along the segment; the curve must then read y at that parameter.
        for (int k = 0; k < 80; ++k) {
            double mid = (lo + hi) / 2;
            (bez(x, mid) < t ? lo : hi) = mid;
        }
        EXPECT_NEAR(engineAnimEvaluate(&(*r.channels)[0].curve, float(t)), bez(y, lo), 1e-4) << t;
    }
}

// Each bundled .anim must load whole, and every shorter prefix must either be refused with an
// error naming cut.anim or give curves that evaluate to finite values at the sample times.
TEST(CurveFiles, EveryTruncationOfTheBundledCurveFilesIsHandled)
{
    namespace fs = std::filesystem;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(std::string(ZELVARO_SOURCE_DIR) + "/data/anim")) {
        if (entry.path().extension() != ".anim") continue;
        ++files;
        std::string text = zv_test::read_file(entry.path().string());
        anim_read_result whole = read_text(text);
        ASSERT_TRUE(whole.channels) << entry.path() << ": " << whole.error;
        for (std::size_t n = 0; n < text.size(); ++n) {
            // A copy of exactly n bytes, so ASan sees any read past the end.
            std::vector<char> cut(text.begin(), text.begin() + long(n));
            anim_read_result r = engineAnimReadCurves(cut.data(), cut.size(), "cut.anim");
            if (!r.channels) {
                EXPECT_NE(r.error.find("cut.anim"), std::string::npos);
                continue;
            }
            for (anim_channel& ch : *r.channels)
                for (float t : {-1.0f, 0.0f, 0.3f, 1.7f, 50.0f})
                    EXPECT_TRUE(std::isfinite(engineAnimEvaluate(&ch.curve, t)));
        }
    }
    // Fails if the directory holds no .anim files, so the loop cannot pass by checking nothing.
    EXPECT_GT(files, 0);
}

// ---- alias containers ----

TEST(AliasContainers, ChannelsBecomeChildrenAndReloadsNeverLeaveDanglingChannels)
{
    anim_test::ensure_world();
    zv_test::TempDir dir;
    curve_fixture f;
    // The second channel's animData has no input, output or infinity lines and must still load;
    // its dotted object name left.wing becomes the child name left-wing-rotateY.
    std::string two = fixture_text(f) +
                      "anim rotate.rotateY rotateY left.wing 0 0 0;\nanimData {\n weighted 0;\n keys {\n"
                      " 0 0 linear linear 1 1 0;\n 48 90 linear linear 1 1 0;\n }\n}\n";
    std::string path = dir.write_file("two.anim", two);
    ok("new s_alias_container :anim:c; objset :anim:c -filename {" + path + "}");
    // Lengths follow the last key: 24 frames is 1.0 s and 48 frames 2.0 s; rotateY at 1 s is half
    // way from 0 to 90, so 45.
    EXPECT_EQ(ok("list [objget :anim:c:box-translateX length] [objget :anim:c:left-wing-rotateY length]"), "1.0 2.0");
    EXPECT_NEAR(value_of("objcall :anim:c:left-wing-rotateY get_value 1 0"), 45, 1e-3);
    // The same path again is not re-read.
    dir.write_file("two.anim", "garbage");
    EXPECT_EQ(ok("objset :anim:c -filename {" + path + "}; objexists :anim:c:left-wing-rotateY"), "1");
    // A failed load changes nothing and reports failure every time.
    std::string bad = dir.write_file("bad.anim", "animVersion 1.1;\ntimeUnit film;\n");
    // Loading twice checks that a failure is reported again rather than remembered as the current
    // file.
    for (int i = 0; i < 2; ++i) {
        zv_test::TclResult r = zv_test::eval("objset :anim:c -filename {" + bad + "}");
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.text.find("failed to load " + bad), std::string::npos) << r.text;
    }
    EXPECT_EQ(ok("objget :anim:c filename"), path);
    EXPECT_NEAR(value_of("objcall :anim:c:box-translateX get_value 0.5 0"), 5, 1e-5);
    // A held child survives another file; one that reappears is re-attached, one that does not reads 0.
    ok("objcall :anim:c:box-translateX incr_ref_count; objcall :anim:c:left-wing-rotateY incr_ref_count");
    // other.anim holds only box.translateX, now rising to 20 at frame 24, so the held box child
    // reads 10 at half way, and the held left-wing child, absent from it, reads 0 with length 0.
    curve_fixture g;
    g.keys = "0 0 linear linear 1 1 0;\n24 20 linear linear 1 1 0;\n";
    std::string other = dir.write_file("other.anim", fixture_text(g));
    ok("objset :anim:c -filename {" + other + "}");
    EXPECT_NEAR(value_of("objcall :anim:c:box-translateX get_value 0.5 0"), 10, 1e-5);
    EXPECT_EQ(value_of("objcall :anim:c:left-wing-rotateY get_value 1 0"), 0);
    EXPECT_EQ(value_of("objget :anim:c:left-wing-rotateY length"), 0);
    ok("objcall :anim:c:box-translateX decr_ref_count; objcall :anim:c:left-wing-rotateY decr_ref_count");
    ok("objdel :anim:c");
}

}  // namespace
