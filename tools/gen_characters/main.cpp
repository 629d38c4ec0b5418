// zv_gen_characters <data dir>: writes the racers' bodies and animations.
//
// Four characters, each a set of closed body-part meshes hung on the same
// joints (body, head, flipper_l, flipper_r, foot_l, foot_r), a texture per
// part and a skeleton script naming the joints, their pivots and the parts
// (characters/<dir>/skeleton.tcl, read by tcl/characters.tcl). Model space:
// upright, head +y, belly +z, the character's left +x, origin at the body's
// centre about 0.33 m above the soles. The animation curves
// (anim/characters/<type>.anim) are shared: every character has the same
// joints. Curves of the racer-driven types run over t in [0, 1] (frames 0 to
// 24 at 24 frames per second), the intro and the end-of-race ones on the clock.
#include "characters.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <data dir>\n", argv[0]);
        return 2;
    }
    const std::string out = argv[1];
    return zv_tools::write_characters(out) && zv_tools::write_character_animations(out) ? 0 : 1;
}
