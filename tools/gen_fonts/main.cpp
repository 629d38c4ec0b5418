// zv_gen_fonts <data dir>: rasterises the DejaVu fonts of the Debian package
// fonts-dejavu-core through FreeType into the game's font atlases and their
// metrics files, under <data dir>/fonts:
//
//   <family>_hi.png / <family>_hi.tfm   high resolution (em of 64 texels)
//   <family>_lo.png / <family>_lo.tfm   low resolution (em of 32 texels)
//
// for the families sans, sans_bold and sans_mono. Each atlas is a
// power-of-two RGBA picture: every glyph carries a dark outline baked around
// it (about a twentieth of the em wide), so text stays readable over white
// snow and pale sky alike. Alpha is the coverage of glyph and outline
// together; the colour is white where the glyph covers and black in the
// outline, so drawing modulated by a font binding's colour tints the glyph
// alone and the outline stays dark. A glyph's box in the metrics includes its
// outline; advances, ascent and descent are the font's own, so text keeps its
// size and spacing. Glyphs sit on a 4-texel grid with at least 2 texels of
// transparent (black) border, which keeps the filtered edges of neighbours
// apart. Every printable Latin-1 character is included (32-126 and
// 160-255: all the letters and signs of English, French, Italian, German and
// Spanish texts, and '?' that stands in for characters a font lacks).
//
// The metrics files are little-endian with the byte-order mark 0x12345678;
// the texel rows of glyph positions count from the picture's bottom row, as
// the game stores pictures bottom row first. The same FreeType and font files
// always give the same bytes.
#include "common/png_out.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#ifndef ZV_DEJAVU_DIR
#define ZV_DEJAVU_DIR "/usr/share/fonts/truetype/dejavu"
#endif

namespace {

struct glyph_bitmap {
    int code = 0;
    int width = 0, height = 0;
    int left = 0, top = 0;  // pen to the bitmap's left column / top row (up positive)
    int advance = 0;
    std::vector<std::uint8_t> coverage;  // width * height, top row first: glyph and outline
    std::vector<std::uint8_t> glyph_share;  // of each texel's coverage, how much is glyph (255: all)
    int ink_top = 0, ink_height = 0;  // the glyph's own extent, without the outline
    int x = 0, y = 0;  // placement in the atlas, top-left, picture rows down
};

constexpr int k_pad = 2;  // transparent texels around every glyph
constexpr int k_grid = 4;  // glyph cells start on this grid

int round_up(int v, int m) { return (v + m - 1) / m * m; }

// The outline's width in texels at an em of em texels.
int outline_radius(int em) { return std::max(2, (em + 10) / 20); }

// Grows the glyph's bitmap by radius on every side and bakes the outline in:
// the outline's coverage at a texel is the strongest glyph coverage within
// radius of it, fading over the last texel so that its edge is smooth.
void add_outline(glyph_bitmap& g, int radius)
{
    g.ink_top = g.top;
    g.ink_height = g.height;
    if (g.width == 0 || g.height == 0) return;
    const int w = g.width + 2 * radius, h = g.height + 2 * radius;
    std::vector<std::uint8_t> total(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    std::vector<std::uint8_t> share(total.size(), 0);
    const float reach = static_cast<float>(radius) + 0.5f;
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            const int gr = r - radius, gc = c - radius;  // this texel in the glyph's own bitmap
            float outline = 0;
            for (int dr = -radius - 1; dr <= radius + 1; ++dr)
                for (int dc = -radius - 1; dc <= radius + 1; ++dc) {
                    const int sr = gr + dr, sc = gc + dc;
                    if (sr < 0 || sc < 0 || sr >= g.height || sc >= g.width) continue;
                    const float cov = g.coverage[static_cast<size_t>(sr * g.width + sc)] / 255.0f;
                    const float fade = std::clamp(reach - std::sqrt(static_cast<float>(dr * dr + dc * dc)), 0.0f, 1.0f);
                    outline = std::max(outline, cov * fade);
                }
            const float ink = gr >= 0 && gc >= 0 && gr < g.height && gc < g.width
                                  ? g.coverage[static_cast<size_t>(gr * g.width + gc)] / 255.0f
                                  : 0.0f;
            const float alpha = std::max(outline, ink);
            const size_t at = static_cast<size_t>(r * w + c);
            total[at] = static_cast<std::uint8_t>(std::lround(alpha * 255));
            share[at] = alpha > 0 ? static_cast<std::uint8_t>(std::lround(ink / alpha * 255)) : 0;
        }
    g.coverage = std::move(total);
    g.glyph_share = std::move(share);
    g.width = w;
    g.height = h;
    g.left -= radius;
    g.top += radius;
}

std::vector<int> latin1_codes()
{
    std::vector<int> codes;
    for (int c = 32; c <= 126; ++c) codes.push_back(c);
    for (int c = 160; c <= 255; ++c) codes.push_back(c);
    return codes;
}

bool render_glyphs(FT_Library lib, const std::string& file, int em, std::vector<glyph_bitmap>* out)
{
    FT_Face face = nullptr;
    if (FT_New_Face(lib, file.c_str(), 0, &face) != 0) {
        std::fprintf(stderr, "zv_gen_fonts: cannot open font %s\n", file.c_str());
        return false;
    }
    bool ok = FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(em)) == 0;
    for (int code : latin1_codes()) {
        if (!ok) break;
        if (FT_Get_Char_Index(face, static_cast<FT_ULong>(code)) == 0 ||
            FT_Load_Char(face, static_cast<FT_ULong>(code), FT_LOAD_RENDER) != 0) {
            std::fprintf(stderr, "zv_gen_fonts: %s has no glyph for character %d\n", file.c_str(), code);
            ok = false;
            break;
        }
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        glyph_bitmap g;
        g.code = code;
        g.width = static_cast<int>(bm.width);
        g.height = static_cast<int>(bm.rows);
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        g.coverage.resize(static_cast<size_t>(g.width) * static_cast<size_t>(g.height));
        for (int r = 0; r < g.height; ++r) {
            const unsigned char* row =
                bm.pitch >= 0 ? bm.buffer + r * bm.pitch : bm.buffer + (g.height - 1 - r) * -bm.pitch;
            std::copy(row, row + g.width, g.coverage.begin() + static_cast<long>(r) * g.width);
        }
        // The metrics file stores offsets and advances in signed bytes and sizes in unsigned ones.
        const int pad = outline_radius(em);  // the outline grows the box by this on every side
        if (g.advance > 127 || g.left - pad < -128 || g.left > 127 || g.top - g.height - pad < -128 ||
            g.top - g.height > 127 || g.width + 2 * pad > 255 || g.height + 2 * pad > 255) {
            std::fprintf(stderr, "zv_gen_fonts: glyph %d of %s is too large at %d texels\n", code, file.c_str(), em);
            ok = false;
        }
        add_outline(g, outline_radius(em));
        out->push_back(std::move(g));
    }
    FT_Done_Face(face);
    return ok;
}

// Shelf packing, tallest glyphs first; true when everything fits width x height.
bool pack(std::vector<glyph_bitmap>& glyphs, int width, int height)
{
    std::vector<glyph_bitmap*> order;
    for (auto& g : glyphs) order.push_back(&g);
    std::stable_sort(order.begin(), order.end(),
                     [](const glyph_bitmap* a, const glyph_bitmap* b) { return a->height > b->height; });
    int x = 0, y = 0, shelf = 0;
    for (glyph_bitmap* g : order) {
        int cw = round_up(g->width + 2 * k_pad, k_grid), ch = round_up(g->height + 2 * k_pad, k_grid);
        if (x + cw > width) {
            x = 0;
            y += shelf;
            shelf = 0;
        }
        if (x + cw > width || y + ch > height) return false;
        g->x = x + k_pad;
        g->y = y + k_pad;
        x += cw;
        shelf = std::max(shelf, ch);
    }
    return true;
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok) std::fprintf(stderr, "zv_gen_fonts: cannot write %s\n", path.c_str());
    return ok;
}

bool make_font(FT_Library lib, const std::string& out_dir, const std::string& name, const std::string& ttf, int em)
{
    std::vector<glyph_bitmap> glyphs;
    if (!render_glyphs(lib, std::string(ZV_DEJAVU_DIR) + "/" + ttf, em, &glyphs)) return false;

    int width = 64, height = 64;
    while (!pack(glyphs, width, height)) {
        if (width > height) height *= 2;
        else width *= 2;
        if (width > 4096) {
            std::fprintf(stderr, "zv_gen_fonts: %s does not fit a 4096 atlas\n", name.c_str());
            return false;
        }
    }

    // Black and transparent between glyphs: filtering at an outline's edge blends towards black.
    std::vector<std::uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    int ascent = 0, descent = 0;
    for (const auto& g : glyphs) {
        for (int r = 0; r < g.height; ++r)
            for (int c = 0; c < g.width; ++c) {
                const size_t src = static_cast<size_t>(r * g.width + c);
                std::uint8_t* px =
                    &rgba[(static_cast<size_t>(g.y + r) * static_cast<size_t>(width) + static_cast<size_t>(g.x + c)) * 4];
                px[0] = px[1] = px[2] = g.glyph_share[src];
                px[3] = g.coverage[src];
            }
        if (g.ink_height > 0) {
            ascent = std::max(ascent, g.ink_top);
            descent = std::max(descent, g.ink_height - g.ink_top);
        }
    }

    std::vector<std::uint8_t> tfm = {0xFF, 't', 'f', 'm'};
    put32(tfm, 0x12345678u);
    put32(tfm, static_cast<std::uint32_t>(width));
    put32(tfm, static_cast<std::uint32_t>(height));
    put32(tfm, static_cast<std::uint32_t>(ascent));
    put32(tfm, static_cast<std::uint32_t>(descent));
    put32(tfm, static_cast<std::uint32_t>(glyphs.size()));
    for (const auto& g : glyphs) {
        put16(tfm, static_cast<std::uint16_t>(g.code));
        tfm.push_back(static_cast<std::uint8_t>(g.width));
        tfm.push_back(static_cast<std::uint8_t>(g.height));
        tfm.push_back(static_cast<std::uint8_t>(static_cast<std::int8_t>(g.left)));
        tfm.push_back(static_cast<std::uint8_t>(static_cast<std::int8_t>(g.top - g.height)));
        tfm.push_back(static_cast<std::uint8_t>(static_cast<std::int8_t>(g.advance)));
        tfm.push_back(0);
        put16(tfm, static_cast<std::uint16_t>(g.x));
        // Lower-left texel, rows counted from the picture's bottom.
        put16(tfm, static_cast<std::uint16_t>(height - g.y - g.height));
    }
    const std::string base = out_dir + "/" + name;
    return zv_tools::write_png(base + ".png", width, height, 4, rgba) && write_file(base + ".tfm", tfm);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <data dir>\n", argv[0]);
        return 2;
    }
    const std::string out_dir = std::string(argv[1]) + "/fonts";
    std::error_code ec;
    std::filesystem::create_directories(out_dir, ec);
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) {
        std::fprintf(stderr, "zv_gen_fonts: cannot start FreeType\n");
        return 1;
    }
    struct family {
        const char* name;
        const char* ttf;
    };
    const family families[] = {
        {"sans", "DejaVuSans.ttf"}, {"sans_bold", "DejaVuSans-Bold.ttf"}, {"sans_mono", "DejaVuSansMono.ttf"}};
    bool ok = true;
    for (const family& f : families) {
        ok = ok && make_font(lib, out_dir, std::string(f.name) + "_hi", f.ttf, 64);
        ok = ok && make_font(lib, out_dir, std::string(f.name) + "_lo", f.ttf, 32);
    }
    FT_Done_FreeType(lib);
    return ok ? 0 : 1;
}
