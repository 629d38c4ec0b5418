// A small course's terrain drawn from above under the virtual display, read back:
// lit terrain in the middle, the sky box's colour around it.
#include "course/hooks.h"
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

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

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

// A flat course 10 m square at 5° of slope on a 17 × 17 map, its terrain map
// painted by terrain, loaded under name with the heightmap options extra_options
// and then the script lines after; the loader's error, empty on success.
std::string load_flat_course(s_course* c, const course_data& data, const std::string& name, const pixel_fn& terrain,
                             const std::string& extra_options, const std::string& after)
{
    write_png(data.file(name, "elev.png"), 17, 17, grey([](int, int) { return 127; }));
    write_png(data.file(name, "terrain.png"), 17, 17, terrain);
    data.script(name, std::string(k_terrains) + "objset :course:heightmap -width 10 -length 10 -angle 5" +
                          extra_options +
                          "\n"
                          "objcall :course:heightmap load_elevation elev.png\n"
                          "objcall :course:heightmap load_terrain terrain.png\n" +
                          after);
    std::string error;
    return s_course_try_load(c, name.c_str(), true, &error) ? std::string() : error;
}

pixel_fn all_snow() { return [](int, int) { return std::array<int, 3>{255, 255, 255}; }; }

TEST(CourseRenderGL, TerrainFromAboveInsideTheSky)
{
    if (!zv_test::ensure_gl_context()) GTEST_SKIP() << "no GL context";
    s_course* c = gl_course();

    course_data data;
    write_png(data.file("small", "sky.png"), 2, 2, [](int, int) { return std::array<int, 3>{200, 30, 30}; });
    ASSERT_EQ(load_flat_course(c, data, "small", all_snow(), "",
                               "zib_load_texture sky sky.png\n"
                               "foreach f {front top bottom left right back} { zib_bind_texture sky_$f sky }\n"
                               "zib_fog -off\n"),
              "");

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

// A course of the least slope whose fog band spans the middle of the frame
// (base height about −5 and top about +5 at its start: the band's stops lie
// one, two and four times 10 m above its low line), under a sky of four
// colours that shows every part of the band against the fog colour.
void load_banded_course(s_course* c, const course_data& data)
{
    write_png(data.file("banded", "sky.png"), 2, 2, [](int x, int y) {
        return std::array<int, 3>{230, x ? 200 : 20, y ? 160 : 40};
    });
    ASSERT_EQ(load_flat_course(c, data, "banded", all_snow(), " -elev_scale 10 -base_height_value 127",
                               "zib_load_texture sky sky.png\n"
                               "foreach f {front top bottom left right back} { zib_bind_texture sky_$f sky }\n"
                               "zib_fog -on -mode linear -start 0 -end 4\n"),
              "");
}

// The left, right and bottom planes of the GL projection times modelview, and
// a far plane just inside the projection's (at depth 0.999), so that rounding
// cannot clip away the band drawn as a strip of its own.
bool frustum_from_gl_matrices(fog_frustum_planes* out)
{
    GLdouble p[16], mv[16];
    glGetDoublev(GL_PROJECTION_MATRIX, p);
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    double row[4][4];  // rows of p·mv
    for (int r = 0; r < 4; ++r)
        for (int col = 0; col < 4; ++col) {
            row[r][col] = 0;
            for (int k = 0; k < 4; ++k) row[r][col] += p[k * 4 + r] * mv[col * 4 + k];
        }
    // sign·row[axis] − w·row[3]: outside where positive.
    auto outward = [&](int axis, double sign, double w = 1) {
        return plane{float(sign * row[axis][0] - w * row[3][0]), float(sign * row[axis][1] - w * row[3][1]),
                     float(sign * row[axis][2] - w * row[3][2]), float(sign * row[axis][3] - w * row[3][3])};
    };
    *out = {outward(2, 1, 0.999), outward(0, -1), outward(0, 1), outward(1, -1)};
    return true;
}

struct backdrop_view {
    const char* name;
    vector look, up;  // from an eye at the course's mid height
    float fog_alpha;
    bool fog;
};

enum class backdrop_path { one_pass, two_pass, sky_alone };

constexpr int k_w = 320, k_h = 240;

std::vector<std::uint8_t> draw_backdrop(const backdrop_view& v, backdrop_path path)
{
    const point eye{5, 0, -5};
    glViewport(0, 0, k_w, k_h);
    glClearColor(0, 0, 0, 1);
    tglClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(60, double(k_w) / k_h, 0.1, 40);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(eye.x, eye.y, eye.z, eye.x + v.look.x, eye.y + v.look.y, eye.z + v.look.z, v.up.x, v.up.y, v.up.z);
    std::array<float, 4> fog = {0.1f, 0.25f, 0.9f, v.fog_alpha};
    set_fog_colour(fog);
    zv_test::eval(v.fog ? "zib_fog -on" : "zib_fog -off");
    if (path == backdrop_path::two_pass) force_gl_capability_off(gl_capability::multitexture, true);
    if (path == backdrop_path::sky_alone) draw_sky(eye, backdrop::uncovered_only);
    else draw_sky_and_fog_band(eye);
    if (path == backdrop_path::two_pass) {
        force_gl_capability_off(gl_capability::multitexture, false);
        init_opengl_extensions();
    }
    std::vector<std::uint8_t> rgb(size_t(k_w * k_h * 3));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, k_w, k_h, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

struct frame_difference {
    int max = 0;
    int pixels_over_16 = 0;
};

frame_difference compare(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    frame_difference d;
    for (size_t i = 0; i < a.size(); i += 3) {
        int m = 0;
        for (size_t k = 0; k < 3; ++k) m = std::max(m, std::abs(int(a[i + k]) - int(b[i + k])));
        d.max = std::max(d.max, m);
        if (m > 16) ++d.pixels_over_16;
    }
    return d;
}

// The banded course loaded, its band placed by this test's own matrices.
class SkyWithFogBandGL : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!zv_test::ensure_gl_context()) GTEST_SKIP() << "no GL context";
        course_ = gl_course();
        if (!have_multitexture() || !have_texture_edge_clamp_ext())
            GTEST_SKIP() << "no second texture unit to fold the band into";
        program_hooks_ = course_get_hooks();
        course_hooks hooks = program_hooks_;
        hooks.fog_frustum_planes = frustum_from_gl_matrices;
        course_set_hooks(std::move(hooks));
        installed_ = true;
        ASSERT_NO_FATAL_FAILURE(load_banded_course(course_, data_));
    }
    void TearDown() override
    {
        if (!installed_) return;
        course_set_hooks(program_hooks_);
        s_course_reset(course_);
    }

private:
    s_course* course_ = nullptr;
    course_data data_;
    course_hooks program_hooks_;
    bool installed_ = false;
};

// The band folded into the sky on a second texture unit gives the picture of
// the band blended over the sky as a strip of its own, but for rounding: level,
// tilted on the screen, seen towards a corner of the sky box (whose faces then
// reach behind the eye), with the fog colour partly transparent, and with fog off.
TEST_F(SkyWithFogBandGL, InOnePassMatchesTheBandDrawnOverTheSky)
{
    const float roll = float(25 * ZV_DEG_TO_RAD);
    const backdrop_view views[] = {
        {"level", {0, 0, -1}, {0, 1, 0}, 1.0f, true},
        {"yawed and rolled", {0.7f, -0.17f, -0.7f}, {std::sin(roll), std::cos(roll), 0}, 0.6f, true},
        {"towards a corner, looking down", {1, -0.45f, -1}, {-0.3f, 1, 0.2f}, 0.8f, true},
        {"level without fog", {0, 0, -1}, {0, 1, 0}, 1.0f, false},
    };
    for (const backdrop_view& v : views) {
        SCOPED_TRACE(v.name);
        auto one = draw_backdrop(v, backdrop_path::one_pass);
        auto two = draw_backdrop(v, backdrop_path::two_pass);
        auto sky = draw_backdrop(v, backdrop_path::sky_alone);
        EXPECT_LE(compare(one, two).max, 2);
        if (v.fog)
            EXPECT_GT(compare(two, sky).pixels_over_16, k_w * k_h / 4) << "the band should cover much of the frame";
        else EXPECT_EQ(compare(one, sky).max, 0) << "no band without fog";
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The band borrows unit 1 for the sky; whatever the terrain's transitions or
// an object's mask set there before (combiner, constant colour, ramp texture,
// and the current coordinate, whose q the terrain's generated s and t are
// divided by) is there again afterwards, and unit 0 is active.
TEST_F(SkyWithFogBandGL, LeavesTheSecondTextureUnitAsItFoundIt)
{
    struct env_value {
        GLenum name;
        GLint value;
    };
    const env_value before[] = {
        {GL_COMBINE_RGB_ARB, GL_REPLACE},
        {GL_SOURCE0_RGB_ARB, GL_PREVIOUS_ARB},
        {GL_OPERAND1_RGB_ARB, GL_ONE_MINUS_SRC_COLOR},
        {GL_COMBINE_ALPHA_ARB, GL_MODULATE},
        {GL_SOURCE2_ALPHA_ARB, GL_CONSTANT_ARB},
        {GL_RGB_SCALE_ARB, 2},
    };
    const GLfloat colour[4] = {0.1f, 0.2f, 0.3f, 0.4f}, coordinate[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    GLuint texture = 0;
    glGenTextures(1, &texture);
    tglActiveTexture(GL_TEXTURE1_ARB);
    for (const env_value& e : before) glTexEnvi(GL_TEXTURE_ENV, e.name, e.value);
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, colour);
    gl_procs().glMultiTexCoord4fARB(GL_TEXTURE1_ARB, coordinate[0], coordinate[1], coordinate[2], coordinate[3]);
    glBindTexture(GL_TEXTURE_1D, texture);
    tglActiveTexture(GL_TEXTURE0_ARB);

    const backdrop_view level{"level", {0, 0, -1}, {0, 1, 0}, 1.0f, true};
    auto one = draw_backdrop(level, backdrop_path::one_pass);
    auto sky = draw_backdrop(level, backdrop_path::sky_alone);
    ASSERT_GT(compare(one, sky).pixels_over_16, 0) << "the band should have been drawn";

    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &active);
    EXPECT_EQ(active, GL_TEXTURE0_ARB);
    EXPECT_EQ(tglGetActiveTextureUnit(), 0);
    tglActiveTexture(GL_TEXTURE1_ARB);
    for (const env_value& e : before) {
        GLint v = 0;
        glGetTexEnviv(GL_TEXTURE_ENV, e.name, &v);
        EXPECT_EQ(v, e.value) << "texture environment parameter 0x" << std::hex << e.name;
    }
    GLfloat now_colour[4] = {}, now_coordinate[4] = {};
    glGetTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, now_colour);
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, now_coordinate);
    GLint binding = 0, mode = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_1D, &binding);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(now_colour[k], colour[k], 1e-6) << k;
        EXPECT_EQ(now_coordinate[k], coordinate[k]) << k;
    }
    EXPECT_EQ(GLuint(binding), texture);
    EXPECT_EQ(mode, GL_MODULATE);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_1D));
    gl_state_t record;
    get_gl_state(record);
    EXPECT_EQ(record.unit[1], gl_texunit_state{}) << "the state manager's record of unit 1";
    tglActiveTexture(GL_TEXTURE0_ARB);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    glDeleteTextures(1, &texture);
}

// Mirror images show only through terrain drawn blended over them: a terrain
// with an environment map in view, or a terrain texture that is not opaque.
TEST(CourseRenderGL, ReflectionsCanShowOnlyThroughMappedOrTranslucentTerrain)
{
    if (!zv_test::ensure_gl_context()) GTEST_SKIP() << "no GL context";
    s_course* c = gl_course();

    course_data data;
    write_png(data.file("pond", "white.png"), 2, 2, [](int, int) { return std::array<int, 3>{250, 250, 250}; });
    // Snow on the left half, ice on the right.
    auto snow_and_ice = [](int x, int) {
        return x < 8 ? std::array<int, 3>{255, 255, 255} : std::array<int, 3>{0, 0, 255};
    };
    ASSERT_EQ(load_flat_course(c, data, "pond", snow_and_ice, "",
                               "zib_load_texture white white.png\n"
                               "foreach t {snow ice rock} { objset :terrains:$t -terrain :textures:white }\n"),
              "");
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
