// Picture buffers and colour arithmetic for the content generators.
//
// An Image owns 8-bit pixels (1 to 4 channels, top row first, like the picture
// as seen); generators compute colours as floats in [0, 1] and store them with
// rounding. Exact-colour pictures (course bitmaps) use put_bytes so that no
// arithmetic touches the palette colours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zv_tools {

struct Colour {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;
};

float clamp01(float v);
float smoothstep(float e0, float e1, float x);
float lerp(float a, float b, float t);
Colour mix(const Colour& a, const Colour& b, float t);
Colour scale(const Colour& c, float f);  // RGB scaled, alpha kept

class Image {
public:
    Image(int width, int height, int channels);
    int width() const { return width_; }
    int height() const { return height_; }
    int channels() const { return channels_; }
    const std::vector<std::uint8_t>& bytes() const { return pixels_; }
    // Stores a float colour, rounded; grey pictures take the red component.
    void put(int x, int y, const Colour& c);
    // Stores raw bytes for the first `channels()` components.
    void put_bytes(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255);
    Colour get(int x, int y) const;
    std::uint8_t byte(int x, int y, int channel) const;
    // Writes the picture as PNG, creating missing directories; false on error.
    bool save(const std::string& path) const;

private:
    int width_, height_, channels_;
    std::vector<std::uint8_t> pixels_;
};

// Creates the directory and its parents; false (with a message) on failure.
bool make_dirs(const std::string& dir);

}  // namespace zv_tools
