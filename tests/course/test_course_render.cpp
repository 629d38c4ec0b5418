// A small course's terrain drawn from above under the virtual display, read back:
// lit terrain in the middle, the sky box's colour around it.
#include "course/course_render.h"
#include "course/fog.h"
#include "course_fixture.h"
#include "scene/gl_caps.h"
#include "scene/gl_state.h"
#include "scene/texture_bindings.h"
#include "support/test_gl_context.h"

#include <GL/glu.h>
#include "app/wiring.h"

#include <gtest/gtest.h>

namespace {

using namespace course_test;

// The fixed course with a GL context, the program's hooks and the texture and fog commands.
s_course* gl_course()
{
    init_opengl_extensions();
    init_gl_states();
    reset_gl_state();
    install_program_hooks();
    register_texture_callbacks(zv_test::objsys_interp());
    register_fog_callbacks(zv_test::objsys_interp());
    init_textures();
    zv_test::eval("if {![objexists :textures]} { objnew s_container : textures }");
    return fixed_course();
}

TEST(CourseRenderGL, TerrainFromAboveInsideTheSky)
{
    if (!zv_test::ensure_gl_context()) GTEST_SKIP() << "no GL context";
    s_course* c = gl_course();

    course_data data;
    write_png(data.file("small", "elev.png"), 17, 17, grey([](int, int) { return 127; }));
    write_png(data.file("small", "terrain.png"), 17, 17, [](int, int) { return std::array<int, 3>{255, 255, 255}; });
    write_png(data.file("small", "sky.png"), 2, 2, [](int, int) { return std::array<int, 3>{200, 30, 30}; });
    data.script("small", std::string(k_terrains) +
                             "objset :course:heightmap -width 10 -length 10 -angle 5\n"
                             "objcall :course:heightmap load_elevation elev.png\n"
                             "objcall :course:heightmap load_terrain terrain.png\n"
                             "zib_load_texture sky sky.png\n"
                             "foreach f {front top bottom left right back} { zib_bind_texture sky_$f sky }\n"
                             "zib_fog -off\n");
    std::string error;
    ASSERT_TRUE(s_course_try_load(c, "small", true, &error)) << error;

    glViewport(0, 0, 640, 480);
    glClearColor(0, 0, 0, 1);
    tglClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60, 640.0 / 480.0, 0.1, 200);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    point eye{5, 25, -5};
    gluLookAt(eye.x, eye.y, eye.z, 5, 0, -5, 0, 0, -1);
    glEnable(GL_LIGHT0);  // straight along the view: the flat ground is fully lit

    draw_sky(eye);
    s_heightmap_update_quadtree(s_course_get_heightmap(c), eye);
    render_course(COURSE_DRAW_TEXTURED);
    glFinish();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    auto pixel = [](int x, int y) {
        std::array<std::uint8_t, 4> p{};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        return p;
    };
    auto centre = pixel(320, 240), corner = pixel(5, 5);
    EXPECT_GT(centre[0], 150);
    EXPECT_GT(centre[1], 150) << "white terrain, lit";
    EXPECT_GT(centre[2], 150);
    EXPECT_GT(corner[0], 150) << "sky around the course";
    EXPECT_LT(corner[1], 80);
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    EXPECT_EQ(depth, 1);
    glDisable(GL_LIGHT0);
    s_course_reset(c);
}

// Mirror images show only through terrain drawn blended over them: a terrain
// with an environment map in view, or a terrain texture that is not opaque.
TEST(CourseRenderGL, ReflectionsCanShowOnlyThroughMappedOrTranslucentTerrain)
{
    if (!zv_test::ensure_gl_context()) GTEST_SKIP() << "no GL context";
    s_course* c = gl_course();

    course_data data;
    write_png(data.file("pond", "elev.png"), 17, 17, grey([](int, int) { return 127; }));
    // Snow on the left half, ice on the right.
    write_png(data.file("pond", "terrain.png"), 17, 17, [](int x, int) {
        return x < 8 ? std::array<int, 3>{255, 255, 255} : std::array<int, 3>{0, 0, 255};
    });
    write_png(data.file("pond", "white.png"), 2, 2, [](int, int) { return std::array<int, 3>{250, 250, 250}; });
    data.script("pond", std::string(k_terrains) +
                            "objset :course:heightmap -width 10 -length 10 -angle 5\n"
                            "objcall :course:heightmap load_elevation elev.png\n"
                            "objcall :course:heightmap load_terrain terrain.png\n"
                            "zib_load_texture white white.png\n"
                            "foreach t {snow ice rock} { objset :terrains:$t -terrain :textures:white }\n");
    std::string error;
    ASSERT_TRUE(s_course_try_load(c, "pond", true, &error)) << error;
    s_heightmap* hm = s_course_get_heightmap(c);
    s_heightmap_update_quadtree(hm, {5, 25, -5});

    EXPECT_FALSE(s_heightmap_view_can_show_reflections(hm)) << "opaque terrain, no environment map";
    zv_test::eval("objset :terrains:ice -envmap_texture :textures:white");
    EXPECT_TRUE(s_heightmap_view_can_show_reflections(hm)) << "the mapped ice is on the course";
    setparam_terrain_envmap(false);
    EXPECT_FALSE(s_heightmap_view_can_show_reflections(hm)) << "maps off: the ice is drawn opaque";
    setparam_terrain_envmap(true);
    zv_test::eval("objset :terrains:ice -envmap_texture null; objset :terrains:rock -envmap_texture :textures:white");
    EXPECT_FALSE(s_heightmap_view_can_show_reflections(hm)) << "the mapped rock is nowhere on the course";
    zv_test::eval("objset :terrains:snow -terrain null");
    EXPECT_TRUE(s_heightmap_view_can_show_reflections(hm)) << "in doubt without a texture";
    s_course_reset(c);
}

}  // namespace
