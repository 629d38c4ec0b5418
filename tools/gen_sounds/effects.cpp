// The sound effects: start beep, sliding loops per terrain, the racer's
// sounds (two variants where the game alternates), herring pick-up and the
// menu click. Short ones are WAV, the loops Ogg Vorbis.
#include "gen_sounds.h"
#include "instruments.h"

#include <cmath>

namespace zv_sound {
namespace {

// Wraps a finished mono sample vector in a one-channel Buffer of the same length. It is mixed in
// from frame 0 at full gain and centre pan, with the last flag false where the music passes true,
// then scaled so its peak becomes `peak`.
Buffer mono(const std::vector<float>& s, float peak)
{
    Buffer b(1, static_cast<int>(s.size()));
    b.mix(s, 0, 1.0f, 0.0f, false);
    b.normalise(peak);
    return b;
}

// A noise bed whose loudness wobbles slowly, with grains (short bursts) on top.
std::vector<float> grainy_noise(zv_tools::Rng& rng, int n, double grains_per_second, double grain_len, double grain_hz)
{
    auto bed = white_noise(n, rng);
    // The grain count grows with the buffer's length: if n holds 2.3 seconds, as in the sliding
    // loops, 60 grains per second gives 138 grains. Each grain lands at a random frame below n,
    // centred between 0.7 and 1.4 times grain_hz, at a level between 0.5 and 1.6.
    const int count = static_cast<int>(grains_per_second * n / k_rate);
    for (int k = 0; k < count; ++k) {
        auto g = white_noise(frames_for(grain_len), rng);
        bandpass(g, grain_hz * rng.range(0.7f, 1.4f), 1.5);
        exp_decay(g, 0.001, grain_len * 0.3);
        add(bed, g, rng.range(0.5f, 1.6f), rng.below(n));
    }
    return bed;
}

// Slow random wobble of loudness between lo and 1.
void wobble(std::vector<float>& s, zv_tools::Rng& rng, double hz, float lo)
{
    double phase = rng.unit() * 2 * k_pi;
    double phase2 = rng.unit() * 2 * k_pi;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / k_rate;
        // The weights keep w inside 0..1 (0.5 - 0.3 - 0.2 = 0 at worst, 0.5 + 0.3 + 0.2 = 1 at
        // best), so the gain below always lies between lo and 1. The second sine at 2.3 times hz
        // keeps the wobble from repeating on a plain cycle, and the two random phases make each
        // call wobble differently.
        const double w =
            0.5 + 0.3 * std::sin(2 * k_pi * hz * t + phase) + 0.2 * std::sin(2 * k_pi * hz * 2.3 * t + phase2);
        s[i] *= static_cast<float>(lo + (1 - lo) * w);
    }
}

// The four surfaces differ in grain density, grain pitch, filtering and wobble depth: snow has
// dense low grains and a deep wobble, packed snow sparser and brighter grains, ice a narrow bright
// hiss with ringing partials, and rock many short low grains plus clicks.
std::vector<float> sliding_snow(zv_tools::Rng& rng, int n)
{
    auto s = grainy_noise(rng, n, 60, 0.03, 1400);
    bandpass(s, 1800, 0.6);
    lowpass(s, 5000);
    wobble(s, rng, 1.3, 0.55f);
    return s;
}

std::vector<float> sliding_packed(zv_tools::Rng& rng, int n)
{
    auto s = grainy_noise(rng, n, 25, 0.02, 2500);
    highpass(s, 900);
    lowpass(s, 7000);
    wobble(s, rng, 0.9, 0.75f);
    return s;
}

std::vector<float> sliding_ice(zv_tools::Rng& rng, int n)
{
    auto s = white_noise(n, rng);
    bandpass(s, 4200, 2.5);
    // A faint metallic ring rides on the scrape.
    std::vector<float> ring(n, 0.0f);
    // Each partial gets its own wobble, so the three rings rise and fall independently, between
    // 0.2 and 1 of their 0.08 share.
    for (double hz : {2960.0, 4410.0, 5830.0}) {
        auto r = sine(n, hz);
        wobble(r, rng, 2.1, 0.2f);
        add(ring, r, 0.08f);
    }
    add(s, ring, 1.0f);
    wobble(s, rng, 0.7, 0.6f);
    return s;
}

std::vector<float> sliding_rock(zv_tools::Rng& rng, int n)
{
    auto s = grainy_noise(rng, n, 140, 0.012, 700);
    lowpass(s, 1100);
    // Grit: sharp clicks.
    for (int k = 0; k < n / 300; ++k) {
        auto c = white_noise(frames_for(0.004), rng);
        bandpass(c, rng.range(1500.0f, 3000.0f), 2.0);
        add(s, c, rng.range(0.5f, 1.5f), rng.below(n));
    }
    wobble(s, rng, 3.0, 0.5f);
    return s;
}

std::vector<float> wind(zv_tools::Rng& rng, int n)
{
    auto s = white_noise(n, rng);
    // Band centre drifts slowly so the wind howls.
    std::vector<float> out(n, 0.0f);
    const int block = 512;
    double state1 = 0, state2 = 0;
    // A two-pole resonator run by hand. Its centre is recomputed once per 512-frame block and
    // sweeps between about 280 and 1020 Hz (650 ± 250 ± 120), while state1 and state2 carry across
    // blocks so the output does not jump where the centre changes. r = 0.985 narrows the band, and
    // the (1 - r) input scale keeps the level down.
    for (int start = 0; start < n; start += block) {
        const double t = static_cast<double>(start) / k_rate;
        const double hz = 650 + 250 * std::sin(2 * k_pi * 0.4 * t) + 120 * std::sin(2 * k_pi * 1.1 * t + 1.0);
        const double w = 2 * k_pi * hz / k_rate;
        const double r = 0.985;
        for (int i = start; i < std::min(n, start + block); ++i) {
            const double y = s[i] * (1 - r) + 2 * r * std::cos(w) * state1 - r * r * state2;
            state2 = state1;
            state1 = y;
            out[i] = static_cast<float>(y);
        }
    }
    wobble(out, rng, 0.5, 0.5f);
    return out;
}

std::vector<float> start_beep()
{
    const int n = frames_for(0.4);
    auto s = sine(n, 880);
    add(s, sine(n, 1760), 0.25f);
    add(s, square(n, 880, 7), 0.1f);
    adsr(s, 0.005, 0.05, 0.8f, 0.12);
    return s;
}

std::vector<float> flap(zv_tools::Rng& rng, double rate_hz)
{
    const int n = frames_for(0.32);
    auto s = white_noise(n, rng);
    lowpass(s, 1300);
    lowpass(s, 2000);
    // m swings 0..1 at rate_hz, and squaring it sharpens the peaks into separate beats. At 14 Hz
    // over 0.32 s that gives about four and a half beats; flap2 at 17 Hz gives about five and a
    // half.
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / k_rate;
        const double m = 0.5 + 0.5 * std::sin(2 * k_pi * rate_hz * t);
        s[i] *= static_cast<float>(m * m);
    }
    adsr(s, 0.02, 0.1, 0.7f, 0.12);
    return s;
}

std::vector<float> paddle(zv_tools::Rng& rng, double hz)
{
    const int n = frames_for(0.2);
    auto s = white_noise(n, rng);
    bandpass(s, hz, 0.8);
    exp_decay(s, 0.004, 0.05);
    auto thump = sweep(n, 160, 70);
    exp_decay(thump, 0.002, 0.03);
    add(s, thump, 0.6f);
    return s;
}

std::vector<float> jump_charge(zv_tools::Rng& rng)
{
    const int n = frames_for(0.7);
    auto s = sweep(n, 180, 620);
    add(s, sweep(n, 360, 1240), 0.2f);
    auto air = white_noise(n, rng);
    bandpass(air, 1500, 1.0);
    add(s, air, 0.15f);
    adsr(s, 0.15, 0.1, 0.9f, 0.08);
    return s;
}

std::vector<float> jump(zv_tools::Rng& rng, double pitch)
{
    const int n = frames_for(0.45);
    auto s = white_noise(n, rng);
    std::vector<float> cutoff(n);
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / n;
        // The cutoff follows half a sine across the clip, 300 Hz at both ends and 3800 Hz in the
        // middle, so the whoosh opens and then closes again.
        cutoff[i] = static_cast<float>(300 + 3500 * std::sin(k_pi * t));
    }
    lowpass_varying(s, cutoff);
    lowpass_varying(s, cutoff);
    // The hop is a 0.15 s sweep from 300 to 720 Hz scaled by pitch, so jump2 (1.12) sits a little
    // higher than jump1.
    auto hop = sweep(frames_for(0.15), 300 * pitch, 720 * pitch);
    exp_decay(hop, 0.003, 0.06);
    add(s, hop, 0.5f);
    fades(s, 0.01, 0.15);
    return s;
}

std::vector<float> crash(zv_tools::Rng& rng, double low)
{
    const int n = frames_for(0.7);
    // The thud sweeps down to `low`: crash1 starts at 115.2 Hz (48 × 2.4) and ends at 48 Hz. Burst
    // and scatter are added onto this buffer and soft_clip squashes the sum, so the thud buffer is
    // the result.
    auto thud = sweep(n, low * 2.4, low);
    exp_decay(thud, 0.001, 0.09);
    auto burst = white_noise(n, rng);
    lowpass(burst, 1800);
    exp_decay(burst, 0.002, 0.12);
    auto scatter = grainy_noise(rng, n, 50, 0.02, 2200);
    highpass(scatter, 1500);
    // Scatter fades with a 0.2 s time constant written inline: after 0.2 s it is at e^-1, about
    // 37%.
    for (int i = 0; i < n; ++i) scatter[i] *= static_cast<float>(std::exp(-static_cast<double>(i) / k_rate / 0.2));
    add(thud, burst, 0.7f);
    add(thud, scatter, 0.12f);
    soft_clip(thud, 1.5f);
    return thud;
}

std::vector<float> trick(zv_tools::Rng& rng, double from, double to)
{
    const int n = frames_for(0.55);
    auto out = white_noise(n, rng);
    // A swoosh: a resonant band sliding from `from` to `to`.
    std::vector<float> centre(n);
    // An exponential glide from `from` toward `to`. Halfway through, trick1 (700 to 3200) sits at
    // the geometric mean, about 1497 Hz; trick2 makes the same kind of glide downward, from 3000
    // to 800.
    for (int i = 0; i < n; ++i) centre[i] = static_cast<float>(from * std::pow(to / from, static_cast<double>(i) / n));
    bandpass_varying(out, centre, 1.2);
    lowpass(out, 6000);
    fades(out, 0.15, 0.2);
    return out;
}

std::vector<float> trick_land(zv_tools::Rng& rng, double root)
{
    const int n = frames_for(0.6);
    auto s = paddle(rng, 900);
    // paddle gives 0.2 s, and padding with silence to 0.6 s makes room for the bells. The first
    // bell (0.5 s from 40 ms) ends at 0.54 s; the second, 7 semitones above root (0.45 s from 120
    // ms), ends at 0.57 s.
    s.resize(n, 0.0f);
    add(s, bell(root, 0.5, 0.6), 0.35f, frames_for(0.04));
    add(s, bell(root + 7, 0.45, 0.6), 0.3f, frames_for(0.12));
    return s;
}

std::vector<float> herring()
{
    const int n = frames_for(0.5);
    std::vector<float> s(n, 0.0f);
    const double notes[] = {88, 92, 95};
    // Three bell notes 60 ms apart, rising 4 then 3 semitones. The last starts at 0.12 s, and its
    // 0.35 s ends at 0.47 s, inside the 0.5 s buffer.
    for (int k = 0; k < 3; ++k) add(s, bell(notes[k], 0.35, 1.0), 0.5f, frames_for(0.06 * k));
    return s;
}

std::vector<float> menu_click(zv_tools::Rng& rng)
{
    const int n = frames_for(0.05);
    auto s = sine(n, 1900);
    exp_decay(s, 0.0005, 0.008);
    auto c = white_noise(n, rng);
    highpass(c, 3000);
    exp_decay(c, 0.0003, 0.003);
    add(s, c, 0.4f);
    return s;
}

bool loop_file(const std::string& path, std::vector<float> s, double cross, float peak)
{
    // cross goes to make_loop (0.3 for the slides, 0.4 for the wind); the loop then becomes a mono
    // buffer at the given peak and is written as Ogg.
    return write_ogg(path, mono(make_loop(s, cross), peak), 0.4f);
}

}  // namespace

bool make_effects(const std::string& dir)
{
    // One generator feeds the effects in turn, so each sound depends on how many draws came before
    // it: reordering, adding or changing a call alters every later effect's bytes. start_beep and
    // herring draw nothing. The && chain stops at the first failed write and leaves the later
    // files unwritten.
    zv_tools::Rng rng(0x50D5);
    bool ok = write_wav(dir + "/start_beep.wav", mono(start_beep(), 0.8f));
    ok = ok && loop_file(dir + "/snow_sliding.ogg", sliding_snow(rng, frames_for(2.3)), 0.3, 0.6f);
    ok = ok && loop_file(dir + "/packed_snow_sliding.ogg", sliding_packed(rng, frames_for(2.3)), 0.3, 0.55f);
    ok = ok && loop_file(dir + "/ice_sliding.ogg", sliding_ice(rng, frames_for(2.3)), 0.3, 0.5f);
    ok = ok && loop_file(dir + "/rock_sliding.ogg", sliding_rock(rng, frames_for(2.3)), 0.3, 0.6f);
    ok = ok && loop_file(dir + "/airborne.ogg", wind(rng, frames_for(3.4)), 0.4, 0.6f);
    ok = ok && write_wav(dir + "/flap1.wav", mono(flap(rng, 14), 0.6f));
    ok = ok && write_wav(dir + "/flap2.wav", mono(flap(rng, 17), 0.6f));
    ok = ok && write_wav(dir + "/paddle1.wav", mono(paddle(rng, 1100), 0.6f));
    ok = ok && write_wav(dir + "/paddle2.wav", mono(paddle(rng, 1400), 0.6f));
    ok = ok && write_wav(dir + "/jump_charge.wav", mono(jump_charge(rng), 0.5f));
    ok = ok && write_wav(dir + "/jump1.wav", mono(jump(rng, 1.0), 0.7f));
    ok = ok && write_wav(dir + "/jump2.wav", mono(jump(rng, 1.12), 0.7f));
    ok = ok && write_wav(dir + "/crash1.wav", mono(crash(rng, 48), 0.9f));
    ok = ok && write_wav(dir + "/crash2.wav", mono(crash(rng, 56), 0.9f));
    ok = ok && write_wav(dir + "/trick1.wav", mono(trick(rng, 700, 3200), 0.6f));
    ok = ok && write_wav(dir + "/trick2.wav", mono(trick(rng, 3000, 800), 0.6f));
    ok = ok && write_wav(dir + "/trick_land1.wav", mono(trick_land(rng, 79), 0.7f));
    ok = ok && write_wav(dir + "/trick_land2.wav", mono(trick_land(rng, 81), 0.7f));
    ok = ok && write_wav(dir + "/herring.wav", mono(herring(), 0.7f));
    ok = ok && write_wav(dir + "/menu_click.wav", mono(menu_click(rng), 0.6f));
    return ok;
}

}  // namespace zv_sound
