// The two halves of the sound generator.
#pragma once

#include <string>

namespace zv_sound {

// Writes every sound effect into dir; false when a file could not be written.
bool make_effects(const std::string& dir);
// Writes the eight music pieces into dir; false when a file could not be written.
bool make_music(const std::string& dir);

}  // namespace zv_sound
