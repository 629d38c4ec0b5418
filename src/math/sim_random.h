// A small seeded generator for what a race's outcome depends on (the wind, the
// sizes of course objects).
//
// frand (alglib.h) draws from the C library's generator, which everything
// looked at or heard shares (particles, snow, sound variation, menu choices),
// so its sequence depends on the frame rate and the options. Whatever decides
// where racers go owns a sim_random instead: the same seed gives the same
// sequence on every machine, whatever else draws random numbers meanwhile.
#pragma once

#include <cstdint>

class sim_random {
public:
    explicit sim_random(std::uint32_t seed = 1) { reseed(seed); }
    // Starts the sequence of seed afresh.
    void reseed(std::uint32_t seed) { state_ = seed * 2654435761u + 0x9e3779b9u; }
    // A uniform number in [0, 1); never 1, even as a float.
    float uniform()
    {
        // A Weyl sequence mixed into 24 bits, which a float holds exactly.
        state_ += 0x6d2b79f5u;
        std::uint32_t z = state_;
        z = (z ^ (z >> 15)) * (z | 1u);
        z ^= z + (z ^ (z >> 7)) * (z | 61u);
        z ^= z >> 14;
        return float(z >> 8) * (1.0f / 16777216.0f);
    }

private:
    std::uint32_t state_ = 0;
};
