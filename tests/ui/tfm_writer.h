// A small writer of font-metrics files for the tests: header fields and glyph
// records in either byte order, with hooks to break them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zv_test {

struct tfm_record {
    int code, w, h, ox, oy, advance, tx, ty;
};

struct tfm_file {
    std::uint8_t magic[4] = {0xFF, 't', 'f', 'm'};
    std::uint32_t mark = 0x12345678u;
    std::int32_t width = 64, height = 32, ascent = 20, descent = 5;
    std::int32_t count = -1;  // -1: the number of records
    std::vector<tfm_record> records;
    bool swapped = false;  // written as a machine of the other byte order would

    std::vector<std::uint8_t> bytes() const
    {
        std::vector<std::uint8_t> out(magic, magic + 4);
        auto put = [&](std::uint32_t v, int n) {
            for (int i = 0; i < n; ++i) {
                int shift = swapped ? 8 * (n - 1 - i) : 8 * i;  // the test machine is little-endian
                out.push_back(static_cast<std::uint8_t>(v >> shift));
            }
        };
        put(mark, 4);
        put(static_cast<std::uint32_t>(width), 4);
        put(static_cast<std::uint32_t>(height), 4);
        put(static_cast<std::uint32_t>(ascent), 4);
        put(static_cast<std::uint32_t>(descent), 4);
        put(static_cast<std::uint32_t>(count < 0 ? static_cast<std::int32_t>(records.size()) : count), 4);
        for (const tfm_record& r : records) {
            put(static_cast<std::uint32_t>(r.code), 2);
            out.push_back(static_cast<std::uint8_t>(r.w));
            out.push_back(static_cast<std::uint8_t>(r.h));
            out.push_back(static_cast<std::uint8_t>(r.ox));
            out.push_back(static_cast<std::uint8_t>(r.oy));
            out.push_back(static_cast<std::uint8_t>(r.advance));
            out.push_back(0);
            put(static_cast<std::uint32_t>(r.tx), 2);
            put(static_cast<std::uint32_t>(r.ty), 2);
        }
        return out;
    }
};

}  // namespace zv_test
