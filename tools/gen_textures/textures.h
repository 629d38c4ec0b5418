// The texture generator's parts: each writes one family of pictures below
// the output directory and returns false when a file could not be written.
#pragma once

#include <string>

namespace zv_tools {

bool make_terrain_textures(const std::string& out_dir);
bool make_sprite_textures(const std::string& out_dir);
bool make_sky_textures(const std::string& out_dir);
bool make_logo_textures(const std::string& out_dir);
bool make_interface_textures(const std::string& out_dir);
bool make_icon_textures(const std::string& out_dir);
bool make_widget_textures(const std::string& out_dir);
bool make_race_select_textures(const std::string& out_dir);
bool make_hud_textures(const std::string& out_dir);

}  // namespace zv_tools
