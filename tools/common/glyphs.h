// Our own stroke font for titles drawn into textures (the splash logo, the
// finish banner). Each capital is a handful of line segments on a skeleton of
// cap height 1; text is rendered by distance to the strokes, which gives
// clean outlines and soft edges at any size. Only the letters our titles use
// are designed; others are skipped with their advance.
#pragma once

#include <string>
#include <vector>

namespace zv_tools {

struct Segment {
    float x0, y0, x1, y1;
};

struct StrokeText {
    std::vector<Segment> segments;  // em units, baseline y = 0, cap height 1
    float width = 0.0f;  // total advance in em units
};

// Lays out `text` (capitals and spaces) with strokes `stroke` em wide, the
// strokes inset so that their outer edges fill the cap height, and an
// italic shear (x += shear * y).
StrokeText layout_strokes(const std::string& text, float stroke, float spacing, float shear);

// Distance (em units) from (x, y) to the nearest stroke centre line.
float stroke_distance(const StrokeText& text, float x, float y);

}  // namespace zv_tools
