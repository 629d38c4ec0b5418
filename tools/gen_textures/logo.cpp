// The splash logo: the name "Zelvaro" in our stroke letters over a small
// mountain range with a carved track beneath, cut into the four 256 x 128
// quarters the splash screen draws around the centre of the screen.
#include "textures.h"

#include "common/glyphs.h"
#include "common/noise.h"
#include "common/raster.h"

#include <cmath>

namespace zv_tools {
namespace {

constexpr int kW = 512, kH = 256;

// Source-over compositing of colour c (with its alpha) onto dst.
void over(Colour& dst, const Colour& c)
{
    const float a = c.a + dst.a * (1.0f - c.a);
    if (a <= 0.0f) {
        dst = {0, 0, 0, 0};
        return;
    }
    const float k = dst.a * (1.0f - c.a);
    dst = {(c.r * c.a + dst.r * k) / a, (c.g * c.a + dst.g * k) / a, (c.b * c.a + dst.b * k) / a, a};
}

float coverage(float dist_px, float radius_px) { return clamp01(radius_px - dist_px + 0.5f); }

// Crest height (pixels from the top) of the emblem's mountains at column x.
float crest(float x)
{
    const float peaks[3][3] = {{170.0f, 48.0f, 0.95f}, {300.0f, 28.0f, 1.0f}, {395.0f, 62.0f, 0.85f}};
    float top = 1e9f;
    for (const auto& p : peaks) {
        top = std::fmin(top, p[1] + std::fabs(x - p[0]) * p[2]);
    }
    return top + 3.0f * fbm2(x * 0.05f, 0.0f, 301u, 3);
}

Colour emblem(float x, float y)
{
    const float top = crest(x);
    const float foot = 185.0f;
    if (y < top || y > foot || x < 60.0f || x > 470.0f) {
        return {0, 0, 0, 0};
    }
    const float depth = (y - top) / (foot - top);
    const float edge = smoothstep(60.0f, 110.0f, x) * (1.0f - smoothstep(420.0f, 470.0f, x));
    const bool snow = (y - top) < 22.0f + 6.0f * fbm2(x * 0.08f, 1.0f, 302u, 3);
    const float lit = (x - 300.0f) > 0 ? 0.85f : 1.0f;  // sun from the left
    Colour c = snow ? Colour{0.96f, 0.98f, 1.0f} : Colour{0.30f, 0.45f, 0.68f};
    c = scale(c, lit);
    c.a = 0.92f * edge * (1.0f - smoothstep(0.7f, 1.0f, depth)) * coverage(top - y, 0.0f);
    return c;
}

Colour swoosh(float x, float y)
{
    const float centre = 212.0f - 14.0f * std::sin((x - 40.0f) / 430.0f * 3.14159265f);
    const float t = clamp01((x - 40.0f) / 430.0f);
    const float half = 1.0f + 6.0f * std::sin(t * 3.14159265f);
    Colour c{0.16f, 0.36f, 0.66f};
    c.a = coverage(std::fabs(y - centre), half) * (x > 40.0f && x < 470.0f ? 1.0f : 0.0f);
    return c;
}

}  // namespace

bool make_logo_textures(const std::string& out_dir)
{
    const StrokeText text = layout_strokes("ZELVARO", 0.2f, 0.1f, 0.2f);
    const float em = 470.0f / text.width;
    const float left = (kW - text.width * em) * 0.5f;
    const float baseline = 180.0f;
    Image logo(kW, kH, 4);
    for (int py = 0; py < kH; ++py) {
        for (int px = 0; px < kW; ++px) {
            const float x = px + 0.5f, y = py + 0.5f;
            Colour c{0, 0, 0, 0};
            over(c, emblem(x, y));
            over(c, swoosh(x, y));
            const float ex = (x - left) / em, ey = (baseline - y) / em;
            const float d = stroke_distance(text, ex, ey) * em;
            const float ds = stroke_distance(text, ex - 5.0f / em, ey + 5.0f / em) * em;
            const float hw = 0.1f * em;
            over(c, {0.02f, 0.06f, 0.18f, 0.45f * coverage(ds, hw + 3.0f)});  // shadow
            over(c, {0.05f, 0.12f, 0.32f, coverage(d, hw + 4.0f)});  // outline
            const float g = clamp01((baseline - y) / em);
            Colour fill = mix(Colour{0.62f, 0.82f, 0.98f}, Colour{1.0f, 1.0f, 1.0f}, g);
            fill.a = coverage(d, hw);
            over(c, fill);
            logo.put(px, py, c);
        }
    }
    // Quarters: tl, tr, bl, br of the picture as seen.
    static const struct {
        const char* name;
        int x, y;
    } kQuarters[4] = {{"tl", 0, 0}, {"tr", 256, 0}, {"bl", 0, 128}, {"br", 256, 128}};
    for (const auto& q : kQuarters) {
        Image part(256, 128, 4);
        for (int y = 0; y < 128; ++y) {
            for (int x = 0; x < 256; ++x) {
                part.put_bytes(x, y, logo.byte(q.x + x, q.y + y, 0), logo.byte(q.x + x, q.y + y, 1),
                               logo.byte(q.x + x, q.y + y, 2), logo.byte(q.x + x, q.y + y, 3));
            }
        }
        if (!part.save(out_dir + "/textures/ui/splash_" + q.name + ".png")) {
            return false;
        }
    }
    return true;
}

}  // namespace zv_tools
