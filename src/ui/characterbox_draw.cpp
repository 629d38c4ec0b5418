#include "ui/characterbox_draw.h"

#include "physics/s_player.h"

void characterbox_draw_player(s_player* player, quaternion orientation, float width, float height) {}
