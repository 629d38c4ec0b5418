// Checks drawn text against its metrics: where each glyph's quad lands on
// screen, and whether the pixels of a region are ink of one colour inside
// those quads and background everywhere else.
#pragma once

#include "ui/tex_font_metrics.h"

#include <array>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace zv_test {

struct pixel_box {
    float x0, y0, x1, y1;  // window pixels, y up
};

// The quads of text drawn with its pen at (x, baseline) at `scale` pixels per font texel.
inline std::vector<pixel_box> glyph_boxes(const tex_font_metrics& m, std::string_view text, float x, float baseline,
                                          float scale)
{
    std::vector<pixel_box> out;
    float pen = 0;
    for (char c : text) {
        const tex_font_glyph* g = find_tex_font_glyph(m, static_cast<unsigned char>(c));
        if (!g) continue;
        out.push_back({x + (pen + g->corner[0][0]) * scale, baseline + g->corner[0][1] * scale,
                       x + (pen + g->corner[3][0]) * scale, baseline + g->corner[3][1] * scale});
        pen += g->advance;
    }
    return out;
}

struct ink_report {
    int outside = 0;  // non-background pixels outside every quad
    int off_colour = 0;  // ink whose hue is not the colour's
    int full = 0;  // pixels of the full colour
    std::string first_fault;
};

// Scans [x0, x1) x [y0, y1): background (black) outside the quads (one pixel of
// slack for filtering); inside, every clearly inked pixel is colour x coverage.
inline ink_report check_ink(const std::function<std::array<int, 3>(int, int)>& pixel,
                            const std::vector<pixel_box>& boxes, int x0, int y0, int x1, int y1,
                            const std::array<float, 3>& colour)
{
    ink_report r;
    auto fault = [&](const char* what, int x, int y, const std::array<int, 3>& p) {
        if (!r.first_fault.empty()) return;
        std::ostringstream s;
        s << what << " at " << x << "," << y << ": " << p[0] << " " << p[1] << " " << p[2];
        r.first_fault = s.str();
    };
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            std::array<int, 3> p = pixel(x, y);
            bool inside = false;
            for (const pixel_box& b : boxes)
                inside = inside || (x + 1 >= b.x0 && x <= b.x1 && y + 1 >= b.y0 && y <= b.y1);
            if (!inside) {
                if (p[0] + p[1] + p[2] > 0) ++r.outside, fault("ink outside the glyphs", x, y, p);
                continue;
            }
            // Coverage from the strongest channel of the colour.
            int strongest = colour[0] >= colour[1] && colour[0] >= colour[2] ? 0 : colour[1] >= colour[2] ? 1 : 2;
            float cover = static_cast<float>(p[static_cast<size_t>(strongest)]) /
                          (255.0f * colour[static_cast<size_t>(strongest)]);
            if (cover < 0.25f) continue;
            bool full = true;
            for (size_t i = 0; i < 3; ++i) {
                float want = cover * colour[i] * 255.0f;
                if (std::fabs(static_cast<float>(p[i]) - want) > 5) ++r.off_colour, fault("off colour", x, y, p);
                full = full && std::fabs(static_cast<float>(p[i]) - colour[i] * 255.0f) <= 2;
            }
            if (full) ++r.full;
        }
    return r;
}

}  // namespace zv_test
