/*
 * Decodes PNG bytes into bottom-row-first image_t blocks, and writes images, elevation grids and
 * sphere maps as PNG files one row at a time through a png_writer handle. Reading runs
 * open_png_reader, read_png_header, png_layout_fits, image_create, read_png_rows and then
 * read_png_end, and png_read_guard frees libpng's state on every exit. Writing runs openWPNG (or
 * openWPNG_stream), then writeRowPNG or writeDataPNG, then closeWPNG. Each libpng call that can
 * fail sits in a small setjmp function. on_png_error copies libpng's message into
 * png_io_ctx::reason before jumping back, so the caller can report it once the function has
 * returned false.
 */
#include "scene/image.h"

#include "core/debug.h"
#include "core/error_util.h"
#include "core/file_util.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <utility>

// libpng reports errors by longjmp. Every function below that calls setjmp
// keeps only plain data in its own frame and works on a context reached
// through a pointer; the C++ owners (buffers, guards) live in the callers'
// frames, which a jump never skips.

namespace {

// image_create and png_layout_fits both refuse larger sides, so the uint16_t casts in image_create
// never truncate.
constexpr unsigned MAX_IMAGE_SIDE = 65535;  // the record's sides are 16-bit
// The largest ancillary chunk (text, colour profile, calibration) a file may carry.
constexpr png_alloc_size_t k_png_chunk_max = 8u << 20;

// What the error and I/O callbacks of one libpng handle reach through their pointer:
// a file being written, or the bytes being read.
struct png_io_ctx {
    // Only the writer uses fp, and only the reader uses in and in_left; in and in_left advance
    // together as read_bytes consumes input.
    std::FILE* fp = nullptr;
    const std::uint8_t* in = nullptr;
    std::size_t in_left = 0;
    // Filled by on_png_error, or by open_png_reader for an oversized chunk; snprintf cuts longer
    // messages to 199 characters plus the terminator.
    char reason[200] = "";
};

// Marked noreturn because png_longjmp lands in the setjmp of whichever read_ or write_ helper is
// running, and that helper then returns false.
[[noreturn]] void on_png_error(png_structp png, png_const_charp msg)
{
    auto* io = static_cast<png_io_ctx*>(png_get_error_ptr(png));
    std::snprintf(io->reason, sizeof io->reason, "%s", msg ? msg : "unknown error");
    png_longjmp(png, 1);
}

// Warnings do not stop decoding or encoding; they only reach the texture debug channel.
void on_png_warning(png_structp, png_const_charp msg) { print_debug(DEBUG_TEXTURE, "libpng: %s", msg); }

// Feeds libpng from the in-memory file. A request longer than what remains raises png_error, so a
// truncated file fails through the jump and the buffer is never overrun: with 10 bytes left, a
// 13-byte request gives "Read Error".
void read_bytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* io = static_cast<png_io_ctx*>(png_get_io_ptr(png));
    if (length > io->in_left) png_error(png, "Read Error");
    std::memcpy(data, io->in, length);
    io->in += length;
    io->in_left -= length;
}

// A short fwrite, such as on a full disk, becomes a libpng error and makes the current write
// helper return false.
void write_bytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* io = static_cast<png_io_ctx*>(png_get_io_ptr(png));
    if (std::fwrite(data, 1, length, io->fp) != length) png_error(png, "Write Error");
}

// A failed fflush also becomes a libpng error.
void flush_bytes(png_structp png)
{
    auto* io = static_cast<png_io_ctx*>(png_get_io_ptr(png));
    if (std::fflush(io->fp) != 0) png_error(png, "Flush Error");
}

// ---- Reading -----------------------------------------------------------------

struct png_read_ctx {
    // The error and I/O pointer handed to libpng; it lives as long as the context, so the
    // callbacks can reach it until the guard destroys the structures.
    png_io_ctx io;
    png_structp png = nullptr;
    png_infop info = nullptr;
    // width, height, channels and rowbytes are taken after png_read_update_info, so they describe
    // the decoded rows and not the file's own encoding.
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int channels = 0;
    std::size_t rowbytes = 0;
};

// Releases the reader's libpng structures, however image_decode_png leaves.
struct png_read_guard {
    // The guard is declared after the context it refers to, so it is destroyed first and the
    // context is still alive when it runs.
    png_read_ctx& ctx;
    ~png_read_guard()
    {
        // Passes info only when it was created; when png_create_read_struct failed, png is null
        // and nothing is freed.
        if (ctx.png) png_destroy_read_struct(&ctx.png, ctx.info ? &ctx.info : nullptr, nullptr);
    }
};

// Asks libpng for 8-bit RGB or RGBA whatever the file holds.
void request_rgb8(png_structp png, png_infop info)
{
    // Colour type and depth are read before any transform, so they describe the file as it is
    // stored.
    int colour_type = png_get_color_type(png, info);
    int depth = png_get_bit_depth(png, info);
    if (colour_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colour_type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    // Any tRNS chunk adds an alpha channel. A palette or grey file with transparency therefore
    // decodes to 4 channels and one without to 3, once png_set_gray_to_rgb below has run.
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (depth == 16) png_set_strip_16(png);
    if (colour_type == PNG_COLOR_TYPE_GRAY || colour_type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    // Interlaced files deliver all passes into the full rows.
    png_set_interlace_handling(png);
}

// libpng must already be set up by open_png_reader, because the setjmp here is what catches
// libpng's errors.
bool read_png_header(png_read_ctx* c)
{
    if (setjmp(png_jmpbuf(c->png))) return false;
    // The 8 signature bytes were checked and skipped (io.in starts at bytes + 8), and this tells
    // libpng not to expect them again.
    png_set_sig_bytes(c->png, 8);
    png_read_info(c->png, c->info);
    request_rgb8(c->png, c->info);
    // Applies the transforms requested above, so the getters below report 8-bit RGB or RGBA.
    png_read_update_info(c->png, c->info);
    c->width = png_get_image_width(c->png, c->info);
    c->height = png_get_image_height(c->png, c->info);
    c->channels = png_get_channels(c->png, c->info);
    c->rowbytes = png_get_rowbytes(c->png, c->info);
    return true;
}

// rows must hold height pointers, each to at least rowbytes writable bytes; png_layout_fits checks
// that a padded row is large enough.
bool read_png_rows(png_read_ctx* c, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(c->png))) return false;
    png_read_image(c->png, rows);
    return true;
}

// Reads and checks the chunks after the image data up to IEND; the caller treats a failure here as
// a warning only.
bool read_png_end(png_read_ctx* c)
{
    if (setjmp(png_jmpbuf(c->png))) return false;
    png_read_end(c->png, nullptr);
    return true;
}

void warn_read_error(const char* path, const png_read_ctx& c)
{
    print_warning(10, "error reading PNG image %s: %s", path, c.io.reason);
}

// True when no chunk before IEND claims more bytes than the file has left. A
// chunk length is only a claim: libpng allocates and clears a text or
// calibration chunk of the claimed size (up to 2 GB) before it finds the file
// short, so a 70-byte file could take gigabytes and seconds.
bool chunks_fit(const std::uint8_t* bytes, std::size_t size)
{
    // Skips the signature. Each chunk is a 4-byte length, a 4-byte type, its data and a 4-byte
    // CRC.
    std::size_t pos = 8;
    // pos never exceeds size, because a length is accepted only when the data fits and the CRC is
    // skipped only when 4 bytes remain, so these subtractions cannot wrap.
    while (size - pos >= 8) {
        std::size_t length = png_get_uint_32(bytes + pos);
        // For example, in a 70-byte file a chunk at pos 33 that claims 0x7fffffff bytes has only
        // 29 bytes after its header, so the file is refused before libpng sees it.
        if (length > size - pos - 8) return false;
        // Bytes after IEND are not examined.
        if (std::memcmp(bytes + pos + 4, "IEND", 4) == 0) break;
        pos += 8 + length;
        if (size - pos < 4) break;  // the CRC is missing: libpng reports it
        pos += 4;
    }
    // Also true when the walk ends without finding IEND; libpng then reports the truncation
    // through read_bytes.
    return true;
}

// When this returns false, c may hold partly created structures; the caller's guard frees them.
bool open_png_reader(png_read_ctx& c, const std::uint8_t* bytes, std::size_t size, const char* path)
{
    if (size < 8 || png_sig_cmp(bytes, 0, 8) != 0) {
        print_warning(10, "Bad png signature!");
        return false;
    }
    if (!chunks_fit(bytes, size)) {
        std::snprintf(c.io.reason, sizeof c.io.reason, "a chunk runs past the end of the file");
        warn_read_error(path, c);
        return false;
    }
    c.io.in = bytes + 8;
    c.io.in_left = size - 8;
    // The error pointer is &c.io, so on_png_error writes its message into c.io.reason.
    c.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &c.io, on_png_error, on_png_warning);
    if (!c.png) {
        print_warning(10, "Could not create png read struct. Probably out of memory!");
        return false;
    }
    c.info = png_create_info_struct(c.png);
    if (!c.info) {
        print_warning(10, "Could not create png info struct. Probably out of memory!");
        return false;
    }
    png_set_read_fn(c.png, &c.io, read_bytes);
    // Decompressed text and colour profiles may grow beyond the file itself.
    png_set_chunk_malloc_max(c.png, k_png_chunk_max);
    return true;
}

// True when the decoded layout fits the image record; warns otherwise.
bool png_layout_fits(const char* path, const png_read_ctx& c)
{
    // Files too large for the 16-bit image record are refused here, before image_create is
    // reached.
    if (c.width > MAX_IMAGE_SIDE || c.height > MAX_IMAGE_SIDE) {
        print_warning(10, "%s: a %lu x %lu picture is larger than an image can hold", path,
                      static_cast<unsigned long>(c.width), static_cast<unsigned long>(c.height));
        return false;
    }
    // Odd channel counts map to 3 bytes per pixel and even ones to 4, the same rule
    // image_decode_png applies. For example, a 5-pixel RGB row is 15 bytes and gets a stride of
    // 16.
    std::size_t bpp = (c.channels % 2) ? 3 : 4;
    std::size_t stride = image_t::image_stride(c.width, bpp);
    // Counts other than 3 or 4 are refused. rowbytes must fit the padded stride, because libpng
    // writes whole decoded rows into the image's rows.
    if ((c.channels != 3 && c.channels != 4) || c.rowbytes > stride) {
        print_warning(10, "%s: unexpected PNG layout (%d channels)", path, c.channels);
        return false;
    }
    // Dividing instead of multiplying avoids overflow. A 65535 × 65535 RGBA picture needs a stride
    // of 262140, far above IMAGE_MAX_BYTES / 65535 = 4096, so it is refused. A height of 0 skips
    // the division, and image_create then refuses it.
    if (c.height != 0 && stride > IMAGE_MAX_BYTES / c.height) {
        print_warning(10, "%s: a %lu x %lu picture needs too much memory", path,
                      static_cast<unsigned long>(c.width), static_cast<unsigned long>(c.height));
        return false;
    }
    return true;
}

// ---- Writing helpers -------------------------------------------------------------

void write_png_header_fields(png_structp png, png_infop info, long width, long height, int bpp)
{
    // Uses the Paeth filter and zlib compression level 3.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_PAETH);
    png_set_compression_level(png, 3);
    // Always 8 bits per channel and not interlaced. bpp 3 selects RGB and any other value selects
    // RGBA; valid_writer_size has already limited bpp to 3 or 4.
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
                 bpp == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
}

} // namespace

// ---- The writing handle ------------------------------------------------------------

struct png_writer {
    // io.fp belongs to the handle; the destructor closes it unless closeWPNG has already taken it.
    png_io_ctx io;
    png_structp png = nullptr;
    png_infop info = nullptr;
    long width = 0;
    long height = 0;
    int bpp = 0;
    // Once set, stays set: later rows and the file's end are skipped.
    bool failed = false;

    // Runs on every path, including a handle dropped part way through; libpng is torn down before
    // the file is closed.
    ~png_writer()
    {
        if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
        if (io.fp) std::fclose(io.fp);
    }
};

// Defined here because png_writer is a complete type only in this file.
void png_writer_deleter::operator()(png_writer* w) const { delete w; }

namespace {

// Must run once, before any row; it installs the fwrite-based callbacks with &io as their pointer
// and writes the header.
bool write_png_header(png_writer* w)
{
    if (setjmp(png_jmpbuf(w->png))) return false;
    png_set_write_fn(w->png, &w->io, write_bytes, flush_bytes);
    write_png_header_fields(w->png, w->info, w->width, w->height, w->bpp);
    png_write_info(w->png, w->info);
    return true;
}

// row must hold at least width × bpp bytes.
bool write_png_row(png_writer* w, const std::uint8_t* row)
{
    if (setjmp(png_jmpbuf(w->png))) return false;
    png_write_row(w->png, row);
    return true;
}

bool write_png_end(png_writer* w)
{
    if (setjmp(png_jmpbuf(w->png))) return false;
    png_write_end(w->png, w->info);
    return true;
}

// Checked both by openWPNG, before the file is created, and by openWPNG_stream; the messages name
// openWPNG in both cases. PNG_UINT_31_MAX is the largest side the PNG format allows.
bool valid_writer_size(long width, long height, int bpp)
{
    if (width <= 0 || width > long(PNG_UINT_31_MAX)) {
        print_warning(10, "ERROR: openWPNG() - `%ld' is an invalid scanline width", width);
        return false;
    }
    if (height <= 0 || height > long(PNG_UINT_31_MAX)) {
        print_warning(10, "ERROR: openWPNG() - `%ld' is an invalid number of scanlines", height);
        return false;
    }
    if (bpp != 3 && bpp != 4) {
        print_warning(10, "ERROR: openWPNG() - %d bytes per pixel is not RGB or RGBA", bpp);
        return false;
    }
    return true;
}

} // namespace

png_writer_ptr openWPNG_stream(std::FILE* stream, const char* name, long width, long height, int bpp)
{
    // The handle is created first so that it owns the stream; every later early return destroys w,
    // and its destructor closes the stream.
    png_writer_ptr w(new (std::nothrow) png_writer);
    if (!w) {
        // With no handle, nothing else would close the stream.
        if (stream) std::fclose(stream);
        zv_out_of_memory();
    }
    w->io.fp = stream;
    if (!stream || !valid_writer_size(width, height, bpp)) return nullptr;
    w->width = width;
    w->height = height;
    w->bpp = bpp;
    w->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &w->io, on_png_error, on_png_warning);
    if (!w->png) {
        print_warning(10, "ERROR: openWPNG() - cannot allocate `PNG' structure");
        return nullptr;
    }
    w->info = png_create_info_struct(w->png);
    if (!w->info) {
        print_warning(10, "ERROR: openWPNG() - cannot allocate `PNG' info struct");
        return nullptr;
    }
    // libpng's own message goes to the debug channel, and a general warning is shown.
    if (!write_png_header(w.get())) {
        print_debug(DEBUG_TEXTURE, "PNG %s: %s", name, w->io.reason);
        print_warning(10, "ERROR: openWPNG() - couldn't create PNG image");
        return nullptr;
    }
    return w;
}

png_writer_ptr openWPNG(const char* path, long width, long height, int bpp)
{
    // The size is checked before the file exists, so a refused call leaves no empty file behind.
    if (!valid_writer_size(width, height, bpp)) return nullptr;
    // "wb" truncates any existing file of that name.
    std::FILE* fp = std::fopen(path, "wb");
    if (!fp) {
        print_warning(10, "Could not open file: %s!", path);
        return nullptr;
    }
    // openWPNG_stream now owns fp and closes it even when it fails.
    return openWPNG_stream(fp, path, width, height, bpp);
}

// After the first failure, no further libpng row call is made for this writer.
bool writeRowPNG(png_writer& w, const std::uint8_t* row)
{
    if (w.failed) return false;
    if (!write_png_row(&w, row)) {
        w.failed = true;
        print_debug(DEBUG_TEXTURE, "PNG: %s", w.io.reason);
        print_warning(10, "error writing PNG image");
        return false;
    }
    return true;
}

bool writeDataPNG(png_writer& w, const image_t& image)
{
    // Compares the image's uint16_t fields with the writer's long sizes; a mismatch marks the
    // writer failed so closeWPNG reports an error.
    if (image.width != w.width || image.height != w.height || image.bpp != w.bpp) {
        print_warning(10, "error writing PNG image");
        w.failed = true;
        return false;
    }
    // Memory holds the bottom row first, so stored rows are written from last to first: for a
    // height of 3 that is 2, 1, 0.
    for (int r = image.height - 1; r >= 0; --r)
        if (!writeRowPNG(w, image.row(r))) return false;
    return true;
}

bool closeWPNG(png_writer_ptr w)
{
    // A null handle, for example from a failed openWPNG, is reported as a failure.
    if (!w) return false;
    // Short-circuits, so a writer that has already failed never calls png_write_end.
    bool ok = !w->failed && write_png_end(w.get());
    // Takes the file out of the handle so the destructor does not close it a second time.
    std::FILE* fp = std::exchange(w->io.fp, nullptr);
    // A full disk may only show when the buffered tail is written out.
    if (std::fclose(fp) != 0) ok = false;
    if (!ok) print_warning(10, "error closing PNG image after writing");
    return ok;
}

// ---- Images ------------------------------------------------------------------------

std::unique_ptr<image_t> image_create(unsigned width, unsigned height, unsigned bpp)
{
    // The side checks come before the division, so height is non-zero there and stride × height
    // stays at or below IMAGE_MAX_BYTES.
    if ((bpp != 3 && bpp != 4) || width == 0 || height == 0 || width > MAX_IMAGE_SIDE ||
        height > MAX_IMAGE_SIDE || image_t::image_stride(width, bpp) > IMAGE_MAX_BYTES / height) {
        print_warning(10, "cannot make an image of %u x %u pixels with %u bytes each", width, height, bpp);
        return nullptr;
    }
    std::unique_ptr<image_t> img(new (std::nothrow) image_t);
    if (!img) zv_out_of_memory();
    img->width = std::uint16_t(width);
    img->height = std::uint16_t(height);
    img->bpp = std::uint16_t(bpp);
    try {
        // Zero-fills the padding bytes as well as the pixels.
        img->data.assign(img->stride() * height, 0);
    } catch (const std::bad_alloc&) {
        zv_out_of_memory();
    }
    return img;
}

std::unique_ptr<image_t> image_load(const char* path)
{
    // The match can be anywhere in the name, so "x.png.bak" is passed to LoadPNG too.
    if (!path || !std::strstr(path, ".png")) return nullptr;
    return LoadPNG(path);
}

std::unique_ptr<image_t> LoadPNG(const char* path)
{
    // The whole file is held in memory, and stays alive until image_decode_png has returned.
    std::optional<std::string> bytes = read_whole_file(path);
    if (!bytes) {
        print_warning(10, "Could not open file: %s!", path);
        return nullptr;
    }
    return image_decode_png(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size(), path);
}

std::unique_ptr<image_t> image_decode_png(const std::uint8_t* bytes, std::size_t size, const char* path)
{
    png_read_ctx ctx;
    png_read_guard guard{ctx};
    if (!open_png_reader(ctx, bytes, size, path)) return nullptr;
    if (!read_png_header(&ctx)) {
        warn_read_error(path, ctx);
        return nullptr;
    }
    if (!png_layout_fits(path, ctx)) {
        print_warning(10, "error reading PNG image");
        return nullptr;
    }
    // Uses the same parity rule as png_layout_fits, so the stride matches the one that was
    // checked.
    auto img = image_create(ctx.width, ctx.height, (ctx.channels % 2) ? 3 : 4);
    if (!img) return nullptr;

    // File row i lands in stored row height − 1 − i: memory holds the bottom row first.
    std::vector<png_bytep> rows(img->height);
    // For example, with a height of 4, file row 0 goes to stored row 3 and file row 3 to stored
    // row 0.
    for (unsigned i = 0; i < img->height; ++i) rows[i] = img->row(int(img->height - 1 - i));
    if (!read_png_rows(&ctx, rows.data())) {
        warn_read_error(path, ctx);
        return nullptr;
    }
    // The pixels are complete at this point, so a bad trailing chunk only warns and the image is
    // still returned.
    if (!read_png_end(&ctx)) {
        print_debug(DEBUG_TEXTURE, "PNG %s: %s", path, ctx.io.reason);
        print_warning(10, "error closing PNG image after reading");
    }
    return img;
}

bool WritePNG(const char* path, const image_t& image)
{
    auto w = openWPNG(path, image.width, image.height, image.bpp);
    if (!w) {
        print_warning(10, "Unable to write %s", path);
        return false;
    }
    // On failure, w is dropped without closeWPNG, so its destructor closes an incomplete file.
    if (!writeDataPNG(*w, image)) return false;
    return closeWPNG(std::move(w));
}

void ImageRotate180(image_t& image)
{
    const int w = image.width, h = image.height, bpp = image.bpp;
    for (int r = 0; r < h; ++r) {
        std::uint8_t* row = image.row(r);
        // Swaps whole pixels and stops at the middle, so with a width of 5 it swaps 0↔4 and 1↔3
        // and leaves pixel 2 in place.
        for (int a = 0, b = w - 1; a < b; ++a, --b) std::swap_ranges(row + a * bpp, row + (a + 1) * bpp, row + b * bpp);
    }
    const std::size_t stride = image.stride();
    // Swaps entire strides, padding included.
    for (int a = 0, b = h - 1; a < b; ++a, --b) std::swap_ranges(image.row(a), image.row(a) + stride, image.row(b));
}

// ---- The editor's elevation bitmap ---------------------------------------------------

bool ElevWritePNG(const char* path, const float* elevations, int nx, int nz, float elev_scale,
                  float tan_angle, float length, int base_height_value)
{
    auto w = openWPNG(path, nx, nz, 3);
    if (!w) {
        print_warning(10, "Unable to write %s", path);
        return false;
    }
    std::vector<std::uint8_t> line(std::size_t(nx) * 3);
    for (int r = 0; r < nz; ++r) {
        // A ramp that grows with the row: 0 at r = 0, and tan_angle × length × (nz − 1) / nz at
        // the last row.
        float plane = tan_angle * length * float(r) / float(nz);
        for (int k = 0; k < nx; ++k) {
            // elevations is row-major with nx values per row; each row is written mirrored.
            float e = elevations[std::size_t(r) * nx + (nx - 1 - k)];
            // Terrain raised or lowered beyond the bitmap's range saturates
            // instead of wrapping round (a peak written as a pit).
            float grey = float(base_height_value) + (e + plane) / elev_scale * 255.0f + 0.5f;
            grey = std::clamp(grey, 0.0f, 255.0f);
            // The cast truncates, so the +0.5 above rounds: 127.6 becomes 128.1 and is stored as
            // 128. With base 128 and e + plane = elev_scale / 2, the value is 256 before clamping
            // and is stored as 255.
            std::uint8_t v = std::uint8_t(grey);
            line[std::size_t(k) * 3] = line[std::size_t(k) * 3 + 1] = line[std::size_t(k) * 3 + 2] = v;
        }
        // Returning early drops w, which leaves the file incomplete.
        if (!writeRowPNG(*w, line.data())) return false;
    }
    return closeWPNG(std::move(w));
}

// ---- Sphere maps ---------------------------------------------------------------------

namespace {

struct face_hit {
    cube_face face;
    float u, v;
};

// The cube face a direction leaves through and the coordinates on it, in [-1, 1].
face_hit cube_face_of(float x, float y, float z)
{
    // The axis with the largest component chooses the face, and dividing by that component puts u
    // and v in [-1, 1]. For example, (0, 2, 1) gives top with u = 0 and v = 0.5. A tie such as (1,
    // 1, 0) fails the strict y test and falls through to right.
    if (y > std::fabs(x) && y > std::fabs(z)) return {cube_face::top, x / y, z / y};
    if (y < -std::fabs(x) && y < -std::fabs(z)) return {cube_face::bottom, x / -y, z / y};
    if (x < -std::fabs(z)) return {cube_face::left, z / x, y / -x};
    if (x > std::fabs(z)) return {cube_face::right, z / x, y / x};
    if (z < 0) return {cube_face::front, x / -z, y / -z};
    return {cube_face::back, -x / z, y / z};
}

// The colour the sphere map shows at output column m, row r (top row 0).
void spheremap_texel(const image_t* const faces[6], int m, int r, std::uint8_t* out)
{
    // Maps columns and rows 0..255 onto −1..1 with Y pointing up; m = 255 gives X = 1.
    float X = 2.0f * m / 255.0f - 1.0f, Y = 1.0f - 2.0f * r / 255.0f;
    // Texels outside the unit disc are black; the corner m = 0, r = 0 has X² + Y² = 2.
    if (X * X + Y * Y >= 1.0f) {
        out[0] = out[1] = out[2] = 0;
        return;
    }
    // The view direction reflected on the unit sphere, turned into cube coordinates.
    float Z = std::sqrt(1.0f - X * X - Y * Y);
    // Reflects the view direction (0, 0, 1) about the sphere normal (X, Y, Z) as 2(N·V)N − V. At
    // the centre this gives (0, 0, 1).
    float rx = 2 * X * Z, ry = 2 * Y * Z, rz = 2 * Z * Z - 1;
    // Axes are reordered before the lookup, so the centre's (0, 0, 1) becomes (0, 1, 0) and
    // samples the middle of the top face.
    face_hit hit = cube_face_of(rx, rz, -ry);
    const image_t& img = *faces[int(hit.face)];
    // Clamping keeps rounding at face borders inside the face.
    float u = std::clamp((hit.u + 1.0f) / 2.0f, 0.0f, 1.0f);
    float v = std::clamp((hit.v + 1.0f) / 2.0f, 0.0f, 1.0f);
    // Takes the nearest texel by truncation; v selects a stored row (bottom row first). Only the
    // first 3 bytes are copied, so RGBA faces lose their alpha.
    const std::uint8_t* texel = img.row(int(v * float(img.height - 1))) + int(u * float(img.width - 1)) * img.bpp;
    std::copy(texel, texel + 3, out);
}

} // namespace

bool WriteSpheremap(const char* path, const image_t* const faces[6])
{
    // Faces are checked before the file is opened, so unusable faces leave no file behind.
    for (int f = 0; f < 6; ++f)
        if (!faces[f] || faces[f]->width == 0 || faces[f]->height == 0) return false;
    auto w = openWPNG(path, 256, 256, 3);
    if (!w) {
        print_warning(10, "Unable to write %s", path);
        return false;
    }
    // One reused row of 768 bytes.
    std::uint8_t line[256 * 3];
    for (int r = 0; r < 256; ++r) {
        for (int m = 0; m < 256; ++m) spheremap_texel(faces, m, r, line + m * 3);
        if (!writeRowPNG(*w, line)) return false;
    }
    return closeWPNG(std::move(w));
}
