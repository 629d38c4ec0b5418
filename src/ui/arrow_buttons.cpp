/*
 * Builds the up and down arrow buttons of list boxes and text areas from one atlas binding,
 * cutting each state's image from one quarter-high row, and copies an owner's flags onto such an
 * inner button.
 */
#include "ui/arrow_buttons.h"

std::unique_ptr<button_t> arrow_button_create(float x, float y, float width, float height, const char* atlas,
                                              bool up)
{
    auto b = button_create(x, y, width, height, nullptr, nullptr);
    button_set_focusable(b.get(), false);
    // Rows of the atlas, counted from the bottom in quarters: 0 down, 1 up, 2 down pressed/lit, 3 up pressed/lit.
    const float row = up ? 0.25f : 0.0f;
    // For the up arrow, the normal and disabled images span t 0.265625 to 0.5, and the clicked and
    // highlighted ones sit half the atlas higher, at 0.765625 to 1.0.
    const float top = row + 0.25f;
    const float s_left0 = 0.03125f, s_left1 = 0.453125f, s_right0 = 0.53125f, s_right1 = 0.953125f;
    const float t_lo = row + 0.015625f;
    const ui_colour white{1, 1, 1, 1};
    button_set_image(b.get(), atlas, s_left0, t_lo, s_left1, top, white);
    button_set_disabled_image(b.get(), atlas, s_right0, t_lo, s_right1, top, white);
    button_set_hilit_image(b.get(), atlas, s_right0, t_lo + 0.5f, s_right1, top + 0.5f, white);
    button_set_clicked_image(b.get(), atlas, s_left0, t_lo + 0.5f, s_left1, top + 0.5f, white);
    return b;
}

void inner_button_follow(button_t* inner, const widget_base* owner, bool enabled)
{
    inner->visible = owner->visible;
    inner->active = owner->active;
    // Disabling through flags_changed also drops any pressed or highlighted state.
    inner->enabled = enabled;
    inner->flags_changed();
}
