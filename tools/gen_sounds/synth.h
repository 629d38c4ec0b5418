// Sound synthesis for the audio generator: a mono or stereo sample buffer,
// oscillators, envelopes, filters, a small reverb, and the two file writers
// (16-bit PCM WAV for short effects, Ogg Vorbis through libvorbis for longer
// loops and music).
//
// Everything is plain arithmetic over a fixed sample rate with seeded
// randomness (zv_tools::Rng), so the same program always writes the same
// bytes. Buffers are float in [-1, 1]; the writers clip and convert.
#pragma once

#include "common/noise.h"

#include <string>
#include <vector>

namespace zv_sound {

inline constexpr int k_rate = 22050;
inline constexpr double k_pi = 3.14159265358979323846;

// A block of audio: frames × channels floats, interleaved.
struct Buffer {
    int channels = 1;
    std::vector<float> data;

    Buffer(int channels_, int frames) : channels(channels_), data(static_cast<size_t>(frames) * channels_, 0.0f) {}
    int frames() const { return static_cast<int>(data.size()) / channels; }
    float& at(int frame, int ch) { return data[static_cast<size_t>(frame) * channels + ch]; }
    // Adds mono src at frame start with gain and pan (-1 left .. 1 right); wraps
    // around the end when wrap is set (for seamless loops), else clips.
    void mix(const std::vector<float>& src, int start, float gain, float pan, bool wrap);
    // Multiplies every sample so the largest magnitude becomes peak.
    void normalise(float peak);
};

// Frames for a duration in seconds.
int frames_for(double seconds);

// Frequency of a MIDI note number (69 = A 440 Hz).
double note_hz(double midi);

// ---- oscillators and sources (mono, n frames) ----
std::vector<float> sine(int n, double hz, double phase = 0);
// A sine whose frequency moves exponentially from hz0 to hz1 over n frames.
std::vector<float> sweep(int n, double hz0, double hz1);
// Band-limited enough for our rates: a sum of the first harmonics.
std::vector<float> saw(int n, double hz, int harmonics);
std::vector<float> square(int n, double hz, int harmonics);
std::vector<float> white_noise(int n, zv_tools::Rng& rng);

// ---- envelopes and shaping (in place) ----
// Attack, decay to sustain level, release over the last `release` seconds.
void adsr(std::vector<float>& s, double attack, double decay, float sustain, double release);
// Exponential decay with the given time constant in seconds, after a short attack.
void exp_decay(std::vector<float>& s, double attack, double tau);
// Raised-cosine fade in and fade out at both ends.
void fades(std::vector<float>& s, double fade_in, double fade_out);
// Cross-fades the last `seconds` into the start so the sound loops without a click.
std::vector<float> make_loop(const std::vector<float>& s, double seconds);
void gain(std::vector<float>& s, float g);
void add(std::vector<float>& dst, const std::vector<float>& src, float g, int offset = 0);

// ---- filters (in place) ----
// One-pole low and high pass.
void lowpass(std::vector<float>& s, double hz);
void highpass(std::vector<float>& s, double hz);
// Two-pole resonant band pass (constant peak gain).
void bandpass(std::vector<float>& s, double hz, double q);
// Band pass whose centre moves per frame (centre[i] in Hz), keeping its state.
void bandpass_varying(std::vector<float>& s, const std::vector<float>& centre, double q);
// Low pass whose cutoff moves per frame (cutoff[i] in Hz).
void lowpass_varying(std::vector<float>& s, const std::vector<float>& cutoff);
// Soft saturation.
void soft_clip(std::vector<float>& s, float drive);

// ---- reverb ----
// A small Schroeder reverb over a looping stereo buffer: the tail wraps round
// the end, so the loop stays seamless. wet is the reverb's share.
void loop_reverb(Buffer& b, float wet, float room);

// ---- writers ----
// 16-bit PCM RIFF WAVE. False (message printed) when the file cannot be written.
bool write_wav(const std::string& path, const Buffer& b);
// Ogg Vorbis at the given VBR quality (-0.1 .. 1). Deterministic: fixed stream serial.
bool write_ogg(const std::string& path, const Buffer& b, float quality);

}  // namespace zv_sound
