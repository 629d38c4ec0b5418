// zib_fog through Tcl as course scripts use it, and the fog settings record.
#include "course/fog.h"
#include "config/game_config.h"
#include "support/tcl_harness.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The usage text that every refused call reports, either alone or after a specific reason.
const std::string k_usage =
    "\nUsage: zib_fog [-on|-off] [-mode [exp|exp2|linear]] [-density <value>] [-start <value>] [-end <value>] "
    "[-colour { r g b a }] ";

class ZibFog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The flag is static, so the callbacks are registered with the shared interpreter once per
        // process rather than once per test.
        static bool registered = false;
        if (!registered) register_fog_callbacks(zv_test::objsys_interp()), registered = true;
        // reset_fog takes the fog end from the forward clip distance (60 gives an end of 60 in the
        // last test), so setting 75 first gives each test a known start.
        setparam_forward_clip_distance(75);
        reset_fog();
    }
    const fog_settings_t& fog() { return get_fog_settings(); }
};

TEST_F(ZibFog, EveryOptionSetsItsSetting)
{
    struct row {
        const char* args;
        std::function<bool(const fog_settings_t&)> check;
    };
    // Each row runs from a fresh reset. A later option overrides an earlier one: "-mode exp -mode
    // linear" ends linear and "-off -on" ends on. "-color" is accepted as a spelling of "-colour",
    // and an unknown word such as "-bright" does not stop "-end 33" from applying.
    const row rows[] = {
        {"-mode exp2 -start 10 -end 80",
         [](const fog_settings_t& f) { return f.mode == GL_EXP2 && f.start == 10 && f.end == 80; }},
        {"-mode exp", [](const fog_settings_t& f) { return f.mode == GL_EXP; }},
        {"-mode exp -mode linear", [](const fog_settings_t& f) { return f.mode == GL_LINEAR; }},
        {"-off", [](const fog_settings_t& f) { return !f.on; }},
        {"-off -on", [](const fog_settings_t& f) { return f.on; }},
        {"-density 0.25", [](const fog_settings_t& f) { return f.density == 0.25f; }},
        {"-colour {0.5 0.5 0.6 1}",
         [](const fog_settings_t& f) {
             return f.colour == std::array<float, 4>{0.5f, 0.5f, 0.6f, 1};
         }},
        {"-color {0 0.25 1 0.5}",
         [](const fog_settings_t& f) {
             return f.colour == std::array<float, 4>{0, 0.25f, 1, 0.5f};
         }},
        {"-bright -end 33", [](const fog_settings_t& f) { return f.end == 33; }},
    };
    for (const row& r : rows) {
        reset_fog();
        auto res = zv_test::eval(std::string("zib_fog ") + r.args);
        EXPECT_TRUE(res.ok) << r.args << ": " << res.text;
        EXPECT_TRUE(r.check(fog())) << r.args;
        // Every successful call sets the reinit flag, even one that only turns fog off.
        EXPECT_TRUE(fog_needs_reinit());
    }
}

TEST_F(ZibFog, FailuresGiveTheUsageAndKeepEarlierSettings)
{
    struct row {
        const char* args;
        std::string message;
    };
    const row rows[] = {
        {"", k_usage},
        {"-mode foggy", k_usage},
        {"-end", k_usage},
        {"-start 5 -mode", k_usage},
        {"-start abc", "expected floating-point number but got \"abc\"" + k_usage},
        {"-colour {1 2}", "Expected a tuple of 4 doubles.\n" + k_usage},
        {"-density -1", "fog density must not be negative" + k_usage},
        {"-On", k_usage.substr(0, 0)},  // unknown words only warn: checked below
    };
    for (const row& r : rows) {
        if (std::string(r.args) == "-On") continue;
        reset_fog();
        auto res = zv_test::eval(std::string("zib_fog ") + r.args);
        EXPECT_FALSE(res.ok) << r.args;
        EXPECT_EQ(res.text, r.message) << r.args;
    }
    reset_fog();
    // Options apply left to right until one fails: -start 12 and -mode exp stick, and the bad
    // -density leaves the reset value of 0.005.
    EXPECT_FALSE(zv_test::eval("zib_fog -start 12 -mode exp -density nope").ok);
    EXPECT_EQ(fog().start, 12);
    EXPECT_EQ(fog().mode, GLenum(GL_EXP));
    EXPECT_EQ(fog().density, 0.005f) << "the failing value leaves the old one";
    EXPECT_TRUE(zv_test::eval("zib_fog -On").ok) << "options are exact: an unknown spelling only warns";
    EXPECT_TRUE(fog().on);
}

TEST_F(ZibFog, ResetAndClipDistanceRescaling)
{
    setparam_forward_clip_distance(60);
    reset_fog();
    EXPECT_EQ(fog().end, 60);
    EXPECT_EQ(fog().start, 0);
    EXPECT_EQ(fog().mode, GLenum(GL_LINEAR));
    EXPECT_EQ(fog().density, 0.005f);
    // Rescaling from a clip distance of 60 to 80 moves the end from 60 to 80, while a start of 0
    // stays 0.
    adjust_fog_for_new_clip_distance(60, 80);
    EXPECT_EQ(fog().end, 80);
    EXPECT_EQ(fog().start, 0);
    adjust_fog_for_new_clip_distance(0, 80);
    adjust_fog_for_new_clip_distance(-5, 80);
    EXPECT_EQ(fog().end, 80) << "a zero or negative old distance leaves the fog alone";
    set_fog_colour({0.1f, 0.2f, 0.3f, 1});
    EXPECT_EQ(get_fog_colour(), (std::array<float, 4>{0.1f, 0.2f, 0.3f, 1}));
}

}  // namespace
