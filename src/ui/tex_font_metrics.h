// Glyph metrics of a texture font, read from a "tfm" file.
//
// A texture font is a picture holding glyph images (an atlas) plus a metrics
// file saying where each glyph sits in it, how it is placed against the pen
// and how far the pen advances. The metrics cover the 256 codes of an 8-bit
// character set; text is indexed by unsigned bytes (Latin-1). The reader is a
// function over the bytes of a file, so a fuzzer calls the same code the game
// does; anything it refuses is reported as a level-10 warning naming the file.
//
// File layout, multi-byte fields in the writer's byte order: magic FF 't' 'f'
// 'm'; 32-bit mark 0x12345678 (read back swapped: swap every later field);
// int32 texture width, height, maximum ascent, maximum descent, glyph count n;
// n records of 12 bytes {u16 code <= 255, u8 w, u8 h, s8 x offset, s8 y
// offset, s8 advance, pad, s16 tx, s16 ty} where (tx, ty) is the glyph's
// lower-left texel, rows counted from the picture's bottom. A later record for
// a code replaces an earlier one. Besides the format's own rules the reader
// refuses a texture size that is not positive and a glyph rectangle outside
// the texture, since either would give unusable texture coordinates.
//
// Drawing needs a current OpenGL context with the atlas bound; it issues one
// quad per glyph and translates the model-view matrix by each advance.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

struct tex_font_glyph {
    bool present = false;
    // Corners in font units (lower left, lower right, upper left, upper right) and
    // their texture coordinates in the same order.
    std::array<std::array<float, 2>, 4> corner{};
    std::array<std::array<float, 2>, 4> tex{};
    float advance = 0;
};

struct tex_font_metrics {
    int max_ascent = 0;
    int max_descent = 0;  // a positive distance below the baseline
    std::array<tex_font_glyph, 256> glyphs{};
    int lowest_code = -1;  // the lowest code present; -1 when the font has no glyph
};

// Parses the bytes of a metrics file; null (with a warning naming file_name) when refused.
std::unique_ptr<tex_font_metrics> read_tex_font_metrics(const std::uint8_t* data, std::size_t size,
                                                        const char* file_name);

// Reads and parses the file at path; null with a level-10 warning when it cannot be opened or is refused.
std::unique_ptr<tex_font_metrics> load_tex_font_metrics(const char* path);

// The glyph drawn for ch: ch itself, else its other case, else '?', else the lowest
// code present; null only for a font without glyphs.
const tex_font_glyph* find_tex_font_glyph(const tex_font_metrics& metrics, unsigned char ch);

// True when the font has a glyph of its own for ch (no fallback).
bool is_character_in_tex_font(const tex_font_metrics& metrics, unsigned char ch);

// Width of text in font units (the sum of the advances, truncated after each
// addition) and the font's maximum ascent and descent.
void get_tex_font_string_bbox(const tex_font_metrics& metrics, std::string_view text, int* width, int* ascent,
                              int* descent);

// Draws the glyph for ch at the current position and moves it on by the advance.
void draw_tex_font_char(const tex_font_metrics& metrics, unsigned char ch);

// Draws text glyph by glyph, leaving the position after its last character.
void draw_tex_font_string(const tex_font_metrics& metrics, std::string_view text);
