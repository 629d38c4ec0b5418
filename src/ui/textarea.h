// Text areas: a framed, read-only paragraph word-wrapped to the box and
// scrolled by whole lines with two arrow buttons ("textarea_arrows").
//
// Lines break only at spaces: each line takes as many whole words as fit,
// a word wider than the box forms a line of its own, and line feeds are
// ordinary characters. The down arrow is enabled exactly when the lines from
// the first shown one on do not all fit; the up arrow unless the first line
// is shown. A text area is always drawn and takes no focus itself.
#pragma once

#include "ui/button.h"

#include <memory>
#include <string>
#include <vector>

class textarea_t : public widget_base {
public:
    std::string font_binding;
    std::string text;
    std::vector<std::string> lines;
    int first_line = 0;
    bool wrapped = false;  // the lines are wrapped lazily, when the font can be measured
    std::unique_ptr<button_t> up_button, down_button;

    void geometry_changed() override;
    void flags_changed() override;
};

// A text area showing text from its first line.
std::unique_ptr<textarea_t> textarea_create(float x, float y, float width, float height, const char* font_binding,
                                            const char* text);
// Replaces the text, re-wraps it and shows it from its first line.
void textarea_set_text(textarea_t* ta, const char* text);
// The wrapped lines (wrapping now if needed).
const std::vector<std::string>& textarea_get_lines(textarea_t* ta);

ZV_WIDGET_COMMON_API(textarea)
