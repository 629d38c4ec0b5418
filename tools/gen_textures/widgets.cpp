// Widget art: the check box (box, focused box, tick), the slider (groove,
// its two caps, knob and focused knob) and the arrow atlases of list boxes
// and text areas, in the menu corners' palette: deep blue, ice and white,
// with the interface's highlight yellow where a widget has the focus.
//
// The arrow atlases are 2 x 4 cells of 32 x 16 pixels. Rows counted from the
// bottom of the picture: down arrow (normal | disabled), up arrow (normal |
// disabled), down arrow (clicked | highlighted), up arrow (clicked |
// highlighted); each arrow fills pixels 2..29 across and 1..16 up of its cell,
// the rectangle the widgets take from it.
#include "textures.h"

#include "common/raster.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace zv_tools {
namespace {

const Colour kDeepBlue{0.10f, 0.22f, 0.48f, 1.0f};
const Colour kMidBlue{0.24f, 0.44f, 0.78f, 1.0f};
const Colour kIce{0.78f, 0.90f, 1.0f, 1.0f};
const Colour kWhite{1.0f, 1.0f, 1.0f, 1.0f};
const Colour kHighlight{1.0f, 0.89f, 0.01f, 1.0f};

// A layer's colour and coverage at a point of the picture (pixels, y down).
struct Sample {
    Colour colour;
    float coverage = 0.0f;
};

// Renders a picture from a point function, 4 x 4 samples per pixel; colours
// are averaged with their coverage, alpha is the mean coverage times the colour's alpha.
Image render(int w, int h, const std::function<Sample(float, float)>& at)
{
    constexpr int kSub = 4;
    Image img(w, h, 4);
    for (int py = 0; py < h; ++py) {
        for (int px = 0; px < w; ++px) {
            Colour sum{0, 0, 0, 0};
            float cover = 0.0f, alpha = 0.0f;
            for (int sy = 0; sy < kSub; ++sy) {
                for (int sx = 0; sx < kSub; ++sx) {
                    const Sample s = at(px + (sx + 0.5f) / kSub, py + (sy + 0.5f) / kSub);
                    sum.r += s.colour.r * s.coverage;
                    sum.g += s.colour.g * s.coverage;
                    sum.b += s.colour.b * s.coverage;
                    cover += s.coverage;
                    alpha += s.coverage * s.colour.a;
                }
            }
            Colour c = cover > 0 ? Colour{sum.r / cover, sum.g / cover, sum.b / cover, 1} : Colour{1, 1, 1, 1};
            c.a = alpha / (kSub * kSub);
            img.put(px, py, c);
        }
    }
    return img;
}

// Signed distance to a rounded rectangle centred at (cx, cy) with half sizes hx, hy and corner radius r.
float rounded_box(float x, float y, float cx, float cy, float hx, float hy, float r)
{
    const float qx = std::fabs(x - cx) - (hx - r), qy = std::fabs(y - cy) - (hy - r);
    const float ox = std::fmax(qx, 0.0f), oy = std::fmax(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::fmin(std::fmax(qx, qy), 0.0f) - r;
}

float segment_distance(float px, float py, float ax, float ay, float bx, float by)
{
    const float vx = bx - ax, vy = by - ay;
    const float t = clamp01(((px - ax) * vx + (py - ay) * vy) / (vx * vx + vy * vy));
    const float dx = px - (ax + t * vx), dy = py - (ay + t * vy);
    return std::sqrt(dx * dx + dy * dy);
}

// The check box: a rounded frame (white, or highlight yellow when focused) around a translucent blue well.
Sample box_at(float x, float y, const Colour& rim)
{
    const float d = rounded_box(x, y, 32, 32, 28, 28, 10);
    if (d > 0) return {};
    if (d > -5) return {rim, 1};
    Colour well = mix(kMidBlue, kDeepBlue, y / 64.0f);
    well.a = 0.75f;
    return {well, 1};
}

// The tick: a thick white stroke edged in deep blue.
Sample tick_at(float x, float y)
{
    const float d = std::fmin(segment_distance(x, y, 15, 33, 27, 46), segment_distance(x, y, 27, 46, 50, 16));
    if (d > 7.5f) return {};
    return {d < 5.0f ? kWhite : kDeepBlue, 1};
}

// The slider's groove across the picture's middle band: blue, edged in white.
Sample groove_at(float y)
{
    const float d = std::fabs(y - 32) - 9;
    if (d > 0) return {};
    return {d > -2.5f ? kWhite : mix(kDeepBlue, kMidBlue, (y - 23) / 18), 1};
}

// A cap: the groove ending in a half circle on the picture's left (mirrored for the right cap).
Sample cap_at(float x, float y)
{
    if (x >= 32) return groove_at(y);
    const float d = std::sqrt((x - 32) * (x - 32) + (y - 32) * (y - 32)) - 9;
    if (d > 0) return {};
    return {d > -2.5f ? kWhite : mix(kDeepBlue, kMidBlue, (y - 23) / 18), 1};
}

// The knob: a ball with a deep-blue rim, ice (or highlight yellow) shading lighter towards its top left.
Sample knob_at(float x, float y, const Colour& face)
{
    const float r = std::sqrt((x - 32) * (x - 32) + (y - 32) * (y - 32));
    if (r > 26) return {};
    if (r > 22) return {kDeepBlue, 1};
    const float shine = clamp01(1.0f - std::sqrt((x - 25) * (x - 25) + (y - 24) * (y - 24)) / 22.0f);
    return {mix(scale(face, 0.8f), kWhite, 0.7f * shine), 1};
}

enum class ArrowLook { normal, disabled, clicked, highlighted };

// An arrow triangle in a 32 x 16 cell (cell coordinates, y down), pointing up or down.
Sample arrow_at(float x, float y, bool up, ArrowLook look)
{
    // The used rectangle is x 2..29, y 0..15 of the cell; the clicked arrow sits a pixel lower.
    if (look == ArrowLook::clicked) y -= 1;
    const float tip_y = up ? 1.5f : 13.5f, base_y = up ? 13.5f : 1.5f;
    const float t = (y - tip_y) / (base_y - tip_y);  // 0 at the tip, 1 at the base
    if (t < 0 || t > 1) return {};
    const float half = 12.5f * t;
    const float d = std::fabs(x - 15.5f) - half;
    if (d > 0) return {};
    const bool edge = d > -1.6f || t > 1 - 1.6f / 12.0f;
    switch (look) {
    case ArrowLook::disabled: return {edge ? Colour{0.6f, 0.7f, 0.85f, 0.5f} : Colour{1, 1, 1, 0.35f}, 1};
    case ArrowLook::clicked: return {edge ? kDeepBlue : kIce, 1};
    case ArrowLook::highlighted: return {edge ? kDeepBlue : kHighlight, 1};
    case ArrowLook::normal: break;
    }
    return {edge ? kDeepBlue : kWhite, 1};
}

Sample atlas_at(float x, float y)
{
    const int col = std::clamp(static_cast<int>(x / 32), 0, 1);
    const int row_from_top = std::clamp(static_cast<int>(y / 16), 0, 3);
    const int row = 3 - row_from_top;  // rows are counted from the bottom
    const bool up = row == 1 || row == 3;
    ArrowLook look = ArrowLook::normal;
    if (row <= 1) look = col == 0 ? ArrowLook::normal : ArrowLook::disabled;
    else look = col == 0 ? ArrowLook::clicked : ArrowLook::highlighted;
    // Cell coordinates with y measured downwards from the cell's top; the used band is its lower 15 pixels.
    const float cx = x - 32.0f * col, cy = y - 16.0f * row_from_top - 1.0f;
    return arrow_at(cx, cy, up, look);
}

bool save(const Image& img, const std::string& dir, const char* name) { return img.save(dir + "/" + name + ".png"); }

}  // namespace

bool make_widget_textures(const std::string& out_dir)
{
    const std::string dir = out_dir + "/textures/ui";
    const Image atlas = render(64, 64, atlas_at);
    return save(render(64, 64, [](float x, float y) { return box_at(x, y, kWhite); }), dir, "checkbox_box") &&
           save(render(64, 64, [](float x, float y) { return box_at(x, y, kHighlight); }), dir, "checkbox_box_sel") &&
           save(render(64, 64, tick_at), dir, "checkbox_check") &&
           save(render(64, 64, [](float, float y) { return groove_at(y); }), dir, "slider_bar") &&
           save(render(64, 64, cap_at), dir, "slider_start") &&
           save(render(64, 64, [](float x, float y) { return cap_at(64 - x, y); }), dir, "slider_end") &&
           save(render(64, 64, [](float x, float y) { return knob_at(x, y, kIce); }), dir, "slider_knob") &&
           save(render(64, 64, [](float x, float y) { return knob_at(x, y, kHighlight); }), dir, "slider_knob_sel") &&
           save(atlas, dir, "listbox_arrows") && save(atlas, dir, "textarea_arrows");
}

}  // namespace zv_tools
