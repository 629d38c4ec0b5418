// zv_gen_models <data dir>: writes the course object models (".obj.strip")
// and their textures: a fir tree mesh and the trunk collision meshes, the
// billboard tree and herring pictures, a slalom flag, boulders, a fence
// section, the finish banner, the trophy and the AI target marker.
#include "shapes.h"

#include "common/glyphs.h"
#include "common/noise.h"
#include "common/raster.h"
#include "common/strip_model.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace zv_tools {
namespace {

// Fir atlas: bark on the left half, needles on the right half.
constexpr UvRect kBark{0.0f, 0.0f, 0.5f, 1.0f};
constexpr UvRect kNeedles{0.5f, 0.0f, 1.0f, 1.0f};

// The fir seen close (full) and from afar (the same outline with fewer
// sides). The trunk ends just inside the lowest skirt: above that the skirts
// hide it, and a longer one would only add triangles and shadow faces.
Mesh fir(bool full)
{
    Mesh m = make_lathe({{0.22f, 0.0f}, {0.17f, 1.1f}}, full ? 8 : 4, kBark);
    // Three skirts of branches, each a cone closed underneath.
    const float layers[3][3] = {{2.3f, 0.9f, 3.6f}, {1.7f, 2.7f, 3.0f}, {1.1f, 4.3f, 2.7f}};
    for (const auto& l : layers) {
        m.append(make_lathe({{l[0], l[1]}, {l[0] * 0.55f, l[1] + l[2] * 0.45f}, {0.0f, l[1] + l[2]}}, full ? 12 : 7,
                            kNeedles));
    }
    return m;
}

bool write_models(const std::string& dir)
{
    const std::string md = dir + "/models";
    // Trees: the fir mesh is in metres; the crossed-quad tree is 2 x 1 units
    // scaled by its template, so its trunk mesh is in the same units.
    bool ok = write_strip_model(md + "/fir.obj.strip", fir(true), "fir tree, 7 m");
    ok = ok && write_strip_model(md + "/fir_far.obj.strip", fir(false), "fir tree seen from afar, 7 m");
    ok = ok && write_strip_model(md + "/fir_trunk.obj.strip", make_lathe({{0.35f, 0.0f}, {0.3f, 3.0f}}, 8, kBark),
                                 "fir trunk collision");
    ok = ok && write_strip_model(md + "/tree_trunk.obj.strip", make_lathe({{0.07f, 0.0f}, {0.05f, 0.5f}}, 8, kBark),
                                 "quad tree trunk");
    // What the camera must not look through: the crossed-quad tree's crown as a
    // closed cone in the same units (its quads span x -1..1, y 0..1).
    ok = ok && write_strip_model(md + "/tree_crown.obj.strip",
                                 make_lathe({{0.8f, 0.12f}, {0.45f, 0.55f}, {0.0f, 1.0f}}, 6, kNeedles),
                                 "quad tree crown, camera obstacle");
    // Slalom flag: pole striped by its texture, a cloth panel near the top.
    Mesh flag = make_lathe({{0.03f, 0.0f}, {0.03f, 1.8f}}, 6, {0.0f, 0.0f, 0.25f, 1.0f});
    flag.append(make_box({0.03f, 1.25f, -0.015f}, {0.6f, 1.75f, 0.015f}, {0.3f, 0.0f, 1.0f, 1.0f}));
    ok = ok && write_strip_model(md + "/flag.obj.strip", flag, "slalom flag");
    ok = ok && write_strip_model(md + "/boulder.obj.strip", make_boulder({1.2f, 0.9f, 1.0f}, 501u, 2, {}), "boulder");
    // One subdivision less keeps the corners of the full boulder where they are.
    ok = ok && write_strip_model(md + "/boulder_far.obj.strip", make_boulder({1.2f, 0.9f, 1.0f}, 501u, 1, {}),
                                 "boulder seen from afar");
    ok = ok && write_strip_model(md + "/slab.obj.strip", make_boulder({1.6f, 0.45f, 1.1f}, 502u, 2, {}), "flat rock");
    // Fence section along -z, 4 units long: one post at its start, two rails.
    Mesh fence = make_box({-0.06f, 0.0f, -0.06f}, {0.06f, 1.1f, 0.06f}, {0.0f, 0.0f, 0.25f, 1.0f});
    for (float y : {0.45f, 0.85f}) {
        fence.append(make_box({-0.03f, y, -4.0f}, {0.03f, y + 0.12f, 0.0f}, {0.3f, 0.0f, 1.0f, 1.0f}));
    }
    ok = ok && write_strip_model(md + "/fence.obj.strip", fence, "fence section, 4 m along -z");
    // Finish gate 12 units wide (scaled to the course by its template): two
    // posts and the banner facing uphill (+z).
    Mesh finish = make_box({-6.2f, 0.0f, -0.2f}, {-5.8f, 5.0f, 0.2f}, {0.0f, 0.0f, 1.0f, 0.25f});
    finish.append(make_box({5.8f, 0.0f, -0.2f}, {6.2f, 5.0f, 0.2f}, {0.0f, 0.0f, 1.0f, 0.25f}));
    finish.append(make_box({-5.8f, 3.8f, -0.05f}, {5.8f, 4.9f, 0.05f}, {0.0f, 0.25f, 1.0f, 1.0f}));
    ok = ok && write_strip_model(md + "/finish.obj.strip", finish, "finish banner, 12 m");
    // Trophy: a lathe cup on a stem and foot, about 0.6 units tall.
    ok = ok && write_strip_model(md + "/trophy.obj.strip",
                                 make_lathe({{0.0f, 0.0f},
                                             {0.2f, 0.0f},
                                             {0.2f, 0.05f},
                                             {0.12f, 0.08f},
                                             {0.04f, 0.12f},
                                             {0.035f, 0.28f},
                                             {0.08f, 0.32f},
                                             {0.17f, 0.40f},
                                             {0.21f, 0.52f},
                                             {0.23f, 0.62f},
                                             {0.0f, 0.62f}},
                                            24, {}),
                                 "trophy cup");
    // AI target marker for the course editor: a post, and a bar along +z that the
    // target's node stretches by its speed (1 m per 10 m/s).
    Mesh marker = make_lathe({{0.05f, 0.0f}, {0.05f, 1.0f}}, 6, {0.0f, 0.0f, 1.0f, 1.0f});
    marker.append(make_box({-0.08f, 0.9f, 0.0f}, {0.08f, 1.0f, 0.1f}, {0.0f, 0.0f, 1.0f, 1.0f}));
    ok = ok && write_strip_model(md + "/ai_target.obj.strip", marker, "AI target marker");
    return ok;
}

// Conifer silhouette for billboards: tiers of drooping branches on a trunk.
bool tree_texture(const std::string& path)
{
    constexpr int kW = 128, kH = 128;
    Image img(kW, kH, 4);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const float u = (x + 0.5f) / kW * 2.0f - 1.0f;  // -1..1 across
            const float h = 1.0f - (y + 0.5f) / kH;  // 0 bottom .. 1 top
            Colour c{0, 0, 0, 0};
            if (std::fabs(u) < 0.06f && h < 0.25f) {
                c = {0.35f, 0.24f, 0.15f, 1.0f};
            }
            // Tiers: each widens downwards and droops at its tips.
            const float tier = h * 6.0f;
            const float frac = tier - std::floor(tier);
            const float width = (1.0f - h) * 0.95f * (0.55f + 0.45f * (1.0f - frac));
            const float ragged = 0.08f * fbm2(u * 6.0f, h * 20.0f, 601u, 3);
            if (h > 0.12f && std::fabs(u) < width + ragged) {
                const float shade = 0.75f + 0.25f * frac - 0.2f * std::fabs(u) / std::fmax(width, 0.05f);
                const float snow = smoothstep(0.75f, 0.95f, frac) * (0.5f + 0.5f * fbm2(u * 9, h * 9, 602u, 2));
                c = mix(Colour{0.10f * shade, 0.32f * shade, 0.16f * shade, 1.0f}, Colour{0.92f, 0.95f, 1.0f, 1.0f},
                        clamp01(snow));
            }
            img.put(x, y, c);
        }
    }
    return img.save(path);
}

// Herring for the billboard quad (2 wide x 1 high): a silver fish seen from the side.
bool herring_texture(const std::string& path)
{
    constexpr int kW = 128, kH = 64;
    Image img(kW, kH, 4);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const float u = (x + 0.5f) / kW * 2.0f - 1.0f;
            const float v = 1.0f - (y + 0.5f) / kH * 2.0f;  // -1 bottom .. 1 top
            const float body_x = (u + 0.15f) / 0.72f;
            const float half = 0.55f * std::sqrt(std::fmax(0.0f, 1.0f - body_x * body_x));
            const bool body = std::fabs(v) < half;
            const bool tail = u > 0.55f && u < 0.95f && std::fabs(v) < (u - 0.55f) * 1.3f;
            Colour c{0, 0, 0, 0};
            if (body || tail) {
                const float belly = clamp01(0.5f - v);
                c = mix(Colour{0.25f, 0.42f, 0.62f, 1.0f}, Colour{0.88f, 0.92f, 0.96f, 1.0f}, belly);
                const float d = std::sqrt((u + 0.68f) * (u + 0.68f) + (v - 0.12f) * (v - 0.12f));
                if (d < 0.07f) {
                    c = {0.05f, 0.05f, 0.08f, 1.0f};  // eye
                }
                if (std::fabs(u + 0.5f) < 0.015f && std::fabs(v) < half) {
                    c = scale(c, 0.7f);  // gill line
                }
            }
            img.put(x, y, c);
        }
    }
    return img.save(path);
}

bool fir_texture(const std::string& path)
{
    constexpr int kSize = 128;
    Image img(kSize, kSize, 3);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const float u = (x + 0.5f) / kSize, v = (y + 0.5f) / kSize;
            Colour c;
            if (x < kSize / 2) {
                const float n = fbm2(u * 16.0f, v * 3.0f, 611u, 4);
                c = scale(Colour{0.36f, 0.25f, 0.17f}, 0.8f + 0.3f * n);
            } else {
                const float n = fbm2(u * 24.0f, v * 24.0f, 612u, 4);
                const float snow = smoothstep(0.35f, 0.6f, fbm2(u * 6.0f, v * 6.0f, 613u, 3));
                c = mix(scale(Colour{0.10f, 0.30f, 0.15f}, 0.8f + 0.35f * n), Colour{0.9f, 0.93f, 0.98f}, snow * 0.7f);
            }
            img.put(x, y, c);
        }
    }
    return img.save(path);
}

// Flag atlas: pole stripes on the left quarter, the red cloth on the rest.
bool flag_texture(const std::string& path)
{
    constexpr int kSize = 64;
    Image img(kSize, kSize, 3);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            Colour c;
            if (x < kSize / 4) {
                c = ((y / 8) % 2) ? Colour{0.85f, 0.1f, 0.1f} : Colour{0.95f, 0.95f, 0.95f};
            } else {
                const bool border = x < kSize / 4 + 3 || x > kSize - 4 || y < 3 || y > kSize - 4;
                c = border ? Colour{0.95f, 0.95f, 0.95f} : Colour{0.85f, 0.12f, 0.10f};
            }
            img.put(x, y, c);
        }
    }
    return img.save(path);
}

bool wood_texture(const std::string& path)
{
    constexpr int kSize = 64;
    Image img(kSize, kSize, 3);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const float n = fbm2(x / 64.0f * 2.0f, y / 64.0f * 24.0f, 621u, 4, 0.5f, 2, 24);
            img.put(x, y, scale(Colour{0.50f, 0.36f, 0.22f}, 0.8f + 0.25f * n));
        }
    }
    return img.save(path);
}

// Finish banner: posts grey in the bottom quarter, checkered band with the
// word FINISH in our stroke letters above.
bool finish_texture(const std::string& path)
{
    constexpr int kW = 512, kH = 128;
    Image img(kW, kH, 3);
    const StrokeText text = layout_strokes("FINISH", 0.2f, 0.15f, 0.0f);
    const float em = 60.0f;
    const float left = (kW - text.width * em) * 0.5f;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            Colour c;
            if (y >= kH * 3 / 4) {
                c = {0.55f, 0.56f, 0.6f};
            } else {
                const bool check = y < 12 || y >= kH * 3 / 4 - 12;
                c = check ? (((x / 12) + (y / 12)) % 2 ? Colour{0.05f, 0.05f, 0.05f} : Colour{1, 1, 1})
                          : Colour{0.10f, 0.30f, 0.70f};
                const float d = stroke_distance(text, (x + 0.5f - left) / em, (78.0f - y) / em) * em;
                c = mix(c, Colour{1.0f, 1.0f, 1.0f}, clamp01(6.0f - d + 0.5f));
            }
            img.put(x, y, c);
        }
    }
    return img.save(path);
}

bool write_textures(const std::string& dir)
{
    const std::string td = dir + "/textures/models";
    return tree_texture(td + "/tree.png") && herring_texture(td + "/herring.png") && fir_texture(td + "/fir.png") &&
           flag_texture(td + "/flag.png") && wood_texture(td + "/wood.png") && finish_texture(td + "/finish.png");
}

}  // namespace
}  // namespace zv_tools

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <data dir>\n", argv[0]);
        return 2;
    }
    const std::string out = argv[1];
    return zv_tools::write_models(out) && zv_tools::write_textures(out) ? 0 : 1;
}
