// zv_gen_sounds <data dir>: writes the game's sound effects into sounds/ and
// its music into music/. Fixed seeds: the same program always writes the
// same bytes.
#include "gen_sounds.h"

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <data dir>\n", argv[0]);
        return 2;
    }
    const std::string out = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(out + "/sounds", ec);
    std::filesystem::create_directories(out + "/music", ec);
    const bool ok = zv_sound::make_effects(out + "/sounds") && zv_sound::make_music(out + "/music");
    return ok ? 0 : 1;
}
