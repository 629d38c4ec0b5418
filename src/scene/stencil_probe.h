// The stencil timing probe: whether the context's stencil buffer is fast.
//
// It draws test frames through the state manager (gl_state.h) with stencil
// testing on and off, compares the frame rates and records the decision in
// the capability record (gl_caps.h), which the state manager reads back: the
// probe sits above both, so neither needs the other's drawing or decision.
// It runs after every new video mode, before extension detection.
#pragma once

#include <functional>

struct stencil_rates {
    double rate_on = 0;   // frames per second with stencil testing
    double rate_off = 0;  // frames per second without
};

// Times `frames` test frames with stencil testing on or off; returns seconds.
using stencil_frame_timer_t = std::function<double(bool stencil_on, int frames)>;

// Measures both frame rates, doubling the frame count until a measurement takes over 1 µs.
stencil_rates measure_stencil_rates(const stencil_frame_timer_t& time_frames);

// The decision on measured rates: rate_on >= 10 and rate_on >= 0.1 * rate_off.
bool stencil_rates_mean_hardware(const stencil_rates& rates);

// Measures the current context and records whether it has a fast stencil buffer.
void determine_if_have_hw_accel_stencil_buffer();
