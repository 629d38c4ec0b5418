// zv_gen_textures <data dir>: writes the terrain, sprite, sky, logo, menu
// icon and widget textures, the race selection art and the race display
// textures of the bundled data tree. Fixed seeds: the same program always
// writes the same bytes.
#include "textures.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <data dir>\n", argv[0]);
        return 2;
    }
    const std::string out = argv[1];
    const bool ok = zv_tools::make_terrain_textures(out) && zv_tools::make_sprite_textures(out) &&
                    zv_tools::make_sky_textures(out) && zv_tools::make_logo_textures(out) &&
                    zv_tools::make_interface_textures(out) && zv_tools::make_icon_textures(out) &&
                    zv_tools::make_widget_textures(out) && zv_tools::make_race_select_textures(out) &&
                    zv_tools::make_hud_textures(out);
    return ok ? 0 : 1;
}
