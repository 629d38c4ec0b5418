// Elevation bitmaps: the bytes as a course's elevation PNG, decoded and turned
// into heights as the heightmap's load_elevation does (with the bundled
// courses' slope and scale).
#include "course/course_bitmaps.h"
#include "fuzz_common.h"

#include <cmath>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zv_fuzz_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::unique_ptr<image_t> img = image_decode_png(data, size, "elev.png");
    if (!img) return 0;
    elevation_params params{std::tan(23.0f * 3.14159265f / 180.0f) * 500.0f, 127, 17.0f};
    std::vector<float> heights;
    std::string message;
    if (!elevation_grid_from_image(*img, params, heights, message)) {
        ZV_FUZZ_CHECK(!message.empty() && heights.empty());
        return 0;
    }
    ZV_FUZZ_CHECK(heights.size() == std::size_t(img->width) * img->height);
    for (float h : heights) ZV_FUZZ_CHECK(std::isfinite(h));
    return 0;
}
