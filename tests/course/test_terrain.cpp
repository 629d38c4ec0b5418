// Terrain types and the terrain palette, driven through the object commands
// as course scripts use them.
#include "course_fixture.h"

#include "objsys/s_class.h"

#include <gtest/gtest.h>

using namespace course_test;

namespace {

// Stand-ins for the texture and sound classes when their modules are absent
// from this build; only the class names matter to the terrain setters.
class stand_in : public s_object {};

void ensure_class(const char* name)
{
    if (!s_script_lookup_class(name))
        s_class_def<stand_in>(name, "test stand-in", s_object_get_class()).register_class();
}

// Loads the fixed course first, then makes sure the referenced classes exist. It then clears the
// palette, so each test starts with no mappings left over from earlier tests.
void setup()
{
    fixed_course();
    ensure_class("s_texture");
    ensure_class("s_texture_cube");
    ensure_class("s_action_sound3d");
    zv_test::eval("objcall :terrain_palette delete_all_mapping");
}

struct row {
    std::string script;
    bool ok;
    std::string text;  // the result, or a part of the error message
};

// A successful row must return exactly the expected text. A failing row need only contain the
// expected fragment somewhere in its error text.
void run(const std::vector<row>& rows)
{
    for (const row& r : rows) {
        zv_test::TclResult res = zv_test::eval(r.script);
        EXPECT_EQ(res.ok, r.ok) << r.script << " -> " << res.text;
        if (r.ok) EXPECT_EQ(res.text, r.text) << r.script;
        else EXPECT_NE(res.text.find(r.text), std::string::npos) << r.script << " -> " << res.text;
    }
}

}  // namespace

TEST(Terrain, PaletteLookupRules)
{
    setup();
    run({
        {"objnew s_container : tp; foreach n {a b c} { objnew s_terrain :tp $n }; objcall :terrain_palette "
         "set_mapping {255 0 0} :tp:a",
         true, ""},
        {"objcall :terrain_palette lookup {10 10 10}", true, "null"},  // 265 is not below 30
        {"objcall :terrain_palette set_mapping {0 0 0} :tp:c; objcall :terrain_palette lookup {0 0 0}", true,
         "null"},  // black never maps
        {"objcall :terrain_palette set_mapping {20 10 10} :tp:b; objcall :terrain_palette lookup {10 10 10}", true,
         ":tp:b"},
        {"objcall :terrain_palette get_mapping {21 10 10}", true, "null"},
        {"objcall :terrain_palette get_mapping {20 10 10}", true, ":tp:b"},
        {"objcall :terrain_palette mapping_exists {20 10 10}", true, "1"},
        {"objcall :terrain_palette set_mapping {256 0 0} :tp:a", false, "colour values must be between 0 and 255"},
        {"objcall :terrain_palette lookup {0 -1 0}", false, "colour values must be between 0 and 255"},
        {"objcall :terrain_palette set_mapping {1 2 3} :tp", false, "':tp' is not an instance of s_terrain"},
        {"objget :terrain_palette num_mappings", true, "3"},
    });
    // Fetches the terrains made by the script so the C palette functions can be tested on the same
    // objects.
    s_object *a, *b, *c;
    s_script_lookup_object(":tp:a", &a);
    s_script_lookup_object(":tp:b", &b);
    s_script_lookup_object(":tp:c", &c);
    s_terrain_palette* p = s_terrain_palette_get_fixed();
    s_terrain_palette_delete_all_mappings(p);
    // Yellow goes to a and (0, 0, 200) to b. The query for pure blue must pick b.
    s_terrain_palette_set_mapping(p, 255, 255, 0, static_cast<s_terrain*>(a));
    s_terrain_palette_set_mapping(p, 0, 0, 200, static_cast<s_terrain*>(b));
    EXPECT_EQ(s_terrain_palette_get_nearest_mapping(p, 0, 0, 255), b);  // blue dominates the packed value
    s_terrain_palette_delete_all_mappings(p);
    // Once the palette is emptied, the nearest lookup finds nothing and returns null.
    EXPECT_EQ(s_terrain_palette_get_nearest_mapping(p, 0, 0, 255), nullptr);
    run({{"objdel :tp", true, ""}});
}

TEST(Terrain, MappingsPropertyIsAllOrNothing)
{
    setup();
    // The string form accepts 300 and reads it back as 44 (300 − 256). Each rejected assignment
    // then leaves the count at 2, and so does an empty list, so no partial list ever replaces the
    // mappings.
    run({
        {"objnew s_container : mp; objnew s_terrain :mp a; objnew s_terrain :mp b;"
         "objset :terrain_palette -mappings {{(1,2,3) => :mp:a} {  ( 300 , 0 , 7 )=>:mp:b  }};"
         "objget :terrain_palette mappings",
         true, "{(  1,   2,   3) => :mp:a} {( 44,   0,   7) => :mp:b}"},
        {"objset :terrain_palette -mappings {{(9,9,9) => :mp:a} {(1,2) => :mp:b}}", false,
         "bad mapping string '(1,2) => :mp:b'"},
        {"objset :terrain_palette -mappings {{(9,9,9) => :mp:nope}}", false, "no such object ':mp:nope'"},
        {"objset :terrain_palette -mappings {{(9,9,9) => :mp}}", false, "':mp' is not an instance of s_terrain"},
        {"objset :terrain_palette -mappings {}; objget :terrain_palette num_mappings", true, "2"},
        {"objcall :terrain_palette delete_mapping {1 2 3}; objget :terrain_palette mappings", true,
         "{( 44,   0,   7) => :mp:b}"},
        {"objcall :terrain_palette delete_all_mapping; objdel :mp", true, ""},
    });
}

// Colour ownership, numbering and the class-checked references.
TEST(Terrain, ColourNumberingAndReferences)
{
    setup();
    // Resets numbering so the terrains created below are numbered 0, 1 and 2 in creation order, as
    // the checks further down expect.
    s_terrain_reset_indices();
    run({
        {"objnew s_container : tt; foreach n {a b c} { objnew s_terrain :tt $n };"
         "list [objget :tt:a is_colour_set] [objget :tt:a envmap_alpha]",
         true, "0 50"},
        {"objset :tt:a -colour {255 0 0}; objset :tt:b -colour {255 0 0}; objset :tt:a -colour {0 255 0};"
         "list [objcall :terrain_palette get_mapping {255 0 0}] [objcall :terrain_palette get_mapping {0 255 0}]",
         true, ":tt:b :tt:a"},  // a gave up red only where it still owned it
        {"objset :tt:c -colour {0 0 256}", false, "Colour values must be between 0 and 255"},
        {"objget :tt:a colour", true, "0 255 0"},
        {"objnew s_texture :tt tex; objnew s_texture_cube :tt cube; objnew s_action_sound3d :tt snd;"
         "objset :tt:c -terrain :tt:tex -particle_texture :tt:tex -cubemap_texture :tt:cube -sound_action :tt:snd"
         " -transition_textures {:tt:tex :tt:tex :tt:tex :tt:tex}; objget :tt:c terrain",
         true, ":tt:tex"},
        {"objset :tt:c -terrain :tt:snd", false, "':tt:snd' is not an instance of s_texture"},
        {"objset :tt:c -cubemap_texture :tt:tex", false, "':tt:tex' is not an instance of s_texture_cube"},
        {"objset :tt:c -sound_action :tt:tex", false, "':tt:tex' is not an instance of s_action_sound"},
        {"objset :tt:c -transition_textures {:tt:tex :tt:tex :tt:snd :tt:tex}", false,
         "':tt:snd' is not an instance of s_texture"},
        {"list [objget :tt:c terrain] [objget :tt:c cubemap_texture] [objget :tt:c sound_action]", true,
         ":tt:tex :tt:cube :tt:snd"},
        {"objdel :tt:tex", false, "in use"},
        {"objset :tt:c -terrain null -particle_texture null -transition_textures {null null null null};"
         "objdel :tt:tex",
         true, ""},
    });
    s_object *a, *b, *c;
    s_script_lookup_object(":tt:a", &a);
    s_script_lookup_object(":tt:b", &b);
    s_script_lookup_object(":tt:c", &c);
    EXPECT_EQ(s_terrain_get_number(static_cast<s_terrain*>(a)), 0);
    EXPECT_EQ(s_terrain_get_number(static_cast<s_terrain*>(b)), 1);
    EXPECT_EQ(s_terrain_get_number(static_cast<s_terrain*>(c)), 2);
    // Releasing the palette lets everything go; deleting c gives back cube and sound.
    run({{"objcall :terrain_palette delete_all_mapping; objdel :tt:c; objdel :tt:cube; objdel :tt:snd; objdel :tt",
          true, ""}});
    // An empty problem string means deleting the container and the textures left nothing behind in
    // the name table.
    EXPECT_EQ(zv_test::name_table_problem(), "");
}

TEST(Terrain, ThirtyThirdTerrainIsNotNumbered)
{
    setup();
    s_terrain_reset_indices();
    // The "Too many terrains" warning goes to stderr, so it is captured for the check below.
    testing::internal::CaptureStderr();
    // Creates 33 terrains, t0 to t32. Only the last, t32, is expected to get no number (−1).
    run({{"objnew s_container : many; for {set i 0} {$i < 33} {incr i} { objnew s_terrain :many t$i }", true, ""}});
    std::string err = testing::internal::GetCapturedStderr();
    s_object* last;
    ASSERT_TRUE(s_script_lookup_object(":many:t32", &last));
    EXPECT_EQ(s_terrain_get_number(static_cast<s_terrain*>(last)), -1);
    EXPECT_NE(err.find("Too many terrains"), std::string::npos) << err;
    run({{"objdel :many", true, ""}});
    // Resets numbering again so the 33 terrains do not affect numbering in later tests.
    s_terrain_reset_indices();
}
