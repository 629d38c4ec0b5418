// The course editor's terrain arithmetic, free of OpenGL and of objects.
//
// Brushes work on a read-only view of the elevation grid and answer a list of
// elevation changes; the editor applies them through the heightmap (which
// clamps them to what the bitmap can hold and patches the quadtree and the
// vertex array). Every change of one brush stroke is computed from the grid as
// it was before the stroke, so the result never depends on visiting order.
// The brush covers the disc of vertices (col + i, row + j) with i² + j² < e²
// (e the edit area), clipped to the grid.
//
// Slope space compares vertices by their height relative to the sloping
// course plane (what the elevation bitmap stores); flat space by elevation.
//
// Colour picking: the terrain is drawn with a 256 × 256 texture whose texel
// (i, j) is red i, green j, placed so that the texel centre 128 falls on the
// camera's grid vertex; the pixel's colour then names the vertex as an offset
// from the camera's vertex.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// A read-only view of an elevation grid.
struct edit_grid {
    int nx = 0, nz = 0;
    const float* elevations = nullptr;  // nz rows of nx, index row × nx + column
    float row_drop = 0;  // how far the course plane falls from one grid row to the next
};

// One vertex's elevation change.
struct vertex_change {
    int col = 0, row = 0;
    float delta = 0;
};

// A grid vertex.
struct grid_vertex {
    int col = 0, row = 0;
    bool operator==(const grid_vertex&) const = default;
};

// The Gaussian weights of the blur filter for radius r (1..20): σ = r / 3,
// w(di, dj) = exp(−(di² + dj²) / σ²) / √(2πσ) for |di|, |dj| ≤ r.
struct blur_weights {
    int radius = 0;
    std::vector<double> w;  // (2r + 1)², row by row from (−r, −r)
    double at(int di, int dj) const { return w[size_t((dj + radius) * (2 * radius + 1) + di + radius)]; }
};
blur_weights make_blur_weights(int radius);

// The vertex's value as the brush compares it: elevation (flat) or relative to the course plane.
float grid_value(const edit_grid& g, int col, int row, bool flat);

// The disc of a brush: the falloff factor e²/(e² + d²) − 0.5 of each vertex, 0.5 at the centre, 0 at the rim.
float brush_falloff(int radius, int di, int dj);

// Move: amount a > 0 raises the vertices not higher than the centre, a < 0
// lowers those not lower; each by a·0.2·falloff (0.1·a at the centre).
std::vector<vertex_change> brush_move(const edit_grid& g, grid_vertex centre, int radius, float amount, bool flat);

// Smooth: each vertex moves towards the weighted average of those neighbours
// within the blur window that are at least (up) or at most (down) its own
// value, by (average − own)·2·falloff·strength; strength is min(3·dt·v, 1).
// Downward smoothing never raises.
std::vector<vertex_change> brush_smooth(const edit_grid& g, const blur_weights& weights, grid_vertex centre,
                                        int radius, float strength, bool down, bool flat);

// Make nice: an interior vertex takes the mean elevation of two opposite
// neighbours chosen by the parity of its position and flip; none at the border.
std::optional<vertex_change> brush_make_nice(const edit_grid& g, grid_vertex v, bool flip);

// The camera's grid vertex for world (x, z) on a course of width × length with nx × nz vertices.
grid_vertex pick_camera_vertex(float x, float z, int nx, int nz, float width, float length);

// The object-linear texture planes (s and t, four coefficients each over x, y, z, w)
// that put the picking texture's centre texel on the camera's vertex.
void pick_texgen_planes(int nx, int nz, float width, float length, grid_vertex camera, float s[4], float t[4]);

// The vertex a picking pixel names; none for the clear colour or outside the grid.
std::optional<grid_vertex> decode_pick(const std::uint8_t rgb[3], const std::uint8_t clear_rgb[3], grid_vertex camera,
                                       int nx, int nz);
