// Texture objects, bindings and the texture script commands (under the
// virtual display), and the bump-map arithmetic on the CPU.
#include "objsys/s_script.h"
#include "scene/gl_caps.h"
#include "scene/image.h"
#include "scene/s_texture.h"
#include "scene/s_texture_bump.h"
#include "scene/s_texture_cube.h"
#include "scene/texture_bindings.h"
#include "support/tcl_harness.h"
#include "support/test_gl_context.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace {

// A picture with a known colour per pixel, written as PNG.
std::string write_png(const zv_test::TempDir& dir, const std::string& name, unsigned w, unsigned h)
{
    auto img = image_create(w, h, 4);
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) {
            std::uint8_t* p = img->row(int(y)) + x * 4;
            p[0] = std::uint8_t(x * 40);
            p[1] = std::uint8_t(y * 40);
            p[2] = 200;
            p[3] = 255;
        }
    std::string path = dir.path() + "/" + name;
    EXPECT_TRUE(WritePNG(path.c_str(), *img));
    // The write is checked with EXPECT rather than ASSERT, so a failed write is reported but the
    // path is still returned and the calling test carries on.
    return path;
}

// Fixture for the tests that need GL: it loads textures into a shared `:textures` container and
// empties that container again after each test.
class Textures : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a GL context none of the texture commands can do their work, so the whole test
        // is skipped rather than failed.
        if (!zv_test::ensure_gl_context()) GTEST_SKIP() << "no GL context";
        zv_test::objsys_interp();
        // The GL extension set-up, the callback registration and the `:textures` container happen
        // once per process; every later test reuses them, which is why TearDown empties the
        // container instead of deleting it.
        static bool ready = false;
        if (!ready) {
            init_opengl_extensions();
            register_texture_callbacks(zv_test::objsys_interp());
            init_textures();
            zv_test::eval("objnew s_container : textures");
            ready = true;
        }
    }
    void TearDown() override
    {
        // Bindings are reset before the children are deleted, because a texture that is still
        // bound refuses deletion (see PropertiesBindingsAndSizeLimit); `catch` keeps one refused
        // delete from stopping the loop.
        reset_texture_bindings();
        // Sets the size override back to 0 after PropertiesBindingsAndSizeLimit sets it to 8, so
        // the cap does not carry over into later tests.
        s_texture_set_max_size_override(0);
        zv_test::eval("foreach c [objget :textures children] { catch {objdel $c} }");
    }
    // Returns the texture's `binding` property as text, which is its GL texture name; the tests
    // read "0" as "no GL texture".
    std::string binding(const char* texture)
    {
        return zv_test::eval(std::string("objget :textures:") + texture + " binding").text;
    }
    zv_test::TempDir dir;
};

TEST_F(Textures, LoadBindAndSurviveContextLoss)
{
    std::string file = write_png(dir, "pic.png", 4, 2);
    // The third argument is the optional repeatable flag from the command's usage text.
    ASSERT_TRUE(zv_test::eval("zib_load_texture pic {" + file + "} 0").ok);
    ASSERT_TRUE(zv_test::eval("zib_bind_texture logo pic").ok);
    EXPECT_EQ(zv_test::eval("objget :textures:pic size").text, "4 2");
    std::string name = binding("pic");
    EXPECT_NE(name, "0");
    GLuint bound = 0;
    EXPECT_TRUE(get_texture_binding("logo", &bound));
    // The binding "logo" must resolve to the same GL name that the texture reports as its own
    // binding.
    EXPECT_EQ(std::to_string(bound), name);
    EXPECT_TRUE(apply_texture_binding("logo"));

    // Loading the same file with the same flag does no work.
    ASSERT_TRUE(zv_test::eval("zib_load_texture pic {" + file + "} 0").ok);
    EXPECT_EQ(binding("pic"), name);

    // Context loss: every GL name goes, then everything comes back from the stored file.
    s_texture_delete_all_textures();
    EXPECT_EQ(binding("pic"), "0");
    // The reloaded texture may get a different GL name, so only a non-zero name and the original
    // 4×2 size are checked.
    s_texture_reload_all();
    EXPECT_NE(binding("pic"), "0");
    EXPECT_EQ(zv_test::eval("objget :textures:pic size").text, "4 2");
    EXPECT_TRUE(apply_texture_binding("logo"));
}

// Drawing skips the alpha test only for textures whose every texel is opaque.
TEST_F(Textures, OpaqueOnlyWhenEveryTexelHasFullAlpha)
{
    struct alpha_case {
        const char* name;
        unsigned bpp;
        std::uint8_t last_alpha;
        bool opaque;
    };
    // "rgb" has no alpha channel at all and counts as opaque; "one_short" differs from "full" only
    // in a single alpha byte of 254.
    for (alpha_case c : {alpha_case{"rgb", 3, 0, true}, {"full", 4, 255, true}, {"one_short", 4, 254, false}}) {
        auto img = image_create(3, 2, c.bpp);
        for (int r = 0; r < 2; ++r)
            for (unsigned x = 0; x < 3; ++x)
                for (unsigned k = 0; k < c.bpp; ++k) img->row(r)[x * c.bpp + k] = 255;
        // Offset 2·4+3 = 11 is the alpha byte of the last texel (x = 2) in the last row (row 1).
        if (c.bpp == 4) img->row(1)[2 * 4 + 3] = c.last_alpha;
        std::string path = dir.path() + "/" + c.name + ".png";
        ASSERT_TRUE(WritePNG(path.c_str(), *img));
        ASSERT_TRUE(load_texture(c.name, path.c_str(), false));
        s_object* obj = nullptr;
        ASSERT_TRUE(s_script_lookup_object((std::string(":textures:") + c.name).c_str(), &obj) && obj);
        EXPECT_EQ(static_cast<s_texture*>(obj)->opaque, c.opaque) << c.name;
        // Unloading must also clear the opaque flag, so an emptied texture is never drawn without
        // the alpha test.
        static_cast<s_texture*>(obj)->unload();
        EXPECT_FALSE(static_cast<s_texture*>(obj)->opaque) << c.name;
    }
}

TEST_F(Textures, ReloadFindsRelativeFilesFromTheDirectoryTheyWereLoadedIn)
{
    write_png(dir, "rel.png", 2, 2);
    std::string old = std::filesystem::current_path();
    // The texture is loaded by a relative name while the temporary directory is the working
    // directory.
    std::filesystem::current_path(dir.path());
    ASSERT_TRUE(load_texture("rel", "rel.png", true));
    // The working directory is restored before the reload, so the reload can only succeed by
    // finding the file relative to the directory in which it was first loaded.
    std::filesystem::current_path(old);
    s_texture_delete_all_textures();
    s_texture_reload_all();
    EXPECT_NE(binding("rel"), "0");
    EXPECT_EQ(std::filesystem::current_path(), old) << "a reload must not move the process";
}

TEST_F(Textures, FailuresKeepThePreviousTextureAndReportExactErrors)
{
    std::string good = write_png(dir, "good.png", 2, 2);
    std::string bad = dir.write_file("bad.png", "this is not a PNG file");
    ASSERT_TRUE(zv_test::eval("zib_load_texture t {" + good + "}").ok);
    std::string name = binding("t");
    // The failed load targets the existing texture "t", so the test can check that its GL name
    // survives.
    auto r = zv_test::eval("zib_load_texture t {" + bad + "}");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.text, "zib_load_texture: Could not load texture " + bad);
    EXPECT_EQ(binding("t"), name) << "a failed load keeps the previous texture";
    // A new name given a malformed file must leave its binding at "0".
    EXPECT_FALSE(zv_test::eval("zib_load_texture fresh {" + bad + "}").ok);
    EXPECT_EQ(binding("fresh"), "0") << "a malformed picture makes no texture";

    struct err_case {
        std::string script;
        std::string text;
    };
    // The messages are compared exactly; the cases cover one argument too few, one too many, a
    // non-numeric repeatable flag, and a binding to a texture that does not exist.
    const err_case cases[] = {
        {"zib_load_texture a",
         "zib_load_texture: invalid number of arguments\nUsage: zib_load_texture<texture name> <image file> "
         "[repeatable]"},
        {"zib_load_texture a b c d",
         "zib_load_texture: invalid number of arguments\nUsage: zib_load_texture<texture name> <image file> "
         "[repeatable]"},
        {"zib_load_texture a {" + good + "} yes", "zib_load_texture: invalid repeatable flag"},
        {"zib_bind_texture a",
         "zib_bind_texture: invalid number of arguments\nUsage: zib_bind_texture<object name> <texture name>"},
        {"zib_bind_texture x no_such_texture", "zib_bind_texture: Could not bind texture no_such_texture"},
    };
    for (const err_case& c : cases) {
        auto e = zv_test::eval(c.script);
        EXPECT_FALSE(e.ok) << c.script;
        EXPECT_EQ(e.text, c.text) << c.script;
    }
}

TEST_F(Textures, PropertiesBindingsAndSizeLimit)
{
    std::string file = write_png(dir, "wide.png", 16, 4);
    // With a cap of 8, the 16×4 picture is too large and is expected to be loaded as an 8×8
    // texture.
    s_texture_set_max_size_override(8);
    ASSERT_TRUE(load_texture("wide", file.c_str(), true));
    EXPECT_EQ(zv_test::eval("objget :textures:wide size").text, "8 8") << "too large: scaled to a square";
    ASSERT_TRUE(load_texture("other", file.c_str(), true));

    s_texture *wide = nullptr, *other = nullptr;
    ASSERT_TRUE(get_texture("wide", &wide));
    ASSERT_TRUE(get_texture("other", &other));
    ASSERT_TRUE(bind_texture("b", "wide"));
    // Each binding holds one reference on its texture, so binding "b" to "other" drops wide from 1
    // to 0 and raises other from 0 to 1.
    EXPECT_EQ(wide->ref_count(), 1);
    ASSERT_TRUE(bind_texture("b", "other"));
    EXPECT_EQ(wide->ref_count(), 0) << "rebinding moves the reference";
    EXPECT_EQ(other->ref_count(), 1);
    EXPECT_FALSE(zv_test::eval("objdel :textures:other").ok) << "a bound texture cannot be deleted";
    EXPECT_TRUE(unbind_texture("b"));
    // The second unbind fails because "b" is already unbound; applying that binding then fails
    // too.
    EXPECT_FALSE(unbind_texture("b"));
    EXPECT_FALSE(apply_texture_binding("b"));

    // An empty filename empties the texture: GL name 0, size "0 0", filename "".
    EXPECT_TRUE(zv_test::eval("objset :textures:wide -filename {}").ok);
    EXPECT_EQ(binding("wide"), "0");
    EXPECT_EQ(zv_test::eval("objget :textures:wide size").text, "0 0");
    EXPECT_EQ(zv_test::eval("objget :textures:wide filename").text, "");
    // A missing file makes the property set fail, and the error text must name the file.
    auto r = zv_test::eval("objset :textures:wide -filename nothing.png");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.text.find("couldn't load image 'nothing.png'"), std::string::npos) << r.text;
}

TEST_F(Textures, CubeNormalisationMapSizeRulesAndBothCapabilitySides)
{
    // The real capabilities are saved so they can be put back after the test forces other ones.
    gl_capabilities saved = gl_caps();
    ASSERT_TRUE(zv_test::eval("objnew s_texture_cube_nml :textures nml").ok);
    // Both 0 and −4 are rejected as not positive; 48 is positive but is rejected because it is not
    // a power of two.
    for (const char* v : {"0", "-4"})
        EXPECT_NE(
            zv_test::eval(std::string("objset :textures:nml -cube_nml_size ") + v).text.find("size must be positive"),
            std::string::npos);
    EXPECT_NE(zv_test::eval("objset :textures:nml -cube_nml_size 48").text.find("size must be a power of 2"),
              std::string::npos);

    // With cube maps forced off, a valid size is still accepted, but no GL texture is made.
    force_gl_capability_off(gl_capability::cube_map, true);
    EXPECT_TRUE(zv_test::eval("objset :textures:nml -cube_nml_size 32").ok);
    EXPECT_EQ(binding("nml"), "0") << "no cube maps: nothing is generated";
    force_gl_capability_off(gl_capability::cube_map, false);

    // A copy of the real capabilities with cube maps and bump mapping switched on.
    gl_capabilities with_bump = saved;
    with_bump.cube_map = true;
    with_bump.bump_map = true;
    // Bump support needs register combiners, which Mesa lacks; the texture code never calls them.
    with_bump.procs.glCombinerInputNV = [](GLenum, GLenum, GLenum, GLenum, GLenum, GLenum) {};
    // Without the multitexture entry point the forced capabilities cannot be used, so the test
    // stops before it changes any global capability.
    if (!with_bump.procs.glActiveTextureARB) GTEST_SKIP() << "no multitexture";
    set_gl_capabilities(with_bump);
    ASSERT_TRUE(have_texture_cube_map_ext());
    ASSERT_TRUE(have_bump_map_support());
    EXPECT_TRUE(zv_test::eval("objset :textures:nml -cube_nml_size 16").ok);
    EXPECT_NE(binding("nml"), "0");
    // The reported size is the edge of one cube face, 16, in both dimensions.
    EXPECT_EQ(zv_test::eval("objget :textures:nml size").text, "16 16");

    std::string bump = write_png(dir, "bump.png", 8, 4);
    ASSERT_TRUE(zv_test::eval("objnew s_texture_bump :textures bump").ok);
    // The `load` method answers "1" on success, and the bump texture keeps the 8×4 size of its
    // picture.
    EXPECT_EQ(zv_test::eval("objcall :textures:bump load {" + bump + "} 1").text, "1");
    EXPECT_EQ(zv_test::eval("objget :textures:bump size").text, "8 4");
    set_gl_capabilities(saved);
}

// ---- bump-map arithmetic ----------------------------------------------------

image_t height_picture(int w, int h, int (*height)(int x, int y))
{
    // Builds a 3-byte-per-pixel picture directly, with the height in the first byte of each pixel
    // and the other two bytes left at zero.
    image_t img;
    img.width = std::uint16_t(w);
    img.height = std::uint16_t(h);
    img.bpp = 3;
    img.data.assign(img.stride() * std::size_t(h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.row(y)[x * 3] = std::uint8_t(height(x, y));
    return img;
}

// (red, green, blue, alpha) of a texel stored blue, green, red, alpha.
std::array<int, 4> rgba(const normal_map_level& l, int x, int y)
{
    // Texels are 4 bytes each in row-major order, so texel (x, y) starts at byte (y·width + x)·4.
    const std::uint8_t* t = &l.texels[(std::size_t(y) * l.width + x) * 4];
    return {t[2], t[1], t[0], t[3]};
}

// Maps a component in [−1, 1] to a byte by truncation: −1 → 1, 0 → 128, 1 → 255, and 0.5 → 191.5 →
// 191.
int encode(double v) { return int(v * 127 + 128); }

// Before the window exists there is no context: a load must fail cleanly.
TEST(TexturesWithoutContext, LoadFailsWithAWarningInsteadOfCrashing)
{
    // With the threadsafe style the child re-runs the test binary and executes only this test, so
    // it never passes through the Textures fixture that creates a GL context.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits with 3 when the load fails, and its stderr must contain "no OpenGL context".
    EXPECT_EXIT(
        {
            zv_test::TempDir dir;
            std::string file = write_png(dir, "pic.png", 4, 4);
            register_texture_callbacks(zv_test::objsys_interp());
            zv_test::eval("objnew s_container : textures");
            auto r = zv_test::eval("zib_load_texture pic {" + file + "}");
            std::exit(r.ok ? 0 : 3);
        },
        ::testing::ExitedWithCode(3), "no OpenGL context");
}

TEST(BumpMaths, FlatPictureAndItsFirstReduction)
{
    image_t flat = height_picture(4, 4, [](int, int) { return 77; });
    normal_map_level l0 = height_field_to_normal_map(flat, 1.0f);
    // A constant height has no slope, so every texel is the straight-up normal (0, 0, 1), encoded
    // as 128, 128, 255 with alpha 255.
    EXPECT_EQ(rgba(l0, 2, 3), (std::array<int, 4>{128, 128, 255, 255}));
    // Decoding byte/127 - 1 reads 128 as slightly positive and 255 as above 1.
    double c = 128.0 / 127 - 1, z = 255.0 / 127 - 1, len = std::sqrt(2 * c * c + z * z);
    // Worked through: c ≈ 0.00787, z ≈ 1.00787, len ≈ 1.00794, so the expected texel is
    // encode(0.00781) = 128, encode(0.99994) = 254, and alpha = min(255, 257) = 255.
    normal_map_level l1 = downsample_normal_map(l0);
    EXPECT_EQ(rgba(l1, 0, 0), (std::array<int, 4>{encode(c / len), encode(c / len), encode(z / len),
                                                  std::min(255, int(255 * 4 * len / 4))}));
}

TEST(BumpMaths, RampGivesItsSlope)
{
    image_t ramp = height_picture(4, 2, [](int x, int) { return x * 50; });
    normal_map_level l0 = height_field_to_normal_map(ramp, 2.0f);
    // At texel 1 the ramp rises from 50 to 100, so dx = 2·(−50)/255 ≈ −0.392 and l ≈ 0.931; the
    // expected texel is {128, 174, 246, 255}.
    double dx = 2.0 * (50.0 - 100.0) / 255, l = 1 / std::sqrt(dx * dx + 1);
    EXPECT_EQ(rgba(l0, 1, 0), (std::array<int, 4>{128, encode(-dx * l), encode(l), 255}));
}

TEST(BumpMaths, NonSquarePictureReducesToOneTexel)
{
    image_t pic = height_picture(256, 64, [](int x, int y) { return (x * 7 + y * 13) & 255; });
    normal_map_level l = height_field_to_normal_map(pic, 1.0f);
    std::vector<std::pair<int, int>> sizes{{l.width, l.height}};
    // Each reduction halves both sides but stops at 1, so once the height reaches 1 only the width
    // keeps halving: 4×1 → 2×1 → 1×1.
    while (l.width > 1 || l.height > 1) {
        l = downsample_normal_map(l);
        sizes.push_back({l.width, l.height});
    }
    std::vector<std::pair<int, int>> want{{256, 64}, {128, 32}, {64, 16}, {32, 8}, {16, 4},
                                          {8, 2},    {4, 1},    {2, 1},   {1, 1}};
    EXPECT_EQ(sizes, want);
    EXPECT_FALSE(is_power_of_two(100));
    EXPECT_TRUE(is_power_of_two(64));
}

TEST(BumpMaths, NormalisationCubeCentreTexelsPointAlongTheirAxes)
{
    // +X, -X, +Y, -Y, +Z, -Z: the centre texel of an even map is half a texel off the axis.
    const int axis[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int f = 0; f < 6; ++f) {
        // Face f, 64 texels on a side, 3 bytes per texel; (32·64 + 32)·3 is the byte offset of
        // texel (32, 32).
        std::vector<std::uint8_t> face = make_normalize_cube_face(f, 64);
        const std::uint8_t* t = &face[(32 * 64 + 32) * 3];
        for (int i = 0; i < 3; ++i) {
            // Decodes a byte as (t − 128)/127; the 0.05 tolerance absorbs the half-texel offset
            // that the comment above describes.
            double v = (t[i] - 128) / 127.0;
            EXPECT_NEAR(v, axis[f][i], 0.05) << "face " << f << " component " << i;
        }
    }
    // An empty text means no problem; 4096 against a second argument of 2048 is reported as too
    // large.
    EXPECT_STREQ(cube_nml_size_problem(64, 0), "");
    EXPECT_STREQ(cube_nml_size_problem(4096, 2048), "size exceeds the largest cube map");
}

}  // namespace
