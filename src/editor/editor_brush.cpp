/*
 * Brush arithmetic over a read-only edit_grid: each brush reads elevations and returns
 * vertex_change deltas, never writing the grid. Move and smooth walk the brush disc through
 * for_disc and scale each delta by brush_falloff; make nice returns at most one change.
 * make_blur_weights builds the Gaussian table once per radius for brush_smooth to read through
 * blur_weights::at. The picking helpers chain together: pick_camera_vertex finds the camera's
 * vertex, pick_texgen_planes places the picking texture around it, and decode_pick turns a
 * read-back pixel into a grid vertex.
 */
#include "editor/editor_brush.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// True only for a column and row that both lie on the nx × nz grid.
bool inside(const edit_grid& g, int col, int row) { return col >= 0 && row >= 0 && col < g.nx && row < g.nz; }

// Row-major lookup with no bounds check; every caller tests inside() first.
float elevation(const edit_grid& g, int col, int row) { return g.elevations[size_t(row) * size_t(g.nx) + size_t(col)]; }

// Calls f(di, dj) for the disc's vertices inside the grid.
template <class F>
void for_disc(const edit_grid& g, grid_vertex c, int radius, F&& f)
{
    // The test is strict, so the rim is excluded: radius 1 covers only the centre, and radius 2
    // covers the centre, its four edge neighbours and its four diagonals, which is 9 vertices.
    for (int dj = -radius; dj <= radius; ++dj)
        for (int di = -radius; di <= radius; ++di)
            if (di * di + dj * dj < radius * radius && inside(g, c.col + di, c.row + dj)) f(di, dj);
}

} // namespace

blur_weights make_blur_weights(int radius)
{
    blur_weights b;
    b.radius = radius;
    // Example: radius 3 gives σ = 1, so the centre weight is 1/√(2π) ≈ 0.399 and (1, 0) gets
    // e⁻¹/2.507 ≈ 0.147.
    const double sigma = radius / 3.0;
    const double norm = std::sqrt(2 * std::numbers::pi * sigma);
    b.w.resize(size_t((2 * radius + 1) * (2 * radius + 1)));
    for (int dj = -radius; dj <= radius; ++dj)
        for (int di = -radius; di <= radius; ++di)
            b.w[size_t((dj + radius) * (2 * radius + 1) + di + radius)] =
                std::exp(-(di * di + dj * dj) / (sigma * sigma)) / norm;
    return b;
}

float grid_value(const edit_grid& g, int col, int row, bool flat)
{
    return elevation(g, col, row) + (flat ? 0.0f : g.row_drop * float(row));
}

float brush_falloff(int radius, int di, int dj)
{
    // Example: radius 4 at (2, 0) gives 16/20 − 0.5 = 0.3.
    const float e2 = float(radius * radius), d2 = float(di * di + dj * dj);
    return e2 / (e2 + d2) - 0.5f;
}

std::vector<vertex_change> brush_move(const edit_grid& g, grid_vertex c, int radius, float amount, bool flat)
{
    std::vector<vertex_change> out;
    // A centre off the grid or a zero amount gives no changes.
    if (!inside(g, c.col, c.row) || amount == 0) return out;
    const float centre = grid_value(g, c.col, c.row, flat);
    for_disc(g, c, radius, [&](int di, int dj) {
        float v = grid_value(g, c.col + di, c.row + dj, flat);
        // Raising skips vertices above the centre's value and lowering skips those below it. At
        // the centre the delta is amount·0.2·0.5, so an amount of 1 moves it by 0.1.
        if (amount > 0 ? v > centre : v < centre) return;
        out.push_back({c.col + di, c.row + dj, amount * 0.2f * brush_falloff(radius, di, dj)});
    });
    return out;
}

std::vector<vertex_change> brush_smooth(const edit_grid& g, const blur_weights& weights, grid_vertex c, int radius,
                                        float strength, bool down, bool flat)
{
    std::vector<vertex_change> out;
    if (!inside(g, c.col, c.row)) return out;
    const int r = weights.radius;
    for_disc(g, c, radius, [&](int di, int dj) {
        const int col = c.col + di, row = c.row + dj;
        const float own = grid_value(g, col, row, flat);
        double sum = 0, weight = 0;
        for (int wj = -r; wj <= r; ++wj)
            for (int wi = -r; wi <= r; ++wi) {
                if (!inside(g, col + wi, row + wj)) continue;
                const float v = grid_value(g, col + wi, row + wj, flat);
                // Neighbours on the wrong side of the vertex are dropped from both sums. The
                // vertex itself always passes, so the average is never empty.
                if (down ? v > own : v < own) continue;
                sum += weights.at(wi, wj) * v;
                weight += weights.at(wi, wj);
            }
        const float filtered = weight > 0 ? float(sum / weight) : own;
        float change = (filtered - own) * 2 * brush_falloff(radius, di, dj) * strength;
        // Downward smoothing clamps any positive change to zero, and zero changes are not
        // reported.
        if (down && change > 0) change = 0;
        if (change != 0) out.push_back({col, row, change});
    });
    return out;
}

std::optional<vertex_change> brush_make_nice(const edit_grid& g, grid_vertex v, bool flip)
{
    const int col = v.col, row = v.row;
    // Only interior vertices qualify, so both chosen neighbours always exist.
    if (col < 1 || row < 1 || col > g.nx - 2 || row > g.nz - 2) return std::nullopt;
    grid_vertex a, b;
    // Example with flip false: (3, 2) has an odd sum and an odd column, which gives false == false
    // → vertical pair (3, 1) and (3, 3). (2, 2) has 4 % 4 = 0, so s = −1 and the diagonal pair is
    // (3, 3) and (1, 1).
    if ((col + row) % 2 != 0) {
        if (((col % 2) != 0) == flip) a = {col - 1, row}, b = {col + 1, row};
        else a = {col, row - 1}, b = {col, row + 1};
    } else {
        const int s = (((col + row) % 4 == 2) != flip) ? 1 : -1;
        a = {col + 1, row - s}, b = {col - 1, row + s};
    }
    const float mean = (elevation(g, a.col, a.row) + elevation(g, b.col, b.row)) / 2;
    return vertex_change{col, row, mean - elevation(g, col, row)};
}

grid_vertex pick_camera_vertex(float x, float z, int nx, int nz, float width, float length)
{
    // Rows advance toward −z, hence the negated z. Example: 257 columns, width 512, x = 100 →
    // round(256·100/512) = 50.
    return {int(std::lround(float(nx - 1) * x / width)), int(std::lround(float(nz - 1) * -z / length))};
}

void pick_texgen_planes(int nx, int nz, float width, float length, grid_vertex camera, float s[4], float t[4])
{
    // One texture repeat spans 256 grid cells. The constant terms place the camera vertex at texel
    // 128's centre, and t falls with z because rows run toward −z.
    s[0] = float(nx - 1) / (256 * width), s[1] = 0, s[2] = 0;
    s[3] = (0.5f - float(camera.col)) / 256 + 0.5f;
    t[0] = 0, t[1] = 0, t[2] = -float(nz - 1) / (256 * length);
    t[3] = (0.5f - float(camera.row)) / 256 + 0.5f;
}

std::optional<grid_vertex> decode_pick(const std::uint8_t rgb[3], const std::uint8_t clear_rgb[3], grid_vertex camera,
                                       int nx, int nz)
{
    if (std::equal(rgb, rgb + 3, clear_rgb)) return std::nullopt;
    // Blue's low nibble extends red to a 12-bit column offset and its high nibble extends green to
    // the row offset, each relative to the camera minus 128. Example: rgb (130, 126, 0) with
    // camera (50, 60) gives (52, 58).
    grid_vertex v{(rgb[2] & 15) * 256 + rgb[0] + camera.col - 128, (rgb[2] >> 4) * 256 + rgb[1] + camera.row - 128};
    if (v.col < 0 || v.row < 0 || v.col >= nx || v.row >= nz) return std::nullopt;
    return v;
}
