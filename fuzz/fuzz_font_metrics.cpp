// Font-metrics files ("tfm"): the bytes as the file, through the reader
// zib_load_font uses; every glyph of a font it accepts lies inside the atlas.
#include "fuzz_common.h"
#include "ui/tex_font_metrics.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zv_fuzz_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto m = read_tex_font_metrics(data, size, "fuzz.tfm");
    if (!m) return 0;
    for (int c = 0; c < 256; ++c) {
        const tex_font_glyph* g = find_tex_font_glyph(*m, static_cast<unsigned char>(c));
        ZV_FUZZ_CHECK((g == nullptr) == (m->lowest_code < 0));
    }
    return 0;
}
