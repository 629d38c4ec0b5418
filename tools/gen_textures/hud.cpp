// Race display art: the herring icon beside the herring count and the three
// layers of the speed gauge. The gauge is a 128 x 128 square drawn at the
// bottom-right corner of the screen; the game fills its masks with colours,
// so the masks carry only alpha (white where the fill shows):
//   gauge_speed_mask   the speed arc, a band around (71, 55) from 225 degrees
//                      clockwise over the top to 45 degrees;
//   gauge_energy_mask  the jump-charge bar, upright at the right edge, from
//                      y = 3 to 106 (the game fills it from the bottom);
//   gauge_outline      dark rims around both, tick marks along the arc and
//                      a dark disc behind the speed digits, so the white
//                      digits stay readable over snow.
// Coordinates below are the game's: origin bottom-left, y up.
#include "textures.h"

#include "common/raster.h"

#include <cmath>
#include <functional>

namespace zv_tools {
namespace {

constexpr float kPi = 3.14159265f;
constexpr int kGauge = 128;
constexpr float kCx = 71.0f, kCy = 55.0f;          // arc centre
constexpr float kArcInner = 47.0f, kArcOuter = 62.0f;
constexpr float kBarLeft = 115.0f, kBarRight = 125.0f, kBarBottom = 3.0f, kBarTop = 106.0f;

// Coverage of a shape from a signed distance in pixels (negative inside).
float cover(float distance) { return clamp01(0.5f - distance); }

// Paints a size x size picture from f(x, y) with y up and pixel centres at +0.5.
bool paint(const std::string& path, int width, int height, const std::function<Colour(float, float)>& f)
{
    Image img(width, height, 4);
    for (int py = 0; py < height; ++py) {
        for (int px = 0; px < width; ++px) {
            img.put(px, py, f(px + 0.5f, height - (py + 0.5f)));
        }
    }
    return img.save(path);
}

// Angle of (x, y) about the arc centre in degrees, in (-90, 270] so the arc 45..225 is one interval.
float arc_angle(float x, float y)
{
    float a = std::atan2(y - kCy, x - kCx) * 180.0f / kPi;
    if (a <= -90.0f) {
        a += 360.0f;
    }
    return a;
}

// Signed distance to the arc band (annulus between the radii, angles 45..225).
float arc_distance(float x, float y)
{
    const float r = std::sqrt((x - kCx) * (x - kCx) + (y - kCy) * (y - kCy));
    const float radial = std::fabs(r - 0.5f * (kArcInner + kArcOuter)) - 0.5f * (kArcOuter - kArcInner);
    const float a = arc_angle(x, y);
    // Angular overshoot measured as arc length at the band's middle radius.
    const float mid = 0.5f * (kArcInner + kArcOuter);
    const float over = std::fmax(45.0f - a, a - 225.0f) * kPi / 180.0f * mid;
    return std::fmax(radial, over);
}

float box_distance(float x, float y, float x0, float y0, float x1, float y1)
{
    const float dx = std::fmax(x0 - x, x - x1), dy = std::fmax(y0 - y, y - y1);
    const float ox = std::fmax(dx, 0.0f), oy = std::fmax(dy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::fmin(std::fmax(dx, dy), 0.0f);
}

float bar_distance(float x, float y) { return box_distance(x, y, kBarLeft, kBarBottom, kBarRight, kBarTop); }

bool speed_mask(const std::string& path)
{
    return paint(path, kGauge, kGauge, [](float x, float y) { return Colour{1, 1, 1, cover(arc_distance(x, y))}; });
}

bool energy_mask(const std::string& path)
{
    return paint(path, kGauge, kGauge, [](float x, float y) { return Colour{1, 1, 1, cover(bar_distance(x, y))}; });
}

bool outline(const std::string& path)
{
    return paint(path, kGauge, kGauge, [](float x, float y) {
        const Colour rim{0.05f, 0.07f, 0.12f, 1.0f};
        // A rim 2 px wide just outside each fill.
        const float arc = arc_distance(x, y), bar = bar_distance(x, y);
        float a = std::fmax(cover(std::fabs(arc - 1.0f) - 1.0f), cover(std::fabs(bar - 1.0f) - 1.0f));
        // Ticks every 20 km/h worth of arc: across the band at fractions of the 180 degrees.
        const float fractions[] = {0.0f, 0.1667f, 0.3333f, 0.5f, 0.625f, 0.75f, 0.8333f, 0.9167f, 1.0f};
        const float r = std::sqrt((x - kCx) * (x - kCx) + (y - kCy) * (y - kCy));
        for (float f : fractions) {
            const float ang = (225.0f - 180.0f * f) * kPi / 180.0f;
            const float ux = std::cos(ang), uy = std::sin(ang);
            // Distance from the tick's line through the centre, within the outer half of the band.
            const float across = std::fabs((x - kCx) * uy - (y - kCy) * ux);
            const float along = (x - kCx) * ux + (y - kCy) * uy;
            if (along > 0 && r > kArcOuter - 6.0f && r < kArcOuter + 1.0f) {
                a = std::fmax(a, cover(across - 0.8f));
            }
        }
        // The dark disc under the digits, soft-edged, half transparent.
        const float disc = std::sqrt((x - kCx) * (x - kCx) + (y - 50.0f) * (y - 50.0f)) - 30.0f;
        const float under = 0.55f * cover(disc / 3.0f);
        if (a < under) {
            return Colour{0.02f, 0.04f, 0.10f, under};
        }
        return Colour{rim.r, rim.g, rim.b, a};
    });
}

// A herring seen from the side, silver-blue with a darker back, in the
// bottom-left 48 x 30 pixels of a 64 x 64 picture (texture 0..0.75 x 0..0.47).
bool herring_icon(const std::string& path)
{
    return paint(path, 64, 64, [](float x, float y) {
        if (x > 48.0f || y > 30.0f) {
            return Colour{1, 1, 1, 0};
        }
        // Body: an ellipse from x 6 to 38 centred at y 15; tail: a notched triangle at the left.
        const float bx = (x - 23.0f) / 16.5f, by = (y - 15.0f) / 8.5f;
        const float body = (std::sqrt(bx * bx + by * by) - 1.0f) * 8.5f;
        const float tail_x = x - 2.0f;
        const float tail = std::fmax(std::fmax(-tail_x, tail_x - 9.0f),
                                     std::fabs(y - 15.0f) - (1.5f + (9.0f - tail_x) * 0.95f));
        const float notch = 3.0f - tail_x - std::fabs(y - 15.0f) * 0.3f;
        const float fish = std::fmin(body, std::fmax(tail, notch));
        const float outline_cover = cover(fish - 1.5f);
        const float inside = cover(fish + 0.5f);
        Colour back{0.20f, 0.36f, 0.55f}, belly{0.86f, 0.92f, 0.97f};
        Colour c = mix(back, belly, clamp01((15.5f - y) / 9.0f + 0.45f));
        // Eye near the head.
        const float eye = std::sqrt((x - 34.0f) * (x - 34.0f) + (y - 17.0f) * (y - 17.0f)) - 1.6f;
        c = mix(c, Colour{0.05f, 0.05f, 0.08f}, cover(eye));
        // A dark rim keeps the icon visible over snow.
        c = mix(Colour{0.04f, 0.08f, 0.16f}, c, inside);
        c.a = outline_cover;
        return c;
    });
}

}  // namespace

bool make_hud_textures(const std::string& out_dir)
{
    const std::string dir = out_dir + "/textures/hud/";
    return herring_icon(dir + "herring_icon.png") && speed_mask(dir + "gauge_speed_mask.png") &&
           energy_mask(dir + "gauge_energy_mask.png") && outline(dir + "gauge_outline.png");
}

}  // namespace zv_tools
