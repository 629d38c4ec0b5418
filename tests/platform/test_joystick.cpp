// Joystick-button tables, axis reads over a fake device, and the sticks
// opened from the installed source at start-up.
#include "platform/hooks.h"
#include "platform/game_mode.h"
#include "config/game_config.h"
#include "platform/joystick.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A joystick_device whose state the test sets directly: axis 0 reads x and every other axis reads
// y, only button 1 reads as pressed, and the axis and button counts are fixed at construction so
// that indices past them reach the range checks.
class fake_stick : public joystick_device {
public:
    fake_stick(int axes, int buttons) : axes_(axes), buttons_(buttons) {}
    int num_axes() const override { return axes_; }
    int num_buttons() const override { return buttons_; }
    int axis(int index) const override { return index == 0 ? x : y; }
    int button(int index) const override { return index == 1 ? 1 : 0; }
    // x and y are public so a test can move the stick after set_joystick_device has taken
    // ownership, through a raw pointer kept beforehand.
    int x = 0;
    int y = 0;

private:
    int axes_;
    int buttons_;
};

// Calls in arrival order, each as "button/stick" with "^" added on release; cleared before each
// phase so an expectation sees only its own presses.
std::vector<std::string> g_got;
void rec(int b, int j, bool release)
{
    g_got.push_back(std::to_string(b) + "/" + std::to_string(j) + (release ? "^" : ""));
}
// The "default" prefix lets the expectations tell a BINDING_DEFAULT entry from a fixed one; the
// release flag is not logged.
void rec_default(int b, int j, bool) { g_got.push_back("default " + std::to_string(b) + "/" + std::to_string(j)); }
// Button that the configurable entry reads through configured_button; -1 matches no button, so
// that entry never fires.
int g_configured_button = -1;
int configured_button() { return g_configured_button; }

class JoystickTable : public ::testing::Test {
protected:
    // The tables are emptied first, then RACING is requested and main_loop runs once, because a
    // mode request only takes effect there and entries are tied to a mode.
    void SetUp() override
    {
        reset_jbuttonmap();
        reset_mode_table();
        set_game_mode(RACING);
        main_loop();
        g_got.clear();
    }
};

TEST_F(JoystickTable, BothSticksUnassignedAndDefaults)
{
    // Stick -1 binds button 2 on either stick, so it logs both the press on stick 0 and the
    // release on stick 1 ("2/1^").
    add_jbuttonmap_entry(RACING, BINDING_FIXED, 2, -1, nullptr, rec);
    // Stick index 1 limits button 4 to the second stick, so the press of button 4 on stick 0 logs
    // nothing.
    add_jbuttonmap_entry(RACING, BINDING_FIXED, 4, 1, nullptr, rec);
    // A configurable entry asks configured_button for its button; with -1 and no default entry
    // yet, button 0 goes unhandled.
    add_jbuttonmap_entry(RACING, BINDING_CONFIGURABLE, 0, 0, configured_button, rec);
    jbutton_handler(2, 0, false);
    jbutton_handler(2, 1, true);
    jbutton_handler(4, 0, false);  // bound on the second stick only
    jbutton_handler(4, 1, false);
    jbutton_handler(0, 0, false);  // configurable set to -1: never fires
    EXPECT_EQ(g_got, (std::vector<std::string>{"2/0", "2/1^", "4/1"}));

    // A default for every other button of both sticks.
    reset_jbuttonmap();
    // With button and stick both -1 and ALL_MODES, this default catches any button of any stick
    // that has no specific binding in the current mode.
    add_jbuttonmap_entry(ALL_MODES, BINDING_DEFAULT, -1, -1, nullptr, rec_default);
    // Button 7 is bound on stick 0 only, so 7/0 goes to rec, while 7/1 falls through to the
    // default.
    add_jbuttonmap_entry(RACING, BINDING_FIXED, 7, 0, nullptr, rec);
    g_got.clear();
    jbutton_handler(7, 0, false);
    jbutton_handler(7, 1, false);
    EXPECT_EQ(g_got, (std::vector<std::string>{"7/0", "default 7/1"}));
}

TEST(JoystickAxes, ScaleInvertAndWarnOnce)
{
    // The raw pointer is taken before ownership moves into slot 0; it stays usable until slot 0 is
    // cleared at the end of the test.
    auto stick = std::make_unique<fake_stick>(2, 2);
    fake_stick* s = stick.get();
    set_joystick_device(0, std::move(stick));
    // A second stick with no axes and no buttons supplies the out-of-range reads below.
    set_joystick_device(1, std::make_unique<fake_stick>(0, 0));
    reset_jbuttonmap();
    EXPECT_TRUE(was_joystick_detected(0));
    // Only slots 0 and 1 exist, so index 2 is never detected.
    EXPECT_FALSE(was_joystick_detected(2));

    // Readings are divided by 32768: x = 32767 gives 32767/32768, just under 1, and y = -32768
    // gives exactly 1 because y is negated.
    s->x = 32767;
    s->y = -32768;
    EXPECT_FLOAT_EQ(get_joystick_x_axis(0), 32767.0f / 32768.0f);
    EXPECT_FLOAT_EQ(get_joystick_y_axis(0), 1.0f);  // forward is positive
    // The joystick1 invert settings act on stick 0 and each flips only its own axis; both are
    // turned off again so that later reads are not flipped.
    setparam_joystick1_invert_x_axis(true);
    setparam_joystick1_invert_y_axis(true);
    EXPECT_FLOAT_EQ(get_joystick_x_axis(0), -32767.0f / 32768.0f);
    EXPECT_FLOAT_EQ(get_joystick_y_axis(0), -1.0f);
    setparam_joystick1_invert_x_axis(false);
    setparam_joystick1_invert_y_axis(false);

    // fake_stick reports only button 1 as down, so button 0 reads 0.
    EXPECT_EQ(is_joystick_button_down(0, 1), 1);
    EXPECT_EQ(is_joystick_button_down(0, 0), 0);

    // One warning per kind for both sticks together.
    testing::internal::CaptureStderr();
    // An axis read past the stick's count returns 0.0; the expected text holds a single axis line,
    // although both axes of stick 1 are read.
    EXPECT_EQ(get_joystick_x_axis(1), 0.0f);
    EXPECT_EQ(get_joystick_y_axis(1), 0.0f);
    // Button 2 on a two-button stick is out of range and warns; the message says that later
    // warnings of this kind are suppressed, so stick 1's button 0 adds nothing.
    EXPECT_EQ(is_joystick_button_down(0, 2), 0);
    EXPECT_EQ(is_joystick_button_down(1, 0), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err,
              "%%% zelvaro warning: joystick 1's x axis mapped to axis 0 but joystick only has 0 axes\n"
              "%%% zelvaro warning: state of button 2 requested, but joystick only has 2 buttons.  Further "
              "warnings of this type will be suppressed\n");
    // Both slots are cleared so that later tests start with no sticks installed.
    set_joystick_device(0, nullptr);
    set_joystick_device(1, nullptr);
}

// Start-up opens at most two sticks from the source, skips one that cannot be
// opened, and a source that cannot start (or none installed) leaves the game without sticks.
TEST(JoystickSource, StartUpOpensAtMostTwoSticksFromTheSource)
{
    // Each case gives what the start hook returns, the one index that open refuses, and which of
    // the two slots must end up detected.
    struct source_case {
        const char* what;
        int plugged;  // -1: the layer cannot start
        int unopenable;  // index open refuses, -1 none
        bool detected[2];
    };
    const source_case cases[] = {
        {"none plugged in", 0, -1, {false, false}},
        {"one", 1, -1, {true, false}},
        {"three: the first two", 3, -1, {true, true}},
        {"the first cannot be opened", 2, 0, {false, true}},
        {"the layer cannot start", -1, -1, {false, false}},
    };
    std::vector<int> opened;
    for (const source_case& c : cases) {
        opened.clear();
        platform_hooks hooks;
        // joystick_start returns the number plugged in, or -1 for a layer that cannot start.
        hooks.joystick_start = [&c] { return c.plugged; };
        // Every index asked for is logged; returning nullptr refuses that stick.
        hooks.joystick_open = [&c, &opened](int index) -> std::unique_ptr<joystick_device> {
            opened.push_back(index);
            if (index == c.unopenable) return nullptr;
            return std::make_unique<fake_stick>(2, 4);
        };
        platform_set_hooks(std::move(hooks));
        init_joystick();
        // In the case where index 0 is refused, slot 1 is still the one detected, so a stick keeps
        // its own slot instead of moving up into the empty one.
        for (int j = 0; j < 2; ++j) EXPECT_EQ(was_joystick_detected(j), c.detected[j]) << c.what << " " << j;
        EXPECT_EQ(any_joystick_detected(), c.detected[0] || c.detected[1]) << c.what;
        // Even with three plugged in, at most two opens are attempted.
        EXPECT_LE(opened.size(), 2u) << c.what;
        // Both slots are cleared between cases, so a stick from one case cannot count as detected
        // in the next.
        set_joystick_device(0, nullptr);
        set_joystick_device(1, nullptr);
    }
    // Empty hooks leave no source installed, and init_joystick then finds no sticks.
    platform_set_hooks({});
    init_joystick();
    EXPECT_FALSE(any_joystick_detected()) << "no source installed";
}

}  // namespace
