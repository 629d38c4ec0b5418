// Scene-graph animation nodes, headless: constant animations (ramps of no
// length), animation time set by hand, one update, the transform read back.
#include "anim/anim_fixture.h"
#include "anim/s_sganim.h"
#include "objsys/s_script.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include <string>
#include <vector>

namespace {

using anim_test::ok;

// Returns null if the path names nothing or names an object that is not an s_sganim.
s_sganim* node_at(const std::string& path)
{
    s_object* obj = nullptr;
    s_script_lookup_object(path.c_str(), &obj);
    return dynamic_cast<s_sganim*>(obj);
}

// A constant animation :anim:k:<name> (a ramp of no length yields its goal).
void constant(const std::string& name, double v)
{
    // std::to_string writes the goal with six decimals, for example 2.000000.
    ok("new s_anim_interp :anim:k:" + name + "; objset :anim:k:" + name + " -goal " + std::to_string(v));
}

std::vector<std::string>& started()
{
    // Instance paths from every start_all call, kept so clean can end them.
    static std::vector<std::string> names;
    return names;
}

// Starts every binding of the node under :anim:k through a new animation action.
void start_all(const std::string& node)
{
    // The counter gives each action its own name, so repeated starts never reuse an existing path.
    static int n = 0;
    std::string a = ":actions:animations:t:go" + std::to_string(n++);
    std::string r = ok("new s_action_anim " + a + "; objset " + a + " -root_anim :anim:k; objset " + a +
                       " -root_object " + node + "; objcall " + a + " start");
    // Dropping the first two characters of the start result leaves the instance path.
    started().push_back(r.substr(2));
}

// Ends the running instances (which hold their actions), then deletes everything.
void clean()
{
    // Ending an instance first lets go of the action it holds; only then are the containers
    // deleted.
    for (const std::string& inst : started()) ok("if {[objexists " + inst + "]} {objcall " + inst + " end}");
    started().clear();
    ok("foreach o {:actions:animations:t :sga :anim:k} {if {[objexists $o]} {objdel $o}}");
    // Animation time is global, so each test starts again at 0.
    g_game.animation_time = 0;
}

struct world {
    world()
    {
        anim_test::ensure_world();
        // Cleans first as well, in case an earlier test stopped before its destructor ran.
        clean();
        ok("new s_container :sga; new s_container :anim:k; new s_container :actions:animations:t");
    }
    ~world() { clean(); }
};

TEST(SceneGraphAnimation, ChannelsAddMultiplyAverageAndClampInOrder)
{
    world w;
    struct combine_case {
        std::vector<std::pair<double, const char*>> bindings;  // value, type
        bool average;
        const char* constraint;
        const char* property;
        const char* expected;
    };
    // Worked values: translations add (2 + 4 = 6) and average to 3. Scales multiply (2 * 8 = 16),
    // and averaging gives 4, the square root of 16, not 5. A rotation of pi/2 radians reads 90
    // degrees. 30 degrees averaged with pi/6 radians stays 30.
    const combine_case cases[] = {
        {{{2, "x_translation"}, {4, "x_translation"}}, false, "", "position", "6.0 0.0 0.0"},
        {{{2, "x_translation"}, {4, "x_translation"}}, true, "", "position", "3.0 0.0 0.0"},
        {{{2, "x_scale"}, {8, "x_scale"}}, false, "", "scale", "16.0 1.0 1.0"},
        {{{2, "x_scale"}, {8, "x_scale"}}, true, "", "scale", "4.0 1.0 1.0"},
        {{{1.5707963267948966, "y_radians"}}, false, "", "rotation", "0.0 90.0 0.0"},
        {{{30, "z_rotation"}, {0.5235987755982988, "z_radians"}}, true, "", "rotation", "0.0 0.0 30.0"},
        // The latest started binding is added first: these add 8 then 5, and 12 then -5.
        {{{5, "x_translation"}, {8, "x_translation"}}, false, "( x_translation , 0 , 10 )", "position", "10.0 0.0 0.0"},
        {{{-5, "x_translation"}, {12, "x_translation"}},
         false,
         "( x_translation , 0 , 10 )",
         "position",
         "5.0 0.0 0.0"},
    };
    // Each case builds a fresh node with constant animations v0, v1 and so on, then reads back one
    // property after a single update.
    for (const combine_case& c : cases) {
        ok("new s_sganim :sga:n");
        std::string list;
        for (std::size_t i = 0; i < c.bindings.size(); ++i) {
            std::string name = "v" + std::to_string(i);
            constant(name, c.bindings[i].first);
            list += " {( :anim:k:" + name + " , " + c.bindings[i].second + " , 1 )}";
        }
        ok("objset :sga:n -bound_animations {" + list + "}");
        ok(std::string("objset :sga:n -average_channels ") + (c.average ? "1" : "0"));
        // Empty constraint strings set no clamp.
        if (*c.constraint) ok(std::string("objset :sga:n -channel_constraints {{") + c.constraint + "}}");
        start_all(":sga:n");
        s_sgnode_update(node_at(":sga:n"));
        std::string got = ok(std::string("objget :sga:n ") + c.property);
        std::vector<double> want, have;
        // Both strings are parsed into numbers so that formatting differences do not matter, only
        // values within 1e-4.
        for (std::istringstream a(c.expected); a;) {
            double d;
            if (a >> d) want.push_back(d);
        }
        for (std::istringstream b(got); b;) {
            double d;
            if (b >> d) have.push_back(d);
        }
        ASSERT_EQ(have.size(), 3u) << got;
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(have[i], want[i], 1e-4) << list << " → " << got;
        clean();
        // The containers are recreated because clean deleted them.
        ok("new s_container :sga; new s_container :anim:k; new s_container :actions:animations:t");
    }
}

TEST(SceneGraphAnimation, UndrivenChannelsKeepTheirValuesAndIdleDrivenOnesReadZero)
{
    world w;
    // These starting values show which channels the animations overwrite and which they leave
    // alone.
    ok("new s_sganim :sga:n; objset :sga:n -position {1 2 3}; objset :sga:n -rotation {10 20 30};"
       "objset :sga:n -scale {1 2 3}");
    constant("x", 7);
    constant("idle", 45);
    ok("objset :sga:n -bound_animations {{( :anim:k:x , x_translation , 1 )}}");
    // Only the x binding is started. The idle binding is added afterwards and so is bound but
    // never plays.
    start_all(":sga:n");
    ok("objset :sga:n -bound_animations {{( :anim:k:x , x_translation , 1 )} {( :anim:k:idle , z_rotation , 1 )}}");
    s_sganim* n = node_at(":sga:n");
    // A hundred updates give the same result as one: driven values are set, not accumulated.
    for (int i = 0; i < 100; ++i) s_sgnode_update(n);
    EXPECT_EQ(ok("objget :sga:n position"), "7.0 2.0 3.0");
    EXPECT_EQ(ok("objget :sga:n rotation"), "10.0 20.0 0.0") << "z rotation is driven but nothing plays on it";
    EXPECT_EQ(ok("objget :sga:n scale"), "1.0 2.0 3.0");
    EXPECT_EQ(ok("objget :sga:n bound_animations"),
              "{( :anim:k:x , x_translation , 1 )} {( :anim:k:idle , z_rotation , 1 )}");
    // A binding made by channels alone has no animation and reads as null.
    EXPECT_EQ(ok("objset :sga:n -channels {x_translation z_rotation y_scale}; objget :sga:n bound_animations"),
              "{( :anim:k:x , x_translation , 1 )} {( :anim:k:idle , z_rotation , 1 )} {( null , y_scale , 1 )}");
}

TEST(SceneGraphAnimation, StaggerExplicitTimesRestartsAndStopUnderARoot)
{
    world w;
    // The ramps go from 0 to 10 over 10 s, so each reads its elapsed seconds. Stagger adds 0.5 s
    // to bindings on the clock.
    ok("new s_sganim :sga:n; objset :sga:n -start_stagger 0.5");
    ok("new s_anim_interp :anim:k:ramp; objset :anim:k:ramp -goal 10; objset :anim:k:ramp -length 10");
    ok("new s_container :anim:k:held; new s_anim_interp :anim:k:held:ramp2;"
       "objset :anim:k:held:ramp2 -goal 10; objset :anim:k:held:ramp2 -length 10");
    // The trailing 0 makes the held ramp read a time set by set_animation_time instead of the
    // animation clock.
    ok("objset :sga:n -bound_animations {{( :anim:k:ramp , x_translation , 1 )} {( :anim:k:held:ramp2 , y_translation "
       ", 0 )}}");
    g_game.animation_time = 3;
    start_all(":sga:n");
    s_sganim* n = node_at(":sga:n");
    s_sgnode_update(n);
    // At time 3, x is 0 elapsed + 0.5 stagger = 0.5, and y is the held ramp at explicit time 0.
    EXPECT_EQ(ok("objget :sga:n position"), "0.5 0.0 0.0") << "stagger on the clock; explicit time 0";
    ok("objcall :sga:n set_animation_time :anim:k:held 2.5");
    g_game.animation_time = 4;
    s_sgnode_update(n);
    // At time 4, x is 1 + 0.5 = 1.5, and y is the explicit 2.5.
    EXPECT_EQ(ok("objget :sga:n position"), "1.5 2.5 0.0");
    ok("objcall :sga:n set_animation_time :anim:k:ramp 7");  // ramp uses the clock: no effect
    g_game.animation_time = 6;
    s_sgnode_anim(n, nullptr);  // a null root starts nothing
    s_object* held = nullptr;
    s_script_lookup_object(":anim:k:held", &held);
    s_sgnode_anim(n, held);  // restart: explicit time back to 0
    s_sgnode_update(n);
    // At time 6, x is 3 + 0.5 = 3.5. The restarted held ramp reads 0 again.
    EXPECT_EQ(ok("objget :sga:n position"), "3.5 0.0 0.0");
    ok("new s_anim_interp :anim:unrelated");
    s_object* unrelated = nullptr;
    s_script_lookup_object(":anim:unrelated", &unrelated);
    // Stopping a root that no binding of this node uses leaves both active entries.
    s_sgnode_stop_anim(n, unrelated);
    EXPECT_EQ(n->active.size(), 2u);
    s_sgnode_stop_anim(n, held);
    EXPECT_EQ(n->active.size(), 1u);
    s_sgnode_update(n);
    EXPECT_EQ(ok("objget :sga:n position"), "3.5 0.0 0.0") << "a stopped driven channel reads 0";
    ok("objdel :anim:unrelated");
}

TEST(SceneGraphAnimation, FewerBindingsDropTheirPlayingEntriesFirst)
{
    world w;
    ok("new s_sganim :sga:n");
    constant("a", 1);
    constant("b", 2);
    constant("c", 4);
    // Three constants on one channel add up to 1 + 2 + 4 = 7.
    ok("objset :sga:n -bound_animations {{( :anim:k:a , x_translation , 1 )} {( :anim:k:b , x_translation , 1 )}"
       " {( :anim:k:c , x_translation , 1 )}}");
    start_all(":sga:n");
    s_sganim* n = node_at(":sga:n");
    struct shrink_case {
        const char* script;
        const char* position;
    };
    // Shrinking to a and b gives 3, a alone gives 1, and no channels gives 0.
    const shrink_case cases[] = {
        {"objset :sga:n -bound_animations {{( :anim:k:a , x_translation , 1 )} {( :anim:k:b , x_translation , 1 )}}",
         "3.0 0.0 0.0"},
        {"objset :sga:n -animations {:anim:k:a}", "1.0 0.0 0.0"},
        {"objset :sga:n -channels {}", "0.0 0.0 0.0"},
    };
    for (const shrink_case& c : cases) {
        ok(c.script);
        s_sgnode_update(n);  // ASan: no entry may point at a removed binding
        EXPECT_EQ(ok("objget :sga:n position"), c.position) << c.script;
    }
    EXPECT_TRUE(n->active.empty());
    // The node no longer references the dropped animations b and c.
    EXPECT_EQ(ok("objget :anim:k:b ref_count") + ok("objget :anim:k:c ref_count"), "00");
}

TEST(SceneGraphAnimation, TerrainChannelsKeepTheParentsHeightAboveTheTerrain)
{
    world w;
    // Scene hooks are global; the originals are restored at the end.
    scene_hooks saved = scene_get_hooks();
    scene_hooks env;
    // The terrain height at x is 0.5x + 1: 2 at x = 2 and 1 at x = 0.
    env.terrain_height = [](float x, float, float* h) {
        *h = 0.5f * x + 1;
        return true;
    };
    scene_set_hooks(env);
    constant("two", 2);
    ok("new s_sganim :sga:alone; objset :sga:alone -bound_animations {{( :anim:k:two , x_terrain , 1 )}}");
    ok("new s_sgnode :sga:parent; objset :sga:parent -position {0 5 0}");
    ok("new s_sganim :sga:parent:child; objset :sga:parent:child -bound_animations {{( :anim:k:two , x_terrain , 1 "
       ")}}");
    start_all(":sga:alone");
    start_all(":sga:parent");
    s_sgnode_update(node_at(":sga:alone"));
    s_sgnode_update(node_at(":sga:parent:child"));
    EXPECT_EQ(ok("objget :sga:alone position"), "2.0 2.0 0.0") << "on the terrain";
    // The parent sits at y 5 over terrain of height 1, so it is 4 m up. The child at x 2 has
    // terrain 2, so its world y is 6, which is a local y of 6 - 5 = 1.
    EXPECT_EQ(ok("objget :sga:parent:child position"), "2.0 1.0 0.0") << "4 m above the terrain like its parent";
    scene_set_hooks(saved);
}

TEST(SceneGraphAnimation, MalformedSettingsAreRefusedWithTheirMessages)
{
    world w;
    ok("new s_sganim :sga:n; new s_sgnode :sga:plain");
    constant("a", 1);
    struct bad_case {
        const char* script;
        const char* message;
    };
    // The first case fails only because there is no space before the comma; the field separators
    // must be " , ".
    const bad_case cases[] = {
        {"objset :sga:n -bound_animations {{( :anim:k:a, x_translation , 1 )}}",
         "bad animation string '( :anim:k:a, x_translation , 1 )'"},
        {"objset :sga:n -bound_animations {{( :anim:k:a , x_translation , 1}}", "bad animation string"},
        {"objset :sga:n -bound_animations {{( :anim:k:zz , x_translation , 1 )}}", "no such object ':anim:k:zz'"},
        {"objset :sga:n -bound_animations {{( :sga:plain , x_translation , 1 )}}",
         "':sga:plain' is not an instance of s_anim"},
        {"objset :sga:n -bound_animations {{( :anim:k:a , w_translation , 1 )}}",
         "'w_translation' is not a valid type"},
        {"objset :sga:n -bound_animations {{( :anim:k:a , x_scale , 2 )}}", "'2' is not a valid boolean"},
        {"objset :sga:n -animations {:anim:k:a :sga:plain}", ":sga:plain is not an s_anim"},
        {"objset :sga:n -channels {x_scale sideways}", "sideways is not a vaild type name"},
        {"objset :sga:n -channel_constraints {{( x_scale , 0 , x )}}", "bad constraint string '( x_scale , 0 , x )'"},
        {"objset :sga:n -channel_constraints {{( x_radians , 0 , 1 )}}", "'x_radians' is not a valid channel"},
    };
    for (const bad_case& c : cases) {
        zv_test::TclResult r = zv_test::eval(c.script);
        EXPECT_FALSE(r.ok) << c.script;
        EXPECT_NE(r.text.find(c.message), std::string::npos) << c.script << " → " << r.text;
    }
    // A path of over 600 characters in a binding is refused.
    std::string long_path = "( :" + std::string(600, 'p') + " , x_translation , 1 )";
    EXPECT_FALSE(zv_test::eval("objset :sga:n -bound_animations [list {" + long_path + "}]").ok);
    // Constraint bounds read back with six decimals.
    EXPECT_EQ(ok("objset :sga:n -channel_constraints {{( y_scale , 0.5 , 2 )}}; objget :sga:n channel_constraints"),
              "{( y_scale , 0.500000 , 2.000000 )}");
}

TEST(SceneGraphAnimation, AnAnimatedNodesWorldMatrixFollowsItsCurveFile)
{
    world w;
    zv_test::TempDir dir;
    // Keys 0 and 24 span one second of animation time, as the expected values show. The curves
    // take translateX from 0 to 10 and rotateY from 0 to 90 degrees.
    std::string path =
        dir.write_file("slide.anim",
                       "animVersion 1.1;\ntimeUnit film;\nangularUnit deg;\n"
                       "anim translate.translateX translateX slider 0 0 0;\nanimData {\n output linear;\n weighted 0;\n"
                       " keys {\n  0 0 linear linear 1 1 0;\n  24 10 linear linear 1 1 0;\n }\n}\n"
                       "anim rotate.rotateY rotateY slider 0 0 0;\nanimData {\n output angular;\n weighted 0;\n"
                       " keys {\n  0 0 linear linear 1 1 0;\n  24 90 linear linear 1 1 0;\n }\n}\n");
    ok("new s_alias_container :anim:k:slide; objset :anim:k:slide -filename {" + path + "}");
    ok("new s_sgnode :sga:base; objset :sga:base -position {1 0 0}; new s_sganim :sga:base:slider;"
       "objset :sga:base:slider -bound_animations {{( :anim:k:slide:slider-translateX , x_translation , 1 )}"
       " {( :anim:k:slide:slider-rotateY , y_radians , 1 )}}");
    start_all(":sga:base");
    s_sganim* n = node_at(":sga:base:slider");
    for (float t : {0.25f, 0.5f, 1.0f}) {
        g_game.animation_time = t;
        s_sgnode_update(n);
        const matrix& m = s_sgnode_get_world_matrix(n);
        // Parent x 1 plus the curve: at t = 0.5 that is 1 + 5 = 6.
        EXPECT_NEAR(m[3][0], 1 + 10 * t, 1e-4) << t;  // world x translation
        double angle = 90 * t * 3.14159265358979 / 180;
        // At t = 0.5 the angle is 45 degrees, so the entry is about 0.7071.
        EXPECT_NEAR(m[0][0], std::cos(angle), 1e-4) << t;  // rotation about y
    }
    // The container reloading another file leaves the node no dangling channel.
    std::string other = dir.write_file("other.anim",
                                       "animVersion 1.1;\ntimeUnit film;\nangularUnit deg;\n"
                                       "anim translate.translateY translateY other 0 0 0;\nanimData {\n"
                                       " weighted 0;\n keys {\n  0 3 flat flat 1 1 0;\n }\n}\n");
    ok("objset :anim:k:slide -filename {" + other + "}");
    s_sgnode_update(n);
    // After the reload the slider curves are gone, so the world x is only the parent's 1.
    EXPECT_NEAR(s_sgnode_get_world_matrix(n)[3][0], 1, 1e-6);
}

}  // namespace
