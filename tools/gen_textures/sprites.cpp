// Sprite textures: the falling-snow flake atlas, the spray atlas and the
// track-mark head, body and tail. All are white or pale with the shape in
// alpha, because the game tints particles by the course's particle colour.
#include "textures.h"

#include "common/noise.h"
#include "common/raster.h"

#include <cmath>

namespace zv_tools {
namespace {

constexpr float kPi = 3.14159265f;

// Alpha of flake kind k at (x, y) in [-1, 1]^2 around the quarter's centre.
float flake(int kind, float x, float y)
{
    const float r = std::sqrt(x * x + y * y);
    switch (kind) {
        case 0:  // soft round flake
            return 1.0f - smoothstep(0.2f, 0.85f, r);
        case 1: {  // six-armed star with a bright core
            const float a = std::atan2(y, x);
            const float arm = std::fabs(std::cos(3.0f * a));
            const float width = 0.10f + 0.25f * (1.0f - r);
            const float star = smoothstep(1.0f - width, 1.0f, arm) * (1.0f - smoothstep(0.6f, 0.9f, r));
            return std::fmax(star, 1.0f - smoothstep(0.1f, 0.3f, r));
        }
        case 2: {  // a small cluster of three grains
            const float c[3][2] = {{-0.3f, -0.2f}, {0.35f, -0.1f}, {0.0f, 0.35f}};
            float a = 0.0f;
            for (const auto& p : c) {
                const float d = std::sqrt((x - p[0]) * (x - p[0]) + (y - p[1]) * (y - p[1]));
                a = std::fmax(a, 1.0f - smoothstep(0.12f, 0.4f, d));
            }
            return a;
        }
        default:  // faint large blob
            return 0.8f * (1.0f - smoothstep(0.0f, 0.95f, r));
    }
}

// Quarter q in texture space: 0 = (0,0)-(.5,.5), 1 = (.5,0)-(1,.5),
// 2 = (.5,.5)-(1,1), 3 = (0,.5)-(.5,1); texture t = 0 is the picture's bottom.
void quarter_origin(int q, int size, int& px, int& py)
{
    const int h = size / 2;
    const bool right = q == 1 || q == 2;
    const bool top_in_tex = q == 2 || q == 3;
    px = right ? h : 0;
    py = top_in_tex ? 0 : h;
}

bool atlas(const std::string& path, bool spray)
{
    constexpr int kSize = 64;
    Image img(kSize, kSize, 4);
    for (int q = 0; q < 4; ++q) {
        int ox = 0, oy = 0;
        quarter_origin(q, kSize, ox, oy);
        for (int y = 0; y < kSize / 2; ++y) {
            for (int x = 0; x < kSize / 2; ++x) {
                const float fx = (x + 0.5f) / (kSize / 4) - 1.0f;
                const float fy = (y + 0.5f) / (kSize / 4) - 1.0f;
                float a;
                if (spray) {
                    // Clumps of spray: noisy soft blobs, different per quarter.
                    const float r = std::sqrt(fx * fx + fy * fy);
                    const float n = fbm2(fx * 2.5f + q * 7.0f, fy * 2.5f, 61u, 3);
                    a = (1.0f - smoothstep(0.25f, 0.95f, r + 0.35f * n)) * 0.9f;
                } else {
                    a = flake(q, fx, fy);
                }
                img.put(ox + x, oy + y, {1.0f, 1.0f, 1.0f, a});
            }
        }
    }
    return img.save(path);
}

// Track profile across the mark (u in [0, 1]): a pressed trough with
// slightly darker rims, as left by a sliding belly. The game draws marks at
// most half opaque (less as the racer rises out of the snow), so the trough
// itself is nearly opaque here to show as a groove on lit snow.
float trough(float u, float v)
{
    const float c = std::fabs(u - 0.5f) * 2.0f;
    const float wobble = 0.04f * std::sin(v * 2.0f * kPi);
    const float body = 1.0f - smoothstep(0.55f + wobble, 0.8f + wobble, c);
    const float rim = smoothstep(0.45f, 0.65f, c) * (1.0f - smoothstep(0.7f, 0.9f, c));
    return clamp01(0.7f * body + 0.45f * rim);
}

bool tracks(const std::string& dir)
{
    constexpr int kSize = 64;
    Image head(kSize, kSize, 4), mark(kSize, kSize, 4), tail(kSize, kSize, 4);
    const Colour tint{0.56f, 0.63f, 0.78f};
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const float u = (x + 0.5f) / kSize;
            const float v = 1.0f - (y + 0.5f) / kSize;  // texture t
            const float grain = 0.9f + 0.1f * hash_unit(x, y, 71u);
            const float a = trough(u, v) * grain;
            Colour c = tint;
            c.a = a;
            mark.put(x, y, c);
            // Head: the trough begins with a rounded front at the bottom of the tile.
            const float du = (u - 0.5f) * 2.0f;
            const float dv = std::fmax(0.5f - v, 0.0f) * 2.0f;
            c.a = a * (1.0f - smoothstep(0.75f, 1.0f, std::sqrt(du * du + dv * dv)));
            head.put(x, y, c);
            // Tail: the trough fades out towards the top of the tile.
            c.a = a * (1.0f - smoothstep(0.2f, 1.0f, v));
            tail.put(x, y, c);
        }
    }
    return head.save(dir + "/track_head.png") && mark.save(dir + "/track_mark.png") &&
           tail.save(dir + "/track_tail.png");
}

}  // namespace

bool make_sprite_textures(const std::string& out_dir)
{
    return atlas(out_dir + "/textures/particles/snow_particle.png", false) &&
           atlas(out_dir + "/textures/particles/snow_spray.png", true) && tracks(out_dir + "/textures/terrain");
}

}  // namespace zv_tools
