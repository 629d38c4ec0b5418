/*
 * Turns the bytes of a metrics file into a table of 256 glyphs and answers lookups on it.
 * load_tex_font_metrics reads a whole regular file into memory and read_tex_font_metrics parses
 * it, turning any refusal into a level-10 warning. Parsing goes through a bounds-checked reader
 * that reverses each field when the mark shows the other byte order, so a short file gives an
 * end-of-file refusal rather than a read past the buffer. find_tex_font_glyph adds case, '?' and
 * lowest-code fallbacks, which the width measurement also uses.
 */
#include "ui/tex_font_metrics.h"

#include "core/error_util.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include <sys/stat.h>

namespace {

const char* const k_end_of_file = "Unexpected end of file";
const char* const k_not_tfm = "File is not a valid tfm file";

// Far beyond any real metrics file (a few kilobytes); keeps a wrong path from filling memory.
constexpr off_t k_max_file_size = 16L << 20;

// Reads fields in the file's byte order, one at a time, never past the end.
class field_reader {
public:
    // The reader borrows data; it must outlive the reader.
    field_reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    void set_swapped(bool swapped) { swapped_ = swapped; }
    // One integer field of sizeof(T) bytes in the file's byte order; false at the end of the data.
    template <class T>
    bool field(T* out)
    {
        std::uint8_t b[sizeof(T)];
        if (!bytes(b, sizeof(T))) return false;
        if (swapped_) std::reverse(b, b + sizeof(T));
        std::memcpy(out, b, sizeof(T));
        return true;
    }
    bool bytes(std::uint8_t* out, std::size_t n)
    {
        // Compared as a subtraction, which cannot wrap because pos_ never exceeds size_; a huge n
        // simply fails.
        if (size_ - pos_ < n) return false;
        std::memcpy(out, data_ + pos_, n);
        pos_ += n;
        return true;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    bool swapped_ = false;
};

// Null and the reason when refused.
std::unique_ptr<tex_font_metrics> parse(const std::uint8_t* data, std::size_t size, const char** reason)
{
    field_reader in(data, size);
    std::uint8_t magic[4] = {};
    std::uint32_t mark = 0;
    if (!in.bytes(magic, 4) || !in.field(&mark)) {
        *reason = k_end_of_file;
        return nullptr;
    }
    if (magic[0] != 0xFF || magic[1] != 't' || magic[2] != 'f' || magic[3] != 'm' ||
        (mark != 0x12345678u && mark != 0x78563412u)) {
        *reason = k_not_tfm;
        return nullptr;
    }
    // The mark read back as 0x78563412 means the writer used the other byte order, so every later
    // field is reversed.
    in.set_swapped(mark == 0x78563412u);

    std::int32_t tex_w = 0, tex_h = 0, ascent = 0, descent = 0, count = 0;
    if (!in.field(&tex_w) || !in.field(&tex_h) || !in.field(&ascent) || !in.field(&descent) || !in.field(&count)) {
        *reason = k_end_of_file;
        return nullptr;
    }
    // Texture coordinates divide by the texture size.
    if (tex_w <= 0 || tex_h <= 0) {
        *reason = k_not_tfm;
        return nullptr;
    }
    auto metrics = std::make_unique<tex_font_metrics>();
    metrics->max_ascent = ascent;
    metrics->max_descent = descent;
    const float w_tex = static_cast<float>(tex_w), h_tex = static_cast<float>(tex_h);

    // Records are read one at a time: a huge count in a short file runs out of bytes, not memory.
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint16_t code = 0;
        std::int16_t tx = 0, ty = 0;
        std::uint8_t w = 0, h = 0, unused = 0;
        std::int8_t ox = 0, oy = 0, advance = 0;
        if (!in.field(&code) || !in.field(&w) || !in.field(&h) || !in.field(&ox) || !in.field(&oy) ||
            !in.field(&advance) || !in.field(&unused) || !in.field(&tx) || !in.field(&ty)) {
            *reason = k_end_of_file;
            return nullptr;
        }
        if (code > 255) {
            *reason = "Two-byte characters are not supported";
            return nullptr;
        }
        if (tx < 0 || ty < 0 || tx + w > tex_w || ty + h > tex_h) {
            *reason = "Glyph lies outside the texture";
            return nullptr;
        }
        const float fx = ox, fy = oy, fw = w, fh = h;
        tex_font_glyph& g = metrics->glyphs[code];
        g.present = true;
        g.corner = {{{fx, fy}, {fx + fw, fy}, {fx, fy + fh}, {fx + fw, fy + fh}}};
        // Both ends are shifted by half a texel; with tx 10, w 8 and a texture 256 wide, s0 = 10.5
        // / 256 and s1 = 18.5 / 256.
        const float s0 = (static_cast<float>(tx) + 0.5f) / w_tex, s1 = (static_cast<float>(tx) + fw + 0.5f) / w_tex;
        const float t0 = (static_cast<float>(ty) + 0.5f) / h_tex, t1 = (static_cast<float>(ty) + fh + 0.5f) / h_tex;
        g.tex = {{{s0, t0}, {s1, t0}, {s0, t1}, {s1, t1}}};
        g.advance = advance;
    }
    // Scans upward and stops at the first present code, so a font without glyphs keeps -1.
    for (int c = 0; c < 256; ++c)
        if (metrics->glyphs[static_cast<size_t>(c)].present) {
            metrics->lowest_code = c;
            break;
        }
    return metrics;
}

}  // namespace

std::unique_ptr<tex_font_metrics> read_tex_font_metrics(const std::uint8_t* data, std::size_t size,
                                                        const char* file_name)
{
    // parse sets the reason on every refusal; this default is what the warning would show
    // otherwise.
    const char* reason = k_end_of_file;
    auto metrics = parse(data, size, &reason);
    if (!metrics) print_warning(10, "Error opening font metrics file `%s': %s", file_name, reason);
    return metrics;
}

std::unique_ptr<tex_font_metrics> load_tex_font_metrics(const char* path)
{
    std::FILE* f = std::fopen(path, "rb");
    if (!f) {
        print_warning(10, "Couldn't open font metrics file %s", path);
        return nullptr;
    }
    std::vector<std::uint8_t> bytes;
    const char* failure = nullptr;
    struct stat st {};
    // The file is checked before any byte is read: directories, devices and files over 16 MiB are
    // refused with their own reason.
    if (fstat(fileno(f), &st) != 0) failure = std::strerror(errno);
    else if (S_ISDIR(st.st_mode)) failure = "Is a directory";
    else if (!S_ISREG(st.st_mode)) failure = "Not a regular file";
    else if (st.st_size > k_max_file_size) failure = "File is too large";
    if (!failure) {
        bytes.resize(static_cast<size_t>(st.st_size));
        // A file that shrank after fstat gives a short read and is refused as truncated.
        if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) failure = k_end_of_file;
    }
    std::fclose(f);
    if (failure) {
        print_warning(10, "Error opening font metrics file `%s': %s", path, failure);
        return nullptr;
    }
    // The path doubles as the file name in the parser's warning.
    return read_tex_font_metrics(bytes.data(), bytes.size(), path);
}

const tex_font_glyph* find_tex_font_glyph(const tex_font_metrics& metrics, unsigned char ch)
{
    auto at = [&](int c) -> const tex_font_glyph* {
        const tex_font_glyph& g = metrics.glyphs[static_cast<size_t>(c)];
        return g.present ? &g : nullptr;
    };
    // Example: 'A' missing and 'a' present returns 'a'; neither present tries '?' next.
    if (const tex_font_glyph* g = at(ch)) return g;
    // Only ASCII letters change case: the C library's idea of Latin-1 depends on the locale.
    if (ch < 128 && std::isupper(ch)) {
        if (const tex_font_glyph* g = at(std::tolower(ch))) return g;
    } else if (ch < 128 && std::islower(ch)) {
        if (const tex_font_glyph* g = at(std::toupper(ch))) return g;
    }
    if (const tex_font_glyph* g = at('?')) return g;
    return metrics.lowest_code >= 0 ? at(metrics.lowest_code) : nullptr;
}

bool is_character_in_tex_font(const tex_font_metrics& metrics, unsigned char ch) { return metrics.glyphs[ch].present; }

void get_tex_font_string_bbox(const tex_font_metrics& metrics, std::string_view text, int* width, int* ascent,
                              int* descent)
{
    float w = 0;
    for (char c : text) {
        const tex_font_glyph* g = find_tex_font_glyph(metrics, static_cast<unsigned char>(c));
        // The advance is added only for a glyph found, fallbacks included; advances 7 and 5 give a
        // width of 12.
        if (g) w = std::trunc(w + g->advance);
    }
    if (width) *width = static_cast<int>(w);
    if (ascent) *ascent = metrics.max_ascent;
    if (descent) *descent = metrics.max_descent;
}
