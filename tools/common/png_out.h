// PNG output for the content generators.
//
// One narrow function that writes an 8-bit picture through libpng. The caller
// owns the pixel buffer; rows are given top row first, as the picture is seen
// (the game's image reader turns the bottom row into texture t = 0). Kept to a
// single entry point so it can later be switched to the engine's image writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zv_tools {

// Writes `pixels` (width * height * channels bytes, top row first) to `path`;
// channels is 1 (grey), 3 (RGB) or 4 (RGBA). Returns false and prints the
// reason on stderr when the file cannot be written.
bool write_png(const std::string& path, int width, int height, int channels, const std::vector<std::uint8_t>& pixels);

}  // namespace zv_tools
