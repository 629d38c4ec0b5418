// Animation curve files (".anim"): the bytes as the file, through the reader
// alias containers use; every curve it accepts is evaluated across and beyond
// its keys, which must give finite values.
#include "anim/anim_curve_file.h"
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
    anim_read_result r = engineAnimReadCurves(reinterpret_cast<const char*>(data), size, "fuzz.anim");
    if (!r.channels) {
        ZV_FUZZ_CHECK(!r.error.empty());
        return 0;
    }
    for (anim_channel& c : *r.channels) {
        ZV_FUZZ_CHECK(!c.curve.keys.empty());
        for (std::size_t k = 1; k < c.curve.keys.size(); ++k)
            ZV_FUZZ_CHECK(c.curve.keys[k].time > c.curve.keys[k - 1].time);
        float first = c.curve.keys.front().time, last = c.curve.keys.back().time;
        float span = last - first;
        for (int i = -4; i <= 12; ++i) {
            float t = first + span * float(i) / 8.0f;
            ZV_FUZZ_CHECK(std::isfinite(engineAnimEvaluate(&c.curve, t)));
        }
    }
    return 0;
}
