/*
 * Keeps each player's listener position and right-hand direction for 3D buffers. s_listener_update
 * copies a camera matrix's translation into the player's position and its normalized x axis into
 * their right; the getters return the origin and +x when there is no listener or the player index
 * is outside 0..1.
 */
#include "audio/s_listener.h"

namespace {
s_class* g_class = nullptr;
}

void s_listener_initialize(s_listener* listener) { listener->active = true; }

void s_listener_update(s_listener* listener, int player, const matrix& m)
{
    // An inactive listener ignores updates, so it stays put until s_listener_initialize has run.
    if (!listener || !listener->active || player < 0 || player > 1) return;
    listener->position[player] = {static_cast<float>(m.m[3][0]), static_cast<float>(m.m[3][1]),
                                  static_cast<float>(m.m[3][2])};
    vector right{static_cast<float>(m.m[0][0]), static_cast<float>(m.m[0][1]), static_cast<float>(m.m[0][2])};
    // A zero-length x axis keeps the previous right, so the stored right stays a unit vector.
    if (normalize_vector(&right) > 0) listener->right[player] = right;
}

vector s_listener_get_right(const s_listener* listener, int player)
{
    if (!listener || player < 0 || player > 1) return {1, 0, 0};
    return listener->right[player];
}

point s_listener_get_position(const s_listener* listener, int player)
{
    if (!listener || player < 0 || player > 1) return {0, 0, 0};
    return listener->position[player];
}

s_class* s_listener_get_class() { return g_class; }

void s_listener_register_class()
{
    g_class = s_class_def<s_listener>("s_listener", "Listener object for 3D sound", s_object_get_class())
                  .register_class();
}
