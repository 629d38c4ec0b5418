// The music: eight short looping pieces, one per game context. Each is
// composed here from a style (tempo, key, chord progression, instruments,
// drum pattern): a pad holds the chords, the bass follows their roots, a
// melody is drawn from a seeded motif that returns with variations, and the
// drums keep time. Everything is mixed round a loop, so tails wrap to the
// start and the piece repeats without a seam.
#include "gen_sounds.h"
#include "instruments.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <tuple>

namespace zv_sound {
namespace {

enum class lead_kind { bells, flute, pluck };
enum class drum_kind { brushes, light, driving, march };
enum class bass_kind { held, root_fifth, eighths, walking };

// One piece's recipe. The progression's length is the phrase length (8 or 4 bars) and the piece
// plays two phrases. The levels scale each part in the mix, and seed alone decides every random
// choice in the piece.
struct style {
    const char* file;
    double bpm;
    int tonic;  // MIDI note of the melody's tonic
    std::vector<int> scale;  // semitones of the seven degrees
    std::vector<int> progression;  // chord root degree per bar (8 bars)
    lead_kind lead;
    drum_kind drums;
    bass_kind bass_line;
    float lead_level, pad_level, bass_level, drum_level;
    double pad_cutoff;
    float reverb;
    std::uint64_t seed;
};

const std::vector<int> k_minor = {0, 2, 3, 5, 7, 8, 10};
const std::vector<int> k_major = {0, 2, 4, 5, 7, 9, 11};
const std::vector<int> k_dorian = {0, 2, 3, 5, 7, 9, 10};

// Semitone offset of a scale degree (any integer, octaves wrap).
int degree_semis(const std::vector<int>& scale, int degree)
{
    const int n = static_cast<int>(scale.size());
    // Floor division makes negative degrees wrap downward. In a seven-note scale, degree -1 gives
    // oct -1 and scale[6] - 12, which is -2 semitones in minor; degree 9 gives oct 1 and scale[2]
    // + 12.
    const int oct = degree >= 0 ? degree / n : -((-degree + n - 1) / n);
    return scale[degree - oct * n] + 12 * oct;
}

// Notes of deterministic instruments are rendered once per piece.
class note_cache {
public:
    // Calls make only on the first request for a key, and returns a reference into the map, which
    // stays valid as later entries are inserted. The kind letter keeps instruments with equal
    // numbers apart. A note that draws from an rng would sound identical on every repeat if it
    // were cached here.
    const std::vector<float>& get(char kind, double midi, double seconds, double param,
                                  const std::function<std::vector<float>()>& make)
    {
        auto key = std::make_tuple(kind, midi, seconds, param);
        auto it = cache_.find(key);
        if (it == cache_.end()) it = cache_.emplace(key, make()).first;
        return it->second;
    }

private:
    std::map<std::tuple<char, double, double, double>, std::vector<float>> cache_;
};

struct note {
    int step;  // start, in eighths from the bar's start
    int length;  // in eighths
    int degree;  // scale degree relative to the tonic
};

// Rhythms of one bar in eighths; 0 marks a rest of the following length.
const std::vector<std::vector<int>> k_rhythms = {
    {4, 4}, {2, 2, 4}, {3, 1, 2, 2}, {2, 2, 2, 2}, {6, 2}, {1, 1, 2, 4}, {2, 4, 2}, {0, 2, 2, 2, 2},
};

// The chord tones are the degrees root, root + 2 and root + 4, tried over five octaves in steps of
// 7 degrees. The strict < keeps the first of two equally near tones: from 3 over root 0, degrees 2
// and 4 are both one away, and 2 wins.
int nearest_chord_tone(int from, int chord_root)
{
    int best = chord_root, best_d = 1000;
    for (int oct = -14; oct <= 14; oct += 7)
        for (int t : {0, 2, 4}) {
            const int d = chord_root + t + oct;
            if (std::abs(d - from) < best_d) best_d = std::abs(d - from), best = d;
        }
    return best;
}

// One bar of melody over the chord, starting near `from`.
std::vector<note> compose_bar(zv_tools::Rng& rng, int rhythm, int chord_root, int& from)
{
    std::vector<note> out;
    int step = 0;
    bool rest_next = false;
    bool first = true;
    // Every rhythm fills exactly eight eighths; {0, 2, 2, 2, 2} is a two-eighth rest followed by
    // three notes, so step always ends at the bar's length.
    for (int len : k_rhythms[rhythm]) {
        if (len == 0) {
            rest_next = true;
            continue;
        }
        if (rest_next) {
            step += len;
            rest_next = false;
            continue;
        }
        int d;
        // The first note, and any note of half a bar or more, lands on a chord tone near `from`
        // jittered by -2..+2. The other notes step one or two degrees up or down, and the clamp
        // keeps every note within -3..9 degrees of the tonic.
        if (first || len >= 4) d = nearest_chord_tone(from + rng.below(5) - 2, chord_root);
        else d = from + (rng.below(2) ? 1 : -1) * (1 + rng.below(2) / 1);
        d = std::clamp(d, -3, 9);
        out.push_back({step, len, d});
        // from is updated through the reference, so the next bar starts where this one ended.
        from = d;
        step += len;
        first = false;
    }
    return out;
}

// The melody of `bars` bars: motif, its echo on the next chords, a contrast,
// the motif again and a cadence on the tonic; the second phrase varies its end.
std::vector<std::vector<note>> compose_melody(const style& st, zv_tools::Rng& rng, int bars)
{
    const int per_phrase = static_cast<int>(st.progression.size());
    std::vector<std::vector<note>> melody(bars);
    std::vector<int> rhythm(bars);
    int from = 2;
    std::vector<note> motif[2];
    // Both motif rhythms are drawn before any bar is composed, so they take the generator's first
    // two draws.
    int motif_rhythm[2] = {rng.below(8), rng.below(8)};
    for (int b = 0; b < bars; ++b) {
        const int pb = b % per_phrase;
        const int chord = st.progression[pb];
        const bool second = b >= per_phrase;
        // The last bar of each phrase is fixed: a 2-eighth note then a 6-eighth note, degrees 1
        // then 4 in the first phrase and 2 then 0 in the second. This case is tested first, so
        // with a four-chord progression bar 3 is always a cadence.
        if (pb == per_phrase - 1) {
            // Cadence: a long tonic (or a third above it in the first phrase, leading on).
            melody[b] = {{0, 2, second ? 2 : 1}, {2, 6, second ? 0 : 4}};
            from = melody[b].back().degree;
            continue;
        }
        if (pb < 2 && !second) {
            melody[b] = compose_bar(rng, motif_rhythm[pb], chord, from);
            motif[pb] = melody[b];
            continue;
        }
        // Bars 2, 3 and 6 always repeat a motif, bars 0 and 1 do so in the second phrase, and bars
        // 4 and 5 of the second phrase do so on a coin flip. The flip is drawn only in that case,
        // which shifts every later draw. Bar pb reuses motif pb % 2.
        if (pb == 2 || pb == 3 || (pb >= 4 && pb < 6 && second && rng.below(2) == 0) || pb == 6 || (pb < 2 && second)) {
            // The motif returns, moved onto this bar's chord.
            const std::vector<note>& m = motif[pb % 2];
            // The shift is in scale degrees: motif 0, written over chord 0, replayed over chord 5
            // moves every note up five degrees, and the clamp then keeps the notes in range.
            const int shift = chord - st.progression[pb % 2];
            std::vector<note> bar = m;
            for (note& n : bar) n.degree = std::clamp(n.degree + shift, -3, 9);
            // In the second phrase, the motif's last note is pulled to a chord tone near one
            // degree above it, so the repeats end differently.
            if (second && pb >= 2) bar.back().degree = nearest_chord_tone(bar.back().degree + 1, chord);
            melody[b] = bar;
            from = bar.back().degree;
            continue;
        }
        // The remaining bars, 4 and 5 of the first phrase (or of the second when the coin fell the
        // other way), get a fresh random rhythm.
        melody[b] = compose_bar(rng, rng.below(8), chord, from);
    }
    return melody;
}

void render_drums(const style& st, zv_tools::Rng& rng, Buffer& out, int bars, double sixteenth)
{
    // Gives the frame of sixteenth s in bar b, with sixteenth in seconds (beat / 4 from
    // render_piece). hat, snare and jingle draw from rng on every hit; kick does not.
    auto at = [&](int bar, int s) { return static_cast<int>(std::lround((bar * 16 + s) * sixteenth * k_rate)); };
    const float g = st.drum_level;
    for (int b = 0; b < bars; ++b) {
        for (int s = 0; s < 16; ++s) {
            const bool beat = s % 4 == 0;
            const bool eighth = s % 2 == 0;
            switch (st.drums) {
                case drum_kind::brushes:
                    if (s == 0) out.mix(kick(0.4), at(b, s), g * 0.5f, 0, true);
                    if (eighth) out.mix(hat(rng, 0.05), at(b, s), g * (beat ? 0.25f : 0.15f), 0.3f, true);
                    if (s == 4 || s == 12) out.mix(jingle(rng), at(b, s), g * 0.35f, -0.3f, true);
                    break;
                case drum_kind::light:
                    if (s == 0 || s == 8 || (s == 10 && b % 2 == 1)) out.mix(kick(0.4), at(b, s), g * 0.8f, 0, true);
                    if (s == 4 || s == 12) out.mix(snare(rng, 220), at(b, s), g * 0.35f, 0.1f, true);
                    if (eighth) out.mix(hat(rng, 0.06), at(b, s), g * (beat ? 0.3f : 0.2f), 0.35f, true);
                    if (s == 6 || s == 14) out.mix(jingle(rng), at(b, s), g * 0.25f, -0.35f, true);
                    break;
                case drum_kind::driving:
                    if (s == 0 || s == 6 || s == 8 || (s == 11 && b % 2 == 1))
                        out.mix(kick(0.35), at(b, s), g * 0.9f, 0, true);
                    if (s == 4 || s == 12) out.mix(snare(rng, 200), at(b, s), g * 0.6f, 0.1f, true);
                    // A fill: in the last bar of every eight, sixteenths 12 to 15 add quieter
                    // snares, so bars 7 and 15 of a 16-bar piece end with a roll.
                    if (b % 8 == 7 && s >= 12) out.mix(snare(rng, 200), at(b, s), g * 0.35f, -0.1f, true);
                    // Hats fall on every sixteenth and are louder on the eighths; jingles fill the
                    // off sixteenths.
                    out.mix(hat(rng, 0.04), at(b, s), g * (eighth ? 0.28f : 0.14f), 0.35f, true);
                    if (!eighth) out.mix(jingle(rng), at(b, s), g * 0.12f, -0.4f, true);
                    break;
                case drum_kind::march:
                    if (beat && (s == 0 || s == 8)) out.mix(kick(0.4), at(b, s), g * 0.85f, 0, true);
                    // Snares fall on sixteenths 4 and 12, plus a quieter pickup on the last two
                    // sixteenths of every odd bar.
                    if (s == 4 || s == 12 || (s == 14 && b % 2 == 1) || (s == 15 && b % 2 == 1))
                        out.mix(snare(rng, 240), at(b, s), g * (s >= 14 ? 0.3f : 0.5f), 0.1f, true);
                    if (eighth) out.mix(jingle(rng), at(b, s), g * 0.3f, -0.35f, true);
                    break;
            }
        }
    }
}

bool render_piece(const style& st, const std::string& dir)
{
    zv_tools::Rng rng(st.seed);
    const int per_phrase = static_cast<int>(st.progression.size());
    // The piece is two phrases long. For racing, with eight chords at 136 bpm, a beat is 0.441 s
    // and a bar 1.765 s, so the 16 bars last about 28.2 s. The buffer is exactly that long, and
    // each mix passes the wrap flag so tails past the end come round to the start.
    const int bars = per_phrase * 2;
    const double beat = 60.0 / st.bpm;
    const double bar_len = 4 * beat;
    const int frames = frames_for(bars * bar_len);
    Buffer out(2, frames);
    note_cache cache;
    auto start_of = [&](int bar, double eighths) {
        // Converts a bar and an eighth to a frame. For splash (84 bpm, bar 2.857 s), eighth 3 of
        // bar 1 starts at 2.857 + 1.071 = 3.929 s.
        return static_cast<int>(std::lround((bar * bar_len + eighths * beat / 2) * k_rate));
    };

    // Pad and bass follow the chords.
    for (int b = 0; b < bars; ++b) {
        const int chord = st.progression[b % per_phrase];
        const float pans[3] = {-0.45f, 0.05f, 0.45f};
        for (int t = 0; t < 3; ++t) {
            // The pad plays the chord's three tones (degrees chord, chord + 2 and chord + 4) an
            // octave below the tonic, spread left, centre and right. Each lasts 1.15 bars so it
            // overlaps the next chord, and the last bar's tail wraps onto the first.
            const double midi = st.tonic - 12 + degree_semis(st.scale, chord + 2 * t);
            const auto& n = cache.get('p', midi, bar_len * 1.15, st.pad_cutoff,
                                      [&] { return pad(midi, bar_len * 1.15, st.pad_cutoff); });
            out.mix(n, start_of(b, 0), st.pad_level * 0.3f, pans[t], true);
        }
        const double root =
            st.tonic - 24 + degree_semis(st.scale, chord) - (degree_semis(st.scale, chord) > 7 ? 12 : 0);
        auto play_bass = [&](double midi, double at_eighths, double len_eighths) {
            // Each bass note lasts 95% of its slot, leaving a small gap before the next one.
            const double secs = len_eighths * beat / 2 * 0.95;
            const auto& n = cache.get('b', midi, secs, 0, [&] { return bass(midi, secs); });
            out.mix(n, start_of(b, at_eighths), st.bass_level * 0.5f, 0, true);
        };
        const double fifth = root + 7;
        switch (st.bass_line) {
            case bass_kind::held:
                play_bass(root, 0, 8);
                break;
            case bass_kind::root_fifth:
                play_bass(root, 0, 4);
                play_bass(fifth, 4, 3);
                play_bass(root, 7, 1);
                break;
            case bass_kind::eighths:
                for (int e = 0; e < 8; ++e) play_bass(e == 6 ? fifth : root, e, 1);
                break;
            case bass_kind::walking: {
                const int next = st.progression[(b + 1) % per_phrase];
                const double approach = st.tonic - 24 + degree_semis(st.scale, next) - 1;
                play_bass(root, 0, 2);
                // The walking line plays the root, then a third (minor when the scale's third
                // degree is 3 semitones, major otherwise), then the fifth. It ends a semitone
                // below the next chord's root taken from tonic - 24, and the last bar's next chord
                // wraps to the first.
                play_bass(root + 4 - (st.scale[2] == 3 ? 1 : 0), 2, 2);
                play_bass(fifth, 4, 2);
                play_bass(approach, 6, 2);
                break;
            }
        }
    }

    // Melody.
    const auto melody = compose_melody(st, rng, bars);
    for (int b = 0; b < bars; ++b) {
        for (const note& n : melody[b]) {
            const double midi = st.tonic + degree_semis(st.scale, n.degree);
            const double secs = n.length * beat / 2;
            std::vector<float> s;
            switch (st.lead) {
                case lead_kind::bells:
                    // Only bells are cached, because flute and pluck draw from rng and are
                    // rendered afresh for each note. Bells ring at least 0.9 s and plucks at least
                    // 0.6 s even on short notes, while flute notes stop at 97% of their length.
                    s = cache.get('l', midi, secs, 0, [&] { return bell(midi, std::max(secs, 0.9), 0.8); });
                    break;
                case lead_kind::flute:
                    s = flute(midi, secs * 0.97, rng);
                    break;
                case lead_kind::pluck:
                    s = pluck(midi, std::max(secs, 0.6), rng, 0.996);
                    break;
            }
            out.mix(s, start_of(b, n.step), st.lead_level * 0.4f, 0.12f, true);
            // A soft bell doubles the flute an octave up now and then: sparkle.
            if (st.lead == lead_kind::flute && n.length >= 4) {
                const auto& e = cache.get('e', midi + 12, 0.8, 0, [&] { return bell(midi + 12, 0.8, 0.5); });
                out.mix(e, start_of(b, n.step), st.lead_level * 0.08f, -0.3f, true);
            }
        }
    }

    // The melody composition, the flute and pluck notes and then the drums all take from one
    // generator seeded by st.seed. Changing the lead instrument therefore also changes the noise
    // of the drum hits.
    render_drums(st, rng, out, bars, beat / 4);
    loop_reverb(out, st.reverb, 0.84f);
    // Reverb is applied round the loop first, then the mix is normalised to a 0.85 peak and
    // written.
    out.normalise(0.85f);
    return write_ogg(dir + "/" + st.file, out, 0.3f);
}

}  // namespace

bool make_music(const std::string& dir)
{
    // file, bpm, tonic, scale, progression, lead, drums, bass, levels (lead, pad, bass, drums), pad cutoff, reverb, seed
    const style pieces[] = {
        {"splash.ogg",
         84,
         74,
         k_minor,
         {0, 5, 2, 6, 0, 3, 4, 0},
         lead_kind::bells,
         drum_kind::brushes,
         bass_kind::held,
         1.0f,
         0.8f,
         0.8f,
         0.6f,
         1200,
         0.35f,
         0x51},
        {"start_screen.ogg",
         100,
         69,
         k_dorian,
         {0, 3, 0, 4, 5, 3, 4, 0},
         lead_kind::pluck,
         drum_kind::light,
         bass_kind::root_fifth,
         0.9f,
         0.7f,
         0.9f,
         0.7f,
         1500,
         0.3f,
         0x52},
        {"loading.ogg",
         76,
         76,
         k_minor,
         {0, 2, 5, 4},
         lead_kind::bells,
         drum_kind::brushes,
         bass_kind::held,
         0.8f,
         0.9f,
         0.7f,
         0.5f,
         1000,
         0.4f,
         0x53},
        {"racing.ogg",
         136,
         64,
         k_minor,
         {0, 5, 3, 6, 0, 5, 3, 4},
         lead_kind::flute,
         drum_kind::driving,
         bass_kind::eighths,
         0.9f,
         0.6f,
         1.0f,
         0.9f,
         1800,
         0.2f,
         0x54},
        {"paused.ogg",
         64,
         72,
         k_major,
         {0, 5, 3, 4},
         lead_kind::bells,
         drum_kind::brushes,
         bass_kind::held,
         0.7f,
         1.0f,
         0.6f,
         0.35f,
         900,
         0.45f,
         0x55},
        {"game_over.ogg",
         72,
         69,
         k_minor,
         {0, 5, 3, 4},
         lead_kind::flute,
         drum_kind::brushes,
         bass_kind::held,
         0.9f,
         0.9f,
         0.8f,
         0.45f,
         1100,
         0.4f,
         0x56},
        {"cup_won.ogg",
         112,
         67,
         k_major,
         {0, 3, 4, 0, 5, 3, 4, 0},
         lead_kind::bells,
         drum_kind::march,
         bass_kind::root_fifth,
         1.0f,
         0.7f,
         0.9f,
         0.8f,
         1700,
         0.3f,
         0x57},
        {"credits.ogg",
         92,
         65,
         k_major,
         {0, 5, 1, 4, 0, 2, 3, 4},
         lead_kind::flute,
         drum_kind::light,
         bass_kind::walking,
         0.9f,
         0.7f,
         0.9f,
         0.6f,
         1400,
         0.3f,
         0x58},
    };
    bool ok = true;
    // render_piece is called before && ok, so every piece is still attempted after one fails,
    // unlike in the effects chain; the result is false if any write failed.
    for (const style& st : pieces) ok = render_piece(st, dir) && ok;
    return ok;
}

}  // namespace zv_sound
