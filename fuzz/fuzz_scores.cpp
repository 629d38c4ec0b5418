// High scores: the bytes as the "scores" file, through the reader the game's
// start-up runs; what it accepts is written out and read back, which must give
// the same file in the same order.
#include "config/save.h"
#include "fuzz_common.h"

#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zv_fuzz_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    clear_saved_games();
    load_high_scores(std::string_view(reinterpret_cast<const char*>(data), size), "scores");
    std::string written = high_score_bytes();
    clear_saved_games();
    ZV_FUZZ_CHECK(load_high_scores(written, "scores"));
    ZV_FUZZ_CHECK(high_score_bytes() == written);
    clear_saved_games();
    return 0;
}
