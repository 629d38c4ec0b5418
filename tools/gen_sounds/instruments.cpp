/*
 * Builds single instrument notes from the synth primitives: oscillators and noise shaped by
 * filters, decays and envelopes, then scaled by a fixed gain. Pitched instruments turn a MIDI note
 * into a frequency with note_hz, and each note's length in seconds sets its buffer size.
 * Instruments that take an Rng draw from it, so only the others return the same samples for the
 * same arguments.
 */
#include "instruments.h"

#include <cmath>

namespace zv_sound {

std::vector<float> bell(double midi, double seconds, double brightness)
{
    const int n = frames_for(seconds);
    const double f = note_hz(midi);
    struct partial {
        double ratio, amp, tau;
    };
    const partial parts[] = {{1.0, 1.0, 0.9},
                             {2.0, 0.45, 0.5},
                             {3.0, 0.2 * brightness, 0.25},
                             {4.07, 0.18 * brightness, 0.16},
                             {5.4, 0.1 * brightness, 0.1}};
    std::vector<float> out(n, 0.0f);
    for (const partial& p : parts) {
        // Partials at or above half the sample rate are skipped because they would alias; high
        // notes lose their top partials first.
        if (f * p.ratio >= k_rate / 2.0) continue;
        auto s = sine(n, f * p.ratio);
        // Each partial's decay time is its tau times the note length, so the upper partials die
        // away sooner.
        exp_decay(s, 0.002, p.tau * seconds);
        add(out, s, static_cast<float>(p.amp));
    }
    gain(out, 0.55f);
    return out;
}

std::vector<float> pluck(double midi, double seconds, zv_tools::Rng& rng, double damping)
{
    const int n = frames_for(seconds);
    const double period = k_rate / note_hz(midi);
    // A Karplus-Strong delay line one period long, kept at least 2 frames so that (j + 1) % len is
    // a different sample. Each sample read is replaced by the average of itself and the next,
    // times damping, so the tone loses highs and level on every pass.
    const int len = std::max(2, static_cast<int>(std::lround(period)));
    std::vector<float> line = white_noise(len, rng);
    lowpass(line, 3000);
    std::vector<float> out(n);
    for (int i = 0; i < n; ++i) {
        const int j = i % len;
        out[i] = line[j];
        line[j] = static_cast<float>(0.5 * (line[j] + line[(j + 1) % len]) * damping);
    }
    fades(out, 0.002, 0.03);
    gain(out, 1.4f);
    return out;
}

std::vector<float> pad(double midi, double seconds, double cutoff)
{
    const int n = frames_for(seconds);
    const double f = note_hz(midi);
    std::vector<float> out(n, 0.0f);
    const double detune[] = {-0.07, 0.0, 0.08};
    // Three saws at -0.07, 0 and +0.08 semitones (frequency ratios 2^(d/12)) beat slowly against
    // each other. The envelope times scale with the note, so long pads swell and fade slowly.
    for (double d : detune) add(out, saw(n, f * std::pow(2.0, d / 12.0), 12), 0.33f);
    lowpass(out, cutoff);
    lowpass(out, cutoff * 1.5);
    adsr(out, seconds * 0.25, seconds * 0.2, 0.8f, seconds * 0.3);
    gain(out, 1.8f);
    return out;
}

std::vector<float> bass(double midi, double seconds)
{
    const int n = frames_for(seconds);
    const double f = note_hz(midi);
    std::vector<float> out = sine(n, f);
    add(out, sine(n, 2 * f), 0.3f);
    add(out, sine(n, 3 * f), 0.12f);
    // The release is 80 ms or 30% of the note, whichever is shorter, so short notes keep room for
    // attack and decay.
    adsr(out, 0.008, 0.15, 0.7f, std::min(0.08, seconds * 0.3));
    return out;
}

std::vector<float> flute(double midi, double seconds, zv_tools::Rng& rng)
{
    const int n = frames_for(seconds);
    const double f = note_hz(midi);
    std::vector<float> out(n);
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / k_rate;
        // Vibrato grows in after the attack.
        const double vib = 1 + 0.004 * std::min(1.0, t / 0.3) * std::sin(2 * k_pi * 5.2 * t);
        phase += 2 * k_pi * f * vib / k_rate;
        out[i] = static_cast<float>(std::sin(phase) + 0.18 * std::sin(2 * phase) + 0.06 * std::sin(3 * phase));
    }
    auto breath = white_noise(n, rng);
    bandpass(breath, f * 2, 2.0);
    add(out, breath, 0.25f);
    adsr(out, 0.05, 0.1, 0.85f, std::min(0.12, seconds * 0.4));
    gain(out, 0.8f);
    return out;
}

std::vector<float> kick(double seconds)
{
    const int n = frames_for(seconds);
    auto s = sweep(n, 140, 45);
    exp_decay(s, 0.001, 0.12);
    return s;
}

std::vector<float> snare(zv_tools::Rng& rng, double tone_hz)
{
    const int n = frames_for(0.22);
    auto noise = white_noise(n, rng);
    highpass(noise, 1200);
    lowpass(noise, 7000);
    exp_decay(noise, 0.001, 0.06);
    auto tone = sine(n, tone_hz);
    exp_decay(tone, 0.001, 0.04);
    add(noise, tone, 0.5f);
    return noise;
}

std::vector<float> hat(zv_tools::Rng& rng, double seconds)
{
    const int n = frames_for(seconds);
    auto s = white_noise(n, rng);
    highpass(s, 6000);
    highpass(s, 6000);
    exp_decay(s, 0.0005, seconds * 0.3);
    gain(s, 1.5f);
    return s;
}

std::vector<float> jingle(zv_tools::Rng& rng)
{
    const int n = frames_for(0.25);
    std::vector<float> out(n, 0.0f);
    for (int k = 0; k < 5; ++k) {
        const int at = frames_for(rng.range(0.0f, 0.05f));
        const double hz = rng.range(5200.0f, 7600.0f);
        // Each of the five jingles starts at a random point within 50 ms and is shortened by its
        // start, so it ends with the buffer. Its second sine at 1.47 times the first gives the
        // metallic colour.
        auto s = sine(n - at, hz);
        add(s, sine(n - at, hz * 1.47), 0.5f);
        exp_decay(s, 0.0005, 0.035);
        add(out, s, 0.3f, at);
    }
    auto noise = white_noise(n, rng);
    highpass(noise, 5000);
    exp_decay(noise, 0.001, 0.02);
    add(out, noise, 0.3f);
    return out;
}

}  // namespace zv_sound
