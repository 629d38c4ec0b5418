// The widgets' behaviour without a display: events go through the ui
// manager's dispatch, drawing is recorded by a fake painter with a
// fixed-advance font, time comes from a fake clock.
#include "widget_fakes.h"

#include "config/game_state.h"
#include "support/tcl_harness.h"
#include "ui/button.h"
#include "ui/characterbox.h"
#include "ui/checkbox.h"
#include "ui/console.h"
#include "ui/keybox.h"
#include "ui/listbox.h"
#include "ui/slider.h"
#include "ui/ssbutton.h"
#include "ui/textarea.h"
#include "ui/textbox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace widget_test;

// A focusable stand-in before and after the widget under test, so a key's
// answer shows as where the focus goes: stays (0), next (1) or previous (2).
struct neighbour : ui_widget {};

// Only can_focus is set. A neighbour takes the focus but has no other handler, so a key aimed at a
// widget can only show up as a focus move.
void register_neighbour(neighbour* n)
{
    widget_handlers h;
    h.can_focus = [](ui_widget*) { return true; };
    add_widget(n, std::move(h));
}

class Widgets : public ::testing::Test {
protected:
    // The fake painter and clock come from here. Tests reset ui.painter.ops or call
    // ui.painter.redraw() to read back what was drawn.
    fake_ui ui;
    neighbour before, after;
    // The after neighbour is registered on the first key_result. Widgets a test creates in its
    // body are already registered by then, so after follows them in the focus order.
    bool after_registered = false;

    void SetUp() override { register_neighbour(&before); }

    // Where the focus goes when w, focused, gets the key: 0 stays, 1 next, 2 previous.
    int key_result(ui_widget* w, int key, bool release = false)
    {
        if (!after_registered) register_neighbour(&after);
        after_registered = true;
        EXPECT_TRUE(set_widget_focus(w));
        // is_special(key) supplies the flag that the dispatch uses to tell special keys from
        // characters.
        widget_key_func(key, is_special(key), release, 0, 0);
        ui_widget* now = get_active_widget();
        if (now == w) return 0;
        if (now == &after) return 1;
        if (now == &before) return 2;
        return -1;
    }
    // Presses (and releases) a key on the focused widget w.
    void press(ui_widget* w, int key)
    {
        set_widget_focus(w);
        widget_key_func(key, is_special(key), false, 0, 0);
        widget_key_func(key, is_special(key), true, 0, 0);
    }
};

// ---- flags ----

TEST_F(Widgets, StartInvisibleAndInactiveAndVisibleCarriesActive)
{
    auto b = button_create(10, 10, 100, 30, "button_label", "Go");
    EXPECT_FALSE(button_is_visible(b.get()));
    EXPECT_FALSE(button_is_active(b.get()));
    EXPECT_TRUE(button_is_enabled(b.get()));
    // Widgets start invisible, so the painter records nothing until a widget is shown.
    EXPECT_TRUE(ui.painter.redraw().empty()) << "a screen that forgets to show a widget sees nothing";
    init_widget_focus();
    // The inactive button cannot take the focus, so initial focus goes to the before neighbour.
    EXPECT_EQ(get_active_widget(), &before);

    button_set_visible(b.get(), true);
    EXPECT_TRUE(button_is_active(b.get()));
    button_set_active(b.get(), false);
    EXPECT_FALSE(button_is_visible(b.get())) << "deactivating hides";
    button_set_active(b.get(), true);
    EXPECT_FALSE(button_is_visible(b.get())) << "activating does not show";
}

// ---- deletion ----

TEST_F(Widgets, DeletedWidgetsAndTheirInnerButtonsAreNeverReachedAgain)
{
    auto lb = listbox_create(10, 10, 200, 44, "listbox_item", 3, listbox_default_list_elem_to_string_func({"a", "b", "c"}));
    auto ta = textarea_create(10, 100, 200, 100, "font", "some words");
    auto ssb = ssbutton_create(300, 10, 40, 40, 2);
    for (widget_base* w : std::initializer_list<widget_base*>{lb.get(), ta.get(), ssb.get()}) widget_set_visible(w, true);
    init_widget_focus();
    set_widget_focus(lb.get());
    lb.reset();
    ta.reset();
    ssb.reset();
    EXPECT_TRUE(ui.painter.redraw().empty()) << "nothing of them is drawn, arrows included";
    // The list box spanned 10 to 210, so its arrows sat from x 183. A click there must reach no
    // freed button.
    click(195, 30);  // where the arrows were
    tap(KEY_DOWN);
    widget_motion_func(100, 50);
    // The list box held the focus when it was deleted. No other widget takes it back, even after
    // the key and the motion.
    EXPECT_EQ(get_active_widget(), nullptr) << "the focus went with the focused list box";
}

TEST_F(Widgets, ButtonDeletedFromItsOwnClickCallback)
{
    std::unique_ptr<button_t> b = button_create(10, 10, 100, 30, "button_label", "Quit");
    button_set_visible(b.get(), true);
    int clicks = 0;
    button_set_click_event_cb(
        b.get(),
        [&](button_t*, void*) {
            ++clicks;
            // The widget is destroyed from inside its own dispatch. The test checks that the click
            // path survives that, and that a later click finds nothing.
            b.reset();
        },
        nullptr);
    click(50, 20);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(b, nullptr);
    click(50, 20);
    EXPECT_EQ(clicks, 1);
}

// ---- button ----

TEST_F(Widgets, ButtonClicksOnlyForPressAndReleaseInsideWhileEnabled)
{
    auto b = button_create(100, 100, 100, 40, "button_label", "Play");
    button_set_visible(b.get(), true);
    int clicks = 0;
    void* seen = nullptr;
    int user = 7;
    button_set_click_event_cb(
        b.get(),
        [&](button_t*, void* u) {
            ++clicks;
            seen = u;
        },
        &user);
    click(150, 120);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(seen, &user);
    // A press inside followed by a release outside clicks nothing, and it must clear the pressed
    // state.
    widget_mouse_func(1, 1, 150, 120);
    widget_mouse_func(1, 0, 300, 300);  // released outside
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(b->pressed);
    // Only button 1 clicks; button 3 is ignored.
    widget_mouse_func(3, 1, 150, 120);  // right button
    widget_mouse_func(3, 0, 150, 120);
    EXPECT_EQ(clicks, 1);

    // Return clicks, but keeps the focus on the button.
    EXPECT_EQ(key_result(b.get(), KEY_RETURN), 0);
    EXPECT_EQ(clicks, 2) << "Return clicks";

    button_set_enabled(b.get(), false);
    click(150, 120);
    // button_simulate_mouse_click obeys the same rules as a real click. It does nothing while the
    // button is disabled or inactive.
    button_simulate_mouse_click(b.get());
    EXPECT_EQ(clicks, 2);
    button_set_enabled(b.get(), true);
    button_simulate_mouse_click(b.get());
    EXPECT_EQ(clicks, 3);
    button_set_active(b.get(), false);
    button_simulate_mouse_click(b.get());
    EXPECT_EQ(clicks, 3);
}

TEST_F(Widgets, ButtonKeysMoveTheFocus)
{
    auto b = button_create(100, 100, 100, 40, "button_label", "Play");
    button_set_visible(b.get(), true);
    struct Case {
        int key;
        bool release;
        int result;
    } cases[] = {{KEY_UP, false, 2},  {KEY_LEFT, false, 2}, {KEY_DOWN, false, 1}, {KEY_RIGHT, false, 1},
                 {KEY_TAB, false, 1}, {KEY_UP, true, 0},    {KEY_TAB, true, 0},   {'x', false, 0}};
    for (const Case& c : cases) {
        // highlighted is set before each key, so the check below can show that moving the focus
        // away clears it.
        b->highlighted = true;
        EXPECT_EQ(key_result(b.get(), c.key, c.release), c.result) << c.key << (c.release ? " up" : " down");
        if (c.result != 0) {
            EXPECT_FALSE(b->highlighted) << c.key;
        }
    }
    button_set_enabled(b.get(), false);
    // Even a key that a focused button would keep, such as 'x', passes the focus on when the
    // button is disabled.
    EXPECT_EQ(key_result(b.get(), 'x'), 1) << "a disabled button passes the focus on";
}

TEST_F(Widgets, ButtonHoverHighlightsAndTakesFocusUnlessNotFocusable)
{
    auto b = button_create(100, 100, 100, 40, "button_label", "Play");
    button_set_visible(b.get(), true);
    widget_motion_func(150, 120);
    EXPECT_TRUE(b->highlighted);
    EXPECT_EQ(get_active_widget(), b.get());
    widget_motion_func(10, 10);
    EXPECT_FALSE(b->highlighted);
    set_widget_focus(&before);
    // A button that cannot take focus still lights under the pointer, but the focus stays on
    // before.
    button_set_focusable(b.get(), false);
    widget_motion_func(150, 120);
    EXPECT_TRUE(b->highlighted);
    EXPECT_EQ(get_active_widget(), &before);
}

// Which image and label font the button shows, over its state and what is set.
TEST_F(Widgets, ButtonDrawChoiceWithEveryFallback)
{
    // The bits are N normal, H hilit, C clicked and D disabled images, plus HF and DF for the
    // hilit and disabled fonts. A pressed button prefers clicked, then hilit, then normal. Focus
    // or highlight prefers hilit. A disabled button uses disabled or normal and never hilit.
    // Missing images fall back to no image, and missing fonts fall back to the plain font.
    enum : unsigned { N = 1, H = 2, C = 4, D = 8, HF = 16, DF = 32 };  // what is set
    struct Case {
        bool enabled, pressed, focused, highlighted;
        unsigned set;
        const char* image;  // "" for none
        const char* font;
    } cases[] = {
        {true, true, false, false, N | H | C | HF, "clicked", "hilit_font"},
        {true, true, false, false, N | H | HF, "hilit", "hilit_font"},
        {true, true, false, false, N, "normal", "font"},
        {true, true, false, false, 0, "", "font"},
        {true, false, true, false, N | H | C | HF, "hilit", "hilit_font"},
        {true, false, false, true, N | H | HF, "hilit", "hilit_font"},
        {true, false, true, false, N | C, "normal", "font"},
        {true, false, false, false, N | H | C | D | HF | DF, "normal", "font"},
        {true, false, false, false, H | C, "", "font"},
        {false, false, false, false, N | D | DF, "disabled", "disabled_font"},
        {false, false, true, true, N | H | DF, "normal", "disabled_font"},
        {false, false, false, false, N | HF, "normal", "font"},
        {false, false, false, false, H, "", "font"},
    };
    for (const Case& c : cases) {
        auto b = button_create(0, 0, 100, 40, "font", "Label");
        button_set_visible(b.get(), true);
        const ui_colour white;
        if (c.set & N) button_set_image(b.get(), "normal", 0, 0, 1, 1, white);
        if (c.set & H) button_set_hilit_image(b.get(), "hilit", 0, 0, 1, 1, white);
        if (c.set & C) button_set_clicked_image(b.get(), "clicked", 0, 0, 1, 1, white);
        if (c.set & D) button_set_disabled_image(b.get(), "disabled", 0, 0, 1, 1, white);
        if (c.set & HF) button_set_hilit_font_binding(b.get(), "hilit_font");
        if (c.set & DF) button_set_disabled_font_binding(b.get(), "disabled_font");
        button_set_enabled(b.get(), c.enabled);
        b->pressed = c.pressed;
        b->highlighted = c.highlighted;
        // The recorded ops are cleared, so only this one button_draw is inspected.
        ui.painter.ops.clear();
        button_draw(b.get(), c.focused);
        const auto images = ui.painter.of(shape::image);
        const auto texts = ui.painter.of(shape::text);
        const std::string where = std::string(c.image) + "/" + c.font;
        if (*c.image) {
            ASSERT_EQ(images.size(), 1u) << where;
            EXPECT_EQ(images[0].name, c.image) << where;
        } else {
            EXPECT_TRUE(images.empty()) << where;
        }
        ASSERT_EQ(texts.size(), 1u) << where;
        EXPECT_EQ(texts[0].name, c.font) << where;
    }
}

TEST_F(Widgets, ButtonGeometryBorderAndCentredLabel)
{
    auto b = button_create(100, 200, 120, 40, "font", "Play");
    button_set_visible(b.get(), true);
    button_set_border_width(b.get(), 4);
    button_set_image(b.get(), "pic", 0.25f, 0.5f, 0.75f, 1, {1, 0, 0, 1});
    ui.painter.ops.clear();
    button_draw(b.get(), true);
    const auto& ops = ui.painter.ops;
    // The ops are, in order, the frame rectangle, the image and the label.
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_EQ(ops[0].kind, shape::rect);
    EXPECT_FLOAT_EQ(ops[0].colour.g, 0.89f) << "the frame is the highlight colour when focused";
    // The image is inset by the border of 4, so x0 = 104 and y1 = 200 + 40 - 4 = 236. It keeps the
    // given texture coordinates.
    EXPECT_FLOAT_EQ(ops[1].x0, 104);
    EXPECT_FLOAT_EQ(ops[1].y1, 236);
    EXPECT_FLOAT_EQ(ops[1].s0, 0.25f);
    EXPECT_FLOAT_EQ(ops[1].t1, 1);
    // Four characters of 10: left edge at 100 + (120 - 40) / 2; baseline 200 + 20 - 6 + 2.
    EXPECT_FLOAT_EQ(ops[2].x0, 140);
    EXPECT_FLOAT_EQ(ops[2].y0, 216);
    ui.painter.ops.clear();
    button_draw(b.get(), false);
    EXPECT_FLOAT_EQ(ui.painter.ops[0].colour.b, 1) << "the foreground colour otherwise";
}

TEST_F(Widgets, MissingTextureAndFontAreReportedOncePerKind)
{
    // The painter is told that this texture and this font do not exist. Two buttons use them over
    // two redraws, yet each warning may appear at most once.
    ui.painter.missing_textures = {"nothing_here"};
    ui.painter.missing_fonts = {"no_font"};
    auto a = button_create(0, 0, 100, 40, "no_font", "A");
    auto b = button_create(0, 50, 100, 40, "no_font", "B");
    for (button_t* x : {a.get(), b.get()}) {
        button_set_visible(x, true);
        button_set_image(x, "nothing_here", 0, 0, 1, 1, {});
    }
    testing::internal::CaptureStderr();
    ui.painter.redraw();
    ui.painter.redraw();
    const std::string err = testing::internal::GetCapturedStderr();
    auto count = [&](const std::string& what) {
        size_t n = 0;
        for (size_t at = err.find(what); at != std::string::npos; at = err.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_LE(count("Couldnt get texture object for binding nothing_here"), 1u) << err;
    EXPECT_LE(count("Couldn't get font object for binding no_font"), 1u) << err;
    // A label whose font is missing draws no text.
    EXPECT_TRUE(ui.painter.of(shape::text).empty());
}

// ---- multi-state button ----

TEST_F(Widgets, MultiStateButtonCyclesThroughItsStatesOnClicks)
{
    auto ssb = ssbutton_create(10, 10, 40, 40, 3);
    for (int s = 0; s < 3; ++s)
        ssbutton_set_state_image(ssb.get(), s, ("state" + std::to_string(s)).c_str(), 0, 0, 1, 1, {});
    ssbutton_set_visible(ssb.get(), true);
    int changes = 0;
    ssbutton_set_state_change_event_cb(ssb.get(), [&](ssbutton_t*, void*) { ++changes; }, nullptr);
    std::vector<int> seen{ssbutton_get_state(ssb.get())};
    std::vector<std::string> drawn;
    for (int i = 0; i < 3; ++i) {
        ui.painter.redraw();
        drawn.push_back(ui.painter.of(shape::image).at(0).name);
        click(30, 30);
        seen.push_back(ssbutton_get_state(ssb.get()));
    }
    // Three clicks step the state 0, 1, 2 and wrap back to 0. The callback fires once per click,
    // and the image drawn before each click matches the state.
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 0}));
    EXPECT_EQ(drawn, (std::vector<std::string>{"state0", "state1", "state2"}));
    EXPECT_EQ(changes, 3);
    ssbutton_set_state(ssb.get(), 7);
    // A state outside 0 to 2 is ignored, and the state stays at 0.
    EXPECT_EQ(ssbutton_get_state(ssb.get()), 0) << "out of range is ignored";

    ssbutton_set_enabled(ssb.get(), false);
    click(30, 30);
    EXPECT_EQ(ssbutton_get_state(ssb.get()), 0);
    ui.painter.redraw();
    // A disabled button ignores clicks and draws its state image at 0.6 alpha.
    EXPECT_FLOAT_EQ(ui.painter.of(shape::image).at(0).colour.a, 0.6f) << "disabled: the state image faded";
    ssbutton_set_position(ssb.get(), 200, 200);
    EXPECT_FLOAT_EQ(ssb->inner->x, 200) << "the inner button follows";
}

// ---- check box ----

TEST_F(Widgets, CheckBoxTogglesByClickAndKeysAndSettingIsSilent)
{
    auto cb = checkbox_create(10, 10, 32, 32);
    checkbox_set_visible(cb.get(), true);
    int calls = 0;
    checkbox_set_item_change_event_cb(cb.get(), [&](checkbox_t*, void*) { ++calls; }, nullptr);
    click(20, 20);
    // The click toggles the box on and counts as the first of the four callbacks.
    EXPECT_TRUE(checkbox_get_current_value(cb.get()));
    for (int key : {KEY_SPACE, KEY_LEFT, KEY_RIGHT}) {
        const bool was = checkbox_get_current_value(cb.get());
        EXPECT_EQ(key_result(cb.get(), key), 0);
        EXPECT_NE(checkbox_get_current_value(cb.get()), was) << key;
        // The press toggles the value; the release of the same key must not toggle it back.
        EXPECT_EQ(key_result(cb.get(), key, true), 0) << "the release does not toggle back";
        EXPECT_NE(checkbox_get_current_value(cb.get()), was) << key;
    }
    EXPECT_EQ(calls, 4);
    checkbox_set_current_value(cb.get(), true);
    // Setting the value directly does not call the callback.
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(key_result(cb.get(), KEY_UP), 2);
    EXPECT_EQ(key_result(cb.get(), KEY_DOWN), 1);
    EXPECT_EQ(key_result(cb.get(), KEY_TAB), 1);
    // Tab moves the focus on its press. Its release stays, so one Tab never skips two widgets.
    EXPECT_EQ(key_result(cb.get(), KEY_TAB, true), 0) << "a release never moves the focus twice";

    // The focus is moved away first, so the disabled box draws unselected. The tick still shows,
    // because the value is true.
    set_widget_focus(&before);
    checkbox_set_enabled(cb.get(), false);
    click(20, 20);
    EXPECT_EQ(calls, 4);
    ui.painter.redraw();
    const auto images = ui.painter.of(shape::image);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].name, "checkbox_box");
    EXPECT_EQ(images[1].name, "checkbox_check");
    EXPECT_FLOAT_EQ(images[0].colour.a, 0.5f);
    checkbox_set_enabled(cb.get(), true);
    set_widget_focus(cb.get());
    ui.painter.redraw();
    EXPECT_EQ(ui.painter.of(shape::image).at(0).name, "checkbox_box_sel");
}

// ---- slider ----

TEST_F(Widgets, SliderKeysStepByATenthAndStayInRange)
{
    // The step is a tenth of the range, truncated but at least 1, and the result is clamped. For 0
    // to 128 the step is 12: 120 goes to 128 and 128 goes to 116. For 0 to 5 the step is still 1.
    // An empty range of 3 to 3 cannot move.
    struct Case {
        int min, max, value, key, expected;
    } cases[] = {
        {0, 128, 120, KEY_RIGHT, 128}, {0, 128, 120, KEY_LEFT, 108}, {0, 128, 128, KEY_LEFT, 116},
        {0, 128, 0, KEY_LEFT, 0},      {0, 10, 5, KEY_RIGHT, 6},     {0, 5, 2, KEY_RIGHT, 3},
        {0, 127, 127, KEY_RIGHT, 127}, {3, 3, 3, KEY_RIGHT, 3},
    };
    for (const Case& c : cases) {
        auto s = slider_create(10, 10, 200, 20, c.value, c.min, c.max);
        slider_set_visible(s.get(), true);
        EXPECT_EQ(key_result(s.get(), c.key), 0);
        // The release must not step again.
        EXPECT_EQ(key_result(s.get(), c.key, true), 0);
        EXPECT_EQ(slider_get_value(s.get()), c.expected) << c.min << ".." << c.max << " at " << c.value;
    }
}

TEST_F(Widgets, SliderDragMapsThePointerAndOnlyTabAndReturnConfirm)
{
    // x 100, width 260, height 20: the knob travels 200 units from x + 1.5h = 130.
    auto s = slider_create(100, 50, 260, 20, 0, 0, 100);
    slider_set_visible(s.get(), true);
    int confirms = 0;
    slider_set_item_change_event_cb(s.get(), [&](slider_t*, void*) { ++confirms; }, nullptr);
    // The knob is as wide as the slider is high, 20, and centred on 130 at value 0. x 125
    // therefore presses it.
    widget_mouse_func(1, 1, 125, 60);  // on the knob (120 .. 140)
    ASSERT_TRUE(s->dragging);
    struct Step {
        int x, value;
    } steps[] = {{130, 0}, {230, 50}, {231, 50}, {233, 51}, {329, 99}, {330, 100}, {600, 100}, {0, 0}};
    for (const Step& st : steps) {
        widget_motion_func(st.x, 60);
        EXPECT_EQ(slider_get_value(s.get()), st.value) << st.x;
    }
    // Releasing at x 0 leaves the value 0 from the last motion and ends the drag.
    widget_mouse_func(1, 0, 0, 60);
    EXPECT_FALSE(s->dragging);
    widget_motion_func(300, 60);
    EXPECT_EQ(slider_get_value(s.get()), 0) << "no drag after the release";

    // Clicks beside the knob step; the knob is at 120 .. 140 for value 0.
    click(300, 60);
    EXPECT_EQ(slider_get_value(s.get()), 10);
    click(105, 60);
    EXPECT_EQ(slider_get_value(s.get()), 0);
    EXPECT_EQ(key_result(s.get(), KEY_RIGHT), 0);
    EXPECT_EQ(confirms, 0) << "arrows and dragging leave the callback to Tab and Return";
    // Return and Tab both confirm and move the focus on, giving the two callbacks. The release of
    // Tab does neither.
    EXPECT_EQ(key_result(s.get(), KEY_RETURN), 1);
    EXPECT_EQ(key_result(s.get(), KEY_TAB), 1);
    EXPECT_EQ(key_result(s.get(), KEY_TAB, true), 0);
    EXPECT_EQ(confirms, 2);
    EXPECT_EQ(key_result(s.get(), KEY_UP), 2);
    EXPECT_EQ(key_result(s.get(), KEY_DOWN), 1);
}

TEST_F(Widgets, SliderWithoutRangeOrRoomKeepsItsKnobAtTheStart)
{
    struct Case {
        float width;
        int min, max, value;
    } cases[] = {{200, 5, 5, 5}, {60, 0, 100, 40}, {50, 0, 100, 40}};
    for (const Case& c : cases) {
        auto s = slider_create(100, 50, c.width, 20, c.value, c.min, c.max);
        slider_set_visible(s.get(), true);
        ui.painter.redraw();
        const auto images = ui.painter.of(shape::image);
        ASSERT_EQ(images.size(), 4u);
        EXPECT_FLOAT_EQ(images[3].x0, 120) << c.width;
        EXPECT_TRUE(std::isfinite(images[3].x1));
        widget_mouse_func(1, 1, 125, 60);
        widget_motion_func(130, 60);
        widget_motion_func(140, 60);
        widget_mouse_func(1, 0, 140, 60);
        EXPECT_EQ(slider_get_value(s.get()), c.value) << c.width;
    }
}

TEST_F(Widgets, SliderDrawsFadedWhileInvisibleAndItsPiecesWhereTheGeometrySays)
{
    auto s = slider_create(100, 50, 260, 20, 50, 0, 100);
    // This slider was never shown. It is still drawn, with every piece at 0.5 alpha.
    ui.painter.redraw();
    auto images = ui.painter.of(shape::image);
    ASSERT_EQ(images.size(), 4u) << "visible plays the part of enabled: still drawn";
    for (const painted& p : images) EXPECT_FLOAT_EQ(p.colour.a, 0.5f);
    EXPECT_EQ(images[0].name, "slider_bar");
    // The bar runs from x + h = 120 to x + width - h = 340, and the end cap starts at 340.
    EXPECT_FLOAT_EQ(images[0].x0, 120);
    EXPECT_FLOAT_EQ(images[0].x1, 340);
    EXPECT_EQ(images[1].name, "slider_start");
    EXPECT_EQ(images[2].name, "slider_end");
    EXPECT_FLOAT_EQ(images[2].x0, 340);
    EXPECT_EQ(images[3].name, "slider_knob");
    // At value 50 the knob's left edge is 120 + 50 / 100 * 200 = 220.
    EXPECT_FLOAT_EQ(images[3].x0, 220);
    click(300, 60);
    EXPECT_EQ(slider_get_value(s.get()), 50) << "an invisible slider takes no input";
    slider_set_visible(s.get(), true);
    set_widget_focus(s.get());
    ui.painter.redraw();
    images = ui.painter.of(shape::image);
    EXPECT_EQ(images[3].name, "slider_knob_sel");
    EXPECT_FLOAT_EQ(images[3].colour.a, 1);
}

// ---- list box ----

TEST_F(Widgets, ListBoxArrowsAtTheHeadAndTheTail)
{
    auto lb = listbox_create(100, 100, 236, 44, "listbox_item", 3,
                             listbox_default_list_elem_to_string_func({"Sunny", "Cloudy", "Night"}));
    listbox_set_visible(lb.get(), true);
    int changes = 0;
    listbox_set_item_change_event_cb(lb.get(), [&](listbox_t*, void*) { ++changes; }, nullptr);
    button_t* up = lb->up_button.get();
    button_t* down = lb->down_button.get();
    EXPECT_EQ(listbox_get_current_item(lb.get()), 0);
    EXPECT_FALSE(up->enabled);
    EXPECT_TRUE(down->enabled);
    // Arrows 27 x 15 at the right end, 4 apart around the middle.
    EXPECT_FLOAT_EQ(up->x, 100 + 236 - 27);
    EXPECT_FLOAT_EQ(up->y, 124);
    EXPECT_FLOAT_EQ(down->y, 120 - 15);
    EXPECT_FLOAT_EQ(up->width, 27);
    EXPECT_FLOAT_EQ(up->height, 15);

    // A Down press moves to the next item and lights the down arrow. The release unlights it.
    EXPECT_EQ(key_result(lb.get(), KEY_DOWN), 0);
    EXPECT_TRUE(down->highlighted);
    EXPECT_EQ(key_result(lb.get(), KEY_DOWN, true), 0);
    EXPECT_FALSE(down->highlighted);
    EXPECT_EQ(listbox_get_current_item(lb.get()), 1);
    EXPECT_TRUE(up->enabled);
    // The offsets of 10 and 7 land inside the 27 by 15 arrow.
    click(static_cast<int>(down->x) + 10, static_cast<int>(down->y) + 7);
    EXPECT_EQ(listbox_get_current_item(lb.get()), 2);
    EXPECT_FALSE(down->enabled);
    EXPECT_EQ(changes, 2);

    // Down on the tail: nothing moves, but the arrow stays lit until the release.
    EXPECT_EQ(key_result(lb.get(), KEY_DOWN), 0);
    EXPECT_EQ(listbox_get_current_item(lb.get()), 2);
    EXPECT_TRUE(down->highlighted);
    EXPECT_EQ(changes, 2);
    key_result(lb.get(), KEY_DOWN, true);
    EXPECT_FALSE(down->highlighted);
    click(static_cast<int>(down->x) + 10, static_cast<int>(down->y) + 7);
    EXPECT_EQ(changes, 2) << "a disabled arrow does not click";

    // Starting from item 2, two Up presses reach the head. The third changes nothing, so the
    // change count rises only to 4.
    press(lb.get(), KEY_UP);
    press(lb.get(), KEY_UP);
    press(lb.get(), KEY_UP);
    EXPECT_EQ(listbox_get_current_item(lb.get()), 0);
    EXPECT_EQ(changes, 4);
    // Left, Right and Return are not list keys, so they move the focus.
    EXPECT_EQ(key_result(lb.get(), KEY_RIGHT), 1);
    EXPECT_EQ(key_result(lb.get(), KEY_LEFT), 2);
    EXPECT_EQ(key_result(lb.get(), KEY_RETURN), 1);
}

TEST_F(Widgets, ListBoxDrawsItsItemClippedAndFadesWhenDisabled)
{
    auto lb = listbox_create(100, 100, 236, 44, "listbox_item", 2,
                             [](int i) { return std::string(i == 0 ? "Easy" : "Hard"); });
    listbox_set_visible(lb.get(), true);
    listbox_set_current_item(lb.get(), 1);
    set_widget_focus(lb.get());
    ui.painter.redraw();
    auto rects = ui.painter.of(shape::rect);
    ASSERT_GE(rects.size(), 2u);
    // The frame stops 36 short of the right edge, at 300. The field is inset by 4 to 104, and the
    // text starts at 112.
    EXPECT_FLOAT_EQ(rects[0].x1, 100 + 236 - 36) << "the frame leaves room for the arrows";
    EXPECT_FLOAT_EQ(rects[0].colour.g, 0.89f);
    EXPECT_FLOAT_EQ(rects[1].x0, 104);
    auto texts = ui.painter.of(shape::text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "Hard");
    EXPECT_FLOAT_EQ(texts[0].x0, 112);
    ASSERT_EQ(ui.painter.of(shape::clip).size(), 1u);
    // The text is clipped 4 inside the frame's right edge, at 300 - 4 = 296.
    EXPECT_FLOAT_EQ(ui.painter.of(shape::clip)[0].x1, 296);

    listbox_set_enabled(lb.get(), false);
    // Disabling the list box disables both arrows too.
    EXPECT_FALSE(lb->up_button->enabled);
    EXPECT_FALSE(lb->down_button->enabled);
    ui.painter.redraw();
    rects = ui.painter.of(shape::rect);
    EXPECT_FLOAT_EQ(rects[0].colour.a, 0.5f);
    EXPECT_FLOAT_EQ(rects[0].colour.g, 1);
    EXPECT_TRUE(ui.painter.of(shape::text).empty());
    // A disabled list box ignores Down for its items and passes the focus on. The current item
    // stays 1.
    EXPECT_EQ(key_result(lb.get(), KEY_DOWN), 1) << "a disabled list box passes the focus on";
    EXPECT_EQ(listbox_get_current_item(lb.get()), 1);

    // An empty list has no current item, -1. Enabling the box again leaves both arrows disabled
    // and draws no text.
    listbox_set_item_list(lb.get(), 0, {});
    EXPECT_EQ(listbox_get_current_item(lb.get()), -1);
    listbox_set_enabled(lb.get(), true);
    EXPECT_FALSE(lb->up_button->enabled);
    EXPECT_FALSE(lb->down_button->enabled);
    ui.painter.redraw();
    EXPECT_TRUE(ui.painter.of(shape::text).empty());
}

// ---- text box ----

// Letters, digits, Backspace and Delete, as the new-player screen admits them.
bool name_filter(textbox_t*, int key, void*)
{
    // Returning true lets the key through to the text box. Space and punctuation are refused.
    return (key >= 'a' && key <= 'z') || (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9') ||
           key == KEY_BACKSPACE || key == KEY_DELETE;
}

TEST_F(Widgets, TextBoxEditsWithinItsLimitThroughTheFilter)
{
    auto tb = textbox_create(10, 10, 200, 40, "font", "abcdefgh", 8);
    textbox_set_visible(tb.get(), true);
    int changes = 0;
    textbox_set_item_change_event_cb(tb.get(), [&](textbox_t*, void*) { ++changes; }, nullptr);
    textbox_set_keystroke_event_cb(tb.get(), name_filter, nullptr);
    set_widget_focus(tb.get());
    struct Step {
        int key;
        const char* text;
    } steps[] = {
        {'x', "abcdefgh"},  // full, cursor at the end: nothing
        {KEY_LEFT, "abcdefgh"},   {KEY_LEFT, "abcdefgh"}, {'x', "abcdefxg"},  // typed before the last: the last drops
        {'!', "abcdefxg"},  // rejected by the filter
        {' ', "abcdefxg"},        {KEY_BACKSPACE, "abcdefg"}, {KEY_RIGHT, "abcdefg"},
        {KEY_DELETE, "abcdef"},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(key_result(tb.get(), s.key), 0) << s.key;
        key_result(tb.get(), s.key, true);
        EXPECT_STREQ(textbox_get_current_item(tb.get()), s.text) << s.key;
    }
    // Seven of the nine presses count: every one except '!' and ' '. That includes the arrows and
    // the first 'x', which changed nothing.
    EXPECT_EQ(changes, 7) << "every accepted key press; rejected ones and releases do not count";
    EXPECT_EQ(key_result(tb.get(), KEY_UP), 2);
    // KEY_UP takes the focus away, and losing the focus fires the callback once more.
    EXPECT_EQ(changes, 8) << "losing the focus tells the owner";
    EXPECT_EQ(key_result(tb.get(), KEY_DOWN), 1);
    EXPECT_EQ(key_result(tb.get(), KEY_TAB), 1);
    EXPECT_EQ(key_result(tb.get(), KEY_RETURN), 1);
    EXPECT_EQ(key_result(tb.get(), KEY_RETURN, true), 0);
    textbox_set_current_item(tb.get(), "toolongtext");
    // Text longer than the limit of 8 is refused as a whole rather than cut, so "abcdef" remains.
    EXPECT_STREQ(textbox_get_current_item(tb.get()), "abcdef");
}

TEST_F(Widgets, TextBoxDrawsItsCursorWhenFocused)
{
    auto tb = textbox_create(10, 10, 200, 40, "font", "abc", 8);
    textbox_set_visible(tb.get(), true);
    ui.painter.redraw();
    // An unfocused text box draws no cursor rectangle.
    EXPECT_EQ(ui.painter.of(shape::rect).size(), 2u) << "frame and field, no cursor";
    set_widget_focus(tb.get());
    press(tb.get(), KEY_LEFT);
    ui.painter.redraw();
    const auto rects = ui.painter.of(shape::rect);
    ASSERT_EQ(rects.size(), 3u);
    EXPECT_FLOAT_EQ(rects[0].colour.g, 0.89f);
    // Two characters before the cursor: 10 + 4 + 8 + 20.
    EXPECT_FLOAT_EQ(rects[2].x0, 42);
    // The cursor is 2 wide and spans the box's full height of 40.
    EXPECT_FLOAT_EQ(rects[2].x1 - rects[2].x0, 2);
    EXPECT_FLOAT_EQ(rects[2].y1 - rects[2].y0, 40);
    const auto texts = ui.painter.of(shape::text);
    ASSERT_EQ(texts.size(), 1u);
    // The text starts 12 into the box, at 10 + 12 = 22.
    EXPECT_FLOAT_EQ(texts[0].x0, 22);
    EXPECT_FLOAT_EQ(texts[0].y0, 10 + 20 - 6 + 2);
    textbox_set_enabled(tb.get(), false);
    ui.painter.redraw();
    // Disabled, both the text and the frame are drawn at 0.5 alpha.
    EXPECT_FLOAT_EQ(ui.painter.of(shape::text).at(0).alpha, 0.5f);
    EXPECT_FLOAT_EQ(ui.painter.of(shape::rect).at(0).colour.a, 0.5f);
}

// ---- text area ----

TEST_F(Widgets, TextAreaWrapsAtSpacesOnly)
{
    // Width 156: a region of 156 - 16 - 36 = 104 units, ten characters of 10.
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"abcde fghij", {"abcde", "fghij"}},  // eleven characters do not fit
        {"abcd efghi", {"abcd efghi"}},       // exactly ten do
        {"abcdefghijklmno pq", {"abcdefghijklmno", "pq"}},
        {"ab abcdefghijklmno pq", {"ab", "abcdefghijklmno", "pq"}},
        {"one\ntwo three", {"one\ntwo", "three"}},
        {"a  b", {"a b"}},
    };
    for (const Case& c : cases) {
        auto ta = textarea_create(0, 0, 156, 100, "font", c.text);
        EXPECT_EQ(textarea_get_lines(ta.get()), c.lines) << c.text;
    }
}

TEST_F(Widgets, TextAreaScrollsByLinesWhileSomeDoNotFit)
{
    // Height 100: a region of 100 - 16 = 84 units, five lines of 16.
    auto ta = textarea_create(100, 100, 156, 100, "font", "l1 l2 l3 l4 l5 l6 l7");
    // At an advance of 60, any two words and a space exceed the 104-unit region. Setting the text
    // again after the change rewraps it to seven lines.
    ui.painter.advance = 60;  // one word a line
    textarea_set_text(ta.get(), "l1 l2 l3 l4 l5 l6 l7");
    ASSERT_EQ(textarea_get_lines(ta.get()).size(), 7u);
    textarea_set_visible(ta.get(), true);
    ui.painter.redraw();
    auto texts = ui.painter.of(shape::text);
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[0].text, "l1");
    EXPECT_FLOAT_EQ(texts[0].x0, 108);
    // The first baseline is 8 below the top and then 12 more. Each further line is 16 lower.
    EXPECT_FLOAT_EQ(texts[0].y0, 200 - 8 - 12);
    EXPECT_FLOAT_EQ(texts[1].y0, 200 - 8 - 12 - 16);
    EXPECT_TRUE(ta->down_button->enabled);
    EXPECT_FALSE(ta->up_button->enabled);
    EXPECT_FLOAT_EQ(ta->up_button->x, 100 + 156 - 4 - 27);
    EXPECT_FLOAT_EQ(ta->up_button->y, 200 - 4 - 15);
    // The down arrow sits 4 above the area's bottom, at 104, and the up arrow sits 4 below its
    // top.
    EXPECT_FLOAT_EQ(ta->down_button->y, 104);

    auto click_arrow = [&](button_t* b) { click(static_cast<int>(b->x) + 5, static_cast<int>(b->y) + 5); };
    click_arrow(ta->down_button.get());
    ui.painter.redraw();
    click_arrow(ta->down_button.get());
    ui.painter.redraw();
    texts = ui.painter.of(shape::text);
    EXPECT_EQ(texts.front().text, "l3");
    // Two clicks on the down arrow scroll by two lines. Then l3 to l7 fill the five visible lines,
    // and nothing is left to scroll.
    EXPECT_EQ(texts.back().text, "l7");
    EXPECT_FALSE(ta->down_button->enabled) << "the rest fits";
    click_arrow(ta->down_button.get());
    ui.painter.redraw();
    EXPECT_EQ(ui.painter.of(shape::text).front().text, "l3");
    EXPECT_TRUE(ta->up_button->enabled);
    click_arrow(ta->up_button.get());
    ui.painter.redraw();
    EXPECT_EQ(ui.painter.of(shape::text).front().text, "l2");
    textarea_set_text(ta.get(), "x y");
    // New text scrolls back to the first line.
    EXPECT_EQ(ta->first_line, 0);
}

// ---- key box ----

TEST_F(Widgets, KeyBoxCapturesTheNextKeyAndEscapeClearsIt)
{
    auto kb = keybox_create(10, 10, 150, 40, "font", 'q');
    keybox_set_visible(kb.get(), true);
    int changes = 0;
    keybox_set_item_change_event_cb(kb.get(), [&](keybox_t*, void*) { ++changes; }, nullptr);
    struct Case {
        int key, stored;
    } cases[] = {{'w', 'w'}, {KEY_F1, KEY_F1}, {KEY_UP, KEY_UP}, {KEY_TAB, KEY_TAB}, {KEY_ESCAPE, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(key_result(kb.get(), KEY_RETURN), 0);
        EXPECT_TRUE(keybox_is_editing(kb.get()));
        EXPECT_EQ(key_result(kb.get(), KEY_RETURN, true), 0);
        EXPECT_TRUE(keybox_is_editing(kb.get())) << "the release of Return is not the key";
        EXPECT_EQ(key_result(kb.get(), c.key), 0) << "the captured key never moves the focus";
        EXPECT_FALSE(keybox_is_editing(kb.get()));
        EXPECT_EQ(keybox_get_current_value(kb.get()), c.stored);
    }
    EXPECT_EQ(changes, 5);
    ui.painter.redraw();
    EXPECT_TRUE(ui.painter.of(shape::text).empty()) << "key 0 has the empty name";

    // A press of button 1 inside the box also starts editing.
    widget_mouse_func(1, 1, 50, 30);
    EXPECT_TRUE(keybox_is_editing(kb.get()));
    widget_motion_func(55, 30);
    EXPECT_TRUE(keybox_is_editing(kb.get()));
    widget_motion_func(300, 300);
    // Leaving ends editing without storing a key or calling the callback.
    EXPECT_FALSE(keybox_is_editing(kb.get())) << "leaving the box stops editing";
    EXPECT_EQ(changes, 5);
    keybox_set_current_value(kb.get(), 'a');
    // Unlike checkbox_set_current_value, setting the key here does fire the callback.
    EXPECT_EQ(changes, 6);
    EXPECT_EQ(key_result(kb.get(), KEY_UP), 2);
    EXPECT_EQ(key_result(kb.get(), KEY_DOWN), 1);
}

TEST_F(Widgets, KeyBoxBlinksFourTimesASecondWhileEditing)
{
    auto kb = keybox_create(10, 10, 150, 40, "font", 'q');
    keybox_set_visible(kb.get(), true);
    ui.painter.redraw();
    EXPECT_EQ(ui.painter.of(shape::text).at(0).text, "q");
    widget_mouse_func(1, 1, 50, 30);
    struct Case {
        double fraction;
        float alpha;
    } cases[] = {{0.1, 0.5f}, {0.3, 1}, {0.6, 0.5f}, {0.8, 1}};
    for (const Case& c : cases) {
        ui.now = 42 + c.fraction;
        ui.painter.redraw();
        EXPECT_FLOAT_EQ(ui.painter.of(shape::rect).at(0).colour.a, c.alpha) << c.fraction;
        EXPECT_FLOAT_EQ(ui.painter.of(shape::rect).at(0).colour.g, 0.89f);
        EXPECT_TRUE(ui.painter.of(shape::text).empty());
    }
}

// ---- character box ----

TEST_F(Widgets, CharacterBoxTurnsWithDragsAndSpinsOnlyAfterAMovingRelease)
{
    auto cb = characterbox_create(100, 100, 200, 200);
    characterbox_set_visible(cb.get(), true);
    auto yaw = [&] {  // the turn about y, in degrees
        const quaternion& q = cb->orientation;
        // For a turn purely about y, q = (0, sin θ/2, 0, cos θ/2), so 2 atan2(y, w) gives θ back.
        return 2 * std::atan2(q.y, q.w) * 180 / M_PI;
    };
    widget_mouse_func(1, 1, 150, 150);
    widget_motion_func(160, 150);
    // A 10 unit drag turns 20 degrees. Dragging back 5 leaves 10 degrees.
    EXPECT_NEAR(yaw(), 20, 1e-3) << "two degrees a unit";
    widget_motion_func(155, 150);
    EXPECT_NEAR(yaw(), 10, 1e-3);
    widget_mouse_func(1, 0, 155, 150);
    EXPECT_FALSE(cb->spinning) << "spin mode is off";

    // Spin mode: a release while moving keeps turning by the last step every frame.
    EXPECT_EQ(key_result(cb.get(), 'p'), 0);
    widget_mouse_func(1, 1, 150, 150);
    // The release comes 0.05 after the last 3 unit step. That step of 6 degrees is then repeated
    // on each redraw.
    ui.now += 0.05;
    widget_motion_func(153, 150);
    ui.now += 0.05;
    widget_mouse_func(1, 0, 153, 150);
    EXPECT_TRUE(cb->spinning);
    const double before_frame = yaw();
    ui.painter.redraw();
    EXPECT_NEAR(yaw(), before_frame + 6, 1e-3);
    // The box has no character to draw, so no scene op is recorded.
    EXPECT_EQ(ui.painter.of(shape::scene).size(), 0u) << "no character, no scene";

    // Held still for more than 0.1 s before the release: no spin.
    widget_mouse_func(1, 1, 150, 150);
    EXPECT_FALSE(cb->spinning) << "a press stops the spin";
    widget_motion_func(153, 150);
    ui.now += 0.2;
    widget_mouse_func(1, 0, 153, 150);
    EXPECT_FALSE(cb->spinning);

    // "t" resets the orientation; "p" off stops a spin.
    widget_mouse_func(1, 1, 150, 150);
    widget_motion_func(153, 150);
    widget_mouse_func(1, 0, 153, 150);
    EXPECT_TRUE(cb->spinning);
    EXPECT_EQ(key_result(cb.get(), 't'), 0);
    EXPECT_FALSE(cb->spinning);
    EXPECT_NEAR(yaw(), 0, 1e-6);
    // The trackball drag that follows depends on trackball mode being on here.
    EXPECT_TRUE(cb->trackball);
    // In trackball mode a drag across the box turns about the vertical too.
    widget_mouse_func(1, 1, 180, 200);
    widget_motion_func(220, 200);
    widget_mouse_func(1, 0, 220, 200);
    EXPECT_GT(yaw(), 5);
    // The drag runs along the box's middle row, y 200 of 100 to 300, so it turns about the
    // vertical alone and leaves x near 0.
    EXPECT_NEAR(cb->orientation.x, 0, 1e-4);
    // Left and Right are not turning keys here, so they move the focus.
    EXPECT_EQ(key_result(cb.get(), KEY_LEFT), 2);
    EXPECT_EQ(key_result(cb.get(), KEY_RIGHT), 1);
}

// ---- console ----

class Console : public ::testing::Test {
protected:
    Tcl_Interp* saved = nullptr;
    void SetUp() override
    {
        // The console runs commands in g_game.tcl_interp. The game's interpreter is swapped for
        // the test one here and restored in TearDown.
        saved = g_game.tcl_interp;
        g_game.tcl_interp = zv_test::objsys_interp();
        // Whatever console_init writes to stderr is captured and thrown away.
        testing::internal::CaptureStderr();
        console_init();
        testing::internal::GetCapturedStderr();
    }
    void TearDown() override { g_game.tcl_interp = saved; }
    // Each character goes in as a press and then a release, the third argument.
    static void type(const std::string& text)
    {
        for (char c : text) {
            console_key_cb(static_cast<unsigned char>(c), false, false);
            console_key_cb(static_cast<unsigned char>(c), false, true);
        }
    }
    static std::vector<std::string> lines()
    {
        std::vector<std::string> out;
        const std::string text = console_text();
        size_t at = 0;
        // Text is split at every newline. The final piece is always added, so text ending in a
        // newline yields a last empty line.
        for (size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1) out.push_back(text.substr(at, nl - at));
        out.push_back(text.substr(at));
        return out;
    }
};

TEST_F(Console, FixedAndScrollingLinesAreBounded)
{
    // There are 100 fixed slots, so the 101st line overwrites the last slot. Five scroll lines are
    // kept, so "scroll 1" drops out, and the update replaces "scroll 6" with "last". That gives
    // 100 + 5 = 105 lines.
    for (int i = 1; i <= 101; ++i) console_put_fixed(("fixed " + std::to_string(i)).c_str());
    for (int i = 1; i <= 6; ++i) console_add_scroll_line(("scroll " + std::to_string(i)).c_str());
    console_update_scroll_line("last");
    auto l = lines();
    ASSERT_EQ(l.size(), 105u);
    EXPECT_EQ(l[98], "fixed 99");
    EXPECT_EQ(l[99], "fixed 101") << "the 101st line overwrites the 100th";
    EXPECT_EQ(std::vector<std::string>(l.begin() + 100, l.end()),
              (std::vector<std::string>{"scroll 2", "scroll 3", "scroll 4", "scroll 5", "last"}));
    console_put_fixed(std::string(1000, 'x').c_str());
    // A fixed line is cut to 299 characters.
    EXPECT_EQ(lines()[99].size(), 299u);
    console_clear_fixed();
    EXPECT_EQ(lines().size(), 5u);
}

TEST_F(Console, TypedCommandsRunAndErrorsBecomeLines)
{
    // The namespace is deleted first, so the later check shows that console_draw creates it.
    zv_test::eval("catch {namespace delete ::ZVProfiler}");
    type("expr 1+1");
    EXPECT_EQ(lines().back(), "expr 1+1") << "the input is shown as it is typed";
    // Key 13, Return, runs the line. The command, its result "2" and a new empty input line
    // follow.
    console_key_cb(13, false, false);
    auto l = lines();
    EXPECT_EQ(l[l.size() - 3], "expr 1+1");
    EXPECT_EQ(l[l.size() - 2], "2");
    EXPECT_EQ(l.back(), "");
    type("no_such_command_here");
    // Key 9 also submits the line, and the Tcl error text becomes a console line.
    console_key_cb(9, false, false);
    l = lines();
    EXPECT_NE(l[l.size() - 2].find("invalid command name \"no_such_command_here\""), std::string::npos)
        << l[l.size() - 2];
    type("set ::console_probe 5");
    console_key_cb(13, false, false);
    EXPECT_EQ(zv_test::eval("set ::console_probe").text, "5");

    // Published for the editor's scripts, creating the namespace; empty while the display is off.
    console_set_display(true);
    console_draw();
    zv_test::TclResult shown = zv_test::eval("set ::ZVProfiler::profilerData");
    ASSERT_TRUE(shown.ok) << shown.text;
    EXPECT_EQ(shown.text, console_text());
    console_set_display(false);
    console_draw();
    // After display is turned off, console_draw publishes the empty string.
    EXPECT_EQ(zv_test::eval("set ::ZVProfiler::profilerData").text, "");
}

TEST_F(Console, OverlongInputIsCutAtItsLimit)
{
    // Of 400 typed characters, the input line shows 299, and the error reported on submission is
    // cut to the same limit.
    type(std::string(400, 'a'));
    EXPECT_EQ(lines().back().size(), 299u) << "shown as a line of at most 299";
    console_key_cb(13, false, false);
    auto l = lines();
    EXPECT_NE(l[l.size() - 2].find("invalid command name"), std::string::npos);
    EXPECT_LE(l[l.size() - 2].size(), 299u);
}

}  // namespace
