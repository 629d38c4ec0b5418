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

TEST(CourseRenderGL, TerrainFromAboveInsideTheSky)
{
    if (!zv_test::ensure_gl_context()) GTEST_SKIP() << "no GL context";
    s_course* c = fixed_course();
    init_opengl_extensions();
    init_gl_states();
    reset_gl_state();
    install_program_hooks();
    register_texture_callbacks(zv_test::objsys_interp());
    register_fog_callbacks(zv_test::objsys_interp());
    init_textures();
    zv_test::eval("if {![objexists :textures]} { objnew s_container : textures }");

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

}  // namespace
