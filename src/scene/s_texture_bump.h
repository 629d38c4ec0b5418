// Bump-map textures: a normal map with its own mipmap chain, computed from
// the red channel of a height picture whose sides are powers of two.
//
// Without bump-mapping support a load succeeds without doing anything, so
// callers test the capability, not the result. The arithmetic (height field to
// normal map, reduction to the next level) is in pure functions below, which
// work without a GL context. Normal-map texels are stored in upload order
// blue, green, red, alpha; their vector is red = dy·l, green = −dx·l, blue = l.
#pragma once

#include "scene/image.h"
#include "scene/s_texture.h"

#include <cstdint>
#include <vector>

class s_texture_bump : public s_texture {
public:
    bool load(const std::string& file, bool repeatable) override;

    float scale = 1.0f;
    float loaded_scale = 1.0f;  // the scale of the last successful load
};

// One level of a normal map: width × height texels of 4 bytes (B, G, R, A), no padding.
struct normal_map_level {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> texels;
};

// Level 0 from the first byte of each pixel of img (stored rows, padded
// stride), heights byte/255, neighbours wrapping at the right and far edges.
normal_map_level height_field_to_normal_map(const image_t& img, float scale);

// The next smaller level: half the width and height (at least 1), each texel
// the alpha-weighted, normalised sum of a wrapped 2 × 2 block.
normal_map_level downsample_normal_map(const normal_map_level& level);

// True for 1, 2, 4, 8, ...
bool is_power_of_two(int n);

// Setting the scale: stores it and loads the stored file again.
void s_texture_bump_set_scale(s_texture_bump* texture, float scale);

s_class* s_texture_bump_get_class();
void s_texture_bump_register_class();
