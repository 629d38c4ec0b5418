// Interface art: the mouse pointer, the four frost corners of the menu
// screens and the title banner. The corners fade out towards the screen's
// centre so menus keep their background colour where the widgets sit; the
// pointer's tip is its top-left pixel, where the game puts the mouse position.
#include "textures.h"

#include "common/glyphs.h"
#include "common/noise.h"
#include "common/raster.h"

#include <algorithm>
#include <cmath>

namespace zv_tools {
namespace {

const Colour kDeepBlue{0.10f, 0.22f, 0.48f, 1.0f};
const Colour kIce{0.78f, 0.90f, 1.0f, 1.0f};
const Colour kWhite{1.0f, 1.0f, 1.0f, 1.0f};

float distance_to_segment(float px, float py, float ax, float ay, float bx, float by)
{
    const float vx = bx - ax, vy = by - ay;
    const float t = clamp01(((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy));
    const float dx = px - (ax + t * vx), dy = py - (ay + t * vy);
    return std::sqrt(dx * dx + dy * dy);
}

// The arrow, in pixels of the 32 x 32 picture (y down), tip at the top-left.
constexpr float kArrow[][2] = {{0.5f, 0.5f},   {0.5f, 25.0f},  {7.0f, 19.0f}, {11.5f, 29.0f},
                               {16.0f, 27.0f}, {11.5f, 17.5f}, {19.5f, 17.5f}};
constexpr int kArrowPoints = 7;

bool inside_arrow(float x, float y)
{
    bool in = false;
    for (int i = 0, j = kArrowPoints - 1; i < kArrowPoints; j = i++) {
        const float yi = kArrow[i][1], yj = kArrow[j][1];
        if ((yi > y) != (yj > y) && x < (kArrow[j][0] - kArrow[i][0]) * (y - yi) / (yj - yi) + kArrow[i][0]) {
            in = !in;
        }
    }
    return in;
}

float arrow_edge_distance(float x, float y)
{
    float d = 1e9f;
    for (int i = 0, j = kArrowPoints - 1; i < kArrowPoints; j = i++) {
        d = std::fmin(d, distance_to_segment(x, y, kArrow[j][0], kArrow[j][1], kArrow[i][0], kArrow[i][1]));
    }
    return d;
}

bool make_cursor(const std::string& dir)
{
    Image img(32, 32, 4);
    constexpr int kSub = 4;  // samples per pixel side
    for (int py = 0; py < 32; ++py) {
        for (int px = 0; px < 32; ++px) {
            float fill = 0.0f, ink = 0.0f;
            for (int sy = 0; sy < kSub; ++sy) {
                for (int sx = 0; sx < kSub; ++sx) {
                    const float x = px + (sx + 0.5f) / kSub, y = py + (sy + 0.5f) / kSub;
                    const bool in = inside_arrow(x, y);
                    const bool edge = arrow_edge_distance(x, y) < 1.1f;
                    fill += in && !edge ? 1.0f : 0.0f;
                    ink += in || edge ? 1.0f : 0.0f;
                }
            }
            const float n = kSub * kSub;
            Colour c = mix(kDeepBlue, kWhite, ink > 0.0f ? fill / ink : 0.0f);
            c.a = ink / n;
            img.put(px, py, c);
        }
    }
    return img.save(dir + "/mouse_cursor.png");
}

// The bottom-left corner as seen: frost spreading from the screen's corner.
Colour corner_colour(float x, float y)
{
    const float cx = x / 256.0f, cy = (256.0f - y) / 256.0f;  // from the corner, up and right
    const float d = std::sqrt(cx * cx + cy * cy);
    const float a = std::atan2(cy, cx);
    const float wave = 0.035f * std::sin(a * 9.0f) + 0.03f * fbm2(a * 6.0f, 0.0f, 911u, 3);
    const float edge = 0.42f + wave;
    Colour c = mix(kDeepBlue, Colour{0.24f, 0.44f, 0.78f, 1.0f}, smoothstep(0.0f, edge, d));
    const float rim = 1.0f - smoothstep(0.006f, 0.018f, std::fabs(d - edge));
    c = mix(c, kWhite, rim);
    float alpha = d < edge ? 0.92f : 0.0f;
    alpha = std::fmax(alpha, rim);
    // Sparkles of frost beyond the rim, thinning out.
    const float frost = fbm2(x * 0.09f, y * 0.09f, 577u, 4);
    const float haze = (1.0f - smoothstep(edge, edge + 0.2f, d)) * smoothstep(0.1f, 0.5f, frost);
    if (d >= edge + 0.018f) {
        c = kIce;
        alpha = std::fmax(alpha, 0.6f * haze);
    }
    c.a = alpha;
    return c;
}

bool make_corners(const std::string& dir)
{
    Image bl(256, 256, 4);
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            bl.put(x, y, corner_colour(x + 0.5f, y + 0.5f));
        }
    }
    // The other three corners are mirror images.
    static const struct {
        const char* name;
        bool flip_x, flip_y;
    } kCorners[4] = {{"bottom_left", false, false},
                     {"bottom_right", true, false},
                     {"top_left", false, true},
                     {"top_right", true, true}};
    for (const auto& k : kCorners) {
        Image out(256, 256, 4);
        for (int y = 0; y < 256; ++y) {
            for (int x = 0; x < 256; ++x) {
                out.put(x, y, bl.get(k.flip_x ? 255 - x : x, k.flip_y ? 255 - y : y));
            }
        }
        if (!out.save(dir + "/menu_" + k.name + ".png")) return false;
    }
    return true;
}

// A rounded banner with the game's name in our stroke letters.
bool make_title(const std::string& dir)
{
    constexpr int kW = 256, kH = 128;
    const StrokeText text = layout_strokes("ZELVARO", 0.2f, 0.1f, 0.2f);
    const float em = 190.0f / text.width;
    const float left = (kW - text.width * em) * 0.5f, baseline = 64.0f + 0.5f * em;
    Image img(kW, kH, 4);
    for (int py = 0; py < kH; ++py) {
        for (int px = 0; px < kW; ++px) {
            const float x = px + 0.5f, y = py + 0.5f;
            // Signed distance to a rounded rectangle inset by 8 pixels, corner radius 26.
            const float qx = std::fabs(x - kW * 0.5f) - (kW * 0.5f - 8.0f - 26.0f);
            const float qy = std::fabs(y - kH * 0.5f) - (kH * 0.5f - 8.0f - 26.0f);
            const float outside =
                std::sqrt(std::fmax(qx, 0.0f) * std::fmax(qx, 0.0f) + std::fmax(qy, 0.0f) * std::fmax(qy, 0.0f)) +
                std::fmin(std::fmax(qx, qy), 0.0f) - 26.0f;
            Colour c = mix(Colour{0.30f, 0.52f, 0.86f, 1.0f}, kDeepBlue, y / kH);
            c = mix(c, kWhite, 1.0f - smoothstep(1.5f, 3.0f, std::fabs(outside + 3.0f)));
            const float d = stroke_distance(text, (x - left) / em, (baseline - y) / em) * em;
            c = mix(c, kWhite, clamp01(0.1f * em - d + 0.5f));
            c.a = clamp01(0.5f - outside);
            img.put(px, py, c);
        }
    }
    return img.save(dir + "/menu_title.png");
}

}  // namespace

bool make_interface_textures(const std::string& out_dir)
{
    const std::string dir = out_dir + "/textures/ui";
    return make_cursor(dir) && make_corners(dir) && make_title(dir);
}

}  // namespace zv_tools
