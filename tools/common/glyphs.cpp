/*
 * Lays out capital letters as line segments and measures distance to them: glyph gives each
 * character a skeleton in a unit cap-height box and an advance, arc adds curves as chords,
 * layout_strokes moves a pen along the text while insetting and shearing each skeleton, and
 * stroke_distance gives a point's distance to the nearest laid-out segment.
 */
#include "glyphs.h"

#include <cmath>

namespace zv_tools {
namespace {

constexpr float kPi = 3.14159265f;

struct Glyph {
    float width;
    std::vector<Segment> strokes;
};

// Appends 16 chords sweeping from angle a0 to a1 in degrees; a decreasing range such as 90 to -90
// sweeps clockwise through 0, along the right side of the ellipse.
void arc(std::vector<Segment>& out, float cx, float cy, float rx, float ry, float a0, float a1)
{
    constexpr int kSteps = 16;
    for (int i = 0; i < kSteps; ++i) {
        const float t0 = (a0 + (a1 - a0) * i / kSteps) * kPi / 180.0f;
        const float t1 = (a0 + (a1 - a0) * (i + 1) / kSteps) * kPi / 180.0f;
        out.push_back({cx + rx * std::cos(t0), cy + ry * std::sin(t0), cx + rx * std::cos(t1), cy + ry * std::sin(t1)});
    }
}

// Characters without a case get an empty stroke list and a 0.4 advance, so spaces and undesigned
// letters only move the pen.
Glyph glyph(char c)
{
    Glyph g{0.6f, {}};
    auto& s = g.strokes;
    switch (c) {
        case 'Z':
            g.width = 0.62f;
            s = {{0, 1, .62f, 1}, {.62f, 1, 0, 0}, {0, 0, .62f, 0}};
            break;
        case 'E':
            g.width = 0.52f;
            s = {{0, 0, 0, 1}, {0, 1, .52f, 1}, {0, .5f, .44f, .5f}, {0, 0, .52f, 0}};
            break;
        case 'L':
            g.width = 0.50f;
            s = {{0, 1, 0, 0}, {0, 0, .5f, 0}};
            break;
        case 'V':
            g.width = 0.66f;
            s = {{0, 1, .33f, 0}, {.33f, 0, .66f, 1}};
            break;
        case 'A':
            g.width = 0.66f;
            s = {{0, 0, .33f, 1}, {.33f, 1, .66f, 0}, {.12f, .36f, .54f, .36f}};
            break;
        case 'R':
            g.width = 0.58f;
            s = {{0, 0, 0, 1}, {0, 1, .3f, 1}, {.3f, .5f, 0, .5f}, {.26f, .5f, .58f, 0}};
            arc(s, .3f, .75f, .25f, .25f, 90.0f, -90.0f);
            break;
        case 'O':
            g.width = 0.72f;
            arc(s, .36f, .5f, .36f, .5f, 0.0f, 360.0f);
            break;
        case 'F':
            g.width = 0.50f;
            s = {{0, 0, 0, 1}, {0, 1, .5f, 1}, {0, .52f, .4f, .52f}};
            break;
        case 'I':
            g.width = 0.0f;
            s = {{0, 0, 0, 1}};
            break;
        case 'N':
            g.width = 0.62f;
            s = {{0, 0, 0, 1}, {0, 1, .62f, 0}, {.62f, 0, .62f, 1}};
            break;
        case 'H':
            g.width = 0.60f;
            s = {{0, 0, 0, 1}, {.6f, 0, .6f, 1}, {0, .5f, .6f, .5f}};
            break;
        case 'T':
            g.width = 0.60f;
            s = {{0, 1, .6f, 1}, {.3f, 1, .3f, 0}};
            break;
        case 'S':
            g.width = 0.56f;
            arc(s, .28f, .75f, .28f, .25f, 20.0f, 270.0f);
            arc(s, .28f, .25f, .28f, .25f, 90.0f, -160.0f);
            break;
        default:
            g.width = 0.4f;
            break;  // space and undesigned letters
    }
    return g;
}

}  // namespace

StrokeText layout_strokes(const std::string& text, float stroke, float spacing, float shear)
{
    StrokeText out;
    const float hw = stroke * 0.5f;
    // With stroke 0.1, hw is 0.05 and yscale 0.9: skeleton y 0 maps to 0.05 and y 1 to 0.95, so
    // the stroke edges reach exactly 0 and 1.
    const float yscale = 1.0f - stroke;  // outer edges of strokes span 0..1
    float pen = 0.0f;
    for (char c : text) {
        const Glyph g = glyph(c);
        for (const Segment& s : g.strokes) {
            const float y0 = hw + s.y0 * yscale, y1 = hw + s.y1 * yscale;
            out.segments.push_back({pen + hw + s.x0 + shear * y0, y0, pen + hw + s.x1 + shear * y1, y1});
        }
        pen += g.width + stroke + spacing;
    }
    // The spacing after the last glyph is dropped and the shear added as room for the slanted
    // tops; "LI" with stroke 0.1, spacing 0.05 and shear 0 ends with pen 0.8 and width 0.75.
    out.width = pen - spacing + shear;
    return out;
}

float stroke_distance(const StrokeText& text, float x, float y)
{
    float best = 1e9f;
    for (const Segment& s : text.segments) {
        const float dx = s.x1 - s.x0, dy = s.y1 - s.y0;
        const float len2 = dx * dx + dy * dy;
        // Projects the point onto the segment and clamps t to [0, 1]; a zero-length segment uses
        // its start point. Squared distances are compared and one square root is taken at the end,
        // so with no segments the result is the square root of 1e9.
        float t = len2 > 0.0f ? ((x - s.x0) * dx + (y - s.y0) * dy) / len2 : 0.0f;
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        const float px = s.x0 + t * dx - x, py = s.y0 + t * dy - y;
        best = std::fmin(best, px * px + py * py);
    }
    return std::sqrt(best);
}

}  // namespace zv_tools
