// The s_editor property table and methods through objset / objget / objcall
// with the real interpreter, as the data scripts use them.
#include "config/game_state.h"
#include "course/s_terrain.h"
#include "editor/s_editor.h"
#include "objsys/s_script.h"
#include "platform/game_mode.h"
#include "scene/s_sgnode.h"
#include "support/tcl_harness.h"

#include <gtest/gtest.h>

namespace {

// Each test gets its own container :edtest holding one s_editor named ed, both made through the
// interpreter exactly as data scripts would make them.
struct editor_fixture {
    s_editor* ed = nullptr;
    editor_fixture()
    {
        zv_test::eval("objnew s_container : edtest");
        auto r = zv_test::eval("objnew s_editor :edtest ed");
        EXPECT_TRUE(r.ok) << r.text;
        s_object* obj = nullptr;
        // The lookup fills obj with whatever object lives at that path; dynamic_cast then leaves
        // ed null if it is not an s_editor, which DefaultsAsScriptsSeeThem checks before any use.
        s_script_lookup_object(":edtest:ed", &obj);
        ed = dynamic_cast<s_editor*>(obj);
    }
    // The editor's own references to a painted terrain and a picked node are dropped first; a
    // picked node cannot be deleted while the editor holds it (see
    // ObjectPropertiesCheckTheirClassAndTheMode), so objdel on the container relies on this
    // release.
    ~editor_fixture()
    {
        ed->terrain_paint.reset();
        ed->picked_object.reset();
        zv_test::eval("objdel :edtest");
    }
    // The value is wrapped in braces so that names with spaces, such as "PAINT HEIGHT", reach
    // objset as a single word.
    zv_test::TclResult set(const std::string& prop, const std::string& value)
    {
        return zv_test::eval("objset :edtest:ed -" + prop + " {" + value + "}");
    }
    // Only the text is returned, so a failed objget shows up here as its error message rather than
    // as a failure flag.
    std::string get(const std::string& prop) { return zv_test::eval("objget :edtest:ed " + prop).text; }
};

TEST(EditorProperties, DefaultsAsScriptsSeeThem)
{
    editor_fixture f;
    ASSERT_NE(f.ed, nullptr);
    EXPECT_EQ(f.get("edit_mode"), "Object");
    EXPECT_EQ(f.get("draw_style"), "Polygons");
    EXPECT_EQ(f.get("velocity_multiplier"), "4");
    EXPECT_EQ(f.get("vertex_edit_area"), "2");
    EXPECT_EQ(f.get("vertex_display_area"), "20");
    EXPECT_EQ(f.get("follow_terrain"), "1");
    EXPECT_EQ(f.get("help_display"), "0");
    EXPECT_EQ(f.get("picked_object"), "null");
    // The blur radius of 2 matches the default blur_filter_size of 2 that
    // BlurSizeIsCheckedAndWriteOnly relies on.
    EXPECT_EQ(f.ed->blur.radius, 2);
}

TEST(EditorProperties, BlurSizeIsCheckedAndWriteOnly)
{
    editor_fixture f;
    // 0 and 21 lie one step outside the accepted range of 1 to 20 on each side.
    for (const char* bad : {"0", "21"}) {
        auto r = f.set("blur_filter_size", bad);
        EXPECT_FALSE(r.ok) << bad;
        EXPECT_NE(r.text.find("invalid blur filter size; must be between 1 and 20 (inclusive)"), std::string::npos)
            << r.text;
        EXPECT_EQ(f.ed->settings.blur_filter_size, 2) << "the old size is kept";
    }
    ASSERT_TRUE(f.set("blur_filter_size", "1").ok);
    // Size 1 gives a window of side 2·1+1 = 3, that is 9 weights.
    EXPECT_EQ(f.ed->blur.w.size(), 9u) << "a 3 x 3 window";
    EXPECT_FALSE(zv_test::eval("objget :edtest:ed blur_filter_size").ok);
}

TEST(EditorProperties, ModeAndStyleNamesIgnoreCaseAndBadNamesAreRefused)
{
    editor_fixture f;
    const std::pair<const char*, const char*> modes[] = {
        {"vertex", "Vertex"}, {"PAINT HEIGHT", "Paint Height"}, {"make nice", "Make Nice"}, {"Smooth height", "Smooth Height"}};
    for (const auto& [typed, shown] : modes) {
        ASSERT_TRUE(f.set("edit_mode", typed).ok) << typed;
        EXPECT_EQ(f.get("edit_mode"), shown);
    }
    // An unknown mode name is an error, and the mode set on the last loop pass stays in place.
    auto bad = f.set("edit_mode", "Sculpt");
    EXPECT_FALSE(bad.ok);
    EXPECT_NE(bad.text.find("no such editing mode 'Sculpt'"), std::string::npos) << bad.text;
    EXPECT_EQ(f.get("edit_mode"), "Smooth Height");

    ASSERT_TRUE(f.set("draw_style", "wireframe").ok);
    EXPECT_EQ(f.get("draw_style"), "Wireframe");
    // Style names are matched regardless of case, as mode names are; "TEXTURE" is shown as
    // "Texture" once the bad name below has been refused.
    ASSERT_TRUE(f.set("draw_style", "TEXTURE").ok);
    auto style = f.set("draw_style", "Sketch");
    EXPECT_FALSE(style.ok);
    EXPECT_NE(style.text.find("no such draw style 'Sketch'"), std::string::npos) << style.text;
    EXPECT_EQ(f.get("draw_style"), "Texture");
}

TEST(EditorProperties, AreasOutsideTheirRangesAreIgnored)
{
    editor_fixture f;
    // Out-of-range edit areas are taken without an error but have no effect: 0, 21 and -3 leave
    // the default of 2, while 20 is accepted.
    for (const char* v : {"0", "21", "-3"}) {
        EXPECT_TRUE(f.set("vertex_edit_area", v).ok);
        EXPECT_EQ(f.get("vertex_edit_area"), "2") << v;
    }
    EXPECT_TRUE(f.set("vertex_edit_area", "20").ok);
    EXPECT_EQ(f.get("vertex_edit_area"), "20");
    // The display area refuses 0 and negatives in the same silent way, but 1000 is accepted, so no
    // upper bound of 20 applies here.
    for (const char* v : {"0", "-1"}) {
        EXPECT_TRUE(f.set("vertex_display_area", v).ok);
        EXPECT_EQ(f.get("vertex_display_area"), "20") << v;
    }
    EXPECT_TRUE(f.set("vertex_display_area", "1000").ok);
    EXPECT_EQ(f.get("vertex_display_area"), "1000");
}

TEST(EditorProperties, ObjectPropertiesCheckTheirClassAndTheMode)
{
    editor_fixture f;
    // One child of each kind (a plain container, a scene node and a terrain) lets each object
    // property be fed both the right class and a wrong one.
    zv_test::eval("objnew s_container :edtest box; objnew s_sgnode :edtest node; objnew s_terrain :edtest ground");
    auto paint = f.set("terrain_paint", ":edtest:box");
    EXPECT_FALSE(paint.ok);
    EXPECT_NE(paint.text.find("':edtest:box' is not an instance of s_terrain"), std::string::npos) << paint.text;
    EXPECT_TRUE(f.set("terrain_paint", ":edtest:ground").ok);
    EXPECT_EQ(f.ed->terrain_paint.get() != nullptr, true);
    EXPECT_FALSE(zv_test::eval("objget :edtest:ed terrain_paint").ok) << "write-only";

    // g_game.mode is global, so it is saved here and put back below; picked_object may be set only
    // while the game is in the EDITOR mode.
    const int mode = g_game.mode;
    g_game.mode = RACE_SELECT;
    EXPECT_FALSE(f.set("picked_object", ":edtest:node").ok) << "only in the editor mode";
    g_game.mode = EDITOR;
    auto wrong = f.set("picked_object", ":edtest:box");
    EXPECT_FALSE(wrong.ok);
    EXPECT_NE(wrong.text.find("':edtest:box' is not an instance of s_sgnode"), std::string::npos) << wrong.text;
    ASSERT_TRUE(f.set("picked_object", ":edtest:node").ok);
    EXPECT_EQ(f.get("picked_object"), ":edtest:node");
    s_object* node = nullptr;
    s_script_lookup_object(":edtest:node", &node);
    // Picking through the editor sets the node's picked flag to 1.
    EXPECT_EQ(s_sgnode_get_picked(static_cast<s_sgnode*>(node)), 1);
    EXPECT_FALSE(zv_test::eval("objdel :edtest:node").ok) << "the editor holds the picked object";
    g_game.mode = mode;

    // current_course is read straight from g_game.current_race.course and cleared afterwards, so
    // other tests see no course.
    g_game.current_race.course = "forest_run";
    EXPECT_EQ(f.get("current_course"), "forest_run");
    EXPECT_FALSE(f.set("current_course", "elsewhere").ok) << "read-only";
    g_game.current_race.course.clear();
    EXPECT_EQ(f.get("current_course"), "");
}

TEST(EditorProperties, WritersWithoutACourseFail)
{
    editor_fixture f;
    // No course is loaded here: the writers refuse rather than pretend.
    EXPECT_FALSE(zv_test::eval("objcall :edtest:ed write_elevation_data").ok);
}

}  // namespace
