/*
 * Turns parameters into audio and writes it to disk. Oscillators return new mono float vectors,
 * and the envelope and filter functions reshape those vectors in place. Buffer::mix then places
 * each one, with gain and pan, into an interleaved mono or stereo Buffer; loop_reverb and
 * normalise then work over the whole Buffer. Finally write_wav or write_ogg converts the samples
 * to bytes and writes the file. Filter state lives in locals that start at zero on every call, and
 * the only randomness is the Rng handed to white_noise.
 */
#include "synth.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace zv_sound {

void Buffer::mix(const std::vector<float>& src, int start, float g, float pan, bool wrap)
{
    const int n = frames();
    // Equal-power pan.
    const double angle = (std::clamp(pan, -1.0f, 1.0f) + 1.0) * k_pi / 4;
    // Centre pan gives angle pi/4, and cos·√2 = sin·√2 = 1, so both channels get g. Full left (pan
    // -1) gives angle 0, so gl ≈ 1.414g and gr = 0. In mono both gains are plain g.
    const float gl = channels == 1 ? g : static_cast<float>(g * std::cos(angle) * std::sqrt(2.0));
    const float gr = channels == 1 ? g : static_cast<float>(g * std::sin(angle) * std::sqrt(2.0));
    for (size_t i = 0; i < src.size(); ++i) {
        long f = start + static_cast<long>(i);
        // C++ % keeps the sign of a negative operand, so the second modulo is needed: with f = -3
        // and n = 100 this gives 97.
        if (wrap) f = ((f % n) + n) % n;
        else if (f < 0 || f >= n) continue;
        at(static_cast<int>(f), 0) += src[i] * gl;
        if (channels == 2) at(static_cast<int>(f), 1) += src[i] * gr;
    }
}

void Buffer::normalise(float peak)
{
    float m = 0;
    for (float v : data) m = std::max(m, std::fabs(v));
    // An all-zero buffer has m = 0 and is left unchanged instead of dividing by zero.
    if (m > 0)
        for (float& v : data) v *= peak / m;
}

// Rounds to the nearest frame: 0.004 s × 22050 = 88.2, which becomes 88.
int frames_for(double seconds) { return static_cast<int>(std::lround(seconds * k_rate)); }

// Each 12 semitones doubles the frequency: midi 81 gives 880 Hz and midi 57 gives 220 Hz.
double note_hz(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

std::vector<float> sine(int n, double hz, double phase)
{
    std::vector<float> s(n);
    const double w = 2 * k_pi * hz / k_rate;
    for (int i = 0; i < n; ++i) s[i] = static_cast<float>(std::sin(w * i + phase));
    return s;
}

std::vector<float> sweep(int n, double hz0, double hz1)
{
    std::vector<float> s(n);
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        // Exponential interpolation gives hz0 at i = 0 and hz1 at i = n-1. max(1, n-1) keeps n = 1
        // from dividing by zero.
        const double hz = hz0 * std::pow(hz1 / hz0, static_cast<double>(i) / std::max(1, n - 1));
        // Phase is accumulated instead of computed as w·i, so the waveform stays continuous while
        // the frequency changes.
        phase += 2 * k_pi * hz / k_rate;
        s[i] = static_cast<float>(std::sin(phase));
    }
    return s;
}

namespace {

std::vector<float> harmonic_sum(int n, double hz, int harmonics, bool odd_only)
{
    std::vector<float> s(n, 0.0f);
    for (int k = 1; k <= harmonics; ++k) {
        if (odd_only && k % 2 == 0) continue;
        // Harmonics at or above Nyquist (11025 Hz) are dropped. For 3000 Hz only k = 1..3 survive
        // whatever `harmonics` asks. Each kept harmonic has amplitude 1/k.
        if (hz * k >= k_rate / 2.0) break;
        const double w = 2 * k_pi * hz * k / k_rate;
        const double a = 1.0 / k;
        for (int i = 0; i < n; ++i) s[i] += static_cast<float>(a * std::sin(w * i));
    }
    return s;
}

}  // namespace

std::vector<float> saw(int n, double hz, int harmonics)
{
    auto s = harmonic_sum(n, hz, harmonics, false);
    gain(s, 0.55f);
    return s;
}

std::vector<float> square(int n, double hz, int harmonics)
{
    auto s = harmonic_sum(n, hz, harmonics, true);
    gain(s, 0.75f);
    return s;
}

std::vector<float> white_noise(int n, zv_tools::Rng& rng)
{
    std::vector<float> s(n);
    for (int i = 0; i < n; ++i) s[i] = rng.unit() * 2.0f - 1.0f;
    return s;
}

void adsr(std::vector<float>& s, double attack, double decay, float sustain, double release)
{
    const int n = static_cast<int>(s.size());
    // max(1, …) keeps zero-length stages from dividing by zero; r is also capped at n.
    const int a = std::max(1, frames_for(attack));
    const int d = std::max(1, frames_for(decay));
    const int r = std::min(n, std::max(1, frames_for(release)));
    for (int i = 0; i < n; ++i) {
        double e;
        if (i < a) e = static_cast<double>(i) / a;
        else if (i < a + d) e = 1.0 - (1.0 - sustain) * (static_cast<double>(i - a) / d);
        else e = sustain;
        const int from_end = n - i;
        // The release ramp multiplies whatever stage is active. With n = 1000 and r = 100, frame
        // 950 (50 from the end) is scaled by 0.5.
        if (from_end < r) e *= static_cast<double>(from_end) / r;
        s[i] *= static_cast<float>(e);
    }
}

void exp_decay(std::vector<float>& s, double attack, double tau)
{
    const int a = std::max(1, frames_for(attack));
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / k_rate;
        double e = std::exp(-t / tau);
        // The linear attack ramp multiplies the exponential curve, so the first sample is always
        // 0.
        if (static_cast<int>(i) < a) e *= static_cast<double>(i) / a;
        s[i] *= static_cast<float>(e);
    }
    // The last few milliseconds go to zero so nothing clicks at the end.
    const int tail = std::min<int>(static_cast<int>(s.size()), frames_for(0.004));
    // The last sample is multiplied by 0 and the 88th from the end by 87/88.
    for (int i = 0; i < tail; ++i) s[s.size() - 1 - i] *= static_cast<float>(i) / tail;
}

void fades(std::vector<float>& s, double fade_in, double fade_out)
{
    const int n = static_cast<int>(s.size());
    const int fi = std::min(n, frames_for(fade_in));
    const int fo = std::min(n, frames_for(fade_out));
    // A zero fade time leaves fi = 0 and skips the loop. Sample 0 becomes 0, and the ramp
    // approaches but never reaches 1.
    for (int i = 0; i < fi; ++i) s[i] *= static_cast<float>(0.5 - 0.5 * std::cos(k_pi * i / fi));
    for (int i = 0; i < fo; ++i) s[n - 1 - i] *= static_cast<float>(0.5 - 0.5 * std::cos(k_pi * i / fo));
}

std::vector<float> make_loop(const std::vector<float>& s, double seconds)
{
    const int x = frames_for(seconds);
    // Needs x ≤ s.size(). The output is x frames shorter than the source, because the last x
    // source frames are folded into its start.
    const int n = static_cast<int>(s.size()) - x;
    std::vector<float> out(s.begin(), s.begin() + n);
    // The tail fades out over the head's fade in: equal power, no seam.
    for (int i = 0; i < x; ++i) {
        const double t = static_cast<double>(i) / x;
        // sin² + cos² = 1 keeps the power steady. out[0] equals s[n], the frame that followed
        // out's last frame in the source, so playback wraps without a jump.
        out[i] = static_cast<float>(out[i] * std::sin(t * k_pi / 2) + s[n + i] * std::cos(t * k_pi / 2));
    }
    return out;
}

void gain(std::vector<float>& s, float g)
{
    for (float& v : s) v *= g;
}

void add(std::vector<float>& dst, const std::vector<float>& src, float g, int offset)
{
    for (size_t i = 0; i < src.size(); ++i) {
        const long j = offset + static_cast<long>(i);
        // Source frames landing outside dst are skipped, not wrapped.
        if (j >= 0 && j < static_cast<long>(dst.size())) dst[j] += src[i] * g;
    }
}

void lowpass(std::vector<float>& s, double hz)
{
    // One-pole coefficient. At hz = 22050/(2π) ≈ 3509 Hz, a = 1 - e⁻¹ ≈ 0.632 of the gap is closed
    // each frame.
    const double a = 1.0 - std::exp(-2 * k_pi * hz / k_rate);
    double y = 0;
    for (float& v : s) {
        y += a * (v - y);
        v = static_cast<float>(y);
    }
}

void highpass(std::vector<float>& s, double hz)
{
    const double a = 1.0 - std::exp(-2 * k_pi * hz / k_rate);
    double y = 0;
    for (float& v : s) {
        y += a * (v - y);
        // High pass is the input minus the same one-pole low pass.
        v = static_cast<float>(v - y);
    }
}

void bandpass_varying(std::vector<float>& s, const std::vector<float>& centre, double q)
{
    // RBJ biquad, constant 0 dB peak gain; coefficients follow the centre.
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        // Frames past the end of centre reuse its last entry. That is how bandpass runs a
        // one-element vector as a fixed centre.
        const double w = 2 * k_pi * centre[std::min(i, centre.size() - 1)] / k_rate;
        const double alpha = std::sin(w) / (2 * q);
        const double a0 = 1 + alpha;
        const double b0 = alpha / a0, b2 = -alpha / a0;
        const double a1 = -2 * std::cos(w) / a0, a2 = (1 - alpha) / a0;
        // b1 is zero for this band pass, so x1 only serves to shift into x2.
        const double y = b0 * s[i] + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = s[i];
        y2 = y1;
        y1 = y;
        s[i] = static_cast<float>(y);
    }
}

void bandpass(std::vector<float>& s, double hz, double q) { bandpass_varying(s, {static_cast<float>(hz)}, q); }

void lowpass_varying(std::vector<float>& s, const std::vector<float>& cutoff)
{
    double y = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double a = 1.0 - std::exp(-2 * k_pi * cutoff[std::min(i, cutoff.size() - 1)] / k_rate);
        y += a * (s[i] - y);
        s[i] = static_cast<float>(y);
    }
}

void soft_clip(std::vector<float>& s, float drive)
{
    const float norm = std::tanh(drive);
    // Dividing by tanh(drive) maps an input of ±1 back to exactly ±1, while smaller values are
    // boosted and rounded off.
    for (float& v : s) v = std::tanh(v * drive) / norm;
}

namespace {

// One comb or all-pass line of the reverb.
struct Delay {
    // Circular buffer: pos is both the oldest sample read and the slot written next, so the delay
    // equals line.size() frames.
    std::vector<float> line;
    size_t pos = 0;
    explicit Delay(int n) : line(n, 0.0f) {}
    float comb(float in, float feedback, float& damp_state, float damp)
    {
        const float out = line[pos];
        // One-pole low pass on the feedback path. damp = 0.3 keeps 70% of the new output each
        // step, and damp_state is kept per comb by the caller.
        damp_state = out * (1 - damp) + damp_state * damp;
        line[pos] = in + damp_state * feedback;
        pos = (pos + 1) % line.size();
        return out;
    }
    float allpass(float in)
    {
        const float buf = line[pos];
        const float out = -in + buf;
        // Feeds back half of the delayed sample.
        line[pos] = in + buf * 0.5f;
        pos = (pos + 1) % line.size();
        return out;
    }
};

}  // namespace

void loop_reverb(Buffer& b, float wet, float room)
{
    const int n = b.frames();
    static const int comb_len[4] = {1116, 1188, 1277, 1356};
    static const int ap_len[2] = {556, 441};
    for (int ch = 0; ch < b.channels; ++ch) {
        std::vector<Delay> combs, aps;
        // Lengths are halved, and each channel adds a few frames (11 per comb, 7 per all-pass) so
        // left and right decorrelate.
        for (int l : comb_len) combs.emplace_back(l / 2 + ch * 11);
        for (int l : ap_len) aps.emplace_back(l / 2 + ch * 7);
        std::vector<float> damp(4, 0.0f);
        std::vector<float> out(n, 0.0f);
        // Two passes: the second starts with the first pass's tail, so the
        // loop's end flows into its start.
        for (int pass = 0; pass < 2; ++pass) {
            for (int i = 0; i < n; ++i) {
                const float in = b.at(i, ch) * 0.15f;
                float acc = 0;
                for (int c = 0; c < 4; ++c) acc += combs[c].comb(in, room, damp[c], 0.3f);
                for (Delay& a : aps) acc = a.allpass(acc);
                // The first pass only fills the delay lines. The second pass's output therefore
                // already carries the tail of the loop's end at its start.
                if (pass == 1) out[i] = acc;
            }
        }
        // The dry part is scaled by 1 - wet. The reverb output is scaled by wet·3 to offset the
        // 0.15 input scaling.
        for (int i = 0; i < n; ++i) b.at(i, ch) = b.at(i, ch) * (1 - wet) + out[i] * wet * 3.0f;
    }
}

namespace {

void put16(std::string& s, unsigned v)
{
    // RIFF fields are little-endian, so the low byte comes first.
    s.push_back(static_cast<char>(v & 0xff));
    s.push_back(static_cast<char>((v >> 8) & 0xff));
}
void put32(std::string& s, unsigned v)
{
    put16(s, v & 0xffff);
    put16(s, v >> 16);
}

bool write_bytes(const std::string& path, const std::string& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// Clamps to [-1, 1] first, so 1.0 maps to 32767 and -1.0 to -32767.
short to_pcm(float v) { return static_cast<short>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f)); }

}  // namespace

bool write_wav(const std::string& path, const Buffer& b)
{
    // Two bytes per 16-bit sample, summed over all channels.
    const unsigned data_bytes = static_cast<unsigned>(b.data.size() * 2);
    std::string s = "RIFF";
    // The RIFF size counts everything after this field: "WAVE" (4) + the fmt chunk (24) + the data
    // header (8) + samples.
    put32(s, 36 + data_bytes);
    s += "WAVEfmt ";
    put32(s, 16);
    put16(s, 1);
    put16(s, static_cast<unsigned>(b.channels));
    put32(s, k_rate);
    // Byte rate: 22050 × 2 channels × 2 bytes = 88200 for stereo.
    put32(s, static_cast<unsigned>(k_rate * b.channels * 2));
    put16(s, static_cast<unsigned>(b.channels * 2));
    put16(s, 16);
    s += "data";
    put32(s, data_bytes);
    // The cast to unsigned short keeps the two's-complement bit pattern, which put16 then splits.
    for (float v : b.data) put16(s, static_cast<unsigned short>(to_pcm(v)));
    return write_bytes(path, s);
}

bool write_ogg(const std::string& path, const Buffer& b, float quality)
{
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, b.channels, k_rate, quality) != 0) {
        std::fprintf(stderr, "vorbis encoder refuses %d channels at %d Hz\n", b.channels, k_rate);
        vorbis_info_clear(&vi);
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "ENCODER", "zv_gen_sounds");
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 0x5a56);  // fixed serial: same bytes every run

    std::string bytes;
    ogg_page og;
    ogg_packet op;
    auto take_page = [&](const ogg_page& page) {
        bytes.append(reinterpret_cast<const char*>(page.header), page.header_len);
        bytes.append(reinterpret_cast<const char*>(page.body), page.body_len);
    };
    {
        ogg_packet h, hc, hcode;
        vorbis_analysis_headerout(&vd, &vc, &h, &hc, &hcode);
        ogg_stream_packetin(&os, &h);
        ogg_stream_packetin(&os, &hc);
        ogg_stream_packetin(&os, &hcode);
        while (ogg_stream_flush(&os, &og)) take_page(og);
    }
    auto drain = [&] {
        // Takes every block the encoder has ready, turns it into packets, and moves each full page
        // into bytes.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og)) take_page(og);
            }
        }
    };
    const int n = b.frames();
    const int chunk = 1024;
    for (int start = 0; start < n; start += chunk) {
        const int count = std::min(chunk, n - start);
        // libvorbis wants one float array per channel, so the interleaved frames are split here.
        float** in = vorbis_analysis_buffer(&vd, count);
        for (int i = 0; i < count; ++i)
            for (int ch = 0; ch < b.channels; ++ch)
                in[ch][i] = std::clamp(b.data[static_cast<size_t>(start + i) * b.channels + ch], -1.0f, 1.0f);
        vorbis_analysis_wrote(&vd, count);
        drain();
    }
    // Writing zero frames marks end of stream, so the final drain emits the last packets.
    vorbis_analysis_wrote(&vd, 0);  // end of stream
    drain();
    while (ogg_stream_flush(&os, &og)) take_page(og);
    // Released in reverse order of initialisation; the bytes are written only after everything is
    // cleared.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return write_bytes(path, bytes);
}

}  // namespace zv_sound
