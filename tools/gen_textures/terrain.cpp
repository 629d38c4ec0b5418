// Seamless terrain textures (snow, packed snow, ice, rock) and their four
// transition masks. Every field is built from noise whose lattice wraps at
// the tile edge, and derivatives are taken with wrapped neighbours, so the
// tiles repeat without seams (the game repeats them every 6 m).
#include "textures.h"

#include "common/noise.h"
#include "common/raster.h"

#include <cmath>
#include <functional>
#include <vector>

namespace zv_tools {
namespace {

constexpr int kTile = 256;

using Field = std::vector<float>;

// Samples fn(u, v) with u, v in [0, 1) over the tile.
Field sample(const std::function<float(float, float)>& fn)
{
    Field f(kTile * kTile);
    for (int y = 0; y < kTile; ++y) {
        for (int x = 0; x < kTile; ++x) {
            f[y * kTile + x] = fn((x + 0.5f) / kTile, (y + 0.5f) / kTile);
        }
    }
    return f;
}

float at(const Field& f, int x, int y)
{
    x = (x % kTile + kTile) % kTile;
    y = (y % kTile + kTile) % kTile;
    return f[y * kTile + x];
}

// Lambert shading of a height field lit from the upper left, 1 on flat ground.
float shade(const Field& h, int x, int y, float relief)
{
    const float dx = (at(h, x + 1, y) - at(h, x - 1, y)) * relief;
    const float dy = (at(h, x, y + 1) - at(h, x, y - 1)) * relief;
    const float nx = -dx, ny = -dy, nz = 1.0f;
    const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
    const float lx = -0.5f, ly = -0.5f, lz = 0.7071f;
    return (nx * lx + ny * ly + nz * lz) / len / lz;
}

bool save_tile(const std::string& path, const std::function<Colour(int, int)>& fn)
{
    Image img(kTile, kTile, 3);
    for (int y = 0; y < kTile; ++y) {
        for (int x = 0; x < kTile; ++x) {
            img.put(x, y, fn(x, y));
        }
    }
    return img.save(path);
}

bool snow(const std::string& path)
{
    const Field drift = sample([](float u, float v) {
        return fbm2(u * 4, v * 4, 11u, 5, 0.5f, 4, 4) + 0.25f * fbm2(u * 32, v * 32, 12u, 2, 0.5f, 32, 32);
    });
    return save_tile(path, [&](int x, int y) {
        const float s = shade(drift, x, y, 4.0f);
        const Colour lit{0.97f, 0.98f, 1.0f};
        const Colour shadow{0.84f, 0.89f, 0.96f};
        Colour c = mix(shadow, lit, smoothstep(0.55f, 1.25f, s));
        const float grain = hash_unit(x, y, 13u);
        if (grain > 0.996f) {
            c = {1.0f, 1.0f, 1.0f};  // sparkle
        } else {
            c = scale(c, 0.985f + 0.015f * grain);
        }
        return c;
    });
}

bool packed_snow(const std::string& path)
{
    // Compacted, smoothed snow: soft irregular lumps with only a faint trace of
    // grooming lines. Strong regular ridges read as stripes once the tile
    // repeats down the whole racing line, so they stay a small part of the relief
    // and fade in and out across the tile.
    const Field h = sample([](float u, float v) {
        const float wobble = 0.15f * fbm2(u * 4, v * 4, 21u, 3, 0.5f, 4, 4);
        const float fade = smoothstep(-0.2f, 0.5f, fbm2(u * 3, v * 3, 24u, 2, 0.5f, 3, 3));
        const float ridge = std::sin((v + wobble) * 6.2831853f * 40.0f) * fade;
        return 0.06f * ridge + 0.7f * fbm2(u * 6, v * 6, 22u, 4, 0.5f, 6, 6) +
               0.2f * fbm2(u * 32, v * 32, 25u, 2, 0.5f, 32, 32);
    });
    return save_tile(path, [&](int x, int y) {
        const float s = shade(h, x, y, 2.0f);
        // A shade greyer and bluer than powder, so the racing line shows.
        const Colour lit{0.89f, 0.92f, 0.98f};
        const Colour shadow{0.78f, 0.83f, 0.93f};
        Colour c = mix(shadow, lit, smoothstep(0.5f, 1.3f, s));
        return scale(c, 0.98f + 0.02f * hash_unit(x, y, 23u));
    });
}

bool ice(const std::string& path)
{
    const Field base = sample([](float u, float v) { return fbm2(u * 3, v * 3, 31u, 5, 0.55f, 3, 3); });
    const Field streak = sample([](float u, float v) { return fbm2(u * 2, v * 16, 32u, 3, 0.5f, 2, 16); });
    const Field crack = sample([](float u, float v) {
        const CellDistances d = cells2(u * 5, v * 5, 33u, 5);
        return d.f2 - d.f1;
    });
    const Field fade = sample([](float u, float v) { return fbm2(u * 4, v * 4, 34u, 3, 0.5f, 4, 4); });
    return save_tile(path, [&](int x, int y) {
        const int i = y * kTile + x;
        const Colour deep{0.52f, 0.70f, 0.86f};
        const Colour pale{0.80f, 0.90f, 0.97f};
        Colour c = mix(deep, pale, smoothstep(-0.5f, 0.6f, base[i]));
        c = mix(c, Colour{0.93f, 0.97f, 1.0f}, 0.5f * smoothstep(0.15f, 0.55f, streak[i]));
        // Cracks fade in and out along their length.
        const float line = (1.0f - smoothstep(0.0f, 0.03f, crack[i])) * smoothstep(-0.1f, 0.4f, fade[i]);
        c = mix(c, Colour{0.97f, 0.99f, 1.0f}, 0.45f * line);
        return c;
    });
}

bool rock(const std::string& path)
{
    const Field plates = sample([](float u, float v) {
        const CellDistances d = cells2(u * 6, v * 6, 41u, 6);
        return d.f1;
    });
    const Field gap = sample([](float u, float v) {
        const CellDistances d = cells2(u * 6, v * 6, 41u, 6);
        return d.f2 - d.f1;
    });
    const Field grain = sample([](float u, float v) { return fbm2(u * 8, v * 8, 42u, 5, 0.55f, 8, 8); });
    const Field dust = sample([](float u, float v) { return fbm2(u * 4, v * 4, 43u, 4, 0.5f, 4, 4); });
    Field h(kTile * kTile);
    for (int i = 0; i < kTile * kTile; ++i) {
        // Cracks only where the dust noise allows, so the cells do not read as paving.
        const float crack = (1.0f - smoothstep(0.0f, 0.05f, gap[i])) * smoothstep(-0.1f, 0.3f, -dust[i]);
        h[i] = -0.3f * plates[i] + 0.7f * grain[i] - 0.5f * crack;
    }
    return save_tile(path, [&](int x, int y) {
        const int i = y * kTile + x;
        const float s = shade(h, x, y, 8.0f);
        const Colour warm{0.50f, 0.46f, 0.42f};
        const Colour cold{0.38f, 0.39f, 0.42f};
        Colour c = mix(cold, warm, smoothstep(-0.6f, 0.6f, grain[i]));
        c = scale(c, 0.55f + 0.55f * clamp01(s));
        // Snow caught on the upper faces of the plates.
        const float snow_cover = smoothstep(0.25f, 0.55f, dust[i]) * smoothstep(0.95f, 1.3f, s);
        return mix(c, Colour{0.92f, 0.94f, 0.98f}, snow_cover * 0.8f);
    });
}

// Transition mask: one tile spans 2 x 2 grid cells, so grid vertices sit at
// the corners, edge midpoints and centre of the tile. Mask 0 is opaque at the
// centre and clear one cell away; mask 1 opaque at the four edge midpoints;
// masks 2 and 3 are their complements (the game picks them by which corner
// carries the terrain). The noisy border is periodic, so the mask tiles.
bool masks(const std::string& dir, const std::string& name, std::uint32_t seed, float roughness)
{
    constexpr int kSize = 128;
    Image m[4] = {Image(kSize, kSize, 4), Image(kSize, kSize, 4), Image(kSize, kSize, 4), Image(kSize, kSize, 4)};
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const float s = (x + 0.5f) / kSize;
            const float t = (y + 0.5f) / kSize;
            const float n = fbm2(s * 4, t * 4, seed, 4, 0.55f, 4, 4);
            const float d0 = 2.0f * std::fmax(std::fabs(s - 0.5f), std::fabs(t - 0.5f));
            float d1 = 1e9f;
            const float mids[4][2] = {{0.5f, 0.0f}, {0.5f, 1.0f}, {0.0f, 0.5f}, {1.0f, 0.5f}};
            for (const auto& mp : mids) {
                d1 = std::fmin(d1, 2.0f * std::fmax(std::fabs(s - mp[0]), std::fabs(t - mp[1])));
            }
            const float d[2] = {d0, d1};
            for (int k = 0; k < 2; ++k) {
                const float v = 1.0f - std::fmin(d[k], 1.0f);
                // The noise fades out at the vertices so they keep alpha 1 or 0.
                const float a = clamp01((v - 0.5f + roughness * n * 4.0f * v * (1.0f - v)) * 1.8f + 0.5f);
                const auto byte = static_cast<std::uint8_t>(a * 255.0f + 0.5f);
                m[k].put_bytes(x, y, 255, 255, 255, byte);
                m[k + 2].put_bytes(x, y, 255, 255, 255, static_cast<std::uint8_t>(255 - byte));
            }
        }
    }
    for (int k = 0; k < 4; ++k) {
        if (!m[k].save(dir + "/" + name + "_trans" + std::to_string(k) + ".png")) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool make_terrain_textures(const std::string& out_dir)
{
    const std::string dir = out_dir + "/textures/terrain";
    return snow(dir + "/snow.png") && packed_snow(dir + "/packed_snow.png") && ice(dir + "/ice.png") &&
           rock(dir + "/rock.png") && masks(dir, "snow", 51u, 0.35f) && masks(dir, "packed_snow", 52u, 0.25f) &&
           masks(dir, "ice", 53u, 0.15f) && masks(dir, "rock", 54u, 0.6f);
}

}  // namespace zv_tools
