// PNG images: the bytes as a picture file, through the decoder image_load and
// every texture, font page and course bitmap use.
#include "fuzz_common.h"
#include "scene/image.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zv_fuzz_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::unique_ptr<image_t> img = image_decode_png(data, size, "fuzz.png");
    if (!img) return 0;
    ZV_FUZZ_CHECK(img->width > 0 && img->height > 0);
    ZV_FUZZ_CHECK(img->bpp == 3 || img->bpp == 4);
    ZV_FUZZ_CHECK(img->data.size() == img->stride() * img->height);
    return 0;
}
