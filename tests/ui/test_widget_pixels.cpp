// The widgets drawn by OpenGL on the virtual display with the bundled
// pictures and fonts: each kind appears where its geometry says, in the
// theme's colours, and shows the focus; then a screen of every kind, driven
// through the window-pixel event functions as the window system drives them.
#include "widget_fakes.h"

#include "config/game_config.h"
#include "scene/gl_caps.h"
#include "scene/gl_state.h"
#include "scene/image.h"
#include "scene/texture_bindings.h"
#include "support/tcl_harness.h"
#include "support/test_env.h"
#include "support/test_gl_context.h"
#include "ui/button.h"
#include "ui/characterbox.h"
#include "ui/checkbox.h"
#include "ui/fonts.h"
#include "ui/keybox.h"
#include "ui/listbox.h"
#include "ui/slider.h"
#include "ui/ssbutton.h"
#include "ui/textarea.h"
#include "ui/textbox.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Channels are plain ints, so the differences taken in near() can go negative and are not wrapped
// as unsigned bytes would be.
struct rgb_t {
    int v[3];
    int operator[](size_t i) const { return v[i]; }
};
using widget_test::KEY_DOWN;
using widget_test::KEY_RIGHT;

// The tests expect clear(), which fills with ui_background_colour, to read back as this colour;
// is_background allows near's default of 3 per channel either way.
const rgb_t k_background{{122, 161, 230}};

// Reads one pixel from the back buffer, because frame() draws there and nothing swaps. Coordinates
// are GL's, with the origin at the bottom left and y growing upward.
rgb_t rgb(int x, int y)
{
    unsigned char p[3] = {};
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, p);
    return rgb_t{{p[0], p[1], p[2]}};
}

// Each channel may differ by up to the tolerance, inclusive. For example, (122,161,230) against
// (125,158,230) passes at 3, but a red of 126 would fail.
bool near(const rgb_t& a, const rgb_t& b, int tolerance = 3)
{
    return std::abs(a[0] - b[0]) <= tolerance && std::abs(a[1] - b[1]) <= tolerance && std::abs(a[2] - b[2]) <= tolerance;
}
bool is_background(const rgb_t& p) { return near(p, k_background); }
// Near white on all three channels. This also admits the disabled label colour only if blending
// leaves it above 235, which it does not.
bool is_white(const rgb_t& p) { return p[0] > 235 && p[1] > 235 && p[2] > 235; }
// The label_hilit binding set up in SetUp, {1 0.89 0.01}, reads back as about 255, 227, 3. That
// falls inside these bounds: red above 235, green between 200 and 245, blue below 60.
bool is_highlight(const rgb_t& p) { return p[0] > 235 && p[1] > 200 && p[1] < 245 && p[2] < 60; }
// The highlight yellow in shade (the focused knob's ball).
bool is_yellowish(const rgb_t& p) { return p[0] > 150 && p[1] > 130 && p[2] < 90; }

// Lets EXPECT messages print a sampled pixel as its three channel values.
std::ostream& operator<<(std::ostream& o, const rgb_t& p) { return o << p[0] << " " << p[1] << " " << p[2]; }

// Pixels of the rectangle [x0, x1) x [y0, y1) that pass the test.
int count(int x0, int y0, int x1, int y1, bool (*test)(const rgb_t&))
{
    // The rectangle must be non-empty, with x1 > x0 and y1 > y0. The buffer holds tightly packed
    // RGB, so 240 x 40 pixels take 28800 bytes.
    std::vector<unsigned char> p(static_cast<size_t>((x1 - x0) * (y1 - y0) * 3));
    // Packing to 1 matters because a row of, say, 90 pixels is 270 bytes. At the default alignment
    // of 4, GL would pad each row to 272 bytes and write past this buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(x0, y0, x1 - x0, y1 - y0, GL_RGB, GL_UNSIGNED_BYTE, p.data());
    int n = 0;
    for (size_t i = 0; i < p.size(); i += 3)
        if (test(rgb_t{{p[i], p[i + 1], p[i + 2]}})) ++n;
    return n;
}

// A 640 pixel row is 1920 bytes, a multiple of 4, so alignment 4 adds no padding here. The output
// directory is created first if it is missing.
void save_frame(const char* name)
{
    auto img = image_create(640, 480, 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, 640, 480, GL_RGB, GL_UNSIGNED_BYTE, img->data.data());
    std::filesystem::create_directories(ZELVARO_TEST_OUTPUT);
    WritePNG((std::string(ZELVARO_TEST_OUTPUT) + "/" + name).c_str(), *img);
}

class WidgetPixels : public ::testing::Test {
protected:
    // The widget clock set up in SetUp returns this value. Tests change it to pick a blink phase
    // before drawing.
    double now = 10;

    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp, and the test body is then skipped, so no GL call runs
        // without a context.
        if (!zv_test::ensure_gl_context()) GTEST_SKIP() << "no GL context";
        Tcl_Interp* interp = zv_test::objsys_interp();
        // The extensions, the Tcl callbacks and the texture and font systems are set up once per
        // process. The GL states, the ui manager and the bindings are rebuilt for every test
        // because TearDown resets them.
        static bool ready = false;
        if (!ready) {
            init_opengl_extensions();
            register_texture_callbacks(interp);
            register_font_callbacks(interp);
            init_textures();
            init_fonts();
            ready = true;
        }
        init_gl_states();
        reset_gl_state();
        init_ui_manager();
        // The lambda captures this fixture, so TearDown clears the clock before the fixture is
        // destroyed.
        ui_set_widget_clock([this] { return now; });
        // The container is created only if it is absent, because TearDown deletes only its
        // children.
        must("if {![objexists :textures]} { objnew s_container : textures }");
        const std::string data = ZELVARO_DATA_DIR;
        // Each picture is loaded and then bound under its own name, because the widgets ask for
        // their images by binding name.
        for (const char* name : {"checkbox_box", "checkbox_box_sel", "checkbox_check", "slider_bar", "slider_start",
                                 "slider_end", "slider_knob", "slider_knob_sel", "listbox_arrows", "textarea_arrows",
                                 "mouse_cursor", "menu_bottom_left", "menu_bottom_right", "menu_top_left",
                                 "menu_top_right"})
            must(std::string("zib_load_texture ") + name + " {" + data + "/textures/ui/" + name + ".png} 0; " +
                 "zib_bind_texture " + name + " " + name);
        // One font texture backs all three label bindings. They differ only in colour: white, the
        // highlight yellow, and white at 0.6 alpha for the disabled look.
        must("zib_load_texture font_sans_bold {" + data + "/fonts/sans_bold_hi.png} 0");
        must("zib_load_font -name sans_bold -file {" + data + "/fonts/sans_bold_hi.tfm} -texture font_sans_bold");
        must("zib_bind_font -binding label -font sans_bold -size 24 -colour {1 1 1 1}");
        must("zib_bind_font -binding label_hilit -font sans_bold -size 24 -colour {1 0.89 0.01 1}");
        must("zib_bind_font -binding label_disabled -font sans_bold -size 24 -colour {1 1 1 0.6}");
        // The resolution equals the viewport, so the widget coordinates used below land on the
        // same pixel coordinates that rgb() and count() read.
        setparam_x_resolution(640);
        setparam_y_resolution(480);
        glViewport(0, 0, 640, 480);
        clear();
    }
    void TearDown() override
    {
        // Widgets are cleared first. The clock, fonts and bindings are reset next, and the texture
        // objects are deleted last.
        clear_widgets();
        ui_set_widget_clock({});
        reset_fonts();
        reset_texture_bindings();
        zv_test::eval("foreach c [objget :textures children] { catch {objdel $c} }");
    }
    // ASSERT_TRUE inside a void helper returns only from must, not from the test. A failing script
    // is reported, but the caller carries on.
    static void must(const std::string& script)
    {
        zv_test::TclResult r = zv_test::eval(script);
        ASSERT_TRUE(r.ok) << script << ": " << r.text;
    }
    // Depth and stencil are cleared too, so nothing left by an earlier frame affects the next one.
    static void clear()
    {
        glClearColor(ui_background_colour[0], ui_background_colour[1], ui_background_colour[2], 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    // A fresh frame of the registered widgets.
    static void frame()
    {
        // The buffer is cleared before the projection is set up and the widgets are drawn. Each
        // check therefore sees only this frame.
        clear();
        ui_setup_display();
        draw_widgets();
    }
};

TEST_F(WidgetPixels, ButtonLabelIsCentredAndLitWhenFocused)
{
    auto b = button_create(200, 200, 240, 40, "label", "Play");
    button_set_hilit_font_binding(b.get(), "label_hilit");
    button_set_visible(b.get(), true);
    frame();
    // The white count is kept so the focused frame can be compared against it. The same glyphs in
    // the highlight font should light at least half as many pixels.
    const int white = count(200, 200, 440, 240, is_white);
    EXPECT_GT(white, 40) << "the label in white";
    EXPECT_EQ(count(200, 200, 440, 240, is_highlight), 0);
    // "Play" centred in a 240 wide button leaves the 90 pixels at each end empty.
    EXPECT_EQ(count(200, 200, 290, 240, is_white), 0) << "centred: nothing at the left end";
    EXPECT_EQ(count(350, 200, 440, 240, is_white), 0) << "nor at the right";
    // Outside the button's band of 200 to 240, with 5 pixels of margin, the screen must hold no
    // white at all.
    EXPECT_EQ(count(0, 0, 640, 195, is_white) + count(0, 245, 640, 480, is_white), 0);
    set_widget_focus(b.get());
    frame();
    EXPECT_GT(count(200, 200, 440, 240, is_highlight), white / 2) << "the highlight font when focused";
    EXPECT_EQ(count(200, 200, 440, 240, is_white), 0);
    button_set_enabled(b.get(), false);
    button_set_disabled_font_binding(b.get(), "label_disabled");
    frame();
    EXPECT_EQ(count(200, 200, 440, 240, is_white), 0) << "greyed when disabled";
    // With ordinary alpha blending, white at 0.6 over the background gives a red of about 0.6*255
    // + 0.4*122 ≈ 202 and a blue of about 245. This test catches that tint.
    EXPECT_GT(count(200, 200, 440, 240, [](const rgb_t& p) { return p[0] > 200 && p[2] > 200 && p[0] < 235; }), 20);
}

TEST_F(WidgetPixels, CheckBoxShowsItsBoxTickAndFocus)
{
    auto cb = checkbox_create(100, 100, 64, 64);
    checkbox_set_visible(cb.get(), true);
    frame();
    // The samples are taken on the row through the box's middle: x 106 on its rim and x 132 at its
    // centre. The points 98 and 166 lie just outside the 100 to 164 geometry.
    EXPECT_TRUE(is_white(rgb(106, 132))) << rgb(106, 132) << ": the box's rim";
    const rgb_t well = rgb(132, 132);
    EXPECT_TRUE(well[2] > well[0] + 60 && !is_background(well)) << well << ": its blue well, empty";
    EXPECT_TRUE(is_background(rgb(98, 132))) << "nothing outside the geometry";
    EXPECT_TRUE(is_background(rgb(166, 132)));
    checkbox_set_current_value(cb.get(), true);
    set_widget_focus(cb.get());
    frame();
    EXPECT_TRUE(is_highlight(rgb(106, 132))) << rgb(106, 132) << ": the focused rim";
    EXPECT_GT(count(120, 110, 150, 140, is_white), 60) << "the tick";
}

TEST_F(WidgetPixels, SliderKnobSitsAtItsValue)
{
    // Knob travel 300 - 72 = 228 from x + h = 124: value 50 of 100 puts it at 238 .. 262.
    auto s = slider_create(100, 200, 300, 24, 50, 0, 100);
    slider_set_visible(s.get(), true);
    frame();
    // x 251 lies inside the knob's expected span of 238 to 262.
    const rgb_t knob = rgb(251, 208);
    EXPECT_TRUE(knob[2] > 180 && knob[0] > 140 && !is_background(knob)) << knob << ": the ice knob";
    const rgb_t groove = rgb(180, 212);
    EXPECT_TRUE(groove[2] > groove[0] + 80 && groove[0] < 90) << groove << ": the deep-blue groove";
    // Rows 220 and 226 lie above the groove. Row 226 is above the slider's own top at 224.
    EXPECT_TRUE(is_background(rgb(180, 220))) << "the groove is a band through the middle";
    EXPECT_TRUE(is_background(rgb(180, 226)));
    EXPECT_TRUE(is_background(rgb(97, 212)));
    EXPECT_TRUE(is_background(rgb(403, 212)));
    set_widget_focus(s.get());
    frame();
    EXPECT_TRUE(is_yellowish(rgb(251, 208))) << rgb(251, 208) << ": the focused knob";
    EXPECT_GT(count(238, 200, 262, 224, is_yellowish), 150);
    slider_set_visible(s.get(), false);
    frame();
    EXPECT_EQ(count(238, 200, 262, 224, is_yellowish), 0);
    // The hidden slider is expected to be drawn rather than skipped. The same groove pixel reads
    // brighter, because it is faded towards the background.
    const rgb_t faded = rgb(180, 212);
    EXPECT_FALSE(is_background(faded)) << "an invisible slider is drawn faded";
    EXPECT_GT(faded[0], groove[0] + 20) << faded;
}

TEST_F(WidgetPixels, ListBoxFrameTextAndArrows)
{
    auto lb = listbox_create(100, 300, 236, 44, "label", 2, listbox_default_list_elem_to_string_func({"Sunny", "Night"}));
    listbox_set_visible(lb.get(), true);
    frame();
    // The list box spans 100 to 336 by 300 to 344. x 102 is on its frame, and x 107 at row 306 is
    // just inside the field.
    EXPECT_TRUE(is_white(rgb(102, 322))) << "the frame";
    EXPECT_TRUE(is_background(rgb(107, 306))) << "the field";
    EXPECT_GT(count(110, 304, 296, 340, is_white), 40) << "the item's text";
    // The arrows are 27 wide at the right end, starting at 336 - 27 = 309. x 305 falls in the gap
    // between them and the frame.
    EXPECT_TRUE(is_background(rgb(305, 322))) << "between the frame and the arrows";
    // The up arrow (disabled at the head) and the down arrow (normal: white with a deep-blue edge).
    EXPECT_GT(count(309, 305, 336, 320, is_white), 30) << "the down arrow";
    EXPECT_GT(count(309, 305, 336, 320, [](const rgb_t& p) { return p[0] < 60 && p[2] > 90; }), 10);
    EXPECT_EQ(count(309, 324, 336, 339, is_white), 0) << "the up arrow is disabled";
    set_widget_focus(lb.get());
    frame();
    EXPECT_TRUE(is_highlight(rgb(102, 322))) << "the focused frame";
    listbox_set_enabled(lb.get(), false);
    frame();
    EXPECT_EQ(count(110, 304, 296, 340, is_white), 0) << "disabled: no text";
    EXPECT_FALSE(is_white(rgb(102, 322)));
    EXPECT_FALSE(is_background(rgb(102, 322))) << "and a faded frame";
}

TEST_F(WidgetPixels, TextBoxShowsItsCursorWhileFocused)
{
    auto tb = textbox_create(100, 100, 300, 40, "label", "Zib", 16);
    textbox_set_visible(tb.get(), true);
    frame();
    EXPECT_TRUE(is_white(rgb(102, 120)));
    EXPECT_GT(count(112, 104, 200, 136, is_white), 30);
    EXPECT_EQ(count(100, 100, 400, 140, is_highlight), 0);
    set_widget_focus(tb.get());
    frame();
    EXPECT_TRUE(is_highlight(rgb(102, 120)));
    int width = 0, ascent = 0, descent = 0;
    ui_get_painter().text_metrics("label", "Zib", &width, &ascent, &descent);
    // The label starts 12 units into the box, at 112, so the cursor after "Zib" sits at 112 plus
    // the painter's measured width of that text.
    const int cursor_x = 112 + width;
    EXPECT_TRUE(is_highlight(rgb(cursor_x, 120))) << rgb(cursor_x, 120) << " at " << cursor_x;
    EXPECT_TRUE(is_highlight(rgb(cursor_x, 106))) << "the cursor spans the box";
    EXPECT_TRUE(is_highlight(rgb(cursor_x, 134)));
    // The cursor is thin, so 4 pixels to its right it no longer shows.
    EXPECT_FALSE(is_highlight(rgb(cursor_x + 4, 120)));
}

TEST_F(WidgetPixels, TextAreaShowsLinesAndArrows)
{
    auto ta = textarea_create(100, 100, 300, 120, "label",
                              "Snow falls on the mountain while the racers wait at the top for the start of the race");
    textarea_set_visible(ta.get(), true);
    frame();
    EXPECT_TRUE(is_white(rgb(102, 160)));
    EXPECT_TRUE(is_white(rgb(398, 160)));
    // The first line is drawn at the top of the 100 to 220 box. "A lower line" lies nearer the
    // bottom, because GL's y grows upward.
    EXPECT_GT(count(108, 190, 364, 212, is_white), 40) << "the first line";
    EXPECT_GT(count(108, 108, 364, 140, is_white), 40) << "a lower line";
    EXPECT_GT(count(369, 104, 396, 119, is_white), 30) << "the down arrow, enabled: more text than room";
}

TEST_F(WidgetPixels, KeyBoxNameAndBlinkingFrame)
{
    auto kb = keybox_create(100, 100, 150, 40, "label", 'q');
    keybox_set_visible(kb.get(), true);
    frame();
    EXPECT_TRUE(is_white(rgb(102, 120)));
    EXPECT_GT(count(112, 104, 150, 136, is_white), 20) << "the key's name";
    // A press of button 1 inside the key box starts editing. No release follows, because editing
    // is what the frames below check.
    widget_mouse_func(1, 1, 150, 120);
    ASSERT_TRUE(keybox_is_editing(kb.get()));
    now = 10.3;
    frame();
    // At 10.3 the blink is in its opaque phase, so the frame shows the full highlight.
    EXPECT_TRUE(is_highlight(rgb(102, 120))) << rgb(102, 120) << ": opaque in an odd quarter";
    EXPECT_EQ(count(112, 104, 240, 136, is_white), 0) << "no name while waiting for a key";
    now = 10.6;
    frame();
    const rgb_t half = rgb(102, 120);
    EXPECT_FALSE(is_highlight(half)) << half;
    // At half alpha over the background, red is about 0.5*255 + 0.5*122 ≈ 188. Green is about 194,
    // below is_highlight's floor of 200.
    EXPECT_GT(half[0], 180) << half << ": the highlight at half alpha over the background";
}

TEST_F(WidgetPixels, MultiStateButtonAndCharacterBoxFrames)
{
    auto ssb = ssbutton_create(100, 100, 72, 72, 2);
    ssbutton_set_state_image(ssb.get(), 0, "checkbox_box", 0, 0, 1, 1, {});
    ssbutton_set_state_image(ssb.get(), 1, "slider_knob", 0, 0, 1, 1, {});
    ssbutton_set_visible(ssb.get(), true);
    auto chb = characterbox_create(300, 100, 200, 200);
    characterbox_set_visible(chb.get(), true);
    frame();
    EXPECT_TRUE(is_white(rgb(101, 136))) << "the border of 4";
    EXPECT_TRUE(is_white(rgb(110, 136))) << "state 0: the box's rim inside it";
    EXPECT_TRUE(is_white(rgb(302, 200))) << "the character box's frame";
    EXPECT_TRUE(is_background(rgb(400, 200))) << "and its empty inside";
    ssbutton_simulate_mouse_click(ssb.get());
    set_widget_focus(chb.get());
    // This sample is taken after the click but before frame(), so it still reads the previous
    // frame, which shows state 0.
    const rgb_t state0 = rgb(136, 136);
    frame();
    EXPECT_TRUE(is_white(rgb(101, 136)));
    const rgb_t state1 = rgb(136, 136);
    EXPECT_LT(state0[0], 100) << state0 << ": state 0, the box's blue well";
    EXPECT_GT(state1[0], 140) << state1 << ": state 1, the ice knob";
    EXPECT_TRUE(is_highlight(rgb(302, 200))) << "the focused character box";
}

// Every kind on one screen, driven through the window-system handlers (window pixels, y down).
TEST_F(WidgetPixels, ScreenOfEveryKindUnderMouseAndKeyboard)
{
    auto title = button_create(170, 420, 300, 40, "label", "Widgets");
    button_set_hilit_font_binding(title.get(), "label_hilit");
    auto check = checkbox_create(40, 340, 48, 48);
    auto slider = slider_create(110, 352, 200, 24, 30, 0, 100);
    auto list = listbox_create(40, 270, 270, 44, "label", 3,
                               listbox_default_list_elem_to_string_func({"Sunny", "Cloudy", "Night"}));
    auto text = textbox_create(40, 210, 270, 40, "label", "Zib", 12);
    auto key = keybox_create(40, 150, 150, 40, "label", 'q');
    auto multi = ssbutton_create(220, 150, 40, 40, 2);
    ssbutton_set_state_image(multi.get(), 0, "checkbox_box", 0, 0, 1, 1, {});
    ssbutton_set_state_image(multi.get(), 1, "checkbox_check", 0, 0, 1, 1, {});
    auto area = textarea_create(340, 150, 270, 160, "label",
                                "Check box, slider, list box, text box, key box and this text area, drawn by the "
                                "game's own widgets over the interface's blue.");
    auto chb = characterbox_create(340, 330, 270, 80);
    for (widget_base* w : std::initializer_list<widget_base*>{title.get(), check.get(), slider.get(), list.get(),
                                                              text.get(), key.get(), multi.get(), area.get(),
                                                              chb.get()})
        widget_set_visible(w, true);
    init_widget_focus();
    EXPECT_EQ(get_active_widget(), title.get());

    // The pointer over the check box takes the focus; a click ticks it.
    ui_event_motion_func(64, 480 - 364);
    EXPECT_EQ(get_active_widget(), check.get());
    ui_event_mouse_func(1, 1, 64, 480 - 364);
    ui_event_mouse_func(1, 0, 64, 480 - 364);
    EXPECT_TRUE(checkbox_get_current_value(check.get()));
    // Down to the slider? No: the check box's Down goes to the next widget, the slider; Right moves it.
    ui_event_key_func(KEY_DOWN, true, false, 0, 0);
    ui_event_key_func(KEY_DOWN, true, true, 0, 0);
    EXPECT_EQ(get_active_widget(), slider.get());
    ui_event_key_func(KEY_RIGHT, true, false, 0, 0);
    ui_event_key_func(KEY_RIGHT, true, true, 0, 0);
    // The slider's range is 100, so one Right step of a tenth moves 30 to 40.
    EXPECT_EQ(slider_get_value(slider.get()), 40);
    // On to the list box, whose down arrow steps the list.
    ui_event_key_func(KEY_DOWN, true, false, 0, 0);
    ui_event_key_func(KEY_DOWN, true, true, 0, 0);
    EXPECT_EQ(get_active_widget(), list.get());
    ui_event_key_func(KEY_DOWN, true, false, 0, 0);
    ui_event_key_func(KEY_DOWN, true, true, 0, 0);
    EXPECT_EQ(listbox_get_current_item(list.get()), 1);
    // Window y 310 is GL row 170, inside the multi-state button at 220 to 260 by 150 to 190.
    ui_event_mouse_func(1, 1, 240, 480 - 170);
    ui_event_mouse_func(1, 0, 240, 480 - 170);
    EXPECT_EQ(ssbutton_get_state(multi.get()), 1);

    // Moving the pointer over no widget leaves the focus where the keys put it.
    ui_event_motion_func(630, 470);  // the pointer aside, over nothing
    EXPECT_EQ(get_active_widget(), list.get());
    ui_setup_display();
    clear();
    ui_draw_menu_decorations(false);
    ui_draw();
    save_frame("widget_screen.png");
    // x 42 is on the list box's frame, whose band is 270 to 314, so it shows the focused
    // highlight.
    EXPECT_TRUE(is_highlight(rgb(42, 292))) << "the list box has the focus";
    EXPECT_GT(count(52, 274, 270, 310, is_white), 40) << "showing its second item";
    EXPECT_GT(count(52, 344, 76, 384, is_white), 40) << "the ticked check box";
    // The left column ends at 310 and the right column starts at 340, so x 325 must show
    // background.
    EXPECT_TRUE(is_background(rgb(325, 250))) << "the gap between the columns";
}

// The widget screen of the real engine with the bundled data (zelvaro-shot):
// the character box shows the game's character, lit, and a drag turns it.
std::unique_ptr<image_t> widget_shot(float turn, std::string* err)
{
    // The shot runs with a temporary home directory, software GL and a dummy audio driver. The
    // run's error text is handed back through err, even when it succeeds.
    zv_test::TempDir home;
    const std::string out = home.path() + "/widgets.png";
    zv_test::ProcessResult r = zv_test::run_process(
        {ZELVARO_SHOT_EXE, "--data", ZELVARO_DATA_DIR, "--view", "widgets", "--turn", std::to_string(turn), "--out",
         out},
        home.path(), {"ZELVARO_HOME=" + home.path(), "LIBGL_ALWAYS_SOFTWARE=1", "SDL_AUDIODRIVER=dummy"}, 180);
    *err = r.err;
    // A non-zero exit gives nullptr, and the caller reports err.
    if (r.status != 0) return nullptr;
    std::filesystem::create_directories(ZELVARO_TEST_OUTPUT);
    // A copy is kept under the test output, named by the turn as a whole number, for example
    // widget_shot_90.png.
    std::filesystem::copy_file(out, std::string(ZELVARO_TEST_OUTPUT) + "/widget_shot_" + std::to_string(int(turn)) + ".png",
                               std::filesystem::copy_options::overwrite_existing);
    return image_load(out.c_str());
}

TEST(WidgetScreenInTheGame, CharacterBoxShowsTheCharacterLitAndTurnable)
{
    if (!zv_test::ensure_display()) GTEST_SKIP() << "no display";
    std::string err;
    auto front = widget_shot(0, &err);
    ASSERT_TRUE(front) << err;
    auto turned = widget_shot(90, &err);
    ASSERT_TRUE(turned) << err;
    // Reads an RGB pixel from a loaded image at three bytes per pixel along its row.
    auto pixel = [](const image_t& img, int x, int y) {
        const std::uint8_t* p = img.row(y) + x * 3;
        return rgb_t{{p[0], p[1], p[2]}};
    };
    // The box is 340 .. 600 x 40 .. 400; its inside, the frame's border of 4 left out.
    int character = 0, darkest = 255 * 3, brightest = 0, differing = 0;
    // The loop covers 344 to 596 by 44 to 396. That is the box minus its 4-unit border, so the
    // frame never counts as character.
    for (int y = 44; y < 396; ++y)
        for (int x = 344; x < 596; ++x) {
            const rgb_t p = pixel(*front, x, y);
            if (!is_background(p)) {
                ++character;
                darkest = std::min(darkest, p[0] + p[1] + p[2]);
                brightest = std::max(brightest, p[0] + p[1] + p[2]);
            }
            // Pixels are compared with a tolerance of 24, so small shading noise between the two
            // shots is not counted as turning.
            if (!near(p, pixel(*turned, x, y), 24)) ++differing;
        }
    EXPECT_GT(character, 6000) << "the character fills much of the box";
    EXPECT_GT(brightest - darkest, 200) << "lit: bright and shaded parts";
    EXPECT_GT(differing, 300) << "a drag of 45 units turns it by 90 degrees";
    EXPECT_TRUE(is_white(pixel(*front, 341, 220))) << pixel(*front, 341, 220) << ": the box's frame";
    // x 337 lies just left of the box's edge at 340.
    EXPECT_TRUE(is_background(pixel(*front, 337, 300))) << pixel(*front, 337, 300);
    EXPECT_TRUE(is_highlight(pixel(*front, 42, 282))) << pixel(*front, 42, 282) << ": the focused list box";
}

}  // namespace
