// The editor's key table: the ranges the keys keep, the mode cycle that never
// reaches Make Nice, held keys for flying and object motion, and Control
// clearing the motion rates.
#include "editor/editor_keys.h"

#include <gtest/gtest.h>

namespace {

namespace kc = editor_keycode;

// Bundles the settings and held-input state that editor_key changes in place. press and release
// differ only in the last flag, which marks a key release.
struct keys {
    editor_settings s;
    editor_input in;
    editor_command press(int key, bool special = false) { return editor_key(s, in, key, special, false); }
    editor_command release(int key, bool special = false) { return editor_key(s, in, key, special, true); }
};

TEST(EditorKeys, AreaBlurAndSpeedKeysStayInTheirRanges)
{
    // The member pointer lets one loop set and check whichever int setting each case names.
    struct range_case {
        const char* what;
        int key;
        bool special;
        int editor_settings::*field;
        int before, after;
    };
    // The cases show the limits: the display area stays between 2 and 1000, the blur size between
    // 1 and 20, and the edit area between 1 and 20. Keys 1 to 5 set the velocity multiplier to 1,
    // 2, 4, 8 and 16 whatever its earlier value.
    const range_case cases[] = {
        {"KP2 at 3", kc::kp0 + 2, true, &editor_settings::vertex_display_area, 3, 2},
        {"KP2 at 2", kc::kp0 + 2, true, &editor_settings::vertex_display_area, 2, 2},
        {"KP3 at 998", kc::kp0 + 3, true, &editor_settings::vertex_display_area, 998, 1000},
        {"KP3 at 1000", kc::kp0 + 3, true, &editor_settings::vertex_display_area, 1000, 1000},
        {"PgUp at 19", kc::page_up, true, &editor_settings::blur_filter_size, 19, 20},
        {"PgUp at 20", kc::page_up, true, &editor_settings::blur_filter_size, 20, 20},
        {"PgDn at 1", kc::page_down, true, &editor_settings::blur_filter_size, 1, 1},
        {", at 1", ',', false, &editor_settings::vertex_edit_area, 1, 1},
        {", at 5", ',', false, &editor_settings::vertex_edit_area, 5, 4},
        {". at 20", '.', false, &editor_settings::vertex_edit_area, 20, 20},
        {"1", '1', false, &editor_settings::velocity_multiplier, 8, 1},
        {"2", '2', false, &editor_settings::velocity_multiplier, 8, 2},
        {"3", '3', false, &editor_settings::velocity_multiplier, 8, 4},
        {"4", '4', false, &editor_settings::velocity_multiplier, 1, 8},
        {"5", '5', false, &editor_settings::velocity_multiplier, 1, 16},
    };
    for (const range_case& c : cases) {
        // A fresh keys per case keeps one case's changes from reaching the next.
        keys k;
        k.s.*c.field = c.before;
        k.press(c.key, c.special);
        EXPECT_EQ(k.s.*c.field, c.after) << c.what;
    }
    keys k;
    EXPECT_EQ(k.press(kc::page_down, true), editor_command::blur_changed) << "the weights are rebuilt";
}

TEST(EditorKeys, TheModeCycleNeverReachesMakeNiceAndClearsTheRates)
{
    keys k;
    // Sets a nonzero rotation rate first so the check after the cycle can see that changing mode
    // cleared it.
    k.in.motion.rotate = {1, 0, 0};
    std::vector<edit_mode> seen;
    // Six presses visit the five cycled modes and wrap back to vertex.
    for (int i = 0; i < 6; ++i) {
        k.press('o');
        seen.push_back(k.s.mode);
    }
    EXPECT_EQ(seen, (std::vector<edit_mode>{edit_mode::vertex, edit_mode::paint_height, edit_mode::smooth_height,
                                            edit_mode::paint_texture, edit_mode::object, edit_mode::vertex}));
    EXPECT_EQ(k.in.motion.rotate[0], 0);
    // Make Nice can only be set directly, since the cycle skips it. Pressing o from there goes to
    // vertex.
    k.s.mode = edit_mode::make_nice;
    k.press('o');
    EXPECT_EQ(k.s.mode, edit_mode::vertex);
    k.s.style = draw_style::contour;
    k.press('p');
    EXPECT_EQ(k.s.style, draw_style::polygons) << "Texture is left out of the p cycle";
}

TEST(EditorKeys, HeldKeysFlyAndMoveTheObjectControlClearsTheRates)
{
    keys k;
    k.press('w');
    EXPECT_TRUE(k.in.forward);
    k.release('w');
    EXPECT_FALSE(k.in.forward);
    k.press('W');
    EXPECT_FALSE(k.in.forward) << "with the left Shift the letter arrives upper-case and flies nowhere";

    // In Object mode the arrows and keypad drive the object's motion rates instead of flying.
    k.s.mode = edit_mode::object;
    k.press(kc::up, true);
    EXPECT_EQ(k.in.motion.translate[2], -1) << "up moves the object down the course";
    EXPECT_FALSE(k.in.forward);
    k.press(kc::kp0 + 8, true);
    EXPECT_EQ(k.in.motion.rotate[1], 1);
    k.press(kc::left_ctrl, true);
    EXPECT_EQ(k.in.motion.translate[2], 0) << "pressing Control clears the rates";
    EXPECT_EQ(k.in.motion.rotate[1], 0);
    EXPECT_TRUE(k.in.control);
    // With Control held, KP9 scales along z by 1.4 and keypad minus sets 0.6 on all three axes.
    // Releasing Control puts every scale back to 1.
    k.press(kc::kp0 + 9, true);
    EXPECT_FLOAT_EQ(k.in.motion.scale[2], 1.4f);
    k.press(kc::kp_minus, true);
    EXPECT_EQ(k.in.motion.scale, (std::array<float, 3>{0.6f, 0.6f, 0.6f}));
    k.release(kc::left_ctrl, true);
    EXPECT_EQ(k.in.motion.scale, (std::array<float, 3>{1, 1, 1})) << "releasing Control clears them too";

    k.s.mode = edit_mode::vertex;
    k.press(kc::up, true);
    EXPECT_TRUE(k.in.forward) << "outside Object mode the arrows fly";
}

TEST(EditorKeys, CommandKeys)
{
    // Both 8 and 127 delete the selected object.
    const std::pair<int, editor_command> cases[] = {
        {'e', editor_command::write_elevation}, {'t', editor_command::write_terrain},
        {'r', editor_command::reload},          {'g', editor_command::play},
        {'=', editor_command::screenshot},      {' ', editor_command::unpick_vertices},
        {8, editor_command::delete_object},     {127, editor_command::delete_object},
        {27, editor_command::leave},            {'c', editor_command::create_player},
        {'m', editor_command::toggle_reflection},
    };
    // Each command fires on the press alone; releasing the same key returns none.
    for (const auto& [key, command] : cases) {
        keys k;
        EXPECT_EQ(k.press(key), command) << key;
        EXPECT_EQ(k.release(key), editor_command::none) << key;
    }
    keys k;
    EXPECT_EQ(k.press(kc::f10, true), editor_command::toggle_console);
    // h turns the help display on, and l both forgets a boundary point and leaves boundary drawing
    // on.
    k.press('h');
    EXPECT_TRUE(k.s.help_display);
    EXPECT_EQ(k.press('l'), editor_command::forget_boundary_point);
    EXPECT_TRUE(k.in.boundary_drawing);
}

}  // namespace
