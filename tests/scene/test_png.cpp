// PNG reading and writing: every colour type and depth the loader expands,
// interlacing, the bottom-row-first layout with padded rows, round trips
// through the game's own writer, and malformed files that must give a clear
// warning and no image (never a crash, a leak or a huge allocation).
#include "scene/image.h"
#include "support/test_env.h"

#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cstdio>
#include <functional>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using rgba = std::array<int, 4>;

// What a test file holds: the PNG header fields and the raw samples of each
// pixel in the file's channel order and bit depth.
struct PngSource {
    // By default the header fields describe a one-pixel 8-bit RGB image without interlacing.
    int width = 1, height = 1;
    int colour_type = PNG_COLOR_TYPE_RGB;
    int depth = 8;
    bool interlaced = false;
    // Written as a PLTE chunk only when not empty.
    std::vector<png_color> palette;
    std::vector<png_byte> palette_alpha;  // tRNS for palette images
    // −1 means no tRNS chunk; any other value is the grey level written as transparent.
    int grey_transparent = -1;  // tRNS for grey images
    // Returns the samples of one pixel: one for grey or a palette index, two for grey with alpha,
    // and three or four for colour.
    std::function<std::vector<unsigned>(int x, int y)> samples;
};

// Packs one picture row as PNG stores it before filtering. 16-bit samples go high byte first,
// 8-bit samples go as they are, and 1, 2 and 4-bit samples are packed from the high bit down.
std::vector<png_byte> pack_row(const PngSource& s, int y)
{
    std::vector<png_byte> row;
    unsigned acc = 0;
    int bits = 0;
    for (int x = 0; x < s.width; ++x) {
        for (unsigned v : s.samples(x, y)) {
            if (s.depth == 16) {
                row.push_back(png_byte(v >> 8));
                row.push_back(png_byte(v & 0xff));
            } else if (s.depth == 8) {
                row.push_back(png_byte(v));
            } else {
                // acc and bits run across pixels. Since 1, 2 and 4 all divide 8, a full byte is
                // reached exactly and bits never passes 8.
                acc = (acc << s.depth) | v;
                bits += s.depth;
                if (bits == 8) {
                    row.push_back(png_byte(acc));
                    acc = 0;
                    bits = 0;
                }
            }
        }
    }
    // A partial byte at the row's end is moved to the high bits and padded with zero bits. For
    // example, 11 grey2 samples are 22 bits: two full bytes, then six bits shifted left by 2.
    if (bits) row.push_back(png_byte(acc << (8 - bits)));
    return row;
}

// Writes the file with libpng directly, independent of the code under test.
void write_source_png(const std::string& path, const PngSource& s)
{
    std::FILE* fp = std::fopen(path.c_str(), "wb");
    // On failure, ASSERT_NE returns from this function only; the caller goes on.
    ASSERT_NE(fp, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, fp);
    png_set_IHDR(png, info, s.width, s.height, s.depth, s.colour_type,
                 s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
                 PNG_FILTER_TYPE_BASE);
    if (!s.palette.empty()) png_set_PLTE(png, info, s.palette.data(), int(s.palette.size()));
    // A tRNS list shorter than the palette leaves the remaining entries opaque.
    if (!s.palette_alpha.empty()) png_set_tRNS(png, info, s.palette_alpha.data(), int(s.palette_alpha.size()), nullptr);
    if (s.grey_transparent >= 0) {
        png_color_16 c = {};
        c.gray = png_uint_16(s.grey_transparent);
        // For grey images tRNS holds one grey level instead of a list.
        png_set_tRNS(png, info, nullptr, 0, &c);
    }
    png_write_info(png, info);
    std::vector<std::vector<png_byte>> rows;
    std::vector<png_bytep> ptrs;
    // All rows are packed first; the pointer array then lists each row's buffer in picture order,
    // top first.
    for (int y = 0; y < s.height; ++y) rows.push_back(pack_row(s, y));
    for (auto& r : rows) ptrs.push_back(r.data());
    // png_write_image runs the Adam7 passes itself when the header asks for interlacing, so the
    // same whole rows serve both cases.
    png_write_image(png, ptrs.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(fp);
}

// The pixel at picture column x, picture row y (0 = top) of a loaded image.
rgba pixel_at(const image_t& img, int x, int y)
{
    // Rows are stored bottom first, so picture row y is stored row height − 1 − y; with height 3
    // the top row is row 2. A 3-byte pixel reports alpha 255.
    const std::uint8_t* p = img.row(img.height - 1 - y) + x * img.bpp;
    return {p[0], p[1], p[2], img.bpp == 4 ? p[3] : 255};
}

struct ReadCase {
    const char* name;
    PngSource src;
    // The bytes per pixel the loader must expand to: 3, or 4 when the file has alpha or tRNS.
    int bpp;
    std::function<rgba(int x, int y)> expect;
};

std::vector<ReadCase> read_cases()
{
    std::vector<ReadCase> cases;
    // Grey levels that vary from pixel to pixel and stay within 0..255.
    auto grey = [](int x, int y) { return unsigned((x * 37 + y * 11) % 256); };

    {
        PngSource s;
        s.width = 5, s.height = 3;  // 15 bytes per row: padded to 16
        s.samples = [](int x, int y) { return std::vector<unsigned>{unsigned(x * 40), unsigned(y * 80), 7}; };
        cases.push_back({"rgb8 odd width", s, 3, [](int x, int y) { return rgba{x * 40, y * 80, 7, 255}; }});
    }
    {
        PngSource s;
        s.width = 3, s.height = 2, s.colour_type = PNG_COLOR_TYPE_RGB_ALPHA;
        s.samples = [](int x, int y) { return std::vector<unsigned>{1, unsigned(x), unsigned(y), unsigned(100 + x)}; };
        cases.push_back({"rgba8", s, 4, [](int x, int y) { return rgba{1, x, y, 100 + x}; }});
    }
    {
        PngSource s;
        s.width = 7, s.height = 4, s.colour_type = PNG_COLOR_TYPE_GRAY;
        s.samples = [grey](int x, int y) { return std::vector<unsigned>{grey(x, y)}; };
        cases.push_back({"grey8", s, 3, [grey](int x, int y) {
                             int g = grey(x, y);
                             return rgba{g, g, g, 255};
                         }});
    }
    {
        PngSource s;
        s.width = 3, s.height = 3, s.colour_type = PNG_COLOR_TYPE_GRAY_ALPHA;
        s.samples = [](int x, int y) { return std::vector<unsigned>{unsigned(10 * x), unsigned(50 * y)}; };
        // A grey-with-alpha pixel expands its grey into all three colour channels and keeps its
        // alpha.
        cases.push_back({"grey+alpha", s, 4, [](int x, int y) { return rgba{10 * x, 10 * x, 10 * x, 50 * y}; }});
    }
    for (int depth : {1, 2, 4}) {
        PngSource s;
        s.width = 11, s.height = 2, s.colour_type = PNG_COLOR_TYPE_GRAY, s.depth = depth;
        // Low depths are scaled up to 0..255. At depth 2 the maximum is 3, so sample 2 becomes 2 ·
        // 255 / 3 = 170 and sample 3 becomes 255.
        int maxv = (1 << depth) - 1;
        s.samples = [maxv](int x, int y) { return std::vector<unsigned>{unsigned((x + y) % (maxv + 1))}; };
        // Indexed by depth; only slots 1, 2 and 4 are used.
        const char* names[] = {"", "grey1", "grey2", "", "grey4"};
        cases.push_back({names[depth], s, 3, [maxv](int x, int y) {
                             int g = (x + y) % (maxv + 1) * 255 / maxv;
                             return rgba{g, g, g, 255};
                         }});
    }
    {
        PngSource s;
        s.width = 4, s.height = 2, s.colour_type = PNG_COLOR_TYPE_GRAY, s.depth = 16;
        // The low byte 0x7f is dropped on the way to 8 bits: sample (60 << 8) | 0x7f must load as
        // 60, not rounded up.
        s.samples = [](int x, int y) { return std::vector<unsigned>{unsigned((x * 60 + y) << 8 | 0x7f)}; };
        cases.push_back({"grey16", s, 3, [](int x, int y) {
                             int g = x * 60 + y;
                             return rgba{g, g, g, 255};
                         }});
    }
    {
        PngSource s;
        s.width = 2, s.height = 2, s.colour_type = PNG_COLOR_TYPE_RGB_ALPHA, s.depth = 16;
        s.samples = [](int x, int y) {
            // 16-bit samples keep their high byte, so 0xff00 loads as 255 and 0x8000 as 128.
            return std::vector<unsigned>{0xff00, unsigned(x << 8), unsigned(y << 8), 0x8000};
        };
        cases.push_back({"rgba16", s, 4, [](int x, int y) { return rgba{255, x, y, 128}; }});
    }
    {
        PngSource s;
        s.width = 3, s.height = 2, s.colour_type = PNG_COLOR_TYPE_PALETTE;
        s.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
        s.palette_alpha = {0, 128};  // the third entry stays opaque
        // Each column uses the palette entry of the same index.
        s.samples = [](int x, int) { return std::vector<unsigned>{unsigned(x)}; };
        cases.push_back({"palette+tRNS", s, 4, [](int x, int) {
                             const rgba c[] = {{255, 0, 0, 0}, {0, 255, 0, 128}, {0, 0, 255, 255}};
                             return c[x];
                         }});
    }
    {
        PngSource s;
        s.width = 5, s.height = 2, s.colour_type = PNG_COLOR_TYPE_PALETTE, s.depth = 4;
        // Sixteen entries make every 4-bit index valid; the indices x · 3 + y used here reach 13
        // at most.
        for (int i = 0; i < 16; ++i) s.palette.push_back({png_byte(i * 16), png_byte(255 - i), 3});
        s.samples = [](int x, int y) { return std::vector<unsigned>{unsigned(x * 3 + y)}; };
        cases.push_back({"palette4", s, 3, [](int x, int y) {
                             int i = x * 3 + y;
                             return rgba{i * 16, 255 - i, 3, 255};
                         }});
    }
    {
        PngSource s;
        // A tRNS grey level adds an alpha channel. Only the pixel whose grey equals 20, at x = 2,
        // turns transparent, and the image loads with 4 bytes per pixel.
        s.width = 4, s.height = 1, s.colour_type = PNG_COLOR_TYPE_GRAY, s.grey_transparent = 20;
        s.samples = [](int x, int) { return std::vector<unsigned>{unsigned(x * 10)}; };
        cases.push_back({"grey+tRNS", s, 4, [](int x, int) { return rgba{x * 10, x * 10, x * 10, x == 2 ? 0 : 255}; }});
    }
    {
        PngSource s;
        // 13 by 11 does not divide into Adam7's 8 by 8 blocks, so the passes end on partial
        // blocks.
        s.width = 13, s.height = 11, s.interlaced = true;
        s.samples = [](int x, int y) {
            return std::vector<unsigned>{unsigned(x * 19), unsigned(y * 23), unsigned(x ^ y)};
        };
        cases.push_back({"interlaced rgb", s, 3, [](int x, int y) { return rgba{x * 19, y * 23, x ^ y, 255}; }});
    }
    {
        PngSource s;
        // Interlacing combined with a 2-bit palette, which packs four pixels into each byte within
        // every pass.
        s.width = 9, s.height = 9, s.interlaced = true, s.colour_type = PNG_COLOR_TYPE_PALETTE, s.depth = 2;
        s.palette = {{0, 0, 0}, {10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
        s.samples = [](int x, int y) { return std::vector<unsigned>{unsigned((x + 2 * y) % 4)}; };
        // The lambda keeps its own copy of the palette; s is copied into the case separately.
        const std::vector<png_color> pal = s.palette;
        cases.push_back({"interlaced palette2", s, 3, [pal](int x, int y) {
                             const png_color& c = pal[(x + 2 * y) % 4];
                             return rgba{c.red, c.green, c.blue, 255};
                         }});
    }
    return cases;
}

// Used both for the bytes of PNG files and to see whether a file was written.
std::string read_text(const std::string& path) { return zv_test::read_file(path); }

void write_bytes(const std::string& path, const std::string& bytes)
{
    // Writes exactly the given bytes, embedded zeros included, replacing any earlier file.
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

}  // namespace

TEST(PngRead, ExpandsEveryColourTypeToRgbOrRgba)
{
    zv_test::TempDir dir;
    // Every case reuses one file name and overwrites it.
    for (const auto& c : read_cases()) {
        SCOPED_TRACE(c.name);
        std::string path = dir.path() + "/case.png";
        write_source_png(path, c.src);
        auto img = LoadPNG(path.c_str());
        ASSERT_NE(img, nullptr);
        ASSERT_EQ(img->width, c.src.width);
        ASSERT_EQ(img->height, c.src.height);
        ASSERT_EQ(img->bpp, c.bpp);
        // data holds exactly stride × height bytes, and each row's stride is a multiple of 4.
        ASSERT_EQ(img->data.size(), img->stride() * img->height);
        EXPECT_EQ(img->stride() % 4, 0u);
        for (int y = 0; y < c.src.height; ++y)
            for (int x = 0; x < c.src.width; ++x) ASSERT_EQ(pixel_at(*img, x, y), c.expect(x, y)) << x << "," << y;
    }
}

TEST(PngRead, TopRowOfThePictureIsStoredLast)
{
    zv_test::TempDir dir;
    PngSource s;
    s.width = 2, s.height = 3;
    // Only the picture's top row is red.
    s.samples = [](int, int y) { return std::vector<unsigned>{y == 0 ? 255u : 0u, 0, 0}; };
    std::string path = dir.path() + "/top_red.png";
    write_source_png(path, s);
    // Checks the same layout through image_load.
    auto img = image_load(path.c_str());
    ASSERT_NE(img, nullptr);
    // Stored row 2 is the picture's top row and row 0 its bottom.
    EXPECT_EQ(img->row(2)[0], 255);
    EXPECT_EQ(img->row(0)[0], 0);
}

TEST(PngWrite, RoundTripsThroughTheLoader)
{
    zv_test::TempDir dir;
    // The fixed seed 5 makes every run write the same pixels.
    std::mt19937 rng(5);
    struct Size {
        unsigned w, h, bpp;
    };
    // Some sizes need padding: 5 · 3 = 15 bytes pads to 16 and 33 · 3 = 99 pads to 100, while 7 ·
    // 4 and 2 · 4 need none.
    for (Size sz : {Size{1, 1, 3}, Size{5, 3, 3}, Size{7, 4, 4}, Size{33, 17, 3}, Size{2, 9, 4}}) {
        SCOPED_TRACE(testing::Message() << sz.w << "x" << sz.h << "x" << sz.bpp);
        auto img = image_create(sz.w, sz.h, sz.bpp);
        ASSERT_NE(img, nullptr);
        // Only the width · bpp bytes of each row are filled. The padding stays as image_create
        // left it, so comparing data also covers the padding.
        for (int r = 0; r < img->height; ++r)
            for (std::size_t b = 0; b < std::size_t(img->width) * img->bpp; ++b) img->row(r)[b] = std::uint8_t(rng());
        std::string path = dir.path() + "/rt.png";
        ASSERT_TRUE(WritePNG(path.c_str(), *img));
        auto back = LoadPNG(path.c_str());
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->bpp, img->bpp);
        EXPECT_EQ(back->data, img->data);  // same pixels, same padding
    }
}

TEST(PngWrite, RowByRowHandleAndRefusals)
{
    zv_test::TempDir dir;
    std::string path = dir.path() + "/rows.png";
    {
        // Rows are written one at a time, top first.
        auto w = openWPNG(path.c_str(), 2, 2, 3);
        ASSERT_TRUE(w);
        const std::uint8_t top[6] = {255, 0, 0, 255, 0, 0}, bottom[6] = {0, 0, 255, 0, 0, 255};
        ASSERT_TRUE(writeRowPNG(*w, top));
        ASSERT_TRUE(writeRowPNG(*w, bottom));
        // The handle is moved into closeWPNG, which reports whether closing succeeded.
        ASSERT_TRUE(closeWPNG(std::move(w)));
    }
    auto img = LoadPNG(path.c_str());
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(pixel_at(*img, 0, 0), (rgba{255, 0, 0, 255}));
    EXPECT_EQ(pixel_at(*img, 1, 1), (rgba{0, 0, 255, 255}));

    struct Refusal {
        long w, h;
        const char* message;
    };
    // A zero width or height must be refused at open, with a message naming the bad value.
    for (Refusal r :
         {Refusal{0, 5, "`0' is an invalid scanline width"}, Refusal{5, 0, "`0' is an invalid number of scanlines"}}) {
        std::string p = dir.path() + "/refused.png";
        testing::internal::CaptureStderr();
        EXPECT_FALSE(openWPNG(p.c_str(), r.w, r.h, 3));
        EXPECT_NE(testing::internal::GetCapturedStderr().find(r.message), std::string::npos);
        EXPECT_TRUE(read_text(p).empty());  // no file left behind
    }
    testing::internal::CaptureStderr();
    auto img2 = image_create(3, 3, 3);
    // The directory does not exist, so WritePNG must fail and report both the failed open and the
    // failed write.
    EXPECT_FALSE(WritePNG((dir.path() + "/no/such/dir/x.png").c_str(), *img2));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Could not open file:"), std::string::npos);
    EXPECT_NE(err.find("Unable to write"), std::string::npos);
}

TEST(Image, Rotate180KeepsTheBytesOfEachPixelInOrder)
{
    auto img = image_create(3, 2, 3);  // 9 bytes per row, padded to 12
    ASSERT_NE(img, nullptr);
    for (int r = 0; r < 2; ++r)
        for (int x = 0; x < 3; ++x)
            for (int c = 0; c < 3; ++c) img->row(r)[x * 3 + c] = std::uint8_t(100 * r + 10 * x + c);
    ImageRotate180(*img);
    // After rotation, pixel (r, x) holds what was at (1 − r, 2 − x), with its channels in their
    // original order; row 0, column 0 now holds 120, 121, 122.
    for (int r = 0; r < 2; ++r)
        for (int x = 0; x < 3; ++x)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(img->row(r)[x * 3 + c], 100 * (1 - r) + 10 * (2 - x) + c) << r << " " << x << " " << c;
    for (int r = 0; r < 2; ++r)
        for (int b = 9; b < 12; ++b) EXPECT_EQ(img->row(r)[b], 0);  // padding stays at the row's end
}

TEST(Image, ElevationBitmapClampsOutOfRangeHeights)
{
    zv_test::TempDir dir;
    // One grid row, three columns; the picture mirrors the columns.
    const float elev[3] = {-100.0f, 0.0f, 100.0f};
    std::string path = dir.path() + "/elev.png";
    // Writes a grid of 3 by 1 elevations.
    ASSERT_TRUE(ElevWritePNG(path.c_str(), elev, 3, 1, 10.0f, 0.0f, 50.0f, 127));
    auto img = LoadPNG(path.c_str());
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(pixel_at(*img, 0, 0)[0], 255);  // column 2: far above the range
    // The middle column is the same in both orders.
    EXPECT_EQ(pixel_at(*img, 1, 0)[0], 127);
    EXPECT_EQ(pixel_at(*img, 2, 0)[0], 0);  // column 0: far below
}

TEST(Image, LoaderIgnoresNamesWithoutPngSilently)
{
    testing::internal::CaptureStderr();
    // Returns null with nothing written to stderr, unlike the missing .png at the end of
    // MalformedFilesGiveAWarningAndNoImage.
    EXPECT_EQ(image_load("sky.jpg"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

namespace {

// The CRC-32 that PNG chunks carry, computed bit by bit with the reflected polynomial 0xedb88320,
// starting from all ones and inverted at the end.
std::uint32_t crc32_of(const std::string& bytes)
{
    std::uint32_t c = 0xffffffffu;
    for (unsigned char b : bytes) {
        c ^= b;
        // 0u − (c & 1) is all ones when the low bit is set and zero otherwise, so it selects the
        // polynomial without a branch.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// PNG stores lengths and header fields high byte first.
std::string be32(std::uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

std::string chunk(const std::string& type, const std::string& body)
{
    // A chunk is its body length, type, body and a CRC over type and body only, not the length.
    return be32(std::uint32_t(body.size())) + type + body + be32(crc32_of(type + body));
}

// A file with a valid signature and header declaring the given size, and almost no pixel data.
std::string header_only_png(std::uint32_t w, std::uint32_t h)
{
    // Width and height, then the other five IHDR fields as fixed bytes: 13 bytes in all.
    std::string ihdr = be32(w) + be32(h) + std::string("\x08\x06\x00\x00\x00", 5);
    // The IDAT body is 16 bytes of x, and no IEND follows.
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", std::string(16, 'x'));
}

struct BadFile {
    const char* name;
    // make receives the good file's bytes, for cases that damage a copy of them.
    std::function<std::string(const std::string& good)> make;
    const char* message;
};

}  // namespace

TEST(PngRead, MalformedFilesGiveAWarningAndNoImage)
{
    zv_test::TempDir dir;
    std::string good_path = dir.path() + "/good.png";
    {
        // Every byte of the 40 by 30 image is set from its index as i · 7, wrapping at 256.
        auto img = image_create(40, 30, 4);
        for (std::size_t i = 0; i < img->data.size(); ++i) img->data[i] = std::uint8_t(i * 7);
        ASSERT_TRUE(WritePNG(good_path.c_str(), *img));
    }
    const std::string good = read_text(good_path);
    // idat points at the chunk type, and its data begins four bytes later, so idat + 20 is byte 16
    // of the data and idat + 40 is byte 36.
    const std::size_t idat = good.find("IDAT");
    ASSERT_NE(idat, std::string::npos);

    // Twenty bytes keep the 8-byte signature, the IHDR length and type, and four bytes of the
    // width, so the file ends inside the header. 60000 × 60000 is 3.6 billion pixels.
    const BadFile cases[] = {
        {"wrong signature", [](const std::string&) { return std::string("GIF89a not a png at all"); },
         "Bad png signature!"},
        {"empty", [](const std::string&) { return std::string(); }, "Bad png signature!"},
        {"truncated in the header", [](const std::string& g) { return g.substr(0, 20); }, "error reading PNG image"},
        {"truncated in the pixels", [idat](const std::string& g) { return g.substr(0, idat + 40); },
         "error reading PNG image"},
        {"bad CRC in the pixels",
         [idat](const std::string& g) {
             std::string b = g;
             // XOR with 0x55 always changes the byte, so the stored CRC no longer matches.
             b[idat + 20] ^= 0x55;
             return b;
         },
         "error reading PNG image"},
        {"wider than the record", [](const std::string&) { return header_only_png(70000, 1); },
         "larger than an image can hold"},
        {"absurd memory", [](const std::string&) { return header_only_png(60000, 60000); }, "needs too much memory"},
        {"zero width", [](const std::string&) { return header_only_png(0, 5); }, "error reading PNG image"},
        // Found by fuzzing: libpng took 2 GB and ten seconds on this 50-byte file.
        {"chunk longer than the file",
         [](const std::string&) {
             // The 33 bytes are the signature and the 25-byte IHDR chunk (length, type, 13 bytes
             // of data, CRC). Then comes a pCAL chunk whose declared length far exceeds the 8
             // bytes that follow.
             return header_only_png(4, 4).substr(0, 33) + be32(0x7e7e7e7e) + "pCAL" + "~~~~~~~~";
         },
         "bad.png: a chunk runs past the end of the file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.path() + "/bad.png";
        write_bytes(path, c.make(good));
        testing::internal::CaptureStderr();
        auto img = LoadPNG(path.c_str());
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(img, nullptr);
        // Every failure carries the game's warning prefix as well as its own message.
        EXPECT_NE(err.find("%%% zelvaro warning: "), std::string::npos) << err;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }

    testing::internal::CaptureStderr();
    // A file that does not exist gives the open message rather than a PNG one.
    EXPECT_EQ(LoadPNG((dir.path() + "/missing.png").c_str()), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Could not open file:"), std::string::npos);
}

TEST(Image, SphereMapPicksTheFaceSeenInEachRegion)
{
    const rgba colours[6] = {{255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},
                             {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}};
    std::unique_ptr<image_t> faces[6];
    const image_t* face_ptrs[6];
    for (int f = 0; f < 6; ++f) {
        faces[f] = image_create(4, 4, f % 2 ? 4 : 3);  // each face keeps its own layout
        for (int r = 0; r < 4; ++r)
            for (int x = 0; x < 4; ++x)
                for (int c = 0; c < faces[f]->bpp; ++c)
                    faces[f]->row(r)[x * faces[f]->bpp + c] = std::uint8_t(colours[f][c]);
        face_ptrs[f] = faces[f].get();
    }
    zv_test::TempDir dir;
    std::string path = dir.path() + "/sphere.png";
    ASSERT_TRUE(WriteSpheremap(path.c_str(), face_ptrs));
    auto img = LoadPNG(path.c_str());
    ASSERT_NE(img, nullptr);
    // The sphere map is 256 pixels wide and has no alpha, whatever the faces hold.
    ASSERT_EQ(img->width, 256);
    ASSERT_EQ(img->bpp, 3);

    struct Probe {
        const char* region;
        int column, row;
        rgba expect;
    };
    // Besides the centre (127, 127), the probes sit near the rim and about 90 pixels left, right,
    // above and below the centre. The corner lies outside the disc and stays black.
    const Probe probes[] = {
        {"corner, outside the disc", 0, 0, {0, 0, 0, 255}},
        {"centre", 127, 127, colours[0]},  // top
        {"lower rim", 127, 254, colours[1]},  // bottom
        {"left of centre", 38, 127, colours[2]},
        {"right of centre", 217, 127, colours[3]},
        {"above centre", 127, 38, colours[4]},  // front
        {"below centre", 127, 217, colours[5]},  // back
    };
    for (const auto& p : probes) {
        // Probes are given in picture rows, top first, as pixel_at expects.
        rgba got = pixel_at(*img, p.column, p.row);
        EXPECT_EQ(got, p.expect) << p.region;
    }
}
