// In-memory images and PNG files.
//
// Every bitmap the game reads (textures, terrain and elevation bitmaps, font
// pages) arrives as an image_t from image_load, and every PNG it writes
// (screenshots, the editor's bitmaps, sphere maps) leaves through the writing
// handle below. An image_t owns its pixels; the loader hands it to the caller,
// who keeps or drops it like any value.
//
// Pixel layout: RGB or RGBA bytes, rows stored bottom row first (the picture's
// last row comes first in memory), each row padded to a multiple of 4 bytes, so
// the block can go to OpenGL with an unpack alignment of 4.
//
// Failures are level-10 warnings and an empty result; nothing here is fatal
// except a failed allocation of a small handle. Images whose sides do not fit
// the 16-bit record, or whose pixels would need more than
// IMAGE_MAX_BYTES, are refused before any pixel memory is taken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

// The largest pixel block an image may need; larger declared sizes are refused.
inline constexpr std::size_t IMAGE_MAX_BYTES = std::size_t(256) << 20;

struct image_t {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint16_t bpp = 0;             // bytes per pixel: 3 (RGB) or 4 (RGBA)
    std::vector<std::uint8_t> data;    // height rows of stride() bytes, bottom row first

    // Bytes per stored row: width × bpp rounded up to a multiple of 4.
    std::size_t stride() const { return image_stride(width, bpp); }
    // The first byte of stored row r (0 = bottom row of the picture).
    std::uint8_t* row(int r) { return data.data() + std::size_t(r) * stride(); }
    const std::uint8_t* row(int r) const { return data.data() + std::size_t(r) * stride(); }

    // Bytes per stored row of an image of the given width and bytes per pixel.
    static std::size_t image_stride(std::size_t width, std::size_t bpp) { return (width * bpp + 3) & ~std::size_t(3); }
};

// A zero-filled image of the given size; none (with a warning) when bpp is not
// 3 or 4, a side is 0 or the block would exceed IMAGE_MAX_BYTES.
std::unique_ptr<image_t> image_create(unsigned width, unsigned height, unsigned bpp);

// Reads the file when its name contains ".png"; any other name gives none, silently.
std::unique_ptr<image_t> image_load(const char* path);

// Reads a PNG file of any colour type and depth (palettes, grey, 16-bit,
// transparency and interlacing are expanded to 8-bit RGB or RGBA); none on failure.
std::unique_ptr<image_t> LoadPNG(const char* path);

// Decodes PNG bytes as LoadPNG does; name only labels the messages. The one
// decoder every PNG the game reads goes through.
std::unique_ptr<image_t> image_decode_png(const std::uint8_t* bytes, std::size_t size, const char* name);

// Writes the image as a PNG, top row of the picture first; false on failure.
bool WritePNG(const char* path, const image_t& image);

// Turns the picture half round in place: reverses the row order and the pixel
// order within each row (the bytes of a pixel keep their order).
void ImageRotate180(image_t& image);

// An open PNG file being written row by row. Dropping the handle without
// closeWPNG abandons the file (it is left incomplete).
struct png_writer;
struct png_writer_deleter {
    void operator()(png_writer* w) const;
};
using png_writer_ptr = std::unique_ptr<png_writer, png_writer_deleter>;

// Creates path and writes the header of a width × height PNG with 3 (RGB) or
// 4 (RGBA) bytes per pixel; none (with a warning) on failure.
png_writer_ptr openWPNG(const char* path, long width, long height, int bpp);

// As openWPNG on a stream the caller opened for writing; the writer takes the
// stream over (it is closed even on failure). name is used in messages.
png_writer_ptr openWPNG_stream(std::FILE* stream, const char* name, long width, long height, int bpp);

// Writes the next row of the picture (rows go top row first); false on failure.
bool writeRowPNG(png_writer& writer, const std::uint8_t* row);

// Writes every row of an image of the writer's size, top row of the picture first.
bool writeDataPNG(png_writer& writer, const image_t& image);

// Finishes the file and closes it; false when the end or the close fails.
bool closeWPNG(png_writer_ptr writer);

// Writes the editor's elevation bitmap: an RGB picture of nx × nz grey pixels,
// picture row r = grid row r, picture column k = grid column nx − 1 − k; the
// grey level is clamped to 0..255. False (with a warning) on failure.
bool ElevWritePNG(const char* path, const float* elevations, int nx, int nz, float elev_scale,
                  float tan_angle, float length, int base_height_value);

// The six faces of a cube map, in the order the sphere-map writer takes them.
enum class cube_face { top, bottom, left, right, front, back };

// Writes a 256 × 256 RGB sphere map seen through the cube whose faces are given
// in the order top, bottom, left, right, front, back; outside the disc black.
// False (with a warning) when the file cannot be written.
bool WriteSpheremap(const char* path, const image_t* const faces[6]);
