// Drawing a racer's character for the character box: posed at the origin in
// the given orientation, seen from its preview camera in the current viewport
// (width x height in interface units, for the aspect), lit by the box's two
// lights, with its stencil shadow when shadows are on and the display has a
// stencil buffer. The caller (the painter's scene) restores viewport and state.
#pragma once

#include "math/alglib.h"

class s_player;

void characterbox_draw_player(s_player* player, quaternion orientation, float width, float height);
