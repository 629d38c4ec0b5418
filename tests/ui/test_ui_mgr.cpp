// The user-interface manager: coordinate conversions, the focus walk, mouse
// and key routing over recording widgets, widgets deleted from inside their
// own handlers, and the cursor's bounds read back from the virtual display.
#include "ui/ui_mgr.h"

#include "config/game_config.h"
#include "platform/game_mode.h"
#include "scene/gl_caps.h"
#include "scene/gl_state.h"
#include "scene/texture_bindings.h"
#include "scene/image.h"
#include "support/tcl_harness.h"
#include "support/test_gl_context.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_log;

// A widget whose answers come from its fields and whose handler calls are logged.
struct probe : ui_widget {
    explicit probe(std::string n) : name(std::move(n)) {}
    std::string name;
    bool focusable = true;
    bool wants_mouse = false;
    int key_answer = 0;
};

void add_probe(probe* p)
{
    widget_handlers h;
    h.motion = [](ui_widget* w, int, int) { return static_cast<probe*>(w)->wants_mouse; };
    h.press = [](ui_widget* w, int, int, int) {
        g_log.push_back("press " + static_cast<probe*>(w)->name);
        return static_cast<probe*>(w)->wants_mouse;
    };
    h.release = [](ui_widget* w, int, int, int) {
        g_log.push_back("release " + static_cast<probe*>(w)->name);
        return static_cast<probe*>(w)->wants_mouse;
    };
    h.key = [](ui_widget* w, int, bool, bool, int, int) { return static_cast<probe*>(w)->key_answer; };
    h.can_focus = [](ui_widget* w) { return static_cast<probe*>(w)->focusable; };
    h.unfocus = [](ui_widget* w) { g_log.push_back("unfocus " + static_cast<probe*>(w)->name); };
    h.draw = [](ui_widget* w, bool focused) {
        g_log.push_back("draw " + static_cast<probe*>(w)->name + (focused ? "*" : ""));
    };
    add_widget(p, std::move(h));
}

std::string active_name()
{
    ui_widget* w = get_active_widget();
    return w ? static_cast<probe*>(w)->name : "none";
}

class UiManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        init_game_configuration();
        reset_mode_table();
        init_ui_manager();
        g_log.clear();
    }
    void TearDown() override
    {
        clear_widgets();
        reset_mode_table();
        init_game_configuration();
    }
    // Widgets a, b, c, ... focusable as the table says, all registered.
    std::vector<std::unique_ptr<probe>> make(const std::vector<bool>& focusable)
    {
        std::vector<std::unique_ptr<probe>> out;
        for (size_t i = 0; i < focusable.size(); ++i) {
            out.push_back(std::make_unique<probe>(std::string(1, char('a' + i))));
            out.back()->focusable = focusable[i];
            add_probe(out.back().get());
        }
        return out;
    }
};

TEST_F(UiManager, WindowPixelsAndInterfaceUnits)
{
    setparam_x_resolution(1024);
    setparam_y_resolution(768);
    struct Case {
        int sx, sy, ux, uy;
    };
    for (const Case& c : {Case{512, 384, 320, 240}, Case{0, 0, 0, 480}, Case{1023, 767, 639, 0}, Case{1, 766, 0, 1}}) {
        int x = -1, y = -1;
        screen_coords_to_ui_coords(c.sx, c.sy, &x, &y);
        EXPECT_EQ(x, c.ux) << c.sx << "," << c.sy;
        EXPECT_EQ(y, c.uy) << c.sx << "," << c.sy;
    }
    // Split-screen play keeps the 480-unit mapping; only the drawing height halves.
    ui_set_split_screen(true);
    int x = 0, y = 0;
    screen_coords_to_ui_coords(512, 384, &x, &y);
    EXPECT_EQ(y, 240);
    EXPECT_EQ(get_ui_y_resolution(), 240);
    ui_set_split_screen(false);
    EXPECT_EQ(get_ui_y_resolution(), 480);

    // Back to pixels with the single-precision factors, floored.
    for (const Case& c : {Case{512, 384, 320, 240}, Case{1024, 768, 640, 480}, Case{0, 0, 0, 0}, Case{1, 1, 1, 1}}) {
        ui_coords_to_screen_coords(c.ux, c.uy, &x, &y);
        EXPECT_EQ(x, c.sx);
        EXPECT_EQ(y, c.sy);
    }
}

TEST_F(UiManager, FocusWalkWrapsAndSkipsWidgetsThatCannotTakeIt)
{
    auto w = make({false, true, false, true, false});
    init_widget_focus();
    EXPECT_EQ(active_name(), "b");
    struct Step {
        int answer;
        const char* expected;
    };
    // 1 next (wrapping), 2 previous (wrapping), 0 stays, 7 re-focuses the same widget.
    for (const Step& s : {Step{1, "d"}, Step{1, "b"}, Step{2, "d"}, Step{2, "b"}, Step{0, "b"}, Step{7, "b"}}) {
        g_log.clear();
        static_cast<probe*>(get_active_widget())->key_answer = s.answer;
        widget_key_func('x', false, false, 0, 0);
        EXPECT_EQ(active_name(), s.expected) << s.answer;
        // Any move unfocuses the focused widget once, even when it gets focus back.
        EXPECT_EQ(g_log.size(), s.answer == 0 ? 0u : 1u);
    }
}

TEST_F(UiManager, WithNothingFocusableFocusStaysAndKeysDoNothing)
{
    auto w = make({false, false});
    init_widget_focus();
    EXPECT_EQ(active_name(), "none");
    widget_key_func('x', false, false, 0, 0);
    EXPECT_EQ(active_name(), "none");

    // A focused widget that becomes the only focusable one keeps focus on a walk.
    w[0]->focusable = true;
    init_widget_focus();
    w[0]->key_answer = 1;
    widget_key_func('x', false, false, 0, 0);
    EXPECT_EQ(active_name(), "a");
}

TEST_F(UiManager, MouseButtonsAndFocus)
{
    auto w = make({true, true});
    w[1]->wants_mouse = true;
    setparam_x_resolution(640);
    setparam_y_resolution(480);

    // Two presses without a release reach the widgets once.
    ui_event_mouse_func(1, 1, 10, 10);
    ui_event_mouse_func(1, 1, 10, 10);
    EXPECT_EQ(g_log, (std::vector<std::string>{"press a", "press b"}));
    EXPECT_EQ(active_name(), "b");

    // A press on the focused widget keeps it; a release re-takes focus (its unfocus runs).
    g_log.clear();
    ui_event_mouse_func(1, 0, 10, 10);
    EXPECT_EQ(g_log, (std::vector<std::string>{"release a", "release b", "unfocus b"}));
    ui_event_mouse_func(1, 1, 10, 10);
    EXPECT_EQ(g_log.back(), "press b");

    // Several widgets answering true take focus in turn; the last one wins.
    w[0]->wants_mouse = true;
    ui_event_mouse_func(1, 0, 10, 10);
    EXPECT_EQ(active_name(), "b");

    // Pointer motion moves focus to the widget that wants it.
    w[1]->wants_mouse = false;
    ui_event_motion_func(320, 240);
    EXPECT_EQ(active_name(), "a");
    int x = 0, y = 0;
    ui_get_mouse_position(&x, &y);
    EXPECT_EQ(x, 320);
    EXPECT_EQ(y, 240);

    // Everything is dropped while a mode change is pending.
    g_log.clear();
    set_game_mode(GAME_TYPE_SELECT);
    ASSERT_TRUE(is_mode_change_pending());
    ui_event_mouse_func(3, 1, 10, 10);
    ui_event_motion_func(5, 5);
    w[0]->key_answer = 1;
    ui_event_key_func('x', false, false, 0, 0);
    EXPECT_TRUE(g_log.empty());
    ui_get_mouse_position(&x, &y);
    EXPECT_EQ(x, 320);
    EXPECT_EQ(active_name(), "a");
}

TEST_F(UiManager, DeletedWidgetsLeaveTheListEvenFromInsideTheirHandlers)
{
    auto w = make({true, true, true});
    init_widget_focus();
    w[0].reset();  // the focused one
    EXPECT_EQ(active_name(), "none");
    g_log.clear();
    draw_widgets();
    EXPECT_EQ(g_log, (std::vector<std::string>{"draw b", "draw c"}));

    // A press handler that deletes its own widget and the next one.
    widget_handlers h;
    h.press = [&w](ui_widget*, int, int, int) {
        w[1].reset();
        w[2].reset();
        return true;
    };
    add_widget(w[1].get(), h);
    widget_mouse_func(1, 1, 0, 0);
    EXPECT_EQ(active_name(), "none");
    g_log.clear();
    draw_widgets();
    EXPECT_TRUE(g_log.empty());

    // clear_widgets calls nothing; deleting a widget afterwards is harmless.
    auto v = make({true});
    init_widget_focus();
    g_log.clear();
    clear_widgets();
    EXPECT_TRUE(g_log.empty());
    EXPECT_EQ(active_name(), "none");
    v.clear();
}

// Red of the back buffer at (x, y).
int red_at(int x, int y)
{
    unsigned char p[3] = {};
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, p);
    return p[0];
}

TEST_F(UiManager, CursorIsDrawnOnlyStrictlyInsideTheScreen)
{
    if (!zv_test::ensure_gl_context()) GTEST_SKIP() << "no GL context";
    init_opengl_extensions();
    init_gl_states();
    setparam_x_resolution(640);
    setparam_y_resolution(480);
    glViewport(0, 0, 640, 480);
    struct Case {
        int x, y;
        bool drawn;
    };
    const Case cases[] = {{0, 100, false},   {100, 0, false}, {640, 100, false},
                          {100, 480, false}, {1, 100, true},  {100, 479, true}};
    testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        ui_setup_display();
        ui_draw_cursor(c.x, c.y);
        // The square hangs right and down from the point; sample just inside it.
        const int sx = std::min(c.x + 1, 639), sy = std::max(c.y - 2, 0);
        EXPECT_EQ(red_at(sx, sy) > 200, c.drawn) << c.x << "," << c.y;
    }
    testing::internal::GetCapturedStderr();

    // Split-screen: the position over 480 units is drawn at half height.
    setparam_x_resolution(640);
    ui_set_split_screen(true);
    ui_event_motion_func(200, 480 - 300);  // interface (200, 300)
    glClear(GL_COLOR_BUFFER_BIT);
    ui_draw();
    ui_set_split_screen(false);
    // 300 units of 480 are 150 of 240, which the projection shows at pixel row 300.
    EXPECT_GT(red_at(210, 298), 200);
    EXPECT_EQ(red_at(210, 150 * 480 / 240 + 40), 0);
}

}  // namespace

namespace {

// The bundled pointer and menu decorations over the interface background, as a menu screen draws them.
TEST_F(UiManager, BundledDecorationsAndPointerFrameAMenu)
{
    if (!zv_test::ensure_gl_context()) GTEST_SKIP() << "no GL context";
    Tcl_Interp* interp = zv_test::objsys_interp();
    init_opengl_extensions();
    init_gl_states();
    register_texture_callbacks(interp);
    init_textures();
    zv_test::eval("if {![objexists :textures]} { objnew s_container : textures }");
    const std::string ui = std::string(ZELVARO_DATA_DIR) + "/textures/ui/";
    for (const char* name :
         {"mouse_cursor", "menu_bottom_left", "menu_bottom_right", "menu_top_left", "menu_top_right", "menu_title"}) {
        ASSERT_TRUE(zv_test::eval(std::string("zib_load_texture ") + name + " {" + ui + name + ".png} 0").ok) << name;
        ASSERT_TRUE(zv_test::eval(std::string("zib_bind_texture ") + name + " " + name).ok) << name;
    }
    setparam_x_resolution(640);
    setparam_y_resolution(480);
    glViewport(0, 0, 640, 480);
    glClearColor(ui_background_colour[0], ui_background_colour[1], ui_background_colour[2], 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ui_setup_display();
    testing::internal::CaptureStderr();
    ui_draw_menu_decorations(true);
    ui_event_motion_func(400, 200);  // interface (400, 280)
    ui_draw();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "every binding exists";

    auto rgb = [](int x, int y) {
        unsigned char p[3] = {};
        glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, p);
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    const std::array<int, 3> background{122, 161, 230};
    auto near_background = [&](std::array<int, 3> p) {
        return std::abs(p[0] - background[0]) <= 2 && std::abs(p[1] - background[1]) <= 2 &&
               std::abs(p[2] - background[2]) <= 2;
    };
    // The corners are covered, the centre where widgets go is not.
    for (auto [x, y] : {std::pair{3, 3}, {636, 3}, {3, 476}, {636, 476}})
        EXPECT_FALSE(near_background(rgb(x, y))) << x << "," << y;
    for (auto [x, y] : {std::pair{320, 240}, {200, 150}, {440, 330}, {150, 240}, {490, 240}})
        EXPECT_TRUE(near_background(rgb(x, y))) << x << "," << y;
    // The banner at the top centre, and the pointer's tip at the pointer.
    EXPECT_FALSE(near_background(rgb(320, 420)));
    EXPECT_GE(rgb(403, 270)[0], 240) << "the pointer's white body below its tip";
    EXPECT_LT(rgb(400, 279)[2], 150) << "its dark outline at the tip";
    EXPECT_TRUE(near_background(rgb(398, 278)));
    EXPECT_TRUE(near_background(rgb(403, 283)));

    // Kept for a look at the frame.
    auto img = image_create(640, 480, 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, 640, 480, GL_RGB, GL_UNSIGNED_BYTE, img->data.data());
    std::filesystem::create_directories(ZELVARO_TEST_OUTPUT);
    WritePNG((std::string(ZELVARO_TEST_OUTPUT) + "/menu_decorations.png").c_str(), *img);
    reset_texture_bindings();
}

}  // namespace
