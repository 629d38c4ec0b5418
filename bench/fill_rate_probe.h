// The machine's drawing limits at a given window size, measured with plain
// OpenGL: frames per second for clear and swap alone, and for one, two and
// three full-screen passes of a 256 × 256 linearly filtered texture with fog
// (the cost of a terrain pass). A frame rate is best read beside these: a
// frame costing about two full-screen passes cannot beat the second figure.
// Needs a current OpenGL context; leaves texturing, fog and blending as it
// found them only through the caller's reset of its state tracking.
#pragma once

#include <array>
#include <functional>

struct fill_rate_limits {
    double clear_fps = 0;                // clear and swap only
    std::array<double, 3> pass_fps{};    // 1, 2 and 3 full-screen textured passes
};

// Draws frames frames of each kind at width × height, presenting each with swap.
fill_rate_limits measure_fill_rate(int width, int height, int frames, const std::function<void()>& swap);
