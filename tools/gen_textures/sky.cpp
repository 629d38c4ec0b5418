// Sky boxes (sunny, overcast and night) with a ring of mountains around the
// course, and the ice terrain's sphere environment map made from the sunny
// sky. The mountainsides reach far below the horizon, as they do seen from
// high on a slope, and their feet melt into the haze colour, which the
// courses use as fog colour: the fog band drawn at the terrain's far edge
// then runs into the mountainsides instead of ending below a floating ring. Each face pixel is turned into a view direction with the game's face
// table (front at z = -1, texture t = 0 at y = -1), so the faces meet without
// seams; the mountains are a function of the azimuth sampled on a circle, so
// they close around the box.
#include "textures.h"

#include "common/noise.h"
#include "common/raster.h"
#include "common/strip_model.h"

#include <cmath>

namespace zv_tools {
namespace {

constexpr int kFace = 512;
constexpr float kPi = 3.14159265f;

struct SkyStyle {
    Colour zenith, horizon, haze, far_rock, near_rock, snow, ground;
    float sun_glow;  // 0 = no visible sun
    float cloud_cover;  // 0 = clear, 1 = closed layer
    Colour cloud_lit, cloud_dark;
    std::uint32_t seed;
    float stars = 0.0f;  // share of the clear sky's star cells that hold a star
    bool moon = false;  // a moon in the direction of the night light
};

const SkyStyle kSunny{{0.20f, 0.42f, 0.78f},
                      {0.72f, 0.84f, 0.95f},
                      {0.80f, 0.87f, 0.95f},
                      {0.55f, 0.62f, 0.74f},
                      {0.36f, 0.40f, 0.50f},
                      {0.97f, 0.98f, 1.0f},
                      {0.88f, 0.92f, 0.97f},
                      1.0f,
                      0.45f,
                      {1.0f, 1.0f, 1.0f},
                      {0.80f, 0.85f, 0.92f},
                      101u};

const SkyStyle kOvercast{{0.55f, 0.58f, 0.63f},
                         {0.78f, 0.80f, 0.83f},
                         {0.80f, 0.81f, 0.84f},
                         {0.62f, 0.64f, 0.68f},
                         {0.48f, 0.50f, 0.55f},
                         {0.86f, 0.87f, 0.90f},
                         {0.82f, 0.83f, 0.86f},
                         0.0f,
                         0.9f,
                         {0.80f, 0.81f, 0.84f},
                         {0.50f, 0.52f, 0.57f},
                         202u};

// Night: a deep blue sky with stars and a moon, moonlit snow on the peaks.
// The haze matches the night fog of the course scripts.
const SkyStyle kNight{{0.02f, 0.03f, 0.09f},
                      {0.14f, 0.16f, 0.28f},
                      {0.25f, 0.27f, 0.38f},
                      {0.16f, 0.18f, 0.28f},
                      {0.10f, 0.11f, 0.18f},
                      {0.55f, 0.60f, 0.78f},
                      {0.30f, 0.32f, 0.44f},
                      0.0f,
                      0.25f,
                      {0.22f, 0.24f, 0.34f},
                      {0.08f, 0.09f, 0.15f},
                      303u,
                      0.12f,
                      true};

// Lowest elevation (radians) of the mountainsides; below it lies the valley haze.
constexpr float kMountainFoot = -0.55f;

// Direction of the sun in the sunny set: ahead and to the right of a racer
// looking down the course (-z), high enough to cast short shadows. The
// course scripts use the same direction for light 0.
Vec3 sun_direction() { return normalised({0.55f, 0.6f, -0.58f}); }

// The moon of the night set, where the night light 0 of the course scripts comes from.
Vec3 moon_direction() { return normalised({-0.3f, 0.55f, -0.75f}); }

// Ridge height (radians above the horizon) at azimuth phi for one layer.
float ridge(float phi, std::uint32_t seed, float base, float amp, float radius)
{
    const float x = std::cos(phi) * radius;
    const float y = std::sin(phi) * radius;
    float n = fbm2(x, y, seed, 4, 0.45f);
    n = 1.0f - std::fabs(n * 1.6f);  // sharp crests
    return base + amp * n * n;
}

Colour mountain(const SkyStyle& st, float phi, float el, float top, bool near_layer, std::uint32_t seed)
{
    // Light side from the slope of the crest line against the sun's azimuth;
    // the sample point drifts sideways with depth so that the boundary between
    // lit and shaded faces runs down from each peak at an angle.
    const float dphi = 0.015f;
    const float radius = near_layer ? 5.0f : 3.0f;
    // Below the horizon the faces keep the lean they have there, so they do
    // not shear into streaks down the long lower slopes.
    const float drop = std::fmin(top - el, top + 0.05f);
    const float lean = drop * 1.5f * fbm2(phi * 3.0f, 0.5f, seed + 5u, 2);
    const float slope = ridge(phi + lean + dphi, seed, 0, 1, radius) - ridge(phi + lean - dphi, seed, 0, 1, radius);
    const float sun_phi = std::atan2(sun_direction().x, -sun_direction().z);
    // Broad lit and shaded faces: the crest's slope over a few degrees.
    const float side = std::fmax(-1.0f, std::fmin(1.0f, slope / 0.02f)) * (std::sin(phi - sun_phi) > 0 ? 1.0f : -1.0f);
    const float below = drop / std::fmax(top, 1e-3f);  // 0 at the crest, about 1 at the horizon
    const float depth = (top - el) / (top - kMountainFoot);  // 0 at the crest, 1 at the foot
    // Rock shows on steep ribs (diagonal noise) more often further down.
    const float rib = fbm2(phi * 40.0f + el * 25.0f, el * 30.0f - phi * 10.0f, seed + 7u, 4);
    const float rocky = smoothstep(0.05f, 0.25f, rib + std::fmin(below, 1.0f) * 0.5f - 0.25f);
    Colour rock = near_layer ? st.near_rock : st.far_rock;
    Colour c = mix(st.snow, rock, rocky);
    const float facet = fbm2(phi * 25.0f - el * 20.0f, el * 25.0f, seed + 8u, 3);
    c = scale(c, 0.88f + 0.12f * side * (st.sun_glow > 0 ? 1.0f : 0.3f) + 0.08f * facet);
    // Forest below the tree line, a little under the horizon.
    const float treeline = smoothstep(0.0f, 0.12f, -el + 0.04f * fbm2(phi * 12.0f, 0.3f, seed + 9u, 3));
    const float canopy = 0.75f + 0.35f * fbm2(phi * 120.0f, el * 120.0f, seed + 10u, 3);
    const Colour forest = scale(mix(rock, Colour{0.15f, 0.25f, 0.22f}, 0.5f), canopy);
    c = mix(c, forest, 0.85f * treeline);
    // Aerial perspective: the far range melts into the haze; the lower slopes
    // fade into it completely, as does the valley haze at the fog band.
    const float haze = (near_layer ? 0.30f : 0.55f) + (near_layer ? 0.70f : 0.45f) * smoothstep(0.15f, 0.9f, depth);
    return mix(c, st.haze, clamp01(haze));
}

Colour sky_colour(const SkyStyle& st, const Vec3& dir_in)
{
    const Vec3 d = normalised(dir_in);
    const float el = std::asin(d.y);
    const float phi = std::atan2(d.x, -d.z);
    if (el < kMountainFoot) {
        // Far below the crests: the valley floor, lost in haze.
        return mix(st.haze, st.ground, smoothstep(0.0f, 0.4f, kMountainFoot - el));
    }
    const float far_top = ridge(phi, st.seed, 0.05f, 0.15f, 3.0f);
    const float near_top = ridge(phi + 1.3f, st.seed + 1u, 0.02f, 0.09f, 5.0f);
    if (el < near_top) {
        return mountain(st, phi + 1.3f, el, near_top, true, st.seed + 1u);
    }
    if (el < far_top) {
        return mountain(st, phi, el, far_top, false, st.seed);
    }
    Colour c = mix(st.horizon, st.zenith, smoothstep(0.0f, 1.2f, el));
    // Clouds on a flat layer above the eye.
    const float k = 1.0f / (d.y + 0.08f);
    const float cx = d.x * k * 0.8f, cz = d.z * k * 0.8f;
    const float n = fbm2(cx, cz, st.seed + 9u, 6, 0.55f) * 0.5f + 0.5f;
    const float cover = smoothstep(1.0f - st.cloud_cover, 1.05f - st.cloud_cover * 0.6f, n);
    const float thick = fbm2(cx * 2.0f + 3.0f, cz * 2.0f, st.seed + 10u, 4) * 0.5f + 0.5f;
    const Colour cloud = mix(st.cloud_lit, st.cloud_dark, thick * st.cloud_cover);
    c = mix(c, cloud, cover * smoothstep(0.0f, 0.12f, el));
    if (st.stars > 0.0f) {
        // Stars on a fine grid of cells over the sky dome, dimmer near the horizon and behind clouds.
        const float u = phi * 90.0f, v = el * 90.0f;
        const int cu = static_cast<int>(std::floor(u)), cv = static_cast<int>(std::floor(v));
        if (hash_unit(cu, cv, st.seed + 11u) < st.stars) {
            const float sx = cu + 0.2f + 0.6f * hash_unit(cu, cv, st.seed + 12u);
            const float sy = cv + 0.2f + 0.6f * hash_unit(cu, cv, st.seed + 13u);
            const float r = std::sqrt((u - sx) * (u - sx) + (v - sy) * (v - sy));
            const float bright = 0.4f + 0.6f * hash_unit(cu, cv, st.seed + 14u);
            const float star = (1.0f - smoothstep(0.08f, 0.3f, r)) * bright * smoothstep(0.05f, 0.3f, el);
            c = mix(c, Colour{0.95f, 0.95f, 1.0f}, clamp01(star * (1.0f - cover)));
        }
    }
    if (st.moon) {
        const float cm = dot(d, moon_direction());
        c = mix(c, Colour{0.45f, 0.5f, 0.7f}, clamp01(std::pow(clamp01(cm), 40.0f) * 0.5f));
        if (cm > 0.9990f) {
            c = {0.92f, 0.93f, 0.85f};
        }
    }
    if (st.sun_glow > 0.0f) {
        const float cs = dot(d, sun_direction());
        const float glow = std::pow(clamp01(cs), 64.0f) * 0.35f + std::pow(clamp01(cs), 8.0f) * 0.12f;
        c = mix(c, Colour{1.0f, 0.97f, 0.88f}, clamp01(glow));
        if (cs > 0.9994f) {
            c = {1.0f, 1.0f, 0.96f};
        }
    }
    return c;
}

// View direction of face pixel (s, t) in the game's sky-box face table.
Vec3 face_direction(int face, float s, float t)
{
    const float a = 2.0f * s - 1.0f, b = 2.0f * t - 1.0f;
    switch (face) {
        case 0:
            return {a, b, -1.0f};  // front
        case 1:
            return {a, 1.0f, b};  // top
        case 2:
            return {a, -1.0f, -b};  // bottom
        case 3:
            return {-1.0f, b, -a};  // left
        case 4:
            return {1.0f, b, a};  // right
        default:
            return {-a, b, 1.0f};  // back
    }
}

bool sky_set(const std::string& dir, const SkyStyle& st)
{
    static const char* const kNames[6] = {"front", "top", "bottom", "left", "right", "back"};
    for (int f = 0; f < 6; ++f) {
        Image img(kFace, kFace, 3);
        for (int y = 0; y < kFace; ++y) {
            const float t = 1.0f - (y + 0.5f) / kFace;  // bottom row is t = 0
            for (int x = 0; x < kFace; ++x) {
                img.put(x, y, sky_colour(st, face_direction(f, (x + 0.5f) / kFace, t)));
            }
        }
        if (!img.save(dir + "/" + kNames[f] + ".png")) {
            return false;
        }
    }
    return true;
}

// Sphere map: the reflection of the view ray (0, 0, -1) off a mirrored ball.
bool envmap(const std::string& path, const SkyStyle& st)
{
    constexpr int kSize = 256;
    Image img(kSize, kSize, 3);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const float nx = (x + 0.5f) / kSize * 2.0f - 1.0f;
            const float ny = 1.0f - (y + 0.5f) / kSize * 2.0f;
            const float r2 = nx * nx + ny * ny;
            if (r2 >= 1.0f) {
                img.put(x, y, st.horizon);
                continue;
            }
            const float nz = std::sqrt(1.0f - r2);
            const Vec3 refl{2.0f * nz * nx, 2.0f * nz * ny, 2.0f * nz * nz - 1.0f};
            // Ice is pale and slightly blue in reflection.
            img.put(x, y, mix(sky_colour(st, refl), Colour{0.75f, 0.88f, 1.0f}, 0.2f));
        }
    }
    return img.save(path);
}

}  // namespace

bool make_sky_textures(const std::string& out_dir)
{
    return sky_set(out_dir + "/textures/sky/sunny", kSunny) && sky_set(out_dir + "/textures/sky/overcast", kOvercast) &&
           sky_set(out_dir + "/textures/sky/night", kNight) &&
           envmap(out_dir + "/textures/terrain/ice_envmap.png", kSunny);
}

}  // namespace zv_tools
