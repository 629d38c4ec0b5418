// The listener of 3D sound: where each player hears from and which way is
// their right. Position i is the camera of player i's view (two in
// split-screen play); the camera code moves it every frame through
// s_listener_update. One unnamed listener,
// held in g_game.listener, exists from start-up; 3D buffers measure their
// distance to it.
#pragma once

#include "math/alglib.h"
#include "objsys/s_class.h"

class s_listener : public s_object {
public:
    bool active = false;
    point position[2]{{0, 0, 0}, {0, 0, 0}};
    vector right[2]{{1, 0, 0}, {1, 0, 0}};  // unit vectors
};

// Activates the listener (at start-up).
void s_listener_initialize(s_listener* listener);
// Sets player i's position (0 or 1) to the translation of camera_to_world (the
// camera's world position) and their right to its x axis.
void s_listener_update(s_listener* listener, int player, const matrix& camera_to_world);
// Player i's position; the origin without a listener.
point s_listener_get_position(const s_listener* listener, int player);
// Player i's right, a unit vector; +x without a listener.
vector s_listener_get_right(const s_listener* listener, int player);

s_class* s_listener_get_class();
void s_listener_register_class();
