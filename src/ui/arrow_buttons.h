// The pair of small arrow buttons of list boxes and text areas: both use a
// 2 x 4 atlas texture whose rows, from the bottom, hold the down arrow
// (normal | disabled), the up arrow (normal | disabled), the down arrow
// (clicked | highlighted) and the up arrow (clicked | highlighted).
#pragma once

#include "ui/button.h"

#include <memory>

// A non-focusable, label-less arrow button (up or down) drawn from the atlas texture binding.
std::unique_ptr<button_t> arrow_button_create(float x, float y, float width, float height, const char* atlas,
                                              bool up);
// Copies the owner's visible, active and enabled flags to an inner button.
void inner_button_follow(button_t* inner, const widget_base* owner, bool enabled);
