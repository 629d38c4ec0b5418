// The four characters' bodies: part meshes (ellipsoids and cones, each
// closed and wound counter-clockwise from outside), a painted texture per
// part and the skeleton script.
#include "characters.h"

#include "../gen_models/shapes.h"
#include "common/noise.h"
#include "common/raster.h"
#include "common/strip_model.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace zv_tools {
namespace {

constexpr float kPi = 3.14159265f;
// "No patch" for the optional colours of a paint.
constexpr Colour kNone{0, 0, 0, 0};

// A rotation as three rows.
struct Rot {
    Vec3 r0{1, 0, 0}, r1{0, 1, 0}, r2{0, 0, 1};
    // Multiplies the row matrix by v as a column vector: each output component is one row's dot
    // product with v.
    Vec3 apply(const Vec3& v) const { return {dot(r0, v), dot(r1, v), dot(r2, v)}; }
};

Rot rot_x(float degrees)
{
    const float a = degrees * kPi / 180.0f, c = std::cos(a), s = std::sin(a);
    // Rotates about x. At 90 degrees the rows are {1,0,0}, {0,0,-1} and {0,1,0}, so (0,1,0) maps
    // to (0,0,1): +y turns into +z, which cone_z relies on.
    return {{1, 0, 0}, {0, c, -s}, {0, s, c}};
}

Rot rot_z(float degrees)
{
    const float a = degrees * kPi / 180.0f, c = std::cos(a), s = std::sin(a);
    // Rotates about z. At -35 degrees (0,1,0) maps to about (0.57, 0.82, 0), tipping +y toward +x.
    return {{c, -s, 0}, {s, c, 0}, {0, 0, 1}};
}

// The mesh scaled per axis (positive factors), rotated, then moved.
Mesh placed(const Mesh& m, const Vec3& scale, const Rot& rot, const Vec3& offset)
{
    Mesh out;
    // Scaling comes before rotation, so radii given per axis stay along the part's own axes, and
    // rot then tilts the stretched shape as a whole.
    for (const Vec3& p : m.positions()) out.add_position(rot.apply({p.x * scale.x, p.y * scale.y, p.z * scale.z}) + offset);
    // Normals are divided by the scale instead of multiplied (the inverse transpose of a diagonal
    // scale), which keeps them perpendicular to the stretched surface. For example, the top normal
    // (0,1,0) of a unit sphere scaled by 0.36 in y becomes (0, 2.78, 0). They are not renormalised
    // here, and a zero factor would divide by zero.
    for (const Vec3& n : m.normals()) out.add_normal(rot.apply({n.x / scale.x, n.y / scale.y, n.z / scale.z}));
    // UVs are stored flat as u, v pairs, hence the step of two; a trailing odd value would be
    // dropped.
    for (std::size_t i = 0; i + 1 < m.uvs().size(); i += 2) out.add_uv(m.uvs()[i], m.uvs()[i + 1]);
    // Vertex indices and order are unchanged, and with positive factors and a pure rotation the
    // winding stays counter-clockwise from outside.
    for (const auto& strip : m.strips()) out.add_strip(strip);
    return out;
}

// A closed ellipsoid; u runs round the y axis from +z (the front), v from the bottom.
// Small parts get fewer facets: every racer's parts cast shadow volumes each frame.
Mesh ellipsoid(const Vec3& centre, const Vec3& radii, const Rot& rot = {})
{
    // The threshold is on the largest radius: Zib's feet (largest 0.095) get 10 segments by 6
    // rings, his body (0.36) 14 by 9.
    const bool small = std::fmax(radii.x, std::fmax(radii.y, radii.z)) < 0.1f;
    const int segments = small ? 10 : 14, rings = small ? 6 : 9;
    std::vector<std::pair<float, float>> profile;
    for (int i = 0; i <= rings; ++i) {
        const float t = kPi * float(i) / float(rings);
        // This is a unit sphere's meridian: t from 0 to pi gives radius sin t and height -cos t,
        // running from -1 up to 1. The two ends are forced to radius exactly 0 so the lathe closes
        // at the poles, where sin(pi) in float is not exactly zero. placed then stretches the
        // sphere by radii.
        profile.push_back({i == 0 || i == rings ? 0.0f : std::sin(t), -std::cos(t)});
    }
    return placed(make_lathe(profile, segments, {}), radii, rot, centre);
}

// A cone from a round base of radius r to its tip, length l along +z from base.
Mesh cone_z(const Vec3& base, float r, float l)
{
    // The profile narrows from radius r at the base to 0.6 r at 55% of the length and to a point
    // at l, lathed round y with 12 segments.
    Mesh m = make_lathe({{r, 0.0f}, {r * 0.6f, l * 0.55f}, {0.0f, l}}, 12, {});
    // rot_x(90) turns the lathe's +y axis into +z, so the tip ends up l in front of base: Zib's
    // beak, based at z 0.14 with l 0.12, reaches z 0.26.
    return placed(m, {1, 1, 1}, rot_x(90), base);
}

// Callers fill Paint positionally, as Paint{base, front, front_cos, front_v0, front_v1, eyes,
// eye_v, eye_angle, spot, seed}, so the field order here is part of every character's look.
// Paint{colour} alone leaves no patch, eyes or spots.
struct Paint {
    Colour base;
    Colour front{0, 0, 0, 0};   // alpha 0: no front patch
    float front_cos = 0.3f;     // the patch where cos(angle from the front) exceeds this
    // The front patch's vertical band, in v from the bottom (0) to the top (1) of the part.
    float front_v0 = 0.0f, front_v1 = 1.0f;
    bool eyes = false;
    // eye_v is the eyes' height in v, and eye_angle their angle either side of the front, in
    // radians.
    float eye_v = 0.6f, eye_angle = 0.55f;
    Colour spot{0, 0, 0, 0};    // alpha 0: no spots
    std::uint32_t seed = 1;
};

Colour paint_at(const Paint& p, float u, float v)
{
    // u = 0 is the front (+z) of a lathed part, so cos(a) is 1 at the front and -1 at the back.
    const float a = 2.0f * kPi * u;
    Colour c = p.base;
    if (p.front.a > 0) {
        // The patch has soft edges 0.08 wide in cos(a). With Zib's body front_cos of 0.2, the
        // white patch covers roughly 78 degrees either side of the front.
        float w = smoothstep(p.front_cos - 0.08f, p.front_cos + 0.08f, std::cos(a));
        // A second factor limits the patch to the band front_v0..front_v1, with edges 0.04 wide;
        // for Zib's body that is v 0.06 to 0.85.
        w *= smoothstep(p.front_v0 - 0.04f, p.front_v0 + 0.04f, v) * (1.0f - smoothstep(p.front_v1 - 0.04f, p.front_v1 + 0.04f, v));
        c = mix(c, p.front, w);
    }
    // Spots appear where their own noise exceeds 0.35 and cover the colour at 80%, so the base
    // still shows through a little.
    if (p.spot.a > 0 && fbm2(u * 10.0f, v * 8.0f, p.seed, 3) > 0.35f) c = mix(c, p.spot, 0.8f);
    if (p.eyes) {
        for (float side : {-1.0f, 1.0f}) {
            // remainder wraps the angular difference into [-pi, pi], so an eye near u = 0 or u = 1
            // is measured the short way round. Halving it makes the discs narrower in angle than
            // in v.
            const float da = std::remainder(a - side * p.eye_angle, 2.0f * kPi) * 0.5f;
            const float d = std::sqrt(da * da + (v - p.eye_v) * (v - p.eye_v));
            // The white disc comes first, then a dark pupil of radius 0.05 on top of it; each eye
            // overwrites earlier patches and spots.
            if (d < 0.085f) c = Colour{0.97f, 0.97f, 0.97f, 1};
            if (d < 0.05f) c = Colour{0.05f, 0.05f, 0.08f, 1};
        }
    }
    // A final grain from finer noise, with a different seed, varies the brightness of the whole
    // colour slightly and unevenly.
    const float grain = 0.93f + 0.07f * fbm2(u * 24.0f, v * 24.0f, p.seed + 7u, 2);
    return scale(c, grain);
}

bool paint_texture(const std::string& path, const Paint& paint)
{
    constexpr int kSize = 64;
    Image img(kSize, kSize, 3);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            img.put(x, y, paint_at(paint, (x + 0.5f) / kSize, 1.0f - (y + 0.5f) / kSize));
    return img.save(path);
}

struct Joint {
    std::string name, parent;
    Vec3 pivot;
};

struct Part {
    std::string name, joint;
    Mesh mesh;
    Paint paint;
    float shine = 0.25f;  // specular level
};

struct Character {
    std::string dir;
    std::vector<Joint> joints;
    std::vector<Part> parts;
};

// The joints every character has; pivots differ.
std::vector<Joint> joints(const Vec3& head, const Vec3& flipper, const Vec3& foot)
{
    // Only the left pivots are passed; the right ones are their mirror in x (left is +x), and body
    // is the root at the origin with an empty parent.
    return {{"body", "", {0, 0, 0}},
            {"head", "body", head},
            {"flipper_l", "body", flipper},
            {"flipper_r", "body", {-flipper.x, flipper.y, flipper.z}},
            {"foot_l", "body", foot},
            {"foot_r", "body", {-foot.x, foot.y, foot.z}}};
}

// Flippers or paws and feet, left and right alike (the part meshes are symmetric in x).
void add_limbs(Character& c, const Mesh& flipper, const Paint& flipper_paint, const Mesh& foot, const Paint& foot_paint)
{
    for (const char* side : {"l", "r"}) {
        // Part name and joint name coincide for limbs, and both sides share one mesh and one
        // paint, so the _l and _r model and texture files are identical.
        c.parts.push_back({std::string("flipper_") + side, std::string("flipper_") + side, flipper, flipper_paint});
        c.parts.push_back({std::string("foot_") + side, std::string("foot_") + side, foot, foot_paint});
    }
}

// Zib: the black-and-white penguin with an orange beak.
Character zib()
{
    Character c{"zib", joints({0, 0.30f, 0}, {0.19f, 0.16f, 0}, {0.08f, -0.31f, 0.03f}), {}};
    const Colour black{0.06f, 0.07f, 0.12f}, white{0.96f, 0.96f, 0.94f}, orange{1.0f, 0.55f, 0.08f};
    // A white front patch where cos exceeds 0.2, between v 0.06 and 0.85, with noise seed 11; each
    // part has its own seed, so the grains differ.
    c.parts.push_back({"body", "body", ellipsoid({0, 0, 0}, {0.22f, 0.36f, 0.19f}),
                       Paint{black, white, 0.2f, 0.06f, 0.85f, false, 0, 0, kNone, 11u}});
    // The face patch covers the lower head (v 0.05 to 0.45) where cos exceeds 0.55. The eyes sit
    // at v 0.6, 0.55 radians either side of the front, and shine is 0.35 instead of the default
    // 0.25.
    c.parts.push_back({"head", "head", ellipsoid({0, 0.14f, 0.02f}, {0.15f, 0.15f, 0.145f}),
                       Paint{black, white, 0.55f, 0.05f, 0.45f, true, 0.6f, 0.55f, kNone, 12u}, 0.35f});
    c.parts.push_back({"beak", "head", cone_z({0, 0.13f, 0.14f}, 0.04f, 0.12f), Paint{orange}, 0.5f});
    add_limbs(c, ellipsoid({0, -0.17f, 0}, {0.03f, 0.18f, 0.075f}), Paint{black, kNone, 0, 0, 1, false, 0, 0, kNone, 13u},
              ellipsoid({0, -0.02f, 0.07f}, {0.06f, 0.025f, 0.095f}), Paint{orange});
    return c;
}

// Tuva: a smaller brown penguin with a yellow crest and a red beak.
Character tuva()
{
    Character c{"tuva", joints({0, 0.27f, 0}, {0.17f, 0.14f, 0}, {0.075f, -0.29f, 0.03f}), {}};
    const Colour brown{0.30f, 0.22f, 0.17f}, cream{0.98f, 0.92f, 0.78f}, red{0.85f, 0.15f, 0.10f},
        yellow{1.0f, 0.85f, 0.1f}, pink{0.95f, 0.55f, 0.6f};
    c.parts.push_back({"body", "body", ellipsoid({0, 0, 0}, {0.20f, 0.33f, 0.18f}),
                       Paint{brown, cream, 0.25f, 0.05f, 0.8f, false, 0, 0, kNone, 21u}});
    c.parts.push_back({"head", "head", ellipsoid({0, 0.13f, 0.02f}, {0.14f, 0.14f, 0.135f}),
                       Paint{brown, kNone, 0, 0, 1, true, 0.62f, 0.6f, kNone, 22u}, 0.35f});
    c.parts.push_back({"beak", "head", cone_z({0, 0.11f, 0.13f}, 0.045f, 0.10f), Paint{red}, 0.5f});
    // Two crest ellipsoids are merged into one part. Each leans 35 degrees about z away from the
    // middle, with rot_z(-35) tipping the +x one's long axis toward +x.
    Mesh crest = ellipsoid({0.07f, 0.25f, 0.0f}, {0.03f, 0.06f, 0.09f}, rot_z(-35));
    crest.append(ellipsoid({-0.07f, 0.25f, 0.0f}, {0.03f, 0.06f, 0.09f}, rot_z(35)));
    c.parts.push_back({"crest", "head", crest, Paint{yellow}, 0.4f});
    add_limbs(c, ellipsoid({0, -0.15f, 0}, {0.03f, 0.16f, 0.07f}), Paint{brown, kNone, 0, 0, 1, false, 0, 0, kNone, 23u},
              ellipsoid({0, -0.02f, 0.065f}, {0.055f, 0.025f, 0.09f}), Paint{pink});
    return c;
}

// Selka: a grey spotted seal with a short snout and hind flippers for feet.
Character selka()
{
    Character c{"selka", joints({0, 0.33f, 0}, {0.21f, 0.05f, 0.04f}, {0.07f, -0.38f, -0.02f}), {}};
    const Colour grey{0.45f, 0.50f, 0.55f}, light{0.78f, 0.80f, 0.82f}, dark{0.22f, 0.25f, 0.30f};
    c.parts.push_back({"body", "body", ellipsoid({0, 0, 0}, {0.24f, 0.40f, 0.21f}),
                       Paint{grey, light, 0.35f, 0.05f, 0.85f, false, 0, 0, dark, 31u}, 0.45f});
    c.parts.push_back({"head", "head", ellipsoid({0, 0.10f, 0.03f}, {0.15f, 0.14f, 0.15f}),
                       Paint{grey, kNone, 0, 0, 1, true, 0.58f, 0.5f, dark, 32u}, 0.45f});
    Mesh snout = ellipsoid({0, 0.06f, 0.15f}, {0.075f, 0.055f, 0.065f});
    snout.append(ellipsoid({0, 0.085f, 0.215f}, {0.025f, 0.018f, 0.015f}));
    // front_cos 0.93 with v 0.55 to 0.8 gives a small dark patch right at the front of the snout,
    // around the appended nose tip.
    c.parts.push_back({"snout", "head", snout, Paint{light, dark, 0.93f, 0.55f, 0.8f, false, 0, 0, kNone, 33u}, 0.5f});
    add_limbs(c, ellipsoid({0, -0.12f, 0.02f}, {0.035f, 0.13f, 0.07f}), Paint{dark},
              ellipsoid({0, -0.07f, 0}, {0.07f, 0.09f, 0.025f}), Paint{dark});
    return c;
}

// Kodi: a cream-white bear cub with round ears, a black nose and paws.
Character kodi()
{
    Character c{"kodi", joints({0, 0.28f, 0}, {0.20f, 0.12f, 0.04f}, {0.10f, -0.28f, 0.03f}), {}};
    const Colour cream{0.97f, 0.94f, 0.84f}, shade{0.86f, 0.80f, 0.66f}, black{0.05f, 0.05f, 0.06f};
    // Every fur part gets a low shine of 0.1; only the nose differs, at 0.6.
    c.parts.push_back({"body", "body", ellipsoid({0, 0, 0}, {0.25f, 0.33f, 0.22f}),
                       Paint{cream, shade, 0.6f, 0.1f, 0.6f, false, 0, 0, kNone, 41u}, 0.1f});
    c.parts.push_back({"head", "head", ellipsoid({0, 0.13f, 0.02f}, {0.16f, 0.15f, 0.15f}),
                       Paint{cream, kNone, 0, 0, 1, true, 0.62f, 0.45f, kNone, 42u}, 0.1f});
    Mesh ears = ellipsoid({0.11f, 0.26f, 0}, {0.045f, 0.045f, 0.025f});
    ears.append(ellipsoid({-0.11f, 0.26f, 0}, {0.045f, 0.045f, 0.025f}));
    c.parts.push_back({"ears", "head", ears, Paint{shade}, 0.1f});
    c.parts.push_back({"snout", "head", ellipsoid({0, 0.08f, 0.15f}, {0.07f, 0.06f, 0.08f}),
                       Paint{shade, kNone, 0, 0, 1, false, 0, 0, kNone, 43u}, 0.1f});
    c.parts.push_back({"nose", "head", ellipsoid({0, 0.1f, 0.225f}, {0.03f, 0.022f, 0.02f}), Paint{black}, 0.6f});
    add_limbs(c, ellipsoid({0, -0.13f, 0.02f}, {0.07f, 0.14f, 0.07f}), Paint{cream, kNone, 0, 0, 1, false, 0, 0, kNone, 44u},
              ellipsoid({0, -0.02f, 0.05f}, {0.08f, 0.05f, 0.1f}), Paint{shade});
    return c;
}

// Uses fixed four decimals for pivots and shine. The animation file's num is a separate function
// in its own anonymous namespace.
std::string num(float v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4f", double(v));
    return buf;
}

std::string vec(const Vec3& v) { return "{" + num(v.x) + " " + num(v.y) + " " + num(v.z) + "}"; }

bool write_skeleton(const std::string& path, const Character& c)
{
    std::ofstream out(path, std::ios::binary);
    out << "# Written by zv_gen_characters: joints {name parent pivot} and parts\n"
           "# {name joint model texture specular}, read by tcl/characters.tcl.\n";
    out << "set ::ZV::character::Joints(" << c.dir << ") {\n";
    // The parent is braced so that the root's empty parent stays a single empty Tcl list element.
    for (const Joint& j : c.joints) out << "    {" << j.name << " {" << j.parent << "} " << vec(j.pivot) << "}\n";
    out << "}\nset ::ZV::character::Parts(" << c.dir << ") {\n";
    for (const Part& p : c.parts) {
        // These paths must match the files write_characters writes for the same part name,
        // relative to the data directory. Shine is repeated for all three components.
        out << "    {" << p.name << " " << p.joint << " models/characters/" << c.dir << "/" << p.name
            << ".obj.strip textures/characters/" << c.dir << "/" << p.name << ".png {" << num(p.shine) << " "
            << num(p.shine) << " " << num(p.shine) << "}}\n";
    }
    out << "}\n";
    out.close();
    // The stream is checked after close, so a failure to open, write or flush is reported once,
    // here.
    if (!out) std::fprintf(stderr, "failed writing %s\n", path.c_str());
    return bool(out);
}

}  // namespace

bool write_characters(const std::string& dir)
{
    bool ok = true;
    for (const Character& c : {zib(), tuva(), selka(), kodi()}) {
        for (const Part& p : c.parts) {
            // && short-circuits: after the first failure nothing further is written, and false is
            // returned.
            ok = ok && write_strip_model(dir + "/models/characters/" + c.dir + "/" + p.name + ".obj.strip", p.mesh,
                                         c.dir + " " + p.name);
            ok = ok && paint_texture(dir + "/textures/characters/" + c.dir + "/" + p.name + ".png", p.paint);
        }
        // The skeleton comes last for each character, after all its part files, and its directory
        // is made here.
        ok = ok && make_dirs(dir + "/characters/" + c.dir) &&
             write_skeleton(dir + "/characters/" + c.dir + "/skeleton.tcl", c);
    }
    return ok;
}

}  // namespace zv_tools
