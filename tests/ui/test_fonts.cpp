// Fonts and font bindings: the script commands as the data scripts use them,
// reloading and deleting fonts, measuring through a binding, and drawing with
// a generated atlas under the virtual display, read back pixel by pixel.
#include "ui/fonts.h"

#include "objsys/s_object.h"
#include "scene/gl_caps.h"
#include "scene/gl_state.h"
#include "scene/image.h"
#include "scene/s_texture.h"
#include "scene/texture_bindings.h"
#include "support/tcl_harness.h"
#include "support/test_gl_context.h"
#include "ui/tex_font_metrics.h"
#include "ui/text_ink.h"
#include "ui/tfm_writer.h"
#include "ui/ui_mgr.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <string>

namespace {

using zv_test::eval;

// Builds a 64 x 32 RGBA image with every byte set to 255, so every texel is opaque white, and
// writes it as a PNG in the test's directory. A failed write is only recorded and the path is
// still returned, so the following load reports the failure.
std::string write_atlas(const zv_test::TempDir& dir, const std::string& name)
{
    auto img = image_create(64, 32, 4);
    std::fill(img->data.begin(), img->data.end(), 255);
    std::string path = dir.path() + "/" + name;
    EXPECT_TRUE(WritePNG(path.c_str(), *img));
    return path;
}

// Advances 10, 10 and 5 for 'A', 'B' and '?' at ascent 20.
std::string write_tfm(const zv_test::TempDir& dir, const std::string& name, int ascent = 20, int advance_a = 10)
{
    zv_test::tfm_file f;
    f.ascent = ascent;
    // The sixth field of each record holds the advance: 10 for 'B', 5 for '?', and advance_a for
    // 'A'. Passing 30 therefore widens only 'A'.
    f.records = {{'A', 8, 10, 1, 0, advance_a, 0, 0}, {'B', 8, 10, 1, 0, 10, 10, 0}, {'?', 4, 10, 0, 0, 5, 20, 0}};
    std::vector<std::uint8_t> b = f.bytes();
    return dir.write_file(name, std::string(b.begin(), b.end()));
}

// Each test gets a fresh atlas registered as texture "atlas" and a metrics file at ascent 20. The
// process-wide setup runs once, and TearDown undoes each test's fonts, bindings and textures.
class Fonts : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a context every test is skipped before any GL call is made.
        if (!zv_test::ensure_gl_context()) GTEST_SKIP() << "no GL context";
        // The extensions, GL states, callbacks, registries and the :textures container live for
        // the whole process, so they are set up only once across all tests.
        static bool ready = false;
        if (!ready) {
            Tcl_Interp* interp = zv_test::objsys_interp();
            init_opengl_extensions();
            init_gl_states();
            register_texture_callbacks(interp);
            register_font_callbacks(interp);
            init_textures();
            init_fonts();
            eval("objnew s_container : textures");
            ready = true;
        }
        atlas = write_atlas(dir, "atlas.png");
        ASSERT_TRUE(eval("zib_load_texture atlas {" + atlas + "} 0").ok);
        tfm = write_tfm(dir, "f.tfm");
    }
    void TearDown() override
    {
        // Fonts are reset before the textures are deleted, so the references fonts hold on their
        // textures are gone first. Otherwise objdel would refuse, as ReloadingAFont... shows. The
        // catch keeps one failing delete from stopping the loop.
        reset_fonts();
        reset_texture_bindings();
        eval("foreach c [objget :textures children] { catch {objdel $c} }");
    }
    const font_binding* binding(const char* name)
    {
        const font_binding* b = nullptr;
        // A failed lookup yields null, so callers can compare against nullptr or dereference after
        // an ASSERT.
        return get_font_binding(name, &b) ? b : nullptr;
    }
    zv_test::TempDir dir;
    std::string atlas, tfm;
};

// The defaults are size 30 and opaque white. The size is truncated, so 12.7 binds as 12, and 0 is
// accepted. -color is taken like -colour. An unknown option only warns. A missing, negative,
// non-numeric, huge or NaN size fails with the usage text, as does a colour with fewer than four
// numbers. An unknown font fails with an empty result.
TEST_F(Fonts, BindFontOptionsTable)
{
    ASSERT_TRUE(eval("zib_load_font -name f -file {" + tfm + "} -texture atlas").ok);
    const std::string usage = "\nUsage: zib_bind_font -binding <name> -font <name> [-size <height>] ";
    struct Case {
        const char* script;
        bool ok;
        std::string result;
        const char* warning;  // part of standard error
        int size;
        float colour[4];
    };
    const Case cases[] = {
        {"zib_bind_font -binding b -font f", true, "", "", 30, {1, 1, 1, 1}},
        {"zib_bind_font -size 12.7 -colour {1 0 0 0.5} -font f -binding b", true, "", "", 12, {1, 0, 0, 0.5f}},
        {"zib_bind_font -binding b -font f -color {0 1 0 1}", true, "", "", 30, {0, 1, 0, 1}},
        {"zib_bind_font -binding b -font f -size 0", true, "", "", 0, {1, 1, 1, 1}},
        {"zib_bind_font -binding b -font f -shadow 2 -size 7",
         true,
         "",
         "zib_bind_font: unrecognized parameter `-shadow'",
         7,
         {1, 1, 1, 1}},
        {"zib_bind_font -binding b", false, usage, "error in call to zib_bind_font", 0, {}},
        {"zib_bind_font -font f", false, usage, "error in call to zib_bind_font", 0, {}},
        {"zib_bind_font -binding b -font f -size", false, usage, "error in call to zib_bind_font", 0, {}},
        {"zib_bind_font -binding b -font f -size -3", false, usage, "error in call to zib_bind_font", 0, {}},
        {"zib_bind_font -binding b -font f -size big", false, usage, "error in call to zib_bind_font", 0, {}},
        {"zib_bind_font -binding b -font f -size 1e30", false, usage, "error in call to zib_bind_font", 0, {}},
        {"zib_bind_font -binding b -font f -size NaN", false, usage, "error in call to zib_bind_font", 0, {}},
        {"zib_bind_font -binding b -font f -colour {1 0 0}", false, usage, "error in call to zib_bind_font", 0, {}},
        {"zib_bind_font -binding b -font f -colour {1 0 0 x}", false, usage, "error in call to zib_bind_font", 0, {}},
        {"zib_bind_font -binding b -font nofont", false, "", "Could not bind font b", 0, {}},
    };
    // Unbinding first makes each case start with no binding "b". Otherwise a failing case would
    // still find the previous case's binding.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        unbind_font("b");
        testing::internal::CaptureStderr();
        auto r = eval(c.script);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.text, c.result);
        // An empty warning checks nothing, because find("") returns 0 and never npos.
        EXPECT_NE(err.find(c.warning), std::string::npos) << err;
        const font_binding* b = binding("b");
        // A binding exists exactly when the command succeeded, so a failed command must leave
        // nothing bound.
        ASSERT_EQ(b != nullptr, c.ok);
        if (!b) continue;
        EXPECT_EQ(b->font, get_font("f"));
        EXPECT_EQ(b->size, c.size);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(b->colour[i], c.colour[i]) << i;
    }
    // Each case unbinds first and the last one binds nothing: no use is left counted.
    EXPECT_EQ(get_font("f")->binding_count, 0);
}

// Each failing form leaves no font "f" behind: missing -texture, -texture without a value, an
// unknown texture, and a file that is not valid metrics. The final load shows that options may
// come in any order and that an unknown one only warns.
TEST_F(Fonts, LoadFontFailuresAndUsage)
{
    const std::string usage = "\nUsage: zib_load_font -name <name> -file <file> -texture <name> ";
    std::string bad = dir.write_file("bad.tfm", "not metrics");
    struct Case {
        std::string script;
        std::string result;
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {"zib_load_font -name f -file {" + tfm + "}", usage, {"error in call to zib_load_font"}},
        {"zib_load_font -name f -file {" + tfm + "} -texture", usage, {"error in call to zib_load_font"}},
        {"zib_load_font -name f -file {" + tfm + "} -texture nosuch",
         "",
         {"Texture `nosuch' does not exist", "Could not load font " + tfm}},
        {"zib_load_font -name f -file {" + bad + "} -texture atlas",
         "",
         {"Error opening font metrics file `" + bad + "': File is not a valid tfm file",
          "couldn't load font file " + bad, "Could not load font " + bad}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        testing::internal::CaptureStderr();
        auto r = eval(c.script);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.text, c.result);
        for (const std::string& w : c.warnings) EXPECT_NE(err.find(w), std::string::npos) << w << "\n" << err;
        // This checks that a failed load registers nothing. Otherwise a later case or the final
        // load could pass on a half-built font.
        EXPECT_EQ(get_font("f"), nullptr);
    }
    testing::internal::CaptureStderr();
    EXPECT_TRUE(eval("zib_load_font -texture atlas -extra 1 -file {" + tfm + "} -name f").ok);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("zib_load_font: unrecognized parameter `-extra'"),
              std::string::npos);
    EXPECT_NE(get_font("f"), nullptr);
}

// The new metrics give 'A' an advance of 30 at ascent 20. Binding at size 30 scales by 30 / 20 =
// 1.5, so the width is 30 x 1.5 = 45. The old value would have been 15.
TEST_F(Fonts, ReloadingAFontMovesItsBindingsAndReleasesTheOldTexture)
{
    ASSERT_TRUE(eval("zib_load_font -name f -file {" + tfm + "} -texture atlas").ok);
    ASSERT_TRUE(eval("zib_bind_font -binding label -font f -size 30").ok);
    // A texture a font holds cannot be deleted, so this failure shows the font's reference.
    EXPECT_FALSE(eval("objdel :textures:atlas").ok) << "the font holds its texture";

    ASSERT_TRUE(eval("zib_load_texture atlas2 {" + atlas + "} 0").ok);
    std::string wide = write_tfm(dir, "wide.tfm", 20, 30);
    ASSERT_TRUE(eval("zib_load_font -name f -file {" + wide + "} -texture atlas2").ok);
    int width = 0;
    get_font_metrics(binding("label"), "A", &width, nullptr, nullptr);
    EXPECT_EQ(width, 45) << "the binding measures with the new metrics";
    s_texture* atlas2 = nullptr;
    ASSERT_TRUE(get_texture("atlas2", &atlas2));
    EXPECT_EQ(binding("label")->font->texture, atlas2);
    // Deleting the old atlas succeeds only once the reload has dropped the font's reference to it.
    EXPECT_TRUE(eval("objdel :textures:atlas").ok) << "the old texture was released";
    EXPECT_FALSE(eval("objdel :textures:atlas2").ok);

    // Loading again with the same texture keeps exactly one reference.
    ASSERT_TRUE(eval("zib_load_font -name f -file {" + wide + "} -texture atlas2").ok);
    // A reload onto the texture it already holds must not add a second reference.
    EXPECT_EQ(s_object_get_ref_count(atlas2), 1);
}

// del_font refuses while any binding uses the font, and stderr is captured to keep its warning out
// of the output. flush_fonts removes only unbound fonts, so "spare" goes and "used" stays.
TEST_F(Fonts, BoundFontsAreNeitherDeletedNorFlushed)
{
    ASSERT_TRUE(load_font("used", tfm.c_str(), "atlas"));
    ASSERT_TRUE(load_font("spare", tfm.c_str(), "atlas"));
    ASSERT_TRUE(bind_font("b1", "used", 20, 1, 1, 1, 1));
    ASSERT_TRUE(bind_font("b2", "used", 20, 1, 1, 1, 1));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(del_font("used"));
    testing::internal::GetCapturedStderr();
    flush_fonts();
    EXPECT_NE(get_font("used"), nullptr);
    EXPECT_EQ(get_font("spare"), nullptr);

    // Rebinding moves the count; unbinding the last use frees the font for deletion.
    ASSERT_TRUE(load_font("spare", tfm.c_str(), "atlas"));
    // Rebinding "b2" takes one use off "used" and adds one to "spare", leaving each count at 1.
    ASSERT_TRUE(bind_font("b2", "spare", 20, 1, 1, 1, 1));
    EXPECT_EQ(get_font("used")->binding_count, 1);
    EXPECT_EQ(get_font("spare")->binding_count, 1);
    EXPECT_TRUE(unbind_font("b1"));
    // A second unbind of the same name reports failure rather than lowering the count again.
    EXPECT_FALSE(unbind_font("b1"));
    EXPECT_TRUE(del_font("used"));
    EXPECT_FALSE(del_font("used"));
}

TEST_F(Fonts, AFontWithoutAscentCannotBeBound)
{
    // Ascent 0 is the divisor of the size scale, so binding to such a font is refused with a
    // warning.
    std::string flat = write_tfm(dir, "flat.tfm", 0);
    ASSERT_TRUE(load_font("flat", flat.c_str(), "atlas"));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(bind_font("b", "flat", 20, 1, 1, 1, 1));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Font flat has no ascent"), std::string::npos);

    // A binding whose font is reloaded without ascent measures and draws nothing instead of dividing by zero.
    ASSERT_TRUE(load_font("f", tfm.c_str(), "atlas"));
    ASSERT_TRUE(bind_font("b", "f", 20, 1, 1, 1, 1));
    // The reload keeps binding "b" but its font now has no ascent. Measuring must then report
    // zeros rather than divide.
    ASSERT_TRUE(load_font("f", flat.c_str(), "atlas"));
    int w = -1, a = -1, d = -1;
    get_font_metrics(binding("b"), "AB", &w, &a, &d);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(a, 0);
}

// Size 30 over ascent 20 scales by 1.5. "AB?" advances 10 + 10 + 5 = 25, so 37.5 is truncated to
// 37. The descent is 5 x 1.5 = 7.5, truncated to 7. An empty string measures 0.
TEST_F(Fonts, MetricsThroughABindingAreScaledAndTruncated)
{
    ASSERT_TRUE(load_font("f", tfm.c_str(), "atlas"));
    ASSERT_TRUE(bind_font("b", "f", 30, 1, 1, 1, 1));
    int w = 0, a = 0, d = 0;
    get_font_metrics(binding("b"), "AB?", &w, &a, &d);
    EXPECT_EQ(w, 37);  // 25 x 1.5
    EXPECT_EQ(a, 30);
    EXPECT_EQ(d, 7);  // 5 x 1.5
    get_font_metrics(binding("b"), "", &w, &a, &d);
    EXPECT_EQ(w, 0);

    // draw_string leaves the position advanced by exactly that width.
    ui_setup_display();
    bind_font_texture(binding("b"));
    draw_string(binding("b"), "AB?");
    draw_character(binding("b"), 'A');
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    // Element 12 of the column-major modelview matrix is the x translation. The string moved it by
    // 37 and the single 'A' by 10 x 1.5 = 15.
    EXPECT_EQ(m[12], 37 + 15);
}

// Colour of the back buffer at (x, y), 0..255.
std::array<int, 3> pixel(int x, int y)
{
    // GL window coordinates count y from the bottom, so the rows follow the baseline arithmetic
    // used by the callers.
    unsigned char p[3] = {};
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
}

// Clears the 640 x 480 window to grey level `background` and draws text through the binding, pen at (x0, baseline).
void draw_on(float background, const font_binding* b, const char* text, int x0, int baseline)
{
    glViewport(0, 0, 640, 480);
    glClearColor(background, background, background, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The clear colour is put back to black after this clear, so later clears elsewhere are not
    // grey.
    glClearColor(0, 0, 0, 1);
    ui_setup_display();
    set_gl_options(gl_set::overlay);
    // The pen is placed after the display setup and GL options, so the translation applies on top
    // of the state they set.
    glTranslatef(float(x0), float(baseline), 0);
    bind_font_texture(b);
    draw_string(b, text);
}

TEST_F(Fonts, GeneratedFontDrawsItsGlyphsWhereTheMetricsSayInTheBindingsColour)
{
    const std::string fonts = std::string(ZELVARO_DATA_DIR) + "/fonts/";
    ASSERT_TRUE(eval("zib_load_texture bold {" + fonts + "sans_bold_hi.png} 0").ok);
    ASSERT_TRUE(eval("zib_load_font -name bold -file {" + fonts + "sans_bold_hi.tfm} -texture bold").ok);
    ASSERT_TRUE(eval("zib_bind_font -binding hello -font bold -size 60 -colour {1 0.89 0.01 1}").ok);
    const font_binding* b = binding("hello");
    ASSERT_NE(b, nullptr);
    const tex_font_metrics& m = *b->font->metrics;
    // The binding's height divided by the font's largest ascent gives the scale for the glyph
    // boxes. It must match the one the binding uses, or the boxes miss the ink.
    const float scale = 60.0f / static_cast<float>(m.max_ascent);

    const int x0 = 100, baseline = 200;
    draw_on(0, b, "Hello", x0, baseline);
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    auto boxes = zv_test::glyph_boxes(m, "Hello", x0, baseline, scale);
    ASSERT_EQ(boxes.size(), 5u);
    // The checked region extends past the boxes on every side, so any ink drawn outside the boxes
    // is counted.
    auto r = zv_test::check_ink(pixel, boxes, x0 - 10, baseline - 30, x0 + 200, baseline + 80, {1, 0.89f, 0.01f});
    EXPECT_EQ(r.outside, 0) << r.first_fault;
    EXPECT_EQ(r.off_colour, 0) << r.first_fault;
    EXPECT_GT(r.full, 300) << "the glyphs' solid strokes show in full colour";
    // The stem of 'H', half way up: solid.
    // The box includes the outline (3 texels at this size).
    auto stem = pixel(static_cast<int>(boxes[0].x0 + 7), static_cast<int>((boxes[0].y0 + boxes[0].y1) / 2) + 10);
    // 255 x (1, 0.89, 0.01) gives 255, 226.95 and 2.55, which round to 255, 227 and 3. The sample
    // is 7 pixels right of the box edge, past the outline, and 10 pixels above mid-height.
    EXPECT_EQ(stem, (std::array<int, 3>{255, 227, 3}));
}

// White text on a white background, as "Paused" over snow: the glyphs' baked
// outline stays dark whatever the binding's colour, so the letters still show.
TEST_F(Fonts, WhiteTextOverWhiteShowsItsDarkOutline)
{
    const std::string fonts = std::string(ZELVARO_DATA_DIR) + "/fonts/";
    // Both atlas resolutions are checked with the same expectations. reset_fonts at the end of
    // each pass clears the fonts and bindings before the next resolution loads.
    for (const char* res : {"hi", "lo"}) {
        SCOPED_TRACE(res);
        const std::string name = std::string("bold_") + res;
        ASSERT_TRUE(eval("zib_load_texture " + name + " {" + fonts + "sans_bold_" + res + ".png} 0").ok);
        ASSERT_TRUE(eval("zib_load_font -name " + name + " -file {" + fonts + "sans_bold_" + res + ".tfm} -texture " +
                         name).ok);
        ASSERT_TRUE(eval("zib_bind_font -binding paused -font " + name + " -size 48 -colour {1 1 1 1}").ok);
        const font_binding* b = binding("paused");
        ASSERT_NE(b, nullptr);
        const tex_font_metrics& m = *b->font->metrics;

        const int x0 = 100, baseline = 200;
        draw_on(1, b, "Paused", x0, baseline);
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));

        // Every letter: dark outline pixels, and white glyph pixels enclosed by them.
        auto boxes = zv_test::glyph_boxes(m, "Paused", x0, baseline, 48.0f / float(m.max_ascent));
        ASSERT_EQ(boxes.size(), 6u);
        for (size_t i = 0; i < boxes.size(); ++i) {
            const zv_test::pixel_box& box = boxes[i];
            int dark = 0, white_inside_dark = 0;
            for (int y = int(box.y0); y < int(box.y1); ++y) {
                bool seen_dark = false;
                for (int x = int(box.x0); x < int(box.x1); ++x) {
                    auto p = pixel(x, y);
                    const int lum = (p[0] + p[1] + p[2]) / 3;
                    // A mean level below 60 counts as outline. A pixel above 240 counts as glyph
                    // stroke only after a dark pixel earlier in the row and when its left
                    // neighbour's red is below 250. That picks the edge where the stroke meets the
                    // outline rather than the white background.
                    if (lum < 60) {
                        ++dark;
                        seen_dark = true;
                    } else if (seen_dark && lum > 240 && pixel(x - 1, y)[0] < 250) {
                        ++white_inside_dark;  // a white stroke right after the outline's edge
                    }
                }
            }
            EXPECT_GT(dark, 40) << "letter " << i << " of \"Paused\" has a dark outline";
            EXPECT_GT(white_inside_dark, 4) << "letter " << i << " has white strokes inside its outline";
        }
        reset_fonts();
    }
}

}  // namespace
