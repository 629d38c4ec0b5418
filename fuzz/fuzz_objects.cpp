// Object bitmaps: the bytes as a course's object-placement PNG, decoded and
// walked as the object palette's create_instances does; every position must
// lie on the course.
#include "course/course_bitmaps.h"
#include "fuzz_common.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zv_fuzz_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::unique_ptr<image_t> img = image_decode_png(data, size, "objects.png");
    if (!img) return 0;
    const float width = 64.0f, length = 500.0f;
    std::size_t visited = 0;
    object_bitmap_positions(*img, width, length, [&](int r, int g, int b, float x, float z) {
        ZV_FUZZ_CHECK(r >= 0 && r < 256 && g >= 0 && g < 256 && b >= 0 && b < 256);
        ZV_FUZZ_CHECK(x >= 0 && x <= width && z <= 0 && z >= -length);
        ++visited;
    });
    ZV_FUZZ_CHECK(visited == std::size_t(img->width) * img->height);
    return 0;
}
