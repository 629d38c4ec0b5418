// The font-metrics reader (every refusal, both byte orders), glyph geometry,
// the fallback chain and string widths, on metrics files built in the test.
#include "ui/tex_font_metrics.h"

#include "support/test_env.h"
#include "ui/tfm_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using zv_test::tfm_file;
using zv_test::tfm_record;

// 'A', 'a' and '?' of a 64 x 32 atlas.
tfm_file sample()
{
    tfm_file f;
    // Each record reads code, width, height, x offset, y offset, advance, then the texel corner in
    // the atlas; a test below checks 'a' as 8 x 9 texels at (20, 4), offset (0, -1), advance 10.
    f.records = {{'A', 10, 12, 1, 0, 10, 2, 3}, {'a', 8, 9, 0, -1, 10, 20, 4}, {'?', 6, 12, 1, 0, 5, 40, 0}};
    return f;
}

// Pairs the metrics with whatever the reader printed, so callers can check a refusal by its
// message and not only by the null pointer.
struct read_result {
    std::unique_ptr<tex_font_metrics> metrics;
    std::string warnings;
};

read_result read(const tfm_file& f, const char* name = "test.tfm")
{
    std::vector<std::uint8_t> b = f.bytes();
    // Stderr is captured around the call because a refusal reports itself there as a warning line.
    testing::internal::CaptureStderr();
    auto m = read_tex_font_metrics(b.data(), b.size(), name);
    return {std::move(m), testing::internal::GetCapturedStderr()};
}

TEST(FontMetrics, ReadingTable)
{
    struct Case {
        const char* name;
        tfm_file file;
        size_t cut;  // bytes dropped from the end
        const char* reason;  // null: accepted
    };
    // Copies the sample and applies one change, so each refused case differs from an accepted file
    // in a single field.
    auto with = [](auto change) {
        tfm_file f = sample();
        change(f);
        return f;
    };
    // Glyph bounds in worked numbers: 'A' is 10 texels wide, so tx 55 ends at 65, past the
    // 64-texel width; with 12 rows, ty 21 ends at 33, past the 32-texel height. A count far beyond
    // the bytes present must be reported as an early end, not accepted.
    const Case cases[] = {
        {"native", sample(), 0, nullptr},
        {"swapped", with([](tfm_file& f) { f.swapped = true; }), 0, nullptr},
        {"bad magic", with([](tfm_file& f) { f.magic[1] = 'T'; }), 0, "File is not a valid tfm file"},
        {"bad mark", with([](tfm_file& f) { f.mark = 0x12345679u; }), 0, "File is not a valid tfm file"},
        {"end in header", sample(), 36 + 3, "Unexpected end of file"},
        {"end in magic", sample(), 62, "Unexpected end of file"},
        {"end in glyphs", sample(), 5, "Unexpected end of file"},
        {"count beyond the file", with([](tfm_file& f) { f.count = 0x7fffffff; }), 0, "Unexpected end of file"},
        {"two-byte code", with([](tfm_file& f) { f.records[1].code = 300; }), 0,
         "Two-byte characters are not supported"},
        {"zero glyphs", with([](tfm_file& f) { f.records.clear(); }), 0, nullptr},
        {"negative count", with([](tfm_file& f) {
             // A negative count with no records is read like an empty font, not refused.
             f.count = -5;
             f.records.clear();
         }),
         0, nullptr},
        {"zero width", with([](tfm_file& f) { f.width = 0; }), 0, "File is not a valid tfm file"},
        {"negative height", with([](tfm_file& f) { f.height = -32; }), 0, "File is not a valid tfm file"},
        {"glyph past the right edge", with([](tfm_file& f) { f.records[0].tx = 55; }), 0,
         "Glyph lies outside the texture"},
        {"glyph past the top", with([](tfm_file& f) { f.records[0].ty = 21; }), 0, "Glyph lies outside the texture"},
        {"glyph at a negative texel", with([](tfm_file& f) { f.records[0].tx = -1; }), 0,
         "Glyph lies outside the texture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tfm_file f = c.file;
        std::vector<std::uint8_t> b = f.bytes();
        ASSERT_LE(c.cut, b.size());
        // The assertion above keeps the cut within the buffer size, so this resize only shortens
        // the buffer.
        b.resize(b.size() - c.cut);
        testing::internal::CaptureStderr();
        auto m = read_tex_font_metrics(b.data(), b.size(), "dir/font.tfm");
        std::string err = testing::internal::GetCapturedStderr();
        // Accepted files print nothing and keep the sample's ascent 20 and descent 5.
        if (!c.reason) {
            ASSERT_TRUE(m) << err;
            EXPECT_EQ(err, "");
            EXPECT_EQ(m->max_ascent, 20);
            EXPECT_EQ(m->max_descent, 5);
        } else {
            EXPECT_FALSE(m);
            // A refusal is one line: the prefix, the name as passed between a backquote and a
            // quote, the reason, then a newline.
            EXPECT_EQ(err, std::string("%%% zelvaro warning: Error opening font metrics file `dir/font.tfm': ") +
                               c.reason + "\n");
        }
    }
}

TEST(FontMetrics, BothByteOrdersGiveTheSameGlyphsWithExactCoordinates)
{
    tfm_file swapped = sample();
    swapped.swapped = true;
    auto a = read(sample()).metrics;
    auto b = read(swapped).metrics;
    ASSERT_TRUE(a && b);
    // All 256 slots are compared, absent ones too, so neither byte order may invent or lose a
    // glyph.
    for (int c = 0; c < 256; ++c) {
        const tex_font_glyph& ga = a->glyphs[size_t(c)];
        const tex_font_glyph& gb = b->glyphs[size_t(c)];
        ASSERT_EQ(ga.present, gb.present) << c;
        EXPECT_EQ(ga.corner, gb.corner) << c;
        EXPECT_EQ(ga.tex, gb.tex) << c;
        EXPECT_EQ(ga.advance, gb.advance) << c;
    }
    // 'a': 8 x 9 texels at (20, 4) of 64 x 32, offset (0, -1).
    const tex_font_glyph& g = a->glyphs['a'];
    using pt = std::array<float, 2>;
    // Corners run from the offset to offset plus size: x 0 to 0 + 8, y -1 to -1 + 9 = 8.
    EXPECT_EQ(g.corner[0], (pt{0, -1}));
    EXPECT_EQ(g.corner[1], (pt{8, -1}));
    EXPECT_EQ(g.corner[2], (pt{0, 8}));
    EXPECT_EQ(g.corner[3], (pt{8, 8}));
    // Texture coordinates add half a texel at both edges: (20 + 0.5) / 64 on the left, (20 + 8 +
    // 0.5) / 64 on the right, (4 + 9 + 0.5) / 32 at the top.
    EXPECT_EQ(g.tex[0], (pt{20.5f / 64, 4.5f / 32}));
    EXPECT_EQ(g.tex[1], (pt{28.5f / 64, 4.5f / 32}));
    EXPECT_EQ(g.tex[2], (pt{20.5f / 64, 13.5f / 32}));
    EXPECT_EQ(g.tex[3], (pt{28.5f / 64, 13.5f / 32}));
    EXPECT_EQ(g.advance, 10);
    // '?' (63) is below 'A' (65) and 'a' (97), so it is the lowest code present.
    EXPECT_EQ(a->lowest_code, '?');
}

TEST(FontMetrics, ALaterRecordReplacesAnEarlierOneAndAdvancesMayBeNegative)
{
    tfm_file f = sample();
    // Corner x 4 is the new record's 0 + 4; the first 'A' would give 1 + 10 = 11.
    f.records.push_back({'A', 4, 4, 0, 0, -3, 0, 0});
    auto m = read(f).metrics;
    ASSERT_TRUE(m);
    EXPECT_EQ(m->glyphs['A'].advance, -3);
    EXPECT_EQ(m->glyphs['A'].corner[3][0], 4);
}

TEST(FontMetrics, FallbackChain)
{
    struct Case {
        const char* name;
        std::vector<tfm_record> records;
        unsigned char ch;
        int expected;  // the code of the glyph drawn; -1: none
    };
    const tfm_record A{'A', 1, 1, 0, 0, 1, 0, 0}, a{'a', 1, 1, 0, 0, 2, 0, 0}, q{'?', 1, 1, 0, 0, 3, 0, 0},
        e_acute{0xE9, 1, 1, 0, 0, 4, 0, 0}, B{'B', 1, 1, 0, 0, 5, 0, 0}, x{'x', 1, 1, 0, 0, 6, 0, 0};
    // The chain checked: the exact glyph, then the other case of an ASCII letter, then '?', then
    // the lowest code present ('B', 66, below 'x', 120); Latin-1 capitals do not fold to their
    // lower case.
    const Case cases[] = {
        {"exact", {A, a, q}, 'a', 'a'},
        {"lower to upper", {A, q}, 'a', 'A'},
        {"upper to lower", {a, q}, 'A', 'a'},
        {"missing to question mark", {A, q}, '~', '?'},
        {"no question mark: lowest code", {x, B}, '~', 'B'},
        {"Latin-1 byte is its own glyph", {A, q, e_acute}, 0xE9, 0xE9},
        {"Latin-1 capital does not fold", {A, q, e_acute}, 0xC9, '?'},
        {"empty font", {}, 'A', -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tfm_file f;
        f.records = c.records;
        auto m = read(f).metrics;
        ASSERT_TRUE(m);
        const tex_font_glyph* g = find_tex_font_glyph(*m, c.ch);
        if (c.expected < 0) {
            EXPECT_EQ(g, nullptr);
        } else {
            ASSERT_NE(g, nullptr);
            // Comparing addresses shows which slot was chosen, not just that one was found.
            EXPECT_EQ(g, &m->glyphs[size_t(c.expected)]);
        }
    }
}

TEST(FontMetrics, PresenceIgnoresTheFallback)
{
    auto m = read(sample()).metrics;
    ASSERT_TRUE(m);
    // Presence means an exact record only: 'B' and 0xE9 are absent even though a lookup would fall
    // back to '?'.
    EXPECT_TRUE(is_character_in_tex_font(*m, 'A'));
    EXPECT_FALSE(is_character_in_tex_font(*m, 'B'));
    EXPECT_FALSE(is_character_in_tex_font(*m, 0xE9));
}

TEST(FontMetrics, StringWidthSumsAdvancesOfTheGlyphsDrawn)
{
    auto m = read(sample()).metrics;
    ASSERT_TRUE(m);
    int w = -1, asc = -1, desc = -1;
    get_tex_font_string_bbox(*m, "Aa?", &w, &asc, &desc);
    // 'A' 10 + 'a' 10 + '?' 5 = 25.
    EXPECT_EQ(w, 25);
    EXPECT_EQ(asc, 20);
    EXPECT_EQ(desc, 5);
    get_tex_font_string_bbox(*m, "\xE9Z", &w, nullptr, nullptr);  // both fall back to '?'
    // The sample has no 'z', so 'Z' falls back to '?' as 0xE9 does: 5 + 5 = 10.
    EXPECT_EQ(w, 10);

    tfm_file empty;
    auto none = read(empty).metrics;
    ASSERT_TRUE(none);
    get_tex_font_string_bbox(*none, "Hello", &w, &asc, &desc);
    // With no glyph to fall back to, no character adds any width.
    EXPECT_EQ(w, 0);
}

// Random damage to a good file: every answer is either a refusal with its
// message or metrics whose glyphs lie inside the texture (run under the
// sanitizers in CI, this also catches reads past the buffer).
TEST(FontMetrics, DamagedFilesAreRefusedOrSound)
{
    tfm_file good = sample();
    // An extreme record at texel (0, 0): 255 x 255 with the extreme offsets and advance; widening
    // the texture to 300 x 300 lets it lie inside, so damage rather than the base file decides
    // each outcome.
    good.records.push_back({0xE9, 255, 255, -128, 127, -128, 0, 0});
    good.width = 300;
    good.height = 300;
    const std::vector<std::uint8_t> base = good.bytes();
    unsigned seed = 12345;
    // A fixed-seed linear congruential generator, so every round is the same on each run; each
    // call returns 24 bits taken from bit 8 up.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xffffff; };
    testing::internal::CaptureStderr();
    int accepted = 0;
    for (int round = 0; round < 20000; ++round) {
        std::vector<std::uint8_t> b = base;
        // Overwrites one to four random bytes, then the next line drops up to seven from the end.
        for (int k = int(next() % 4) + 1; k > 0; --k) b[next() % b.size()] = static_cast<std::uint8_t>(next());
        b.resize(b.size() - next() % 8);
        auto m = read_tex_font_metrics(b.data(), b.size(), "damaged.tfm");
        if (!m) continue;
        ++accepted;
        for (const tex_font_glyph& g : m->glyphs) {
            if (!g.present) continue;
            // Inside the texture, give or take the half texel the coordinates add.
            for (const auto& t : g.tex) ASSERT_TRUE(t[0] > 0 && t[0] <= 1.5f && t[1] > 0 && t[1] <= 1.5f);
        }
    }
    std::string err = testing::internal::GetCapturedStderr();
    // At least 100 of the 20000 rounds must be accepted, so the texture-bounds check above is
    // actually exercised.
    EXPECT_GT(accepted, 100);
    const std::string prefix = "%%% zelvaro warning: Error opening font metrics file `damaged.tfm': ";
    // Each captured line must start with the refusal prefix; the index moves to just past each
    // newline.
    for (size_t at = 0; at < err.size(); at = err.find('\n', at) + 1)
        ASSERT_EQ(err.compare(at, prefix.size(), prefix), 0);
}

TEST(FontMetrics, FilesThatCannotBeOpenedOrReadAreNamed)
{
    zv_test::TempDir dir;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(load_tex_font_metrics((dir.path() + "/missing.tfm").c_str()));
    // A directory path is refused in the read-error form with the system's message, while a
    // missing file gets the open-failure form.
    EXPECT_FALSE(load_tex_font_metrics(dir.path().c_str()));  // a directory
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Couldn't open font metrics file " + dir.path() + "/missing.tfm\n"), std::string::npos) << err;
    EXPECT_NE(err.find("Error opening font metrics file `" + dir.path() + "': Is a directory\n"), std::string::npos)
        << err;

    std::vector<std::uint8_t> b = sample().bytes();
    // Writing the sample to disk and loading it checks the file path reaches the same reader.
    std::string path = dir.write_file("ok.tfm", std::string(b.begin(), b.end()));
    auto m = load_tex_font_metrics(path.c_str());
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->glyphs['A'].present);
}

}  // namespace
