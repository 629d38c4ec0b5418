// Racing lines: the bytes as a course's racing_line.txt, read as the racing-line
// recorder reads it; a line it accepts must be usable (finite, ordered samples).
#include "fuzz_common.h"

#include "../tools/record_targets/racing_line.h"

#include <cmath>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zv_fuzz_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    zv_tools::RacingLine line;
    std::string error;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (!zv_tools::parse_racing_line(text, "racing_line.txt", &line, &error)) {
        ZV_FUZZ_CHECK(error.find("racing_line.txt") == 0);
        return 0;
    }
    ZV_FUZZ_CHECK(line.d.size() >= 2 && line.d.size() == line.x.size());
    for (std::size_t i = 1; i < line.d.size(); ++i) ZV_FUZZ_CHECK(line.d[i] > line.d[i - 1]);
    ZV_FUZZ_CHECK(std::isfinite(line.x_at(line.start)) && std::isfinite(line.x_at(line.finish)));
    return 0;
}
