/*
 * Writes an 8-bit grey, RGB or RGBA buffer to a PNG file through libpng in one call: the picture's
 * shape is checked first, the file is held by a unique_ptr that closes it on every return, and
 * libpng's error longjmp lands on a handler that frees its structures. Rows go out in buffer order
 * without interlacing.
 */
#include "png_out.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace zv_tools {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

int colour_type_for(int channels)
{
    switch (channels) {
        case 1:
            return PNG_COLOR_TYPE_GRAY;
        case 3:
            return PNG_COLOR_TYPE_RGB;
        case 4:
            return PNG_COLOR_TYPE_RGBA;
        default:
            // Two channels and any other count map to -1, which write_png rejects.
            return -1;
    }
}

}  // namespace

bool write_png(const std::string& path, int width, int height, int channels, const std::vector<std::uint8_t>& pixels)
{
    const int colour_type = colour_type_for(channels);
    // The buffer must match the header exactly: a 4 by 2 RGB picture needs 24 bytes.
    if (colour_type < 0 || width <= 0 || height <= 0 ||
        pixels.size() != static_cast<std::size_t>(width) * height * channels) {
        std::fprintf(stderr, "write_png: bad picture for %s\n", path.c_str());
        return false;
    }
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        std::fprintf(stderr, "write_png: cannot create %s\n", path.c_str());
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::fprintf(stderr, "write_png: out of memory for %s\n", path.c_str());
        return false;
    }
    // libpng reports errors by longjmp; nothing with a destructor is created
    // between here and the end of the writing below.
    if (setjmp(png_jmpbuf(png))) {
        // Reached when libpng longjmps out of any call below; the file is still closed by its
        // unique_ptr on return.
        png_destroy_write_struct(&png, &info);
        std::fprintf(stderr, "write_png: libpng failed on %s\n", path.c_str());
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, width, height, 8, colour_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // No time chunk or other varying metadata: equal pictures give equal bytes.
    png_write_info(png, info);
    const std::size_t stride = static_cast<std::size_t>(width) * channels;
    for (int row = 0; row < height; ++row) {
        png_write_row(png, pixels.data() + stride * row);
    }
    // The file itself closes only when `file` leaves scope, after the libpng structures are freed.
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace zv_tools
