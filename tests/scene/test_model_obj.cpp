// Mesh, billboard and tree models as scripts use them, and drawn into a real
// OpenGL context (Mesa on Xvfb): pixels, triangle counts, culling state and
// display lists rebuilt after a context change.
#include "platform/fps.h"
#include "objsys/s_script.h"
#include "scene/gl_caps.h"
#include "scene/gl_state.h"
#include "scene/s_model_billboard.h"
#include "scene/s_model_obj.h"
#include "support/tcl_harness.h"
#include "support/test_gl_context.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// The full path of a model fixture file.
std::string fixture(const std::string& name) { return std::string(ZELVARO_TEST_FIXTURES) + "/models/" + name; }

// One script step: its text, whether it should succeed, and the expected text.
struct Row {
    std::string script;
    bool ok;
    std::string text;  // expected result; for errors, a part of the message
};

void run_rows(const std::vector<Row>& rows)
{
    for (const Row& row : rows) {
        zv_test::TclResult r = zv_test::eval(row.script);
        EXPECT_EQ(r.ok, row.ok) << row.script << " -> " << r.text;
        // Success must match the result exactly, while an error only has to contain the expected
        // text.
        if (row.ok) EXPECT_EQ(r.text, row.text) << row.script;
        else EXPECT_NE(r.text.find(row.text), std::string::npos) << row.script << " -> " << r.text;
    }
}

TEST(ModelScript, LoadFailureKeepsTheOldModelAndFailsOnEveryRetry)
{
    const std::string quad = fixture("quad.obj.strip");
    const std::string broken = fixture("broken_strip.obj.strip");
    const std::string failed = "failed to load '" + broken + "'";
    // The rows share the objects :mq, :mb and :mt, so their order matters: each row relies on the
    // state left by the rows before it.
    run_rows({
        {"objnew s_model_obj : mq", true, ":mq"},
        {"objget :mq num_faces", true, "0"},
        {"objcall :mq load " + broken, false, failed},
        {"objcall :mq load " + broken, false, failed},  // never "already loaded"
        {"objget :mq filename", true, ""},
        {"objset :mq -filename " + quad + "; objget :mq num_faces", true, "2"},
        {"objset :mq -filename " + broken, false, failed},
        {"objcall :mq load " + broken, false, failed},
        {"list [objget :mq num_faces] [objget :mq filename]", true, "2 " + quad},  // the quad stays
        {"objcall :mq load " + quad, true, "1"},
        {"objget :mq backface_culling", true, "1"},
        {"objset :mq -backface_culling 0; objget :mq backface_culling", true, "0"},
        {"objget :mq supports_bump_mapping", true, "1"},
        {"objset :mq -filename {}; list [objget :mq num_faces] [objget :mq filename]", true, "0 {}"},
        {"objcall :mq load " + fixture("strip5.obj.strip") + "; objget :mq num_faces", true, "3"},
        {"objcall :mq unload; objget :mq num_faces", true, "0"},
        {"objcall :mq test_ray_tri {-1 0 0} {1 0 0} {0 1 0} {0 0.2 1} {0 0 -4}", true, "0.25"},
        {"objcall :mq test_ray_tri {-1 0 0} {1 0 0} {0 1 0} {3 0.2 1} {0 0 -4}", true, "1.0"},
        {"objnew s_model : mx", false, "s_model"},
        {"objnew s_model_billboard : mb; objget :mb supports_bump_mapping", true, "0"},
        {"objnew s_model_tree : mt", true, ":mt"},
        {"objdel :mq; objdel :mb; objdel :mt", true, ""},
    });
    // Every object deleted above must also have left the name table.
    EXPECT_EQ(zv_test::name_table_problem(), "");
}

// ---- Drawing ------------------------------------------------------------------------

class ModelDraw : public testing::Test {
protected:
    void SetUp() override
    {
        if (!zv_test::ensure_gl_context()) GTEST_SKIP() << "no OpenGL context: " << SDL_GetError();
        // Creating the script interpreter here lets make() create objects in every drawing test.
        zv_test::objsys_interp();
        init_opengl_extensions();
        init_gl_states();
        reset_gl_state();
        set_gl_state(gl_state_t{});  // everything off: plain colour, no depth test
        glViewport(0, 0, 640, 480);
        // Maps x and y from -2 to 2 onto 640 × 480, giving 160 px per unit across and 120 px per
        // unit down. Model point (0, 0.5) lands on pixel (320, 300).
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-2, 2, -2, 2, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glColor3f(1, 0, 0);
    }

    template <class T>
    T* make(const char* name, s_class* cls)
    {
        T* obj = s_script_objnew_as<T>(s_script_get_root(), name, cls);
        // Records each object so that TearDown deletes it, even when the test fails.
        created_.push_back(obj);
        return obj;
    }

    void TearDown() override
    {
        for (s_object* obj : created_) s_script_objdel(obj);
    }

    // Red at the middle of the quad (x 0, y 0.5 in model space)?
    static bool quad_centre_lit()
    {
        GLubyte px[4] = {0, 0, 0, 0};
        glReadPixels(320, 300, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        // Red above half intensity counts as lit.
        return px[0] > 128;
    }

    static void clear() { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); }

    // Triangles counted while drawing the model once.
    static int triangles_of(s_model* m)
    {
        // The draw is bracketed by two frame starts, so the last complete frame holds only this
        // draw's triangles.
        benchmark_new_frame();
        s_model_draw(m);
        benchmark_new_frame();
        return benchmark_get_last_frame_triangle_count();
    }

    std::vector<s_object*> created_;
};

TEST_F(ModelDraw, QuadDrawsFacingAndCullsFromBehind)
{
    s_model_obj* m = make<s_model_obj>("gl_quad", s_model_obj_get_class());
    ASSERT_TRUE(s_model_obj_load(m, fixture("quad.obj.strip")));
    ASSERT_NE(s_model_obj_get_display_list(m), 0u);

    EXPECT_EQ(triangles_of(m), 2);
    EXPECT_TRUE(quad_centre_lit());

    clear();
    // Turned 180° about y, the quad faces away, so back-face culling hides it.
    glRotatef(180, 0, 1, 0);  // seen from behind
    s_model_draw(m);
    EXPECT_FALSE(quad_centre_lit());
    m->backface_culling = false;
    s_model_draw(m);
    EXPECT_TRUE(quad_centre_lit());
}

TEST_F(ModelDraw, CullingStateIsRestored)
{
    s_model_obj* m = make<s_model_obj>("gl_cull", s_model_obj_get_class());
    ASSERT_TRUE(s_model_obj_load(m, fixture("quad.obj.strip")));
    // Covers every pair of prior culling state and model setting. Each draw must leave
    // GL_CULL_FACE as it was before.
    for (bool before : {true, false})
        for (bool culling : {true, false}) {
            if (before) tglEnable(GL_CULL_FACE);
            else tglDisable(GL_CULL_FACE);
            m->backface_culling = culling;
            s_model_draw(m);
            EXPECT_EQ(tglIsEnabled(GL_CULL_FACE) == GL_TRUE, before);
            EXPECT_EQ(glIsEnabled(GL_CULL_FACE) == GL_TRUE, before);  // the record matches OpenGL
        }
}

TEST_F(ModelDraw, DisplayListsAreRebuiltAfterAContextChange)
{
    s_model_obj* m = make<s_model_obj>("gl_rebuild", s_model_obj_get_class());
    ASSERT_TRUE(s_model_obj_load(m, fixture("quad.obj.strip")));
    // The new context knows none of the old lists.
    ASSERT_NE(SDL_SetVideoMode(640, 480, 0, SDL_OPENGL), nullptr);
    // Runs SetUp again to set up extensions, states and the projection for the new context.
    SetUp();
    // Lists made in the old context must be rebuilt before any draw.
    s_model_recreate_all_display_lists();
    EXPECT_NE(s_model_obj_get_display_list(m), 0u);
    s_model_draw(m);
    EXPECT_TRUE(quad_centre_lit());
}

TEST_F(ModelDraw, TransparentPathDrawsEveryFace)
{
    s_model_obj* m = make<s_model_obj>("gl_transparent", s_model_obj_get_class());
    ASSERT_TRUE(s_model_obj_load(m, fixture("quad.obj.strip")));
    // Draws with view direction (0, 0, -1) and no second argument. Both faces must appear,
    // including face 1, which the corner pixel below checks.
    s_model_draw_transparent(m, {0, 0, -1}, nullptr);
    EXPECT_TRUE(quad_centre_lit());
    GLubyte px[4];
    glReadPixels(320 + 120, 240 + 100, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);  // x 0.75, y 0.83: face 1
    EXPECT_GT(px[0], 128);
}

TEST_F(ModelDraw, BillboardAndTreeQuads)
{
    s_model_billboard* b = make<s_model_billboard>("gl_billboard", s_model_billboard_get_class());
    s_model_tree* t = make<s_model_tree>("gl_tree", s_model_tree_get_class());
    // A billboard has a display list from creation onward, without any load.
    EXPECT_NE(b->display_list, 0u);
    set_gl_options(gl_set::hud);
    gl_state_t before;
    get_gl_state(before);
    EXPECT_EQ(triangles_of(b), 2);
    // The tree has 4 triangles, twice the billboard's 2.
    EXPECT_EQ(triangles_of(t), 4);
    for (s_model* m : {static_cast<s_model*>(b), static_cast<s_model*>(t)}) {
        model_bounds bv = s_model_get_bounding_volume(m);
        ASSERT_EQ(bv.kind, model_bounds_kind::sphere);
        EXPECT_FLOAT_EQ(bv.ball.centre.y, 0.5f);
        // The radius √1.25 is the distance from (0, 0.5, 0) to a point such as (1, 1, 0).
        EXPECT_FLOAT_EQ(bv.ball.radius, std::sqrt(1.25f));
    }
    gl_state_t after;
    get_gl_state(after);
    EXPECT_EQ(get_gl_options_mode(), gl_set::hud) << "the state set before drawing is not put back";
    EXPECT_TRUE(after == before);
    // Switches everything off again, so the lit draw below starts from plain state.
    set_gl_state(gl_state_t{});

    // Lit from the front by the default light, the billboard's white material shows.
    clear();
    glEnable(GL_LIGHT0);
    s_model_draw(b);
    glDisable(GL_LIGHT0);
    EXPECT_TRUE(quad_centre_lit());
}

}  // namespace
