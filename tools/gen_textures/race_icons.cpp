// Race selection art: the life icon (upper half a life left, lower half the
// same head faded and struck through for a life lost) and the three state
// buttons. A state button's picture holds one 32 x 32 quarter per state,
// drawn inside the quarter's middle 24 pixels, which is what the screen shows
// of it: conditions sunny top left, cloudy bottom right, night top right;
// wind and snow off top left, on top right. Icons are white line art with a
// dark rim, like the rest of the interface, so they read on its blue.
#include "textures.h"

#include "common/raster.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace zv_tools {
namespace {

constexpr float kPi = 3.14159265f;
const Colour kInk{1.0f, 1.0f, 1.0f, 1.0f};
const Colour kRim{0.08f, 0.14f, 0.32f, 1.0f};
const Colour kSun{1.0f, 0.86f, 0.2f, 1.0f};
const Colour kOff{0.75f, 0.8f, 0.9f, 1.0f};

// A shape as a signed distance in pixels (negative inside) from a point
// relative to the shape's centre, y up.
using shape = std::function<float(float, float)>;

float circle(float x, float y, float r) { return std::sqrt(x * x + y * y) - r; }

float segment(float x, float y, float ax, float ay, float bx, float by)
{
    const float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    const float t = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(px - t * dx, py - t * dy);
}

// Paints the shape in colour with a dark rim of 1.5 pixels into the square of
// size pixels whose top-left corner is (left, top); 4 x 4 samples per pixel.
void paint(Image& img, int left, int top, int size, const shape& f, const Colour& colour)
{
    constexpr int kSub = 4;
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            float ink = 0, fill = 0;
            for (int sy = 0; sy < kSub; ++sy) {
                for (int sx = 0; sx < kSub; ++sx) {
                    const float x = px + (sx + 0.5f) / kSub - size * 0.5f;
                    const float y = size * 0.5f - (py + (sy + 0.5f) / kSub);
                    const float d = f(x, y);
                    ink += d < 1.5f ? 1.0f : 0.0f;
                    fill += d < 0.0f ? 1.0f : 0.0f;
                }
            }
            if (ink == 0) continue;
            const float n = kSub * kSub;
            Colour c = mix(kRim, colour, fill / ink);
            c.a = ink / n;
            const Colour under = img.get(left + px, top + py);
            // Over what is there already (the shapes of one quarter overlap).
            const float a = c.a + under.a * (1 - c.a);
            Colour out = a > 0 ? mix(under, c, c.a / a) : c;
            out.a = a;
            img.put(left + px, top + py, out);
        }
    }
}

// ---- the pictures (sizes in pixels of a 32 x 32 quarter, y up from its centre) ----

float sun(float x, float y)
{
    float d = circle(x, y, 6.0f);
    for (int i = 0; i < 8; ++i) {
        const float a = i * kPi / 4;
        d = std::min(d, segment(x, y, 8.5f * std::cos(a), 8.5f * std::sin(a), 11.0f * std::cos(a),
                                11.0f * std::sin(a)) -
                            1.0f);
    }
    return d;
}

float cloud(float x, float y)
{
    float d = circle(x + 4.5f, y + 1.5f, 5.0f);
    d = std::min(d, circle(x - 2.0f, y - 1.5f, 6.5f));
    d = std::min(d, circle(x - 7.0f, y + 2.5f, 4.0f));
    return std::min(d, std::max(std::fabs(x + 0.5f) - 10.0f, std::fabs(y + 4.0f) - 3.0f));
}

float moon(float x, float y) { return std::max(circle(x, y, 9.0f), -circle(x - 5.0f, y - 3.5f, 7.5f)); }

float wind_lines(float x, float y, bool strong)
{
    const float len = strong ? 1.0f : 0.55f;
    float d = segment(x, y, -10.0f, 5.0f, -10.0f + 18.0f * len, 5.0f);
    d = std::min(d, segment(x, y, -7.0f, 0.0f, -7.0f + 18.0f * len, 0.0f));
    d = std::min(d, segment(x, y, -10.0f, -5.0f, -10.0f + 16.0f * len, -5.0f));
    return d - 1.2f;
}

float snowflake(float x, float y)
{
    float d = 1e9f;
    for (int i = 0; i < 3; ++i) {
        const float a = i * kPi / 3 + kPi / 2, c = std::cos(a), s = std::sin(a);
        d = std::min(d, segment(x, y, -10.0f * c, -10.0f * s, 10.0f * c, 10.0f * s));
        for (float side : {-1.0f, 1.0f}) {
            // Two small barbs near each end of the arm.
            const float bx = 6.5f * c * side, by = 6.5f * s * side;
            for (float turn : {-0.6f, 0.6f}) {
                const float ba = a + (side > 0 ? 0.0f : kPi) + kPi * turn;
                d = std::min(d, segment(x, y, bx, by, bx + 3.5f * std::cos(ba), by + 3.5f * std::sin(ba)));
            }
        }
    }
    return d - 1.1f;
}

float strike(float x, float y) { return segment(x, y, -10.0f, -10.0f, 10.0f, 10.0f) - 1.3f; }

// A penguin's head from the front: dark hood, white face, orange beak.
void penguin_head(Image& img, int top, bool lost)
{
    const float fade = lost ? 0.45f : 1.0f;
    Colour hood{0.06f, 0.08f, 0.16f, 1.0f}, face{0.97f, 0.98f, 1.0f, 1.0f}, beak{1.0f, 0.6f, 0.1f, 1.0f};
    if (lost) {
        hood = mix(hood, kOff, 0.5f);
        face = mix(face, kOff, 0.6f);
        beak = mix(beak, kOff, 0.7f);
    }
    Image layer(32, 32, 4);
    paint(layer, 0, 0, 32, [](float x, float y) { return circle(x, y + 1.0f, 13.0f); }, hood);
    paint(layer, 0, 0, 32, [](float x, float y) { return circle(x * 1.25f, y + 4.0f, 8.0f); }, face);
    paint(layer, 0, 0, 32, [](float x, float y) { return std::max(std::fabs(x) * 1.8f + y + 2.0f - 4.0f, -y - 6.0f); },
          beak);
    paint(
        layer, 0, 0, 32,
        [](float x, float y) { return std::min(circle(x - 4.5f, y - 3.0f, 1.6f), circle(x + 4.5f, y - 3.0f, 1.6f)); },
        hood);
    if (lost) paint(layer, 0, 0, 32, strike, Colour{0.85f, 0.15f, 0.12f, 1.0f});
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            Colour c = layer.get(x, y);
            c.a *= fade;
            img.put(x, top + y, c);
        }
}

// A 64 x 64 picture of four quarters; quarter (qx, qy) with qx 0 left, qy 0 top.
void quarter(Image& img, int qx, int qy, const shape& f, const Colour& colour)
{
    // The screen shows the middle 24 of 32 pixels: the shape is drawn to fit there.
    paint(img, qx * 32, qy * 32, 32, [&f](float x, float y) { return f(x * 1.45f, y * 1.45f) / 1.45f; }, colour);
}

}  // namespace

bool make_race_select_textures(const std::string& out_dir)
{
    const std::string dir = out_dir + "/textures/ui/";
    Image life(32, 64, 4);
    penguin_head(life, 0, false);
    penguin_head(life, 32, true);

    Image conditions(64, 64, 4);
    quarter(conditions, 0, 0, sun, kSun);
    quarter(conditions, 1, 1, cloud, kInk);
    quarter(conditions, 1, 0, moon, kSun);

    Image wind(64, 64, 4);
    quarter(wind, 0, 0, [](float x, float y) { return wind_lines(x, y, false); }, kOff);
    quarter(wind, 0, 0, strike, kOff);
    quarter(wind, 1, 0, [](float x, float y) { return wind_lines(x, y, true); }, kInk);

    Image snow(64, 64, 4);
    quarter(snow, 0, 0, snowflake, kOff);
    quarter(snow, 0, 0, strike, kOff);
    quarter(snow, 1, 0, snowflake, kInk);

    return life.save(dir + "zib_life.png") && conditions.save(dir + "conditions_button.png") &&
           wind.save(dir + "wind_button.png") && snow.save(dir + "snow_button.png");
}

}  // namespace zv_tools
