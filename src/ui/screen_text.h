// Texts and plain panels the screens draw through font bindings, in interface
// units (the projection of ui_setup_display).
#pragma once

#include <string>
#include <utility>

struct font_binding;

// The colour of the panel laid under texts drawn over the 3D scene: dark and
// half transparent, so white and yellow letters stay readable over snow and sky.
inline constexpr float k_text_panel_colour[4] = {0.02f, 0.06f, 0.2f, 0.62f};

// The binding's metrics of text (width and descent), or false when the binding does not exist.
bool screen_text_metrics(const char* binding_name, const std::string& text, int* width, int* descent);
// As screen_text_metrics with the font's ascent too.
bool screen_text_font_metrics(const char* binding_name, const std::string& text, int* width, int* ascent,
                              int* descent);
// Draws text with its baseline starting at (x, y); false (nothing drawn) when the binding does not exist.
bool draw_text_at(const char* binding_name, const std::string& text, int x, int y);
// Draws text horizontally centred in the interface area with its baseline at y;
// false (nothing drawn) when the binding does not exist.
bool draw_centred_text_at(const char* binding_name, const std::string& text, int y);
// Draws text centred with its baseline at y, or, when it is wider than the
// interface area less a margin, as two centred lines broken at the space
// nearest its middle, the first line's baseline at y; false when the binding does not exist.
bool draw_centred_lines(const char* binding_name, const std::string& text, int y);
// The two lines draw_centred_lines makes of text: broken at the space nearest the middle (second empty: one line).
std::pair<std::string, std::string> split_at_middle_space(const std::string& text);
// Draws first then second on one baseline at y, the pair centred in the
// interface area; false (nothing drawn) when either binding does not exist.
bool draw_centred_pair_at(const char* first_binding, const std::string& first, const char* second_binding,
                          const std::string& second, int y);
// An untextured rectangle from (x0, y0) to (x1, y1) in colour (r, g, b, a), blended.
void draw_panel(int x0, int y0, int x1, int y1, const float colour[4]);
