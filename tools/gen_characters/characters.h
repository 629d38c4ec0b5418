// The character generator's two halves: bodies (meshes, textures, skeleton
// scripts) and the shared animation curves.
#pragma once

#include <string>

namespace zv_tools {

// Writes every character's models, textures and skeleton script under dir; false on error.
bool write_characters(const std::string& dir);
// Writes the animation curve files under dir/anim/characters; false on error.
bool write_character_animations(const std::string& dir);

}  // namespace zv_tools
