/*
 * Turns the course pictures into grids and world positions. The elevation and terrain functions
 * both read stored row nz − 1 − r into grid row r and send picture column k to grid column nx − 1
 * − k, so the two grids line up cell for cell. Each writes its output parameter only once the
 * whole grid is built, so a failure leaves the caller's grid as it was. object_bitmap_positions
 * keeps nothing and hands each pixel straight to its visitor.
 */
#include "course/course_bitmaps.h"

#include "core/string_util.h"

bool elevation_grid_from_image(const image_t& img, const elevation_params& params, std::vector<float>& heights,
                               std::string& message)
{
    const int nx = img.width, nz = img.height;
    if (nx < 2 || nz < 2) {
        message = "elevation bitmap must be at least 2x2 pixels";
        return false;
    }
    std::vector<float> grid(size_t(nx) * size_t(nz));
    for (int r = 0; r < nz; ++r) {
        // Stored row 0 is the picture's bottom, so grid row 0 takes the picture's top row.
        const std::uint8_t* row = img.row(nz - 1 - r);
        // The plane's drop grows down the course: slope 10, nz 100, r 50 gives 5.
        float plane = params.slope * float(r) / float(nz);
        for (int k = 0; k < nx; ++k) {
            // Only the first channel counts; bpp is just the stride between pixels.
            float grey = float(row[size_t(k) * img.bpp]);
            // Grey 200 with base 127 and elev_scale 1 gives 73 / 255 ≈ 0.286, less the plane's
            // drop.
            grid[size_t(r) * size_t(nx) + size_t(nx - 1 - k)] =
                (grey - float(params.base_height_value)) / 255.0f * params.elev_scale - plane;
        }
    }
    heights = std::move(grid);
    return true;
}

bool terrain_grid_from_image(const image_t& img, int nx, int nz, bool mirrored, const terrain_lookup& lookup,
                             const std::function<void()>& after_row, std::vector<s_terrain*>& grid,
                             std::string& message)
{
    if (img.width != nx || img.height != nz) {
        message = "terrain bitmap must have same dimensions as elevation bitmap";
        return false;
    }
    if (img.bpp != 3) {
        message = "terrain bitmap must have exactly 3 channels (R,G,B)";
        return false;
    }
    // Built aside and put in place whole: whatever after_row lets run may
    // redraw, and nothing may see a half-filled grid.
    std::vector<s_terrain*> out(size_t(nx) * size_t(nz));
    for (int r = 0; r < nz; ++r) {
        const std::uint8_t* row = img.row(nz - 1 - r);
        for (int k = 0; k < nx; ++k) {
            const std::uint8_t* px = row + size_t(k) * 3;
            s_terrain* t = lookup(px[0], px[1], px[2]);
            // The first unmapped colour stops the whole read.
            if (!t) {
                message = zv_asprintf("Terrain %d %d %d unmapped", px[0], px[1], px[2]);
                return false;
            }
            // A mirrored course keeps the picture's columns as stored, undoing the usual flip.
            int i = mirrored ? k : nx - 1 - k;
            out[size_t(r) * size_t(nx) + size_t(i)] = t;
        }
        if (after_row) after_row();
    }
    grid = std::move(out);
    return true;
}

void object_bitmap_positions(const image_t& img, float width, float length,
                             const std::function<void(int r, int g, int b, float x, float z)>& visit)
{
    const int w = img.width, h = img.height;
    for (int n = 0; n < h; ++n) {  // stored rows: n = 0 is the picture's bottom row
        const std::uint8_t* row = img.row(n);
        for (int i = 0; i < w; ++i) {
            const std::uint8_t* px = row + size_t(i) * img.bpp;
            // Pixel centres, left column largest: i = 0, w = 4, width 8 gives x = 7.
            float x = (1.0f - (float(i) + 0.5f) / float(w)) * width;
            // z runs from −length up towards 0: n = 0, h = 4, length 8 gives z = −7, and the top
            // row lands near 0.
            float z = ((float(n) + 0.5f) / float(h) - 1.0f) * length;
            visit(px[0], px[1], px[2], x, z);
        }
    }
}
