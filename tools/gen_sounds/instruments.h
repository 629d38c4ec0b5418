// The generator's instruments: each returns one mono note, already shaped,
// at a peak near 1. Music and effects both play them.
#pragma once

#include "synth.h"

namespace zv_sound {

// Glassy bell: inharmonic partials with their own decays (celesta, chimes).
std::vector<float> bell(double midi, double seconds, double brightness);
// Plucked string (Karplus-Strong); rng gives the initial burst.
std::vector<float> pluck(double midi, double seconds, zv_tools::Rng& rng, double damping);
// Soft pad: detuned saws through a low pass, slow attack and release.
std::vector<float> pad(double midi, double seconds, double cutoff);
// Round bass: sine plus a little second and third harmonic.
std::vector<float> bass(double midi, double seconds);
// Flute-like lead: sine with breath noise and gentle vibrato.
std::vector<float> flute(double midi, double seconds, zv_tools::Rng& rng);
// Drums.
std::vector<float> kick(double seconds);
std::vector<float> snare(zv_tools::Rng& rng, double tone_hz);
std::vector<float> hat(zv_tools::Rng& rng, double seconds);
// Sleigh-bell shake: a cluster of tiny jingles.
std::vector<float> jingle(zv_tools::Rng& rng);

}  // namespace zv_sound
