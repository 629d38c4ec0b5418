// Terrain bitmaps: the bytes as a course's terrain PNG, decoded and resolved
// into a terrain grid as the heightmap's load_terrain does, through a palette
// of three terrains that leaves pure magenta unmapped.
#include "course/course_bitmaps.h"
#include "fuzz_common.h"

#include <cstdint>

namespace {
char g_terrains[3];  // stand-ins: the grid only stores the pointers

s_terrain* stand_in(int k) { return reinterpret_cast<s_terrain*>(&g_terrains[k]); }

s_terrain* lookup(int r, int g, int b)
{
    if (r == 255 && g == 0 && b == 255) return nullptr;
    return stand_in((r + 256 * g + 65536 * b) % 3);
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zv_fuzz_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::unique_ptr<image_t> img = image_decode_png(data, size, "terrain.png");
    if (!img) return 0;
    int rows_done = 0;
    std::vector<s_terrain*> grid;
    std::string message;
    if (!terrain_grid_from_image(*img, img->width, img->height, size % 2 == 1, lookup, [&] { ++rows_done; }, grid,
                                 message)) {
        ZV_FUZZ_CHECK(!message.empty() && grid.empty());
        return 0;
    }
    ZV_FUZZ_CHECK(rows_done == img->height);
    ZV_FUZZ_CHECK(grid.size() == std::size_t(img->width) * img->height);
    for (s_terrain* t : grid) ZV_FUZZ_CHECK(t == stand_in(0) || t == stand_in(1) || t == stand_in(2));
    return 0;
}
