// Seeded randomness and noise for the content generators.
//
// Every generator draws its randomness from here so that the same seed gives
// the same bytes on every machine and compiler: integer hashing and an
// xorshift generator, converted to floats by our own arithmetic (no std::rand,
// no standard distributions, whose output is implementation-defined). Noise
// functions take an optional period so that textures tile without seams.
#pragma once

#include <cstdint>

namespace zv_tools {

// Mixes 64 bits into a well-spread 64-bit hash (splitmix finaliser).
std::uint64_t mix64(std::uint64_t v);

// Hashes a lattice point and a seed to 32 bits.
std::uint32_t hash2(int x, int y, std::uint32_t seed);

// Hashes a lattice point and a seed to a float in [0, 1).
float hash_unit(int x, int y, std::uint32_t seed);

// Small deterministic generator (xorshift64*), one per generating task.
class Rng {
public:
    explicit Rng(std::uint64_t seed);
    // Next 32 random bits.
    std::uint32_t next();
    // Float in [0, 1).
    float unit();
    // Float in [lo, hi).
    float range(float lo, float hi);
    // Integer in [0, n) for n > 0.
    int below(int n);

private:
    std::uint64_t state_;
};

// Gradient noise in about [-1, 1]; with period > 0 the lattice wraps so the
// result repeats every `period` units in that axis.
float noise2(float x, float y, std::uint32_t seed, int period_x = 0, int period_y = 0);

// Fractal sum of `octaves` noise layers (frequency doubling, amplitude times
// `gain`), normalised to about [-1, 1]; periods double with the frequency so
// a tileable base stays tileable.
float fbm2(float x, float y, std::uint32_t seed, int octaves, float gain = 0.5f, int period_x = 0, int period_y = 0);

// Cellular noise: distances to the nearest and second nearest feature point
// (one per lattice cell), lattice wrapping with the given period when > 0.
struct CellDistances {
    float f1;
    float f2;
};
CellDistances cells2(float x, float y, std::uint32_t seed, int period = 0);

}  // namespace zv_tools
