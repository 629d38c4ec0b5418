/*
 * Produces deterministic randomness from integer arithmetic alone: mix64 scrambles 64 bits, hash2
 * feeds a lattice point and seed through it, and hash_unit and Rng turn 32-bit values into floats
 * from their top 24 bits. noise2 blends hashed gradients at the four surrounding lattice corners,
 * fbm2 sums noise2 layers at doubling frequency, and cells2 searches the 3 by 3 neighbouring cells
 * for hashed feature points. Periods wrap only the hash inputs, never the positions.
 */
#include "noise.h"

#include <cmath>

namespace zv_tools {
namespace {

// A modulo that stays non-negative: wrap(-1, 4) is 3, not -1; a period of 0 or less leaves v
// unwrapped.
int wrap(int v, int period)
{
    if (period <= 0) {
        return v;
    }
    const int m = v % period;
    return m < 0 ? m + period : m;
}

// Quintic fade: 0 at t = 0 and 1 at t = 1, with flat slope and curvature at both ends, so
// neighbouring cells join smoothly.
float fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

// Dot product of a pseudo-random unit gradient at a lattice point with (dx, dy).
// 16 evenly spread directions as constants (no libm call, so every platform
// gives the same values) avoid the axis bias of 4 or 8.
float grad_dot(int ix, int iy, std::uint32_t seed, float dx, float dy)
{
    static constexpr float kGrad[16][2] = {
        {1.0f, 0.0f},  {0.92387953f, 0.38268343f},   {0.70710678f, 0.70710678f},   {0.38268343f, 0.92387953f},
        {0.0f, 1.0f},  {-0.38268343f, 0.92387953f},  {-0.70710678f, 0.70710678f},  {-0.92387953f, 0.38268343f},
        {-1.0f, 0.0f}, {-0.92387953f, -0.38268343f}, {-0.70710678f, -0.70710678f}, {-0.38268343f, -0.92387953f},
        {0.0f, -1.0f}, {0.38268343f, -0.92387953f},  {0.70710678f, -0.70710678f},  {0.92387953f, -0.38268343f}};
    const float* g = kGrad[hash2(ix, iy, seed) & 15u];
    return g[0] * dx + g[1] * dy;
}

}  // namespace

std::uint64_t mix64(std::uint64_t v)
{
    v += 0x9E3779B97F4A7C15ull;
    v = (v ^ (v >> 30)) * 0xBF58476D1CE4E5B9ull;
    v = (v ^ (v >> 27)) * 0x94D049BB133111EBull;
    return v ^ (v >> 31);
}

std::uint32_t hash2(int x, int y, std::uint32_t seed)
{
    const std::uint64_t key =
        (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) ^ static_cast<std::uint32_t>(y);
    return static_cast<std::uint32_t>(mix64(key ^ (static_cast<std::uint64_t>(seed) * 0x632BE59BD9B4E019ull)) >> 32);
}

float hash_unit(int x, int y, std::uint32_t seed)
{
    // Keeps the top 24 bits, which a float holds exactly, so the largest result is 1 - 2^-24 and
    // 1.0 is never returned.
    return static_cast<float>(hash2(x, y, seed) >> 8) * (1.0f / 16777216.0f);
}

// Setting the low bit keeps the state non-zero; an xorshift state of zero would stay zero forever.
Rng::Rng(std::uint64_t seed) : state_(mix64(seed) | 1u) {}

std::uint32_t Rng::next()
{
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return static_cast<std::uint32_t>((state_ * 0x2545F4914F6CDD1Dull) >> 32);
}

float Rng::unit() { return static_cast<float>(next() >> 8) * (1.0f / 16777216.0f); }

float Rng::range(float lo, float hi) { return lo + (hi - lo) * unit(); }

int Rng::below(int n)
{
    // Multiply-and-shift maps 32 random bits onto [0, n): next() = 0x80000000 with n = 10 gives 5.
    return static_cast<int>((static_cast<std::uint64_t>(next()) * static_cast<std::uint64_t>(n)) >> 32);
}

float noise2(float x, float y, std::uint32_t seed, int period_x, int period_y)
{
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    const int x0 = static_cast<int>(fx);
    const int y0 = static_cast<int>(fy);
    const float dx = x - fx;
    const float dy = y - fy;
    // Offsets dx, dy use the unwrapped cell; only the hash inputs wrap, so with period 4 the cell
    // at x0 = 3 reads gradients from lattice columns 3 and 0.
    const int ax = wrap(x0, period_x), bx = wrap(x0 + 1, period_x);
    const int ay = wrap(y0, period_y), by = wrap(y0 + 1, period_y);
    const float n00 = grad_dot(ax, ay, seed, dx, dy);
    const float n10 = grad_dot(bx, ay, seed, dx - 1.0f, dy);
    const float n01 = grad_dot(ax, by, seed, dx, dy - 1.0f);
    const float n11 = grad_dot(bx, by, seed, dx - 1.0f, dy - 1.0f);
    const float u = fade(dx);
    const float v = fade(dy);
    const float a = n00 + u * (n10 - n00);
    const float b = n01 + u * (n11 - n01);
    return 1.4142135f * (a + v * (b - a));
}

float fbm2(float x, float y, std::uint32_t seed, int octaves, float gain, int period_x, int period_y)
{
    float sum = 0.0f;
    float amp = 1.0f;
    float norm = 0.0f;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * noise2(x, y, seed + 1013u * static_cast<std::uint32_t>(o), period_x, period_y);
        norm += amp;
        amp *= gain;
        x *= 2.0f;
        y *= 2.0f;
        period_x *= 2;
        period_y *= 2;
    }
    // Dividing by the summed amplitudes (1 + 0.5 + 0.25 = 1.75 for three octaves at gain 0.5)
    // keeps the result in noise2's range.
    return sum / norm;
}

CellDistances cells2(float x, float y, std::uint32_t seed, int period)
{
    const int cx = static_cast<int>(std::floor(x));
    const int cy = static_cast<int>(std::floor(y));
    CellDistances d{1e9f, 1e9f};
    for (int oy = -1; oy <= 1; ++oy) {
        for (int ox = -1; ox <= 1; ++ox) {
            const int lx = cx + ox;
            const int ly = cy + oy;
            const int hx = wrap(lx, period);
            const int hy = wrap(ly, period);
            // Feature points sit at the unwrapped cell lx, ly while their offsets come from the
            // wrapped one, so distances across a period seam stay continuous; a second seed gives
            // y an offset different from x.
            const float px = static_cast<float>(lx) + hash_unit(hx, hy, seed);
            const float py = static_cast<float>(ly) + hash_unit(hx, hy, seed ^ 0x5bd1e995u);
            const float dist = std::sqrt((px - x) * (px - x) + (py - y) * (py - y));
            if (dist < d.f1) {
                d.f2 = d.f1;
                d.f1 = dist;
            } else if (dist < d.f2) {
                d.f2 = dist;
            }
        }
    }
    return d;
}

}  // namespace zv_tools
