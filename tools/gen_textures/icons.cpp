// Menu pictures of the course catalogue: one icon per event (the trail sign
// of its level: green circle, blue square, black diamond, on a white badge),
// one per cup (a trophy with the cup's colour band), and the picture shown
// for a course without a preview. Icons are 64 x 64 RGBA, the shape in alpha
// with a soft edge, because the menus draw them at 44 x 44 over any backdrop.
#include "textures.h"

#include "common/raster.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace zv_tools {
namespace {

constexpr int kIcon = 64;

// Coverage (0..1) of a shape given by a signed distance in pixels (negative inside).
float cover(float distance) { return clamp01(0.5f - distance); }

float box_distance(float x, float y, float half_w, float half_h)
{
    const float dx = std::fabs(x) - half_w, dy = std::fabs(y) - half_h;
    const float ox = std::fmax(dx, 0.0f), oy = std::fmax(dy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::fmin(std::fmax(dx, dy), 0.0f);
}

// Paints a picture from a function of the pixel centre (x, y in pixels from the centre, y up).
bool paint(const std::string& path, int size, const std::function<Colour(float, float)>& f)
{
    Image img(size, size, 4);
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            img.put(px, py, f(px + 0.5f - size * 0.5f, size * 0.5f - (py + 0.5f)));
        }
    }
    return img.save(path);
}

// A white rounded badge with a dark rim, carrying the trail sign of an event's level.
bool event_icon(const std::string& path, int level)
{
    return paint(path, kIcon, [level](float x, float y) {
        const float badge = box_distance(x, y, 24.0f, 24.0f) - 6.0f;
        Colour c{0.97f, 0.98f, 1.0f, cover(badge)};
        if (badge > -2.5f) {
            c = {0.2f, 0.24f, 0.32f, c.a};  // rim
        }
        float sign = 0.0f;
        Colour ink;
        switch (level) {
            case 0:
                sign = std::sqrt(x * x + y * y) - 17.0f;
                ink = {0.10f, 0.62f, 0.22f};
                break;
            case 1:
                sign = box_distance(x, y, 15.0f, 15.0f);
                ink = {0.10f, 0.32f, 0.80f};
                break;
            default:
                sign = (std::fabs(x) + std::fabs(y)) * 0.7071f - 15.0f;
                ink = {0.05f, 0.05f, 0.07f};
                break;
        }
        ink.a = c.a;
        return mix(c, ink, cover(sign));
    });
}

// A trophy: a bowl on a stem and foot, gold, with a band of the cup's colour.
bool cup_icon(const std::string& path, const Colour& band)
{
    return paint(path, kIcon, [band](float x, float y) {
        // Bowl: the lower half of a disc widened at the rim; handles as rings.
        const float bowl = std::fmax(std::sqrt(x * x + (y - 14.0f) * (y - 14.0f) * 1.4f) - 19.0f, y - 22.0f);
        const float handle_l =
            std::fabs(std::sqrt((x + 19.0f) * (x + 19.0f) + (y - 12.0f) * (y - 12.0f)) - 7.0f) - 2.2f;
        const float handle_r =
            std::fabs(std::sqrt((x - 19.0f) * (x - 19.0f) + (y - 12.0f) * (y - 12.0f)) - 7.0f) - 2.2f;
        const float stem = box_distance(x, y + 9.0f, 3.5f, 7.0f);
        const float foot = box_distance(x, y + 20.0f, 14.0f, 4.0f) - 1.5f;
        const float shape = std::fmin(std::fmin(bowl, std::fmin(handle_l, handle_r)), std::fmin(stem, foot));
        // Gold shaded across, lighter on the left.
        Colour gold = mix(Colour{1.0f, 0.86f, 0.35f}, Colour{0.72f, 0.50f, 0.10f}, clamp01((x + 20.0f) / 40.0f));
        if (std::fabs(y - 10.0f) < 4.0f && bowl < -1.0f) {
            gold = band;
        }
        gold.a = cover(shape);
        return gold;
    });
}

// The picture for a course without a preview: a grey slope under a pale sky.
bool no_preview(const std::string& path)
{
    constexpr int kSize = 128;
    return paint(path, kSize, [](float x, float y) {
        const float ridge = -10.0f - 0.35f * x + 8.0f * std::sin(x * 0.08f);
        Colour c = y > ridge ? Colour{0.62f, 0.66f, 0.72f} : Colour{0.42f, 0.45f, 0.50f};
        if (std::fabs(y - ridge) < 1.0f) {
            c = {0.85f, 0.87f, 0.9f};
        }
        c.a = 1.0f;
        return c;
    });
}

}  // namespace

bool make_icon_textures(const std::string& out_dir)
{
    const std::string dir = out_dir + "/textures/ui/icons/";
    const char* const events[3] = {"event_beginner", "event_intermediate", "event_expert"};
    struct CupLook {
        const char* name;
        Colour band;
    };
    const CupLook cups[] = {
        {"cup_snowflake", {0.55f, 0.80f, 1.0f}}, {"cup_fircone", {0.35f, 0.22f, 0.12f}},
        {"cup_icicle", {0.30f, 0.85f, 0.95f}},   {"cup_boulder", {0.45f, 0.45f, 0.48f}},
        {"cup_avalanche", {0.95f, 0.95f, 1.0f}}, {"cup_glacier", {0.15f, 0.45f, 0.85f}},
        {"cup_summit", {0.80f, 0.12f, 0.12f}},
    };
    for (int level = 0; level < 3; ++level) {
        if (!event_icon(dir + events[level] + ".png", level)) {
            return false;
        }
    }
    for (const CupLook& cup : cups) {
        if (!cup_icon(dir + cup.name + ".png", cup.band)) {
            return false;
        }
    }
    return no_preview(out_dir + "/textures/ui/no_preview.png");
}

}  // namespace zv_tools
