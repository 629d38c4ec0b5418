/*
 * Lays out and draws a scrolling text area. The text is wrapped into lines lazily, only once the
 * font can be measured, and the draw handler frames the box, prints the lines from first_line that
 * fit the region and enables each arrow button according to whether text lies above or below.
 * Arrow clicks move first_line by one line. Geometry changes re-place the arrows and mark the wrap
 * stale, so the next draw or line query wraps again.
 */
#include "ui/textarea.h"

#include "ui/arrow_buttons.h"

#include <cmath>

namespace {

constexpr float k_arrow_area = 36, k_border = 4, k_padding = 4;
constexpr float k_arrow_width = 27, k_arrow_height = 15;

// Example: width 300 leaves 300 - 8 - 8 - 36 = 248 units for text.
float region_width(const textarea_t* ta) { return ta->width - 2 * k_border - 2 * k_padding - k_arrow_area; }
float region_height(const textarea_t* ta) { return ta->height - 2 * k_border - 2 * k_padding; }

// Greedy wrapping at spaces; false when the font cannot be measured yet.
bool wrap(textarea_t* ta)
{
    ui_painter& p = ui_get_painter();
    int w = 0, a = 0, d = 0;
    // Leaves the lines and the wrapped flag untouched, so a later draw or query tries again.
    if (!p.text_metrics(ta->font_binding.c_str(), "", &w, &a, &d)) return false;
    ta->lines.clear();
    std::string line;
    size_t at = 0;
    // The test is <= so the word after the last space is still read; at = end + 1 then passes the
    // size and ends the loop.
    while (at <= ta->text.size()) {
        size_t end = ta->text.find(' ', at);
        if (end == std::string::npos) end = ta->text.size();
        const std::string word = ta->text.substr(at, end - at);
        at = end + 1;
        // Consecutive, leading or trailing spaces give empty words, which are skipped.
        if (word.empty()) continue;
        const std::string longer = line.empty() ? word : line + ' ' + word;
        p.text_metrics(ta->font_binding.c_str(), longer, &w, &a, &d);
        // A word wider than the region still starts a line of its own, since the line is empty
        // then.
        if (line.empty() || static_cast<float>(w) <= region_width(ta)) {
            line = longer;
        } else {
            ta->lines.push_back(line);
            line = word;
        }
    }
    if (!line.empty()) ta->lines.push_back(line);
    ta->wrapped = true;
    return true;
}

void place_arrows(textarea_t* ta)
{
    const float ax = ta->x + ta->width - k_border - k_arrow_width;
    for (button_t* b : {ta->up_button.get(), ta->down_button.get()}) {
        b->x = ax;
        b->width = k_arrow_width;
        b->height = k_arrow_height;
    }
    ta->up_button->y = ta->y + ta->height - k_border - k_arrow_height;
    ta->down_button->y = ta->y + k_border;
}

// How many lines from the first shown one fit in the text region.
int lines_that_fit(const textarea_t* ta, int line_height)
{
    // A zero line height lets every line count as fitting.
    if (line_height <= 0) return static_cast<int>(ta->lines.size());
    // Example: height 200 leaves 200 - 16 = 184, and a line height of 18 fits floor(184 / 18) = 10
    // lines.
    return static_cast<int>(std::floor(region_height(ta) / static_cast<float>(line_height)));
}

void update_arrows(textarea_t* ta, bool down_enabled)
{
    inner_button_follow(ta->up_button.get(), ta, ta->first_line > 0);
    inner_button_follow(ta->down_button.get(), ta, down_enabled);
}

void textarea_draw(textarea_t* ta)
{
    if (!ta->wrapped) wrap(ta);
    ui_painter& p = ui_get_painter();
    const float x1 = ta->x + ta->width, y1 = ta->y + ta->height;
    widget_draw_frame(ta, x1, k_border, ta->foreground);
    int w = 0, ascent = 0, descent = 0;
    const bool have_font = p.text_metrics(ta->font_binding.c_str(), "", &w, &ascent, &descent);
    const int line_height = ascent + descent;
    const int fit = lines_that_fit(ta, line_height);
    const int remaining = static_cast<int>(ta->lines.size()) - ta->first_line;
    if (have_font) {
        const float left = ta->x + k_border + k_padding;
        // The first baseline sits one ascent below the top of the text region, floored to a whole
        // unit.
        float baseline = std::floor(y1 - k_border - k_padding - static_cast<float>(ascent));
        for (int i = 0; i < fit && i < remaining; ++i) {
            p.text(ta->font_binding.c_str(), left, baseline, ta->lines[static_cast<size_t>(ta->first_line + i)], 1);
            baseline -= static_cast<float>(line_height);
        }
    } else if (!ta->text.empty()) {
        widget_warn_missing_font("textarea", ta->font_binding.c_str());
    }
    // The down arrow is enabled only while more lines remain than fit.
    update_arrows(ta, remaining > fit);
}

void scroll(textarea_t* ta, int delta)
{
    const int last = static_cast<int>(ta->lines.size()) - 1;
    const int next = ta->first_line + delta;
    // Scrolling stops at the last line, so it may end as the only line shown.
    if (next < 0 || next > last) return;
    ta->first_line = next;
    ui_set_dirty();
}

}  // namespace

void textarea_t::geometry_changed()
{
    place_arrows(this);
    wrapped = false;
}

void textarea_t::flags_changed()
{
    // Reuses the down arrow's state from the last draw, which alone knows how many lines fit.
    update_arrows(this, down_button->enabled);
}

std::unique_ptr<textarea_t> textarea_create(float x, float y, float width, float height, const char* font_binding,
                                            const char* text)
{
    auto ta = std::make_unique<textarea_t>();
    ta->place(x, y, width, height);
    ta->font_binding = font_binding ? font_binding : "";
    widget_handlers h;
    h.draw = [](ui_widget* w, bool) { textarea_draw(static_cast<textarea_t*>(w)); };
    add_widget(ta.get(), std::move(h));
    // Registered after the text area: drawn over it, after its draw handler enabled them.
    ta->up_button = arrow_button_create(0, 0, 0, 0, "textarea_arrows", true);
    ta->down_button = arrow_button_create(0, 0, 0, 0, "textarea_arrows", false);
    textarea_t* raw = ta.get();
    button_set_click_event_cb(ta->up_button.get(), [raw](button_t*, void*) { scroll(raw, -1); }, nullptr);
    button_set_click_event_cb(ta->down_button.get(), [raw](button_t*, void*) { scroll(raw, 1); }, nullptr);
    place_arrows(raw);
    textarea_set_text(raw, text);
    // The down arrow starts disabled; the first draw enables it when the text overflows.
    update_arrows(raw, false);
    return ta;
}

void textarea_set_text(textarea_t* ta, const char* text)
{
    ta->text = text ? text : "";
    ta->first_line = 0;
    ta->wrapped = false;
    // When the font cannot be measured yet, the wrap stays pending until the next draw.
    wrap(ta);
    ui_set_dirty();
}

const std::vector<std::string>& textarea_get_lines(textarea_t* ta)
{
    if (!ta->wrapped) wrap(ta);
    return ta->lines;
}
