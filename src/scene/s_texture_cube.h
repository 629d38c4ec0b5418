// Cube-map textures read from six face files, and the normalisation cube map
// that bump mapping generates instead of reading.
//
// An s_texture_cube's "file name" is a prefix: the faces are "<prefix>top.png",
// "bottom", "left", "right", "front" and "back". Faces are 128 × 128 (others
// are scaled), have no mipmaps and are drawn with nearest filtering. Without
// the cube-map extension a load succeeds without doing anything, so callers
// test the capability, not the result.
//
// The normalisation cube map (s_texture_cube_nml) holds, per texel, the unit
// vector towards it, packed as bytes; it needs both the cube-map extension and
// bump-mapping support and is generated again on every reload. Its vectors come
// from the pure functions below, usable without a GL context.
#pragma once

#include "scene/s_texture.h"

#include <cstdint>
#include <vector>

class s_texture_cube : public s_texture {
public:
    bool load(const std::string& prefix, bool repeatable) override;
    void bind() override;
    void set_repeatable(bool repeatable) override;
};

class s_texture_cube_nml : public s_texture_cube {
public:
    void on_create() override;
    bool load(const std::string& file, bool repeatable) override;
    void reload() override;

    int cube_nml_size = 64;
};

// The cube face file suffixes in load order: "top.png" ... "back.png".
extern const char* const cube_face_suffixes[6];

// The unit-less direction for texel (x, y) of face (0..5 in GL order +X, −X,
// +Y, −Y, +Z, −Z) of an n × n normalisation map, before normalising.
void cube_nml_vector(int face, int x, int y, int n, float out[3]);

// One face of the normalisation map: n × n RGB bytes (rows in y order), each
// component of the normalised vector stored as value × 127 + 128, truncated.
std::vector<std::uint8_t> make_normalize_cube_face(int face, int n);

// Checks a cube_nml_size: "" when usable, else the refusal text
// ("size must be positive", "size must be a power of 2", or too large for max_size).
const char* cube_nml_size_problem(int size, int max_size);

// Generates the normalisation map (nothing without cube maps and bump support).
void s_texture_cube_nml_generate(s_texture_cube_nml* texture);
// Checks and stores the size, then generates; false with the script error set when refused.
bool s_texture_cube_nml_set_size(s_texture_cube_nml* texture, int size);

s_class* s_texture_cube_get_class();
s_class* s_texture_cube_nml_get_class();
void s_texture_cube_register_class();
void s_texture_cube_nml_register_class();
