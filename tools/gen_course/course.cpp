/*
 * Generates one course's data from CourseParams using an Rng seeded with p.seed. The constructor
 * draws the random phases and places jumps, ice and rock patches and rock gates. write then runs
 * shape (deviation and encoded grey per vertex), paint (terrain per vertex), readable_start and
 * scatter (object bitmap) in that order, because height reads grey_, scatter reads terrain_ and
 * start_d_, and the script reads objects_. Heights used for visibility, run time and script points
 * are decoded from the bitmap values. The bitmaps, a preview, course.tcl, the facts and the racing
 * line are then written, stopping at the first failure.
 */
#include "course.h"

#include "common/noise.h"
#include "common/raster.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

namespace zv_tools {
namespace {

constexpr float kPi = 3.14159265f;
// The grey value that encodes the middle of the deviation range; it is written to the script as
// -base_height_value.
constexpr int kBaseHeight = 127;

enum Terrain { kSnow = 0, kPacked = 1, kIce = 2, kRock = 3 };

struct TerrainDef {
    const char* name;
    std::uint8_t r, g, b;
};
// Creation order is the terrain number: the most common terrain comes first.
constexpr TerrainDef kTerrains[4] = {
    {"snow", 255, 255, 255}, {"packed_snow", 170, 170, 230}, {"ice", 60, 190, 255}, {"rock", 140, 90, 40}};

// kObjectKinds serves both as the count and as "no match" when the preview decodes pixels.
enum ObjectKind { kFir, kPine, kSpruce, kBoulder, kFlag, kFence, kObjectKinds };
struct ObjectDef {
    const char* name;
    std::uint8_t r, g, b;
};
// Well separated exact colours; black means nothing.
constexpr ObjectDef kObjects[kObjectKinds] = {{"fir", 0, 255, 0},       {"pine", 0, 120, 40},
                                              {"spruce", 40, 200, 120}, {"boulder", 160, 160, 160},
                                              {"flag", 255, 0, 0},      {"fence", 0, 0, 255}};

// An elliptical patch: d is its centre down the course, offset its centre across from the racing
// line, and rx and rd its half-axes across and along.
struct Patch {
    float d, offset, rx, rd;
};

struct Jump {
    float d;  // where the kicker starts
    float height;  // lip height
};

class CourseBuilder {
public:
    // Draw order on rng_ matters: the phases come first, then the features, then scatter's draws.
    // Moving any draw shifts every later value for the same seed.
    explicit CourseBuilder(const CourseParams& p) : p_(p), rng_(p.seed)
    {
        for (float& ph : phase_) {
            ph = rng_.range(0.0f, 2.0f * kPi);
        }
        place_features();
    }

    bool write(const std::string& dir)
    {
        shape();
        paint();
        start_d_ = readable_start();
        scatter();
        return write_elevation(dir + "/elev.png") && write_terrain(dir + "/terrain.png") &&
               objects_.save(dir + "/objects.png") && write_preview(dir + "/preview.png") &&
               write_script(dir + "/course.tcl") && write_facts(dir + "/facts.txt") &&
               write_racing_line(dir + "/racing_line.txt");
    }

private:
    // This is a reference, so p must outlive the builder, as it does in generate_course.
    const CourseParams& p_;
    Rng rng_;
    // Random phases: 0 and 1 for the sway, 2 and 3 for the pitch variation, 4 for the herring
    // lines' offsets.
    float phase_[6] = {};
    std::vector<Patch> ice_, rock_;
    std::vector<Jump> jumps_;
    std::vector<float> rock_gates_;  // distances of the boulder gates
    // Replaced by readable_start in write before scatter and the writers read it.
    float start_d_ = 6.0f;
    // Row-major per vertex, indexed j * nx + i, with j counting down the course.
    std::vector<float> dev_;  // deviation from the course plane per grid vertex
    std::vector<std::uint8_t> grey_;  // encoded elevation per grid vertex
    std::vector<int> terrain_;  // terrain per grid vertex
    // Metres per 255 grey steps, set by shape.
    float elev_scale_ = 1.0f;
    // A placeholder until scatter makes it one pixel per grid cell, (nx-1) by (nz-1).
    Image objects_{1, 1, 3};

    int nx() const { return p_.nx; }
    int nz() const { return p_.nz; }
    float grid_x(int i) const { return static_cast<float>(i) / (nx() - 1) * p_.width; }
    // Vertex j = 0 is the top at d = 0 and j = nz-1 the bottom at d = length; both axes need at
    // least two vertices.
    float grid_d(int j) const { return static_cast<float>(j) / (nz() - 1) * p_.length; }

    // Racing line: a gentle double sway around the middle of the course.
    float centre_x(float d) const
    {
        // The two sines sum to at most 1 in size, so the line never strays more than meander from
        // the middle.
        const float sway = 0.7f * std::sin(2.0f * kPi * d / p_.sway_period + phase_[0]) +
                           0.3f * std::sin(2.0f * kPi * d / (p_.sway_period * 0.42f) + phase_[1]);
        // No sway at the start, so the start grid sits square across the slope.
        return p_.width * 0.5f + p_.meander * sway * smoothstep(0.0f, 40.0f, d);
    }

    // Deviation along the slope: the integral of a varying extra slope, so the
    // run alternates steeper pitches and flatter shelves without ever climbing.
    float along(float d) const
    {
        // The derivative of this expression is -k times a mix of two sines weighted 0.65 and 0.35,
        // so the extra slope stays within ±k, that is ±slope_variation times the base gradient
        // tan(angle). The run therefore never climbs while slope_variation is at most 1. The
        // cos(phase) terms make it start at 0 at d = 0, and the wavelengths are 180 m and 70 m.
        const float k = std::tan(p_.angle * kPi / 180.0f) * p_.slope_variation;
        const float w1 = 2.0f * kPi / 180.0f, w2 = 2.0f * kPi / 70.0f;
        return -k * (0.65f * (std::cos(phase_[2]) - std::cos(w1 * d + phase_[2])) / w1 +
                     0.35f * (std::cos(phase_[3]) - std::cos(w2 * d + phase_[3])) / w2);
    }

    float across(float x, float d) const
    {
        // u is the distance from the line in half-widths: 0 on the line, 1 at half the course
        // width away.
        const float u = std::fabs(x - centre_x(d)) / (p_.width * 0.5f);
        const float t = std::fmax(0.0f, u - 0.25f) / 0.75f;
        // Flat for u up to 0.25, then rising quadratically to bank at u = 1. For example, u 0.625
        // gives t 0.5 and a quarter of bank. Past u = 1 it keeps rising.
        return p_.bank * t * t;
    }

    float kicker(float x, float d) const
    {
        float h = 0.0f;
        // 1 within track_half of the line, fading to 0 four metres further out, so kickers span
        // the track and blend into the banks.
        const float lateral = 1.0f - smoothstep(p_.track_half, p_.track_half + 4.0f, std::fabs(x - centre_x(d)));
        for (const Jump& j : jumps_) {
            const float t = d - j.d;
            if (t < 0.0f || t > 14.0f) {
                continue;
            }
            // 11 m ramp up to the lip, then a 3 m drop back to the slope.
            const float up = smoothstep(0.0f, 11.0f, t);
            const float down = 1.0f - smoothstep(11.0f, 14.0f, t);
            // Overlapping jumps take the higher kicker instead of adding; at t = 11 the height is
            // the full lip height.
            h = std::fmax(h, j.height * (t < 11.0f ? up : down));
        }
        return h * lateral;
    }

    void place_features()
    {
        // Jumps are spread evenly over play_length - 60 m, starting from 50 m, with ±10 m of
        // jitter. For example, play_length 460 with 4 jumps puts them near 100, 200, 300 and 400
        // m, each 0.8 to 1.2 times jump_height.
        const float usable = p_.play_length - 60.0f;
        for (int k = 0; k < p_.jumps; ++k) {
            const float d = 50.0f + usable * (k + 0.5f) / p_.jumps + rng_.range(-10.0f, 10.0f);
            jumps_.push_back({d, p_.jump_height * rng_.range(0.8f, 1.2f)});
        }
        for (int k = 0; k < p_.ice_patches; ++k) {
            // One ice patch goes in each equal slice, starting at 40 m. With ice_on_line the
            // offset shrinks to 15%, so the patch sits on the line.
            const float d = 40.0f + (p_.play_length - 60.0f) * (k + rng_.range(0.2f, 0.8f)) / p_.ice_patches;
            const float offset = rng_.range(-p_.track_half, p_.track_half) * (p_.ice_on_line ? 0.15f : 1.0f);
            ice_.push_back({d, offset, rng_.range(2.5f, 4.5f), rng_.range(4.0f, 7.0f) * p_.ice_stretch});
        }
        for (int k = 0; k < p_.rock_patches; ++k) {
            const float d = 20.0f + (p_.play_length - 20.0f) * (k + rng_.range(0.1f, 0.9f)) / p_.rock_patches;
            // Rock patches alternate sides, starting with a negative offset for k = 0, and sit at
            // least 6 m beyond the track edge.
            const float side = (k % 2) ? 1.0f : -1.0f;
            rock_.push_back({d, side * rng_.range(p_.track_half + 6.0f, p_.width * 0.45f), rng_.range(3.0f, 6.0f),
                             rng_.range(4.0f, 9.0f)});
        }
        for (int k = 0; k < p_.rock_gates; ++k) {
            // One gate per slice of play_length - 110 m, starting from 70 m, placed in the middle
            // 40% of each slice.
            rock_gates_.push_back(70.0f + (p_.play_length - 110.0f) * (k + rng_.range(0.3f, 0.7f)) / p_.rock_gates);
        }
    }

    static bool inside(const Patch& patch, float dx, float dd, float wobble)
    {
        const float u = dx / patch.rx, v = dd / patch.rd;
        // An ellipse test in half-axis units. A positive wobble enlarges it and a negative one
        // shrinks it, giving noisy edges.
        return u * u + v * v < 1.0f + wobble;
    }

    void shape()
    {
        dev_.assign(static_cast<std::size_t>(nx()) * nz(), 0.0f);
        float lo = 1e9f, hi = -1e9f;
        for (int j = 0; j < nz(); ++j) {
            for (int i = 0; i < nx(); ++i) {
                const float x = grid_x(i), d = grid_d(j);
                // Bumps add fbm noise on a 9 m scale, weighted by p_.bumps.
                const float v =
                    along(d) + across(x, d) + kicker(x, d) + p_.bumps * fbm2(x / 9.0f, d / 9.0f, p_.seed + 1u, 4);
                dev_[j * nx() + i] = v;
                lo = std::fmin(lo, v);
                hi = std::fmax(hi, v);
            }
        }
        // Centre the range on the base grey value and choose the smallest
        // whole-metre scale that represents it.
        const float mid = (lo + hi) * 0.5f;
        // The half range fits within 127 grey steps either side of 127. With hi - lo = 6 m the
        // scale is ceil(6.02 + 0.5) = 7 m, and the extremes land at 127 ± 109. The added 0.5 keeps
        // the scale at 1 or more, even on flat ground.
        elev_scale_ = std::ceil((hi - lo) * 0.5f * 255.0f / 127.0f + 0.5f);
        grey_.resize(dev_.size());
        for (std::size_t k = 0; k < dev_.size(); ++k) {
            const float g = kBaseHeight + (dev_[k] - mid) / elev_scale_ * 255.0f;
            // The value is rounded and clamped into a byte; the chosen scale already keeps it
            // within 0 to 254.
            grey_[k] = static_cast<std::uint8_t>(std::lround(std::fmin(255.0f, std::fmax(0.0f, g))));
        }
    }

    // Elevation of a grid vertex exactly as the game computes it from the bitmap.
    float elevation(int i, int j) const
    {
        // Decodes the grey back to metres, so the quantisation and the mid offset stay in the
        // result. It then adds the course plane, which drops tan(angle) * length * j / nz below
        // the top.
        return (static_cast<float>(grey_[j * nx() + i]) - kBaseHeight) / 255.0f * elev_scale_ -
               std::tan(p_.angle * kPi / 180.0f) * p_.length * j / nz();
    }

    // Terrain height at world (x, z) with the game's triangulation of the grid.
    float height(float x, float z) const
    {
        // Grid coordinates come from world x and z (z = -d), clamped onto the grid, so points off
        // the edges take the border height.
        const float u = std::fmin(std::fmax(x / p_.width * (nx() - 1), 0.0f), nx() - 1.0f);
        const float v = std::fmin(std::fmax(-z / p_.length * (nz() - 1), 0.0f), nz() - 1.0f);
        // Adding 0.9999 rounds up, except within 1e-4 of a grid line.
        int i0 = static_cast<int>(u), i1 = static_cast<int>(u + 0.9999f);
        int j0 = static_cast<int>(v), j1 = static_cast<int>(v + 0.9999f);
        // On a grid line both indices coincide. The next cell is taken, or the previous one at the
        // last vertex, so the cell is one wide.
        if (i0 == i1) {
            (i0 < nx() - 1) ? ++i1 : --i0;
        }
        if (j0 == j1) {
            (j0 < nz() - 1) ? ++j1 : --j0;
        }
        const float du = u - i0, dv = v - j0;
        int P[2], Q[2], O[2];
        auto set = [](int* t, int a, int b) {
            t[0] = a;
            t[1] = b;
        };
        // Cells alternate their diagonal by parity: even cells split from (i0,j0) to (i1,j1), odd
        // cells from (i1,j0) to (i0,j1). P, Q and O are the corners of the triangle containing (u,
        // v).
        if ((i0 + j0) % 2 == 0) {
            if (dv >= du) {
                set(P, i1, j1);
                set(Q, i0, j1);
                set(O, i0, j0);
            } else {
                set(P, i0, j0);
                set(Q, i1, j0);
                set(O, i1, j1);
            }
        } else {
            if (du + dv >= 1.0f) {
                set(P, i1, j1);
                set(Q, i0, j1);
                set(O, i1, j0);
            } else {
                set(P, i0, j0);
                set(Q, i1, j0);
                set(O, i0, j1);
            }
        }
        const float D = static_cast<float>((P[0] - O[0]) * (Q[1] - O[1]) - (P[1] - O[1]) * (Q[0] - O[0]));
        // These are the barycentric weights of P and Q; O gets the rest. For example, an even cell
        // with du 0.25 and dv 0.5 picks P (1,1), Q (0,1) and O (0,0) relative to the cell. Then D
        // = 1, a = 0.25, b = 0.25 and O weighs 0.5, and 0.25·(1,1) + 0.25·(0,1) = (0.25, 0.5).
        const float a = ((Q[1] - O[1]) * (u - O[0]) - (Q[0] - O[0]) * (v - O[1])) / D;
        const float b = ((P[0] - O[0]) * (v - O[1]) - (P[1] - O[1]) * (u - O[0])) / D;
        return a * elevation(P[0], P[1]) + b * elevation(Q[0], Q[1]) + (1.0f - a - b) * elevation(O[0], O[1]);
    }

    void paint()
    {
        terrain_.assign(dev_.size(), kSnow);
        for (int j = 0; j < nz(); ++j) {
            for (int i = 0; i < nx(); ++i) {
                const float x = grid_x(i), d = grid_d(j);
                // One wobble noise value per vertex shapes the edges of the track, the ice and the
                // rock alike.
                const float wobble = 0.35f * fbm2(x / 4.0f, d / 4.0f, p_.seed + 2u, 3);
                const float dx = x - centre_x(d);
                int t = kSnow;
                // The packed track widens or narrows around track_half by 4.5 times the wobble.
                if (std::fabs(dx) < p_.track_half + 1.5f * wobble * 3.0f) {
                    t = kPacked;
                }
                for (const Patch& ice : ice_) {
                    if (inside(ice, dx - ice.offset, d - ice.d, wobble)) {
                        t = kIce;
                    }
                }
                // Later tests overwrite earlier ones, so rock beats ice, ice beats packed snow,
                // and packed snow beats snow.
                for (const Patch& rock : rock_) {
                    if (inside(rock, dx - rock.offset, d - rock.d, wobble * 1.5f)) {
                        t = kRock;
                    }
                }
                terrain_[j * nx() + i] = t;
            }
        }
    }

    int terrain_at(float x, float d) const
    {
        // Takes the nearest grid vertex, clamped, so any x and d give a terrain.
        const int i = static_cast<int>(std::lround(x / p_.width * (nx() - 1)));
        const int j = static_cast<int>(std::lround(d / p_.length * (nz() - 1)));
        return terrain_[std::clamp(j, 0, nz() - 1) * nx() + std::clamp(i, 0, nx() - 1)];
    }

    // Object bitmap pixel for world x and distance d (left column = largest x).
    int pixel_col(float x) const
    {
        const int w = objects_.width();
        // x = 0 maps to w and is clamped to the last column, and x = width maps to column 0; the
        // bitmaps' left edge is the largest x.
        return std::clamp(static_cast<int>(std::floor((1.0f - x / p_.width) * w)), 0, w - 1);
    }
    int pixel_row(float d) const
    {
        const int h = objects_.height();
        // Row 0 is the top of the course, at d = 0.
        return std::clamp(static_cast<int>(std::floor(d / p_.length * h)), 0, h - 1);
    }
    void mark(int col, int row, ObjectKind k)
    {
        // Overwrites whatever was there, so scatter's order decides which object wins a pixel;
        // trees test free_around first.
        objects_.put_bytes(col, row, kObjects[k].r, kObjects[k].g, kObjects[k].b);
    }
    bool free_around(int col, int row, int radius) const
    {
        // Checks the (2·radius+1)² square around the pixel; pixels off the image count as free.
        for (int y = row - radius; y <= row + radius; ++y) {
            for (int x = col - radius; x <= col + radius; ++x) {
                if (x >= 0 && y >= 0 && x < objects_.width() && y < objects_.height() &&
                    (objects_.byte(x, y, 0) | objects_.byte(x, y, 1) | objects_.byte(x, y, 2))) {
                    return false;
                }
            }
        }
        return true;
    }

    void scatter()
    {
        const int w = nx() - 1, h = nz() - 1;
        objects_ = Image(w, h, 3);
        const float margin = (p_.width - p_.play_width) * 0.5f;
        // Fences along the play edges at the start and the finish, one
        // section per 4 rows.
        for (int row = 0; row < h; row += 4) {
            // Fence rows cover the whole length when fenced. Otherwise they run from the top to 34
            // m past the start, and from 40 m before to 10 m after the finish.
            const float d = (row + 0.5f) / h * p_.length;
            if (p_.fenced || d < start_d_ + 34.0f || (d > p_.play_length - 40.0f && d < p_.play_length + 10.0f)) {
                // Each fence sits half a metre inside its edge of the play width.
                mark(pixel_col(margin + 0.5f), row, kFence);
                mark(pixel_col(p_.width - margin - 0.5f), row, kFence);
            }
        }
        // Slalom flags marking the line: alternating sides, or pairs forming gates.
        int side = 1;
        // The first flag comes one spacing after the start, at most 34 m down.
        for (float d = start_d_ + std::fmin(34.0f, p_.flag_spacing + 4.0f); d < p_.play_length - 15.0f;
             d += p_.flag_spacing, side = -side) {
            // With gates, each pair straddles the line, shifted to alternating sides. track_half 5
            // gives reach 2.75 and shift ±1.5, so flags at +4.25 and -1.25 m, then mirrored at the
            // next gate. Without gates, one flag stands 0.8 m inside the track edge, alternating
            // sides.
            const float reach = p_.flag_gates ? 0.55f * p_.track_half : p_.track_half - 0.8f;
            const float shift = p_.flag_gates ? side * 0.3f * p_.track_half : 0.0f;
            mark(pixel_col(centre_x(d) + shift + side * reach), pixel_row(d), kFlag);
            if (p_.flag_gates) {
                mark(pixel_col(centre_x(d) + shift - side * reach), pixel_row(d), kFlag);
            }
        }
        // Rock gates: a boulder either side of the line, a few metres apart.
        for (float d : rock_gates_) {
            for (float s : {-1.0f, 1.0f}) {
                // Each boulder sits track_half/2 + 1.5 m from the line, for example ±4.5 m for
                // track_half 6.
                mark(pixel_col(centre_x(d) + s * (p_.track_half * 0.5f + 1.5f)), pixel_row(d), kBoulder);
            }
        }
        for (const Patch& rock : rock_) {
            const int n = 1 + rng_.below(3);
            for (int k = 0; k < n; ++k) {
                // Boulders fall within ±0.6 rd along and ±0.5 rx across the patch centre, and only
                // inside the play width.
                const float d = rock.d + rng_.range(-0.6f, 0.6f) * rock.rd;
                const float x = centre_x(d) + rock.offset + rng_.range(-0.5f, 0.5f) * rock.rx;
                if (x > margin && x < p_.width - margin) {
                    mark(pixel_col(x), pixel_row(d), kBoulder);
                }
            }
        }
        // Trees in clusters on the banks, never on the line, ice or rock.
        for (int row = 0; row < h; ++row) {
            for (int col = 0; col < w; ++col) {
                const float x = (1.0f - (col + 0.5f) / w) * p_.width;
                const float d = (row + 0.5f) / h * p_.length;
                const float off = std::fabs(x - centre_x(d)) - p_.track_half;
                // Trees stay off the first 8 m, out of cells less than 3 m beyond the track edge,
                // and off any terrain but snow.
                if (off < 3.0f || d < 8.0f || terrain_at(x, d) != kSnow) {
                    continue;
                }
                const float cluster = 0.5f + 0.5f * fbm2(x / 25.0f, d / 25.0f, p_.seed + 3u, 3);
                // The probability rises from 0 at 3 m beyond the track to full at 10 m. It is
                // multiplied by the squared cluster noise to bunch the trees, and by 0.9 and the
                // density.
                const float prob = p_.tree_density * smoothstep(3.0f, 10.0f, off) * cluster * cluster * 0.9f;
                // The 5 by 5 free test keeps each tree at least two pixels from every object
                // marked before it.
                if (rng_.unit() < prob && free_around(col, row, 2)) {
                    // Full meshes near the line, flat billboards further out.
                    const float pick = rng_.unit();
                    // Beyond 14 m the mix is spruce 50%, pine 20% and fir 30%; nearer the line it
                    // is pine 70% and fir 30%.
                    const ObjectKind kind = off > 14.0f && pick < 0.5f ? kSpruce : (pick < 0.7f ? kPine : kFir);
                    mark(col, row, kind);
                }
            }
        }
    }

    // How much of the racing line ahead a racer standing at distance d0 sees
    // (eye 2 m up, looking down the course parallel to its plane, 60 degree
    // field of view): the number of line samples in view and not hidden by
    // nearer terrain. A start on a crest sees almost none.
    int visible_line(float d0) const
    {
        const float a = p_.angle * kPi / 180.0f;
        // The eye is over the line at d0, 2 m above the decoded terrain.
        const float ex = centre_x(d0), ez = -d0, ey = height(ex, ez) + 2.0f;
        // Forward and up lie in the y-z plane, tilted by the slope angle, with forward pointing
        // down the course (toward -z) and downward.
        const float fy = -std::sin(a), fz = -std::cos(a);  // view direction
        const float uy = std::cos(a), uz = -std::sin(a);  // view up
        // The half-angles are 30 degrees vertically, and horizontally the tangent is scaled by 4/3
        // for a 4:3 view.
        const float tan_v = std::tan(30.0f * kPi / 180.0f), tan_h = tan_v * 4.0f / 3.0f;
        int seen = 0;
        // Samples every 4 m from 8 m to 128 m ahead, at most 31 in all, and stops at the finish.
        for (float d = d0 + 8.0f; d < std::fmin(d0 + 130.0f, p_.play_length); d += 4.0f) {
            const float px = centre_x(d), pz = -d, py = height(px, pz) + 0.3f;
            const float vx = px - ex, vy = py - ey, vz = pz - ez;
            const float f = vy * fy + vz * fz, u = vy * uy + vz * uz;
            // A sample is out of view if it is behind the eye or beyond the vertical or horizontal
            // edge of the view.
            if (f <= 0.0f || std::fabs(u) > tan_v * f || std::fabs(vx) > tan_h * f) {
                continue;
            }
            bool hidden = false;
            for (float t = 0.05f; t < 0.97f && !hidden; t += 0.03f) {
                // Marches the sight line from 5% to about 95% of the way; terrain more than 5 cm
                // above the line hides the sample.
                hidden = height(ex + t * vx, ez + t * vz) > ey + t * vy + 0.05f;
            }
            seen += !hidden;
        }
        return seen;
    }

    // The first start position (within the top 70 m) from which the course
    // reads nearly as well as from the best one.
    float readable_start() const
    {
        int best = 0;
        for (float d = 6.0f; d <= 70.0f; d += 2.0f) {
            best = std::max(best, visible_line(d));
        }
        for (float d = 6.0f; d <= 70.0f; d += 2.0f) {
            // Returns the first start within 90% of the best count: with best 20 it needs 18. If
            // nothing is visible anywhere, best is 0 and 6 m is returned at once.
            if (visible_line(d) * 10 >= best * 9) {
                return d;
            }
        }
        return 6.0f;
    }

    // A rough run time down the racing line: speed grows with the local
    // pitch. The catalogue derives its requirements from it until real runs
    // are measured.
    float estimated_run_time() const
    {
        float t = 0.0f;
        for (float d = start_d_; d < p_.play_length; d += 5.0f) {
            const float drop = height(centre_x(d), -d) - height(centre_x(d + 5.0f), -(d + 5.0f));
            const float pitch = std::atan2(drop, 5.0f) * 180.0f / kPi;
            // Speed is 4 plus 0.5 per degree of pitch, held between 7 and 24 m/s. A 20 degree
            // pitch gives 14 m/s, or 0.36 s per 5 m step; anything under 6 degrees runs at 7 m/s.
            t += 5.0f / std::clamp(4.0f + 0.5f * pitch, 7.0f, 24.0f);
        }
        return t;
    }

    // Facts the catalogue derives race requirements from, as a Tcl dict.
    bool write_facts(const std::string& path) const
    {
        char buf[256];
        // One line of key-value pairs; herring is the total, lines times herring per line.
        std::snprintf(buf, sizeof buf, "herring %d play_length %.0f run_time %.1f jumps %d\n",
                      p_.herring_lines * p_.herring_per_line, p_.play_length, estimated_run_time(),
                      static_cast<int>(jumps_.size()));
        std::ofstream out(path, std::ios::binary);
        out << buf;
        // The state is checked before the destructor closes the file, so it reflects the open and
        // the write.
        return static_cast<bool>(out);
    }

    // The line the computer opponents' runs follow (tools/record_targets drives it):
    // the start, the finish and the jump lips as distances down the course, and
    // the line's x every 2 m.
    bool write_racing_line(const std::string& path) const
    {
        std::ostringstream s;
        char buf[96];
        s << "# Racing line of " << p_.name << ": written by zv_gen_course; distances down the course in metres.\n";
        std::snprintf(buf, sizeof buf, "start %.2f\nfinish %.2f\n", start_d_, p_.play_length);
        s << buf;
        for (const Jump& j : jumps_) {
            // The lip is 11 m past the kicker start, where kicker reaches full height.
            std::snprintf(buf, sizeof buf, "jump %.2f\n", j.d + 11.0f);
            s << buf;
        }
        // The small tolerance keeps d = length despite accumulated float error; the points cover
        // the whole course, not only the play length.
        for (float d = 0.0f; d <= p_.length + 0.01f; d += 2.0f) {
            std::snprintf(buf, sizeof buf, "point %.2f %.3f\n", d, centre_x(d));
            s << buf;
        }
        std::ofstream out(path, std::ios::binary);
        out << s.str();
        return static_cast<bool>(out);
    }

    bool write_elevation(const std::string& path) const
    {
        Image img(nx(), nz(), 1);
        for (int j = 0; j < nz(); ++j) {
            for (int i = 0; i < nx(); ++i) {
                const std::uint8_t g = grey_[j * nx() + i];
                // The column is mirrored so the left edge is the largest x, matching terrain.png
                // and objects.png; row j is the distance.
                img.put_bytes(nx() - 1 - i, j, g, g, g);
            }
        }
        return img.save(path);
    }

    bool write_terrain(const std::string& path) const
    {
        Image img(nx(), nz(), 3);
        for (int j = 0; j < nz(); ++j) {
            for (int i = 0; i < nx(); ++i) {
                const TerrainDef& t = kTerrains[terrain_[j * nx() + i]];
                img.put_bytes(nx() - 1 - i, j, t.r, t.g, t.b);
            }
        }
        return img.save(path);
    }

    // Hill-shaded top view, stretched across to fill the square; the picture
    // is oriented like the bitmaps (top = start, left = largest x).
    bool write_preview(const std::string& path) const
    {
        constexpr int kSize = 256;
        static const Colour kColours[4] = {
            {0.95f, 0.97f, 1.0f}, {0.84f, 0.87f, 0.96f}, {0.58f, 0.80f, 0.96f}, {0.50f, 0.45f, 0.40f}};
        Image img(kSize, kSize, 3);
        for (int py = 0; py < kSize; ++py) {
            for (int px = 0; px < kSize; ++px) {
                const float x = (1.0f - (px + 0.5f) / kSize) * p_.width;
                const float d = (py + 0.5f) / kSize * p_.length;
                const float i = x / p_.width * (nx() - 1), j = d / p_.length * (nz() - 1);
                // Takes the nearest vertex below, kept one away from the edges so the central
                // differences have both neighbours.
                const int ii = std::clamp(static_cast<int>(i), 1, nx() - 2);
                const int jj = std::clamp(static_cast<int>(j), 1, nz() - 2);
                // Lambert shading of the deviation surface (grid steps are about 1 m),
                // lit from the picture's left and from uphill.
                const float gx = (dev_[jj * nx() + ii + 1] - dev_[jj * nx() + ii - 1]) * 0.5f;
                const float gz = (dev_[(jj + 1) * nx() + ii] - dev_[(jj - 1) * nx() + ii]) * 0.5f;
                const float inv = 1.0f / std::sqrt(gx * gx + gz * gz + 1.0f);
                const float lit = (gx * 0.45f + 0.8f + gz * 0.3f) * inv;  // light (0.45, 0.8, 0.3) in (x, up, d)
                // Flat ground gives lit 0.8 and full brightness; slopes facing away darken toward
                // 0.45 of the terrain colour.
                Colour c = scale(kColours[terrain_at(x, d)], 0.45f + 0.55f * clamp01(lit / 0.8f));
                // Rows within one preview pixel of play_length form the finish line.
                if (std::fabs(d - p_.play_length) < p_.length / kSize) {
                    c = {0.1f, 0.1f, 0.1f};  // finish line
                }
                img.put(px, py, c);
            }
        }
        // Jump lips as dark bars across the racing line.
        for (const Jump& j : jumps_) {
            const float d = j.d + 11.0f;
            const int py = static_cast<int>(d / p_.length * kSize);
            const float cx = centre_x(d);
            for (int px = 0; px < kSize; ++px) {
                const float x = (1.0f - (px + 0.5f) / kSize) * p_.width;
                if (std::fabs(x - cx) < p_.track_half) {
                    img.put(px, py, {0.15f, 0.2f, 0.45f});
                    // The bar is two rows thick.
                    img.put(px, py + 1, {0.15f, 0.2f, 0.45f});
                }
            }
        }
        // Objects as small dots: trees green, flags red, rocks grey.
        for (int row = 0; row < objects_.height(); ++row) {
            for (int col = 0; col < objects_.width(); ++col) {
                const std::uint8_t r = objects_.byte(col, row, 0), g = objects_.byte(col, row, 1);
                const std::uint8_t b = objects_.byte(col, row, 2);
                int kind = 0;
                // Finds the kind whose exact colour matches. Fences and empty pixels fall through
                // to the continue below and are not drawn.
                while (kind < kObjectKinds &&
                       !(kObjects[kind].r == r && kObjects[kind].g == g && kObjects[kind].b == b)) {
                    ++kind;
                }
                Colour c;
                if (kind == kFir || kind == kPine || kind == kSpruce) {
                    c = {0.08f, 0.32f, 0.14f};
                } else if (kind == kFlag) {
                    c = {0.85f, 0.1f, 0.1f};
                } else if (kind == kBoulder) {
                    c = {0.35f, 0.33f, 0.32f};
                } else {
                    continue;
                }
                // The centre of the object pixel is scaled onto the 256-pixel preview, and a 3 by
                // 3 dot is drawn around it.
                const int cx = (col * kSize + kSize / 2) / objects_.width();
                const int cy = (row * kSize + kSize / 2) / objects_.height();
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        img.put(cx + dx, cy + dy, c);
                    }
                }
            }
        }
        return img.save(path);
    }

    std::string point(float x, float d, float lift) const
    {
        char buf[96];
        // A Tcl list {x y z} in world coordinates: z = -d, and y is the decoded terrain height
        // plus lift.
        std::snprintf(buf, sizeof buf, "{%.2f %.2f %.2f}", x, height(x, -d) + lift, -d);
        return buf;
    }

    bool write_script(const std::string& path)
    {
        std::ostringstream s;
        char buf[256];
        s << "# " << p_.name << ": written by zv_gen_course (seed " << p_.seed << ").\n"
          << "# Regenerated by every build; change the generator, not this file.\n";
        // Commands go out in a fixed order: begin, heightmap, terrains, conditions, start grid,
        // templates, object placement, reset points, herring lines, finish, trophy, end.
        s << "ZV::course::begin {" << p_.name << "} {" << p_.author << "} " << p_.conditions << "\n";
        std::snprintf(buf, sizeof buf,
                      "ZV::course::heightmap elev.png -width %.1f -length %.1f -play_width %.1f "
                      "-play_length %.1f -angle %.1f -elev_scale %.1f -base_height_value %d\n",
                      p_.width, p_.length, p_.play_width, p_.play_length, p_.angle, elev_scale_, kBaseHeight);
        s << buf << "ZV::course::terrains terrain.png {\n";
        for (const TerrainDef& t : kTerrains) {
            s << "    " << t.name << " {" << int(t.r) << ' ' << int(t.g) << ' ' << int(t.b) << "}\n";
        }
        s << "}\nZV::course::conditions\n";
        const float start_d = start_d_, cx = centre_x(start_d);
        std::snprintf(buf, sizeof buf, "ZV::course::start {%.2f %.2f} {\n", cx, start_d);
        s << buf;
        for (int row = 0; row < 2; ++row) {
            s << "   ";
            for (int k = 0; k < 4; ++k) {
                // The start grid has 2 rows of 4. Slots are 3 m apart across (-4.5, -1.5, 1.5 and
                // 4.5 m from the line) and 3 m apart down, at start_d - 2 and start_d + 1, 10 cm
                // above the snow.
                s << ' ' << point(cx + (k - 1.5f) * 3.0f, start_d - 2.0f + row * 3.0f, 0.1f);
            }
            s << "\n";
        }
        // Metres of course per object-bitmap row.
        std::snprintf(buf, sizeof buf, "}\nZV::course::templates %.4f\n", p_.length / objects_.height());
        s << buf << "ZV::course::place objects.png {\n";
        for (const ObjectDef& o : kObjects) {
            s << "    " << o.name << " {" << int(o.r) << ' ' << int(o.g) << ' ' << int(o.b) << "}\n";
        }
        s << "}\nZV::course::reset_points {\n";
        // One every 40 m, closer on short courses so that there are at least eight.
        const float reset_step = std::fmin(40.0f, (p_.play_length - start_d_ - 24.0f) / 8.0f);
        for (float d = start_d_ + 24.0f; d < p_.play_length; d += reset_step) {
            s << "    " << point(centre_x(d), d, 0.0f) << "\n";
        }
        s << "}\n";
        const float first = start_d_ + 24.0f;
        const float span = p_.play_length - 40.0f - first;
        for (int k = 0; k < p_.herring_lines; ++k) {
            const float d0 = first + span * k / p_.herring_lines;
            // Lines are spaced evenly from 24 m past the start to 40 m before the finish, each
            // offset from the racing line by up to 0.55 track_half.
            const float off = 0.55f * p_.track_half * std::sin(k * 1.7f + phase_[4]);
            s << "ZV::course::herring_line {\n   ";
            for (int n = 0; n < p_.herring_per_line; ++n) {
                // Herring lie every 3 m along the line, and the script breaks the list after every
                // fourth.
                const float d = d0 + n * 3.0f;
                s << ' ' << point(centre_x(d) + off, d, 0.25f);
                if (n % 4 == 3 && n + 1 < p_.herring_per_line) {
                    s << "\n   ";
                }
            }
            s << "\n}\n";
        }
        const float fx = centre_x(p_.play_length);
        // The finish point on the line is followed by (2·track_half + 6)/12, for example 1.5 for
        // track_half 6.
        std::snprintf(buf, sizeof buf, "ZV::course::finish %s %.3f\n", point(fx, p_.play_length, 0.0f).c_str(),
                      (2.0f * p_.track_half + 6.0f) / 12.0f);
        s << buf << "ZV::course::trophy\nZV::course::end\n";
        std::ofstream out(path, std::ios::binary);
        out << s.str();
        return static_cast<bool>(out);
    }
};

}  // namespace

bool generate_course(const std::string& data_dir, const CourseParams& p)
{
    // Each course goes into its own directory under courses/, named by p.dir.
    const std::string dir = data_dir + "/courses/" + p.dir;
    // A failed make_dirs returns false without a message; only a failed write is reported.
    if (!make_dirs(dir)) {
        return false;
    }
    CourseBuilder builder(p);
    if (!builder.write(dir)) {
        std::fprintf(stderr, "failed to write course %s\n", dir.c_str());
        return false;
    }
    return true;
}

}  // namespace zv_tools
