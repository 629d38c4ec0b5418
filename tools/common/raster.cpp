/*
 * Provides float colour helpers and an 8-bit Image buffer stored row by row, top row first, with
 * channels interleaved; put converts floats to bytes and forwards to put_bytes, get converts back,
 * and save creates the parent directory before handing the bytes to write_png.
 */
#include "raster.h"

#include "png_out.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace zv_tools {

float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

float smoothstep(float e0, float e1, float x)
{
    const float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}

float lerp(float a, float b, float t) { return a + (b - a) * t; }

Colour mix(const Colour& a, const Colour& b, float t)
{
    return {lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t), lerp(a.a, b.a, t)};
}

Colour scale(const Colour& c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

Image::Image(int width, int height, int channels)
    : width_(width),
      height_(height),
      channels_(channels),
      pixels_(static_cast<std::size_t>(width) * height * channels, 0)
{}

// Clamps, then rounds to nearest: 0.5 becomes 128, and values outside [0, 1] saturate at 0 or 255.
static std::uint8_t to_byte(float v) { return static_cast<std::uint8_t>(clamp01(v) * 255.0f + 0.5f); }

void Image::put(int x, int y, const Colour& c)
{
    put_bytes(x, y, to_byte(c.r), to_byte(c.g), to_byte(c.b), to_byte(c.a));
}

void Image::put_bytes(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
{
    // Writes outside the picture are silently dropped, so shapes may overhang the edges.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return;
    }
    std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * channels_];
    const std::uint8_t v[4] = {r, g, b, a};
    // Only the first channels_ values are copied: a grey image keeps r, an RGB image drops a.
    for (int i = 0; i < channels_; ++i) {
        p[i] = v[i];
    }
}

std::uint8_t Image::byte(int x, int y, int channel) const
{
    // No bounds check here, unlike put_bytes: callers keep x, y and channel inside the picture.
    return pixels_[(static_cast<std::size_t>(y) * width_ + x) * channels_ + channel];
}

Colour Image::get(int x, int y) const
{
    const float k = 1.0f / 255.0f;
    if (channels_ == 1) {
        const float g = byte(x, y, 0) * k;
        return {g, g, g, 1.0f};
    }
    // Pictures without an alpha channel report full opacity.
    return {byte(x, y, 0) * k, byte(x, y, 1) * k, byte(x, y, 2) * k, channels_ == 4 ? byte(x, y, 3) * k : 1.0f};
}

bool make_dirs(const std::string& dir)
{
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "cannot create directory %s: %s\n", dir.c_str(), ec.message().c_str());
        return false;
    }
    return true;
}

bool Image::save(const std::string& path) const
{
    const std::filesystem::path p(path);
    if (p.has_parent_path() && !make_dirs(p.parent_path().string())) {
        return false;
    }
    return write_png(path, width_, height_, channels_, pixels_);
}

}  // namespace zv_tools
