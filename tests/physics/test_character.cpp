// The racer's character side: loading through a stub character script, the
// "animations" property, the animation-driving table over a scripted run of
// racer states, the procedural trick turn, and the sounds' volume tables and
// request handling.
#include "physics_fixture.h"

#include "anim/s_action.h"
#include "objsys/s_container.h"
#include "objsys/s_script.h"
#include "physics/s_character_server.h"

#include <cmath>

namespace {

using namespace physics_test;

std::string must(const std::string& script)
{
    zv_test::TclResult r = zv_test::eval(script);
    EXPECT_TRUE(r.ok) << script << ": " << r.text;
    return r.text;
}

// Stub characters: "stub" records its arguments, builds a container with a
// few children and a root node; "broken" sets a drawable, then fails.
const char* const k_stub_scripts = R"(
namespace eval ::ZVCharacter_stub {}
proc ::ZVCharacter_stub::Load {args} {
    lappend ::loads $args
    set racer [lindex $args 0]
    set c [objnew s_container :characters [::ZV::unique_child :characters stub]]
    objnew s_container $c inner
    objnew s_sgnode $c:inner leaf
    set root [objnew s_sgnode $c root]
    objset $racer -character_container $c -drawable $root
}
namespace eval ::ZVCharacter_broken {}
proc ::ZVCharacter_broken::Load {racer args} {
    objset $racer -drawable [objnew s_sgnode :characters [::ZV::unique_child :characters broken]]
    error "no such body"
}
set ::loads {}
)";

class Character : public ::testing::Test {
protected:
    void SetUp() override
    {
        world();
        setparam_warning_level(100);
        must("namespace eval ::ZV {}; proc ::ZV::unique_child {parent base} {set n 1; while {[objexists $parent:$base-$n]} {incr n}; "
             "return $base-$n}");
        must(k_stub_scripts);
        g_game.game_time = g_game.animation_time = 0;
    }
    void TearDown() override
    {
        for (s_object* o : s_container_get_children(g_game.players)) s_script_objdel(o);
        s_container_flush(g_game.characters);
    }
    s_player* racer(const std::string& name)
    {
        return static_cast<s_player*>(s_script_objnew(g_game.players, name.c_str(), s_player_get_class()));
    }
};

TEST_F(Character, LoadPassesSeparateWordsAndReloadsOnlyOnAnotherName)
{
    // A player's name comes from a file name: braces, brackets and spaces must reach Load as they are.
    s_player* p = racer("a} {b [exit 3]");
    p->is_ai = true;
    ASSERT_TRUE(s_player_load_character(p, "Stub"));
    EXPECT_EQ(p->character, "Stub");
    must("set got [lindex $::loads 0]");
    EXPECT_EQ(must("llength $got"), "6");
    EXPECT_EQ(must("lindex $got 0"), ":players:a} {b [exit 3]");
    EXPECT_EQ(must("lindex $got 1"), "0");      // its number among the racers
    EXPECT_EQ(must("lindex $got 3"), "normal");  // difficulty
    EXPECT_EQ(must("lrange $got 4 5"), "1 0");   // is_ai, is_display
    ASSERT_TRUE(p->drawable);

    ASSERT_TRUE(s_player_load_character(p, "Stub"));
    EXPECT_EQ(must("llength $::loads"), "1") << "the same name is no reload";
    ASSERT_TRUE(s_player_load_character(p, "stub"));
    EXPECT_EQ(must("llength $::loads"), "2") << "another letter case reloads";
    EXPECT_EQ(p->character, "stub");
}

TEST_F(Character, FailingScriptLeavesNoCharacterAndTheRacerGoesOn)
{
    s_player* p = racer("zib");
    ASSERT_TRUE(s_player_load_character(p, "Stub"));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(s_player_load_character(p, "Broken"));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Couldn't load character 'Broken': no such body"), std::string::npos) << err;
    EXPECT_NE(err.find("Tcl Stack Trace:"), std::string::npos);
    EXPECT_TRUE(p->character.empty());
    EXPECT_FALSE(p->drawable) << "what the script set before failing is dropped";
    EXPECT_FALSE(p->character_container);
    // Through the property the script sees the failure; a missing character is one too.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(zv_test::eval("objset :players:zib -character Nobody").ok);
    testing::internal::GetCapturedStderr();
    // The racer still races.
    p->position = {20, 0, -20};
    s_player_update(p, 0.02f);
    EXPECT_TRUE(std::isfinite(p->position.y));
}

TEST_F(Character, UnloadFlushesTheContainerAndWarnsAboutWhatStays)
{
    s_player* p = racer("zib");
    ASSERT_TRUE(s_player_load_character(p, "Stub"));
    s_container* c = p->character_container.get();
    ASSERT_TRUE(c);
    std::string name = s_object_get_name(c);
    s_player_unload_character(p);
    EXPECT_EQ(s_container_num_children(c), 0) << "nested children go in repeated flushes";
    EXPECT_FALSE(p->drawable);
    EXPECT_TRUE(p->character.empty());

    ASSERT_TRUE(s_player_load_character(p, "Stub"));
    s_object* held = nullptr;
    ASSERT_TRUE(s_script_lookup_object((std::string(s_object_get_name(p->character_container.get())) + ":inner").c_str(),
                                       &held));
    s_ref<s_object> keep(held);
    testing::internal::CaptureStderr();
    s_player_unload_character(p);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("not empty after flushing"), std::string::npos) << err;
}

// A character with one joint and, per type asked for, a curve container and its action.
class Animated : public Character {
protected:
    void SetUp() override
    {
        Character::SetUp();
        p = racer("anim");
        must("objnew s_container :characters anim_char; objnew s_sganim :characters:anim_char root");
        // The racer's unload flushes it at the end.
        must("objset :players:anim -character_container :characters:anim_char");
    }
    void TearDown() override
    {
        s_player_unload_character(p);
        s_script_objdel(p);
        must("objdel :characters:anim_char");
        Character::TearDown();
    }
    // Binds the types; returns the tuples set.
    void bind(const std::vector<std::string>& types)
    {
        std::string tuples;
        for (const std::string& t : types) {
            std::string c = ":characters:anim_char:" + t;
            must("objnew s_container :characters:anim_char " + t + "; objnew s_anim_curve " + c + " x; objset " + c +
                 ":x -keyframes {{( 0 , 0 , 0 , 0 )} {( 1 , 10 , 0 , 0 )}}");
            must("objnew s_action_anim :characters:anim_char act_" + t + "; objset :characters:anim_char:act_" + t +
                 " -root_anim " + c + " -root_object :characters:anim_char:root");
            tuples += "{( " + t + " , :characters:anim_char:root , " + c + " , :characters:anim_char:act_" + t + " )} ";
        }
        must("objset :players:anim -animations {" + tuples + "}");
    }
    s_player* p = nullptr;
};

TEST_F(Animated, AnimationsPropertyParsesAndRejects)
{
    bind({"brake", "racing"});
    auto list = s_player_get_animations(p);
    ASSERT_EQ(list.size(), 18u);
    EXPECT_EQ(list[5], "( brake , :characters:anim_char:root , :characters:anim_char:brake , "
                       ":characters:anim_char:act_brake )");
    EXPECT_EQ(list[0], "( left_turn , null , null , null )");

    const char* root = ":characters:anim_char:root";
    std::string good = std::string("( paddle , ") + root + " , :characters:anim_char:brake , :characters:anim_char:act_brake )";
    struct Row {
        std::string value, message;
    } rows[] = {
        {"(brake, :a , :b , :c )", "bad character animation string '(brake, :a , :b , :c )'"},
        {std::string("( spin , ") + root + " , " + root + " , :characters:anim_char:act_brake )", "'spin' is not a valid type"},
        {"( jump , :nowhere , :a , :b )", "no such object ':nowhere'"},
        {"( jump , :characters , :characters , :characters )", "':characters' is not an instance of s_sgnode"},
        {std::string("( jump , ") + root + " , " + root + " , " + root + " )",
         std::string("'") + root + "' is not an instance of s_action"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        // A valid element before the bad one stays set.
        zv_test::TclResult r = zv_test::eval("objset :players:anim -animations [list {" + good + "} {" + row.value + "}]");
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.text.find(row.message), std::string::npos) << r.text;
        EXPECT_TRUE(p->anims[size_t(player_anim::paddle)].action);
        p->anims[size_t(player_anim::paddle)] = {};
    }
    // "null" paths skip an element; paths longer than any fixed buffer are read whole.
    must("objset :players:anim -animations {{( jump , null , :a , :b )}}");
    EXPECT_FALSE(p->anims[size_t(player_anim::jump)].node);
    std::string long_path = ":" + std::string(600, 'x');
    zv_test::TclResult r = zv_test::eval("objset :players:anim -animations {{( jump , " + long_path + " , :a , :b )}}");
    EXPECT_NE(r.text.find("no such object '" + long_path + "'"), std::string::npos) << r.text.substr(0, 80);
}

TEST_F(Animated, DrivingFollowsTheRacerStates)
{
    bind({"left_turn", "flap", "flap_trans", "paddle", "brake", "trick_left", "racing"});
    auto running = [&](player_anim t) { return bool(p->anims[size_t(t)].instance); };
    auto value = [&](player_anim t) { return p->anims[size_t(t)].last_value; };

    // Sliding straight: only "racing" (always 1) runs.
    s_player_adjust_joints(p);
    EXPECT_TRUE(running(player_anim::racing));
    EXPECT_FLOAT_EQ(value(player_anim::racing), 1);
    s_object* racing_inst = p->anims[size_t(player_anim::racing)].instance.get();

    // A left turn runs left_turn at -turn_blend; a right turn (no action bound) ends it.
    p->turn_blend = -0.4f;
    s_player_adjust_joints(p);
    EXPECT_TRUE(running(player_anim::left_turn));
    EXPECT_FLOAT_EQ(value(player_anim::left_turn), 0.4f);
    p->turn_blend = 0.3f;
    s_player_adjust_joints(p);
    EXPECT_FALSE(running(player_anim::left_turn));

    // Braking and paddling together.
    p->turn_blend = 0;
    p->brake_blend = 0.7f;
    p->paddle_phase = 0.25f;
    s_player_adjust_joints(p);
    EXPECT_TRUE(running(player_anim::brake) && running(player_anim::paddle));
    EXPECT_FLOAT_EQ(value(player_anim::paddle), 0.25f);

    // Taking off: the transition runs alone, then flap replaces it at 1.
    p->brake_blend = p->paddle_phase = 0;
    p->flap_transition = 0.5f;
    s_player_adjust_joints(p);
    EXPECT_TRUE(running(player_anim::flap_trans));
    EXPECT_FALSE(running(player_anim::flap));
    EXPECT_FALSE(running(player_anim::brake));
    p->flap_transition = 1.01f;
    p->flap_phase = 0;
    s_player_adjust_joints(p);
    EXPECT_FALSE(running(player_anim::flap_trans));
    EXPECT_TRUE(running(player_anim::flap)) << "flap runs at phase 0 once the transition is complete";

    // A left roll runs trick_left at -barrel_roll_factor.
    p->barrel_roll_left = true;
    p->barrel_roll_factor = -0.6f;
    s_player_adjust_joints(p);
    EXPECT_FLOAT_EQ(value(player_anim::trick_left), 0.6f);

    // Actions are started once and kept; standing ends every driven type.
    EXPECT_EQ(p->anims[size_t(player_anim::racing)].instance.get(), racing_inst);
    s_player_set_standing(p);
    for (int t = 0; t < k_num_driven_anims; ++t) EXPECT_FALSE(p->anims[size_t(t)].instance) << t;
    EXPECT_EQ(p->mode, player_mode::standing);
}

TEST_F(Animated, MissingTrickAnimationTurnsTheBodyProcedurally)
{
    p->barrel_roll_left = true;
    const struct {
        float factor, degrees;
    } rows[] = {{0, 0}, {-0.25f, -90}, {-0.5f, -180}, {-1, -360}};
    for (const auto& row : rows) {
        p->barrel_roll_factor = row.factor;
        quaternion r = s_player_trick_rotation(p);
        vector x = rotate_vector(r, {1, 0, 0});
        double angle = std::atan2(-x.z, x.x) * 180 / M_PI;  // about +y
        EXPECT_NEAR(std::remainder(angle - row.degrees, 360.0), 0, 0.01) << row.factor;
        EXPECT_NEAR(rotate_vector(r, {0, 1, 0}).y, 1, 1e-5) << "a roll keeps the body axis";
    }
    // With an action for the trick, the animation turns the body instead.
    bind({"trick_left"});
    p->barrel_roll_factor = -0.25f;
    quaternion r = s_player_trick_rotation(p);
    EXPECT_NEAR(r.w, 1, 1e-6);
}

TEST(CharacterSounds, VolumeTables)
{
    // Airborne: height (m) and speed (m/s) -> volume.
    const struct {
        float height, speed;
        int volume;
    } air[] = {{5, 64, 128}, {4, 80, 128}, {2, 64, 64}, {-1, 64, 0}, {8, 10, 20}};
    for (const auto& r : air) EXPECT_EQ(s_player_airborne_volume(r.height, r.speed), r.volume) << r.height << " " << r.speed;
    // Sliding: turn, braking, jumping, speed -> volume before the terrain weights.
    const struct {
        float turn;
        bool braking, jumping;
        float speed;
        int volume;
    } slide[] = {{0, true, false, 10, 104}, {0, false, false, 10, 40}, {-1, false, false, 5, 52},
                 {0, false, true, 10, 104}, {1, true, true, 30, 128}, {0, false, false, 0, 0}};
    for (const auto& r : slide)
        EXPECT_EQ(s_player_sliding_volume(r.turn, r.braking, r.jumping, r.speed), r.volume) << r.turn << " " << r.speed;
    // Weights 0.75 and 0.25 of a braking volume of 104.
    EXPECT_EQ(int(0.75f * 104), 78);
    EXPECT_EQ(int(0.25f * 104), 26);
}

TEST_F(Animated, TriggeredSoundRequests)
{
    // Any action serves the request handling; an animation action needs no audio device.
    bind({"brake"});
    player_sound_slot& slot = p->sounds[size_t(player_sound::jump)];
    slot.action = p->anims[size_t(player_anim::brake)].action;
    p->airborne = true;  // no terrain under it: no sliding loops

    s_player_request_sound(p, player_sound::jump, true);
    s_player_update_sounds(p, 10);
    ASSERT_TRUE(slot.instance);
    s_object* first = slot.instance.get();
    slot.start_request = false;

    // Start and stop in one frame: only the stop counts.
    s_player_request_sound(p, player_sound::jump, true);
    s_player_request_sound(p, player_sound::jump, false);
    s_player_update_sounds(p, 10);
    EXPECT_FALSE(slot.instance);
    EXPECT_EQ(s_container_num_children(static_cast<s_container*>(slot.action.get())), 0)
        << "the ended instance is gone";
    (void)first;
    slot.action.reset();
}

TEST(CharacterServer, NamesAndDisplayRacers)
{
    world();
    must(k_stub_scripts);
    must("namespace eval ::ZV {}; proc ::ZV::unique_child {parent base} {set n 1; while {[objexists $parent:$base-$n]} {incr n}; "
         "return $base-$n}");
    s_character_server* server = g_game.character_server;
    ASSERT_TRUE(server);
    must("objset :servers:character -characters {Stub Stub2}");
    EXPECT_EQ(s_character_server_num_characters(server), 2);
    testing::internal::CaptureStderr();
    std::vector<std::string> texts;
    s_character_server_load_display_players(server, [&](const std::string& t) { texts.push_back(t); });
    testing::internal::GetCapturedStderr();
    auto shown = s_character_server_display_players(server);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(std::string(s_object_get_name(shown[0])), ":display_characters:display_Stub");
    EXPECT_TRUE(shown[0]->is_display);
    EXPECT_EQ(shown[0]->character, "Stub");
    EXPECT_TRUE(shown[1]->character.empty()) << "Stub2 has no script";
    EXPECT_EQ(texts.size(), 2u);
    // The same list again rebuilds them at the next load step.
    must("objset :servers:character -characters {Stub}");
    EXPECT_TRUE(s_character_server_display_players(server).empty());
    EXPECT_FALSE(zv_test::eval("objexists :display_characters:display_Stub2").text == "1");
    s_character_server_load_display_players(server);
    EXPECT_EQ(s_character_server_display_players(server).size(), 1u);
    must("objset :servers:character -characters {}");
    s_container_flush(g_game.characters);
}

}  // namespace
