// The course bitmaps turned into what the course keeps.
//
// A course comes with three pictures: the elevation bitmap (grey levels as
// deviations from the sloping course plane), the terrain bitmap (a colour per
// terrain type, resolved through the terrain palette) and the object bitmap (a
// colour per 3D-object template, resolved through the object palette). The
// heightmap and the object palette read the picture with image_load and hand it
// to these functions, which need neither objects nor scripts: palettes come in
// as lookups, so the fuzz targets run the very same code on any bytes.
//
// Orientation, as for every course bitmap: the picture's top row is grid row 0
// (the top of the course, z = 0) and its left column the largest x.
#pragma once

#include "scene/image.h"

#include <functional>
#include <string>
#include <vector>

class s_terrain;

// What turns grey levels into heights: elevation = (grey − base_height_value)
// / 255 × elev_scale − the drop of the course plane (slope × distance down).
struct elevation_params {
    float slope = 0;              // tan(angle) × course length: the plane's drop over the whole course
    int base_height_value = 127;  // grey level of a zero deviation
    float elev_scale = 1;         // height difference between grey 0 and grey 255
};

// Fills heights with nz rows of nx (index row × nx + column) from the picture's
// first channel; false with message when the picture is smaller than 2 × 2.
bool elevation_grid_from_image(const image_t& img, const elevation_params& params, std::vector<float>& heights,
                               std::string& message);

// The terrain of one pixel colour; null when the colour maps to none.
using terrain_lookup = std::function<s_terrain*(int r, int g, int b)>;

// Fills grid (nz rows of nx) with the terrain of every pixel, columns flipped
// back when the course is mirrored; after_row runs after each row (it may be
// empty). False with message, grid untouched, when the picture is not nx × nz
// RGB or a colour maps to no terrain.
bool terrain_grid_from_image(const image_t& img, int nx, int nz, bool mirrored, const terrain_lookup& lookup,
                             const std::function<void()>& after_row, std::vector<s_terrain*>& grid,
                             std::string& message);

// Calls visit with the colour and the world (x, z) of every pixel's centre on a
// course of the given width and length, bottom row of the picture first.
void object_bitmap_positions(const image_t& img, float width, float length,
                             const std::function<void(int r, int g, int b, float x, float z)>& visit);
