// Projection and viewports on a real context: reshape, split screen, interface
// viewports, the split frame, and a scene pass without a course.
#include "render/hooks.h"
#include "platform/hooks.h"
#include "config/game_state.h"
#include "platform/game_mode.h"
#include "platform/s_mode.h"
#include "scene/s_bounding_volume.h"
#include "objsys/s_class.h"
#include "objsys/s_script.h"
#include "scene/s_sgnode.h"
#include "app/wiring.h"
#include "support/tcl_harness.h"
#include "config/game_config.h"
#include "scene/gl_state.h"
#include "render/scene_pass.h"
#include "scene/viewfrustum.h"
#include "support/test_gl_context.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_drawn;  // names of the test nodes in drawing order

// A node that records its drawing; transparent on request.
class pass_node : public s_sgnode {
public:
    unsigned provided_hooks() const override { return sgnode_hook_bit(sgnode_hook::draw_drawable); }
    // A unit cube centred on the node gives it extent, so a node placed ahead of the eye is inside
    // the view frustum.
    s_bounding_volume* create_local_drawable_bv() override
    {
        s_bounding_box* b = s_bounding_box_create();
        s_bounding_box_set(b, -0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);
        return b;
    }
    void draw_drawable_hook(const vector&) override { g_drawn.push_back(label); }
    bool is_transparent() override { return transparent; }
    // Every node of this class returns the same uid, 1.
    std::uint32_t get_drawable_uid() override { return 1; }
    bool transparent = false;
    std::string label;
};

// The class is registered once. The static pointer makes later calls reuse it, and objsys_interp()
// is called before the first registration.
s_class* pass_node_class()
{
    static s_class* cls = nullptr;
    if (!cls) {
        zv_test::objsys_interp();
        cls = s_class_def<pass_node>("s_scene_pass_test_node", "Scene-pass test node", s_sgnode_get_class())
                  .register_class();
    }
    return cls;
}

struct SceneGl : ::testing::Test {
    void SetUp() override
    {
        // Tests are skipped, not failed, on machines without an OpenGL context.
        if (!zv_test::ensure_gl_context()) GTEST_SKIP() << "no OpenGL context";
        init_gl_states();
        reset_gl_state();
        // With fov 60, the tests expect f = 1/tan(30°) ≈ 1.732. With forward clip 75, they expect
        // a far plane of 80.
        setparam_fov(60);
        setparam_forward_clip_distance(75);
        // Drains pending GL errors, so later GL_NO_ERROR checks see only errors raised by the test
        // itself.
        while (glGetError() != GL_NO_ERROR) {}
    }
    void TearDown() override
    {
        setparam_x_resolution(640);
        setparam_y_resolution(480);
        clear_scene_view();
    }
    static std::array<GLint, 4> viewport()
    {
        std::array<GLint, 4> v{};
        glGetIntegerv(GL_VIEWPORT, v.data());
        return v;
    }
    static std::array<GLdouble, 16> projection()
    {
        std::array<GLdouble, 16> p{};
        glGetDoublev(GL_PROJECTION_MATRIX, p.data());
        return p;
    }
    static std::array<GLubyte, 3> back_pixel(int x, int y)
    {
        // glReadPixels counts y from the bottom row, so y = 240 in a 480-high window is the first
        // row of the upper half.
        std::array<GLubyte, 3> px{};
        glFinish();
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, px.data());
        return px;
    }
};

TEST_F(SceneGl, ReshapeStoresTheSizeAndSetsTheProjection)
{
    reshape(600, 400);
    EXPECT_EQ(getparam_x_resolution(), 600);
    EXPECT_EQ(getparam_y_resolution(), 400);
    EXPECT_EQ(viewport(), (std::array<GLint, 4>{0, 0, 600, 400}));
    auto p = projection();
    double f = 1 / std::tan(30 * ZV_DEG_TO_RAD);
    EXPECT_NEAR(p[5], f, 1e-6);
    // p[0] is f divided by the aspect: 1.732 × 400 / 600 ≈ 1.155.
    EXPECT_NEAR(p[0], f * 400 / 600, 1e-6);
    // far = forward_clip_distance + 5, near 0.1
    EXPECT_NEAR(p[10], (80 + 0.1) / (0.1 - 80), 1e-6);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(SceneGl, CollapsedViewportsChangeNothing)
{
    reshape(600, 400);
    auto before = projection();
    double corner = get_squared_distance_to_frustum_corner();
    // A zero size must leave the viewport, the projection and the frustum corner distance exactly
    // as they were.
    reshape(0, 0);
    EXPECT_EQ(viewport(), (std::array<GLint, 4>{0, 0, 600, 400}));
    EXPECT_EQ(projection(), before);
    EXPECT_EQ(get_squared_distance_to_frustum_corner(), corner);
    reshape(600, 400);
    setup_ui_viewport(10, 10, 100, 0);
    setup_ui_viewport(10, 10, 0, 100);
    EXPECT_EQ(viewport(), (std::array<GLint, 4>{0, 0, 600, 400}));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(SceneGl, SplitScreenHalvesHaveTwiceTheAspect)
{
    setparam_x_resolution(640);
    // An odd height: each half is 240 rows, the top one starting at row 240, so row 480 lies in
    // neither half.
    setparam_y_resolution(481);
    double f = 1 / std::tan(30 * ZV_DEG_TO_RAD);
    top_viewport();
    EXPECT_EQ(viewport(), (std::array<GLint, 4>{0, 240, 640, 240}));
    EXPECT_NEAR(projection()[0], f * 240 / 640, 1e-6);
    bottom_viewport();
    EXPECT_EQ(viewport(), (std::array<GLint, 4>{0, 0, 640, 240}));
    EXPECT_NEAR(projection()[0], f * 240 / 640, 1e-6);
    restore_viewport();
    EXPECT_EQ(viewport(), (std::array<GLint, 4>{0, 0, 640, 481}));
    EXPECT_NEAR(projection()[0], f * 481 / 640, 1e-6);
}

TEST_F(SceneGl, InterfaceViewportUsesTheInterfaceAspect)
{
    setparam_x_resolution(1280);
    setparam_y_resolution(480);
    setup_ui_viewport(100, 50, 200, 100);
    // At 1280×480, x and width come out doubled while y and height stay unchanged.
    EXPECT_EQ(viewport(), (std::array<GLint, 4>{200, 50, 400, 100}));
    double f = 1 / std::tan(30 * ZV_DEG_TO_RAD);
    // The aspect is 100 / 200 in interface units, not the 100 / 400 of the pixel viewport.
    EXPECT_NEAR(projection()[0], f * 100 / 200, 1e-6);  // w / h in interface units
}

TEST_F(SceneGl, InstallPutsReshapeInPlace)
{
    install_program_hooks();
    auto* projection = platform_get_hooks().reshape.target<void (*)(int, int)>();
    ASSERT_NE(projection, nullptr);
    EXPECT_EQ(*projection, &reshape);
    point eye{};
    ASSERT_TRUE(scene_get_hooks().eye_point);
    // No scene view is set, since TearDown clears it, so there is no eye point yet.
    EXPECT_FALSE(scene_get_hooks().eye_point(&eye));
    set_scene_view(make_scene_view({1, 2, 3}, {0, 0, -1}, {0, 1, 0}));
    ASSERT_TRUE(scene_get_hooks().eye_point(&eye));
    EXPECT_EQ(eye.x, 1);
    EXPECT_EQ(eye.z, 3);
}

TEST_F(SceneGl, SplitFrameIsBlackAndSceneWithoutCourseShowsTheClearColour)
{
    setparam_x_resolution(640);
    setparam_y_resolution(480);
    restore_viewport();
    clear_rendering_context();
    set_scene_view(make_scene_view({0, 2, 0}, {0, 0, -1}, {0, 1, 0}));
    glLoadMatrixd(get_scene_view()->view_mat.data());
    setup_view_frustum(get_scene_view()->inv_view_mat, 0.1f, 75);
    draw_scene(nullptr, 0, TERRAIN_TEXTURED);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    auto sky = back_pixel(320, 400);
    // 0.48 × 255 ≈ 122 red and 0.9 × 255 ≈ 230 blue, within 2 for rounding.
    EXPECT_NEAR(sky[0], 0.48 * 255, 2);
    EXPECT_NEAR(sky[2], 0.9 * 255, 2);

    glViewport(0, 0, 640, 240);
    draw_split_viewport_frame();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // The outermost rows and columns of the half, all four sides.
    for (auto [x, y] : {std::pair{0, 120}, {639, 120}, {320, 239}, {320, 0}, {0, 0}, {639, 239}})
        EXPECT_EQ(back_pixel(x, y), (std::array<GLubyte, 3>{0, 0, 0})) << x << "," << y;
    // Row 240 is the first row above the 240-row viewport, so a non-black pixel there shows the
    // frame was clipped to the half.
    EXPECT_NE(back_pixel(320, 240), (std::array<GLubyte, 3>{0, 0, 0})) << "the frame stays in the lower half";
    EXPECT_NE(back_pixel(320, 120), (std::array<GLubyte, 3>{0, 0, 0}));
}

TEST_F(SceneGl, TransparentNodesFarToNearTiesListedLaterFirst)
{
    s_class* cls = pass_node_class();
    s_container* root = s_script_get_root();
    auto* scene = dynamic_cast<s_sgnode*>(s_script_objnew(root, "scene_pass_test", s_sgnode_get_class()));
    ASSERT_NE(scene, nullptr);
    struct placed {
        const char* name;
        float z;
        bool transparent;
    };
    for (placed p : {placed{"near_a", -10, true}, {"far_b", -20, true}, {"near_c", -10, true}, {"opaque", -5, false}}) {
        auto* n = dynamic_cast<pass_node*>(s_script_objnew(scene, p.name, cls));
        ASSERT_NE(n, nullptr);
        n->transparent = p.transparent;
        n->label = p.name;
        s_sgnode_set_position(n, {0, 0, p.z});
    }
    s_sgnode* saved_scene = g_game.scene;
    g_game.scene = scene;
    reshape(640, 480);
    set_scene_view(make_scene_view({0, 0, 0}, {0, 0, -1}, {0, 1, 0}));
    setup_view_frustum(get_scene_view()->inv_view_mat, 0.1f, 75);
    // With shadows and reflections off, the scene pass draws each node only once, so g_drawn lists
    // each name once.
    setparam_draw_shadows(false);
    setparam_draw_reflections(false);
    g_drawn.clear();
    draw_scene(nullptr, 0, TERRAIN_TEXTURED);
    // The opaque node comes first. The transparent nodes follow far to near, and of the two at z =
    // −10, near_c, made later, is drawn before near_a.
    EXPECT_EQ(g_drawn, (std::vector<std::string>{"opaque", "far_b", "near_c", "near_a"}));
    EXPECT_EQ(scene_last_transparent_count(), 3);
    g_game.scene = saved_scene;
    s_script_objdel(scene);
    setparam_draw_shadows(true);
    setparam_draw_reflections(true);
}

// The order of the scene pass as seen by its hooks: which hook ran under which state set.
struct order_case {
    bool stencil, shadows, reflections;
    std::vector<std::string> want;
};

std::vector<std::string> record_scene(bool spectator, int mode)
{
    std::vector<std::string> log;
    // The racers are the pointer values 1 and 2, used only as names, so "racer1" means the first
    // racer.
    auto racer_name = [](s_player* r) { return std::to_string(reinterpret_cast<std::uintptr_t>(r)); };
    auto note = [&log](const std::string& what) {
        // The GL options mode in force when a hook runs is appended after "@", so the log shows
        // under which state set each hook drew.
        log.push_back(what + "@" + std::to_string(int(get_gl_options_mode())));
    };
    render_hooks hooks;
    hooks.draw_racer = [&](s_player* r, const vector&) { note("racer" + racer_name(r)); };
    hooks.draw_racer_reflection = [&](s_player* r, const vector&) { note("reflection" + racer_name(r)); };
    hooks.draw_racer_shadow_volume = [&](s_player* r, const vector&) { note("volume" + racer_name(r)); };
    hooks.draw_track_marks = [&](s_player* r) { note("marks" + racer_name(r)); };
    hooks.draw_particles = [&]() { note("particles"); };
    hooks.is_local_player = [](s_player* r) { return reinterpret_cast<std::uintptr_t>(r) == 1; };
    render_set_hooks(hooks);
    bool old_spectator = g_game.spectator;
    int old_mode = g_game.mode;
    g_game.spectator = spectator;
    g_game.mode = mode;
    s_player* racers[2] = {reinterpret_cast<s_player*>(1), reinterpret_cast<s_player*>(2)};
    // A spectator's pass gets both racers, a racing pass only the first.
    draw_scene(racers, spectator ? 2 : 1, TERRAIN_TEXTURED);
    g_game.spectator = old_spectator;
    g_game.mode = old_mode;
    // Clears the hooks so later tests draw without these recording lambdas.
    render_set_hooks({});
    return log;
}

TEST_F(SceneGl, ScenePassOrderFollowsShadowsReflectionsAndStencil)
{
    using V = std::vector<std::string>;
    const V lit0 = {"marks1@16", "racer1@9"}, lit1 = {"marks1@17", "racer1@10"};
    const V volumes = {"volume1@27", "volume1@28"};
    auto cat = [](std::initializer_list<V> parts) {
        V all;
        for (const V& p : parts) all.insert(all.end(), p.begin(), p.end());
        // Every racing case ends with one particles entry.
        all.push_back("particles@13");
        return all;
    };
    const std::vector<order_case> cases = {
        {false, false, false, cat({lit0})},
        {false, true, false, cat({lit0})},  // no stencil: one fully lit pass whatever the options say
        {false, false, true, cat({lit0})},
        {false, true, true, cat({lit0})},
        {true, false, false, cat({lit0})},
        {true, false, true, cat({{"reflection1@11"}, lit0})},
        // Shadows: the scene fully lit, the volumes, then the shadowed pixels dimmed.
        {true, true, false, cat({lit1, volumes, lit0})},
        {true, true, true, cat({{"reflection1@11"}, lit1, volumes, {"reflection1@11"}, lit0})},
    };
    set_scene_view(make_scene_view({0, 2, 0}, {0, 0, -1}, {0, 1, 0}));
    gl_capabilities saved = gl_caps();
    for (const order_case& c : cases) {
        gl_capabilities caps = saved;
        caps.hw_stencil = c.stencil;
        set_gl_capabilities(caps);
        setparam_draw_shadows(c.shadows);
        setparam_draw_reflections(c.reflections);
        EXPECT_EQ(record_scene(false, RACING), c.want)
            << "stencil " << c.stencil << " shadows " << c.shadows << " reflections " << c.reflections;
    }
    // Spectating skips the local racer (1) everywhere; the results screen draws no particles.
    V spectating = record_scene(true, GAME_OVER);
    EXPECT_EQ(spectating, (V{"reflection2@11", "marks2@17", "racer2@10", "volume2@27", "volume2@28", "reflection2@11",
                             "marks2@16", "racer2@9"}));
    set_gl_capabilities(saved);
    setparam_draw_shadows(true);
    setparam_draw_reflections(true);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
