// The racers' cameras.
//
// Every racer carries a view record (s_player::view). Each frame the camera of
// the viewed racer moves towards a target behind and above the racer, with a
// lag that shrinks with the racer's speed, stays above the terrain and is
// pulled in front of any object between racer and camera (the octree's camera
// test). Modes: 0 behind (swings with the racer at once), 1 follow (lags
// behind its turns), 2 above (fixed offset, no lag), 4 finished (the camera
// stays and watches). Clearing view_initialised makes the next update jump
// to the target.
//
// The math needs no OpenGL: update_view and calculate_view_matrix run
// headless. setup_view_matrix alone talks to GL and makes the view the scene
// pass's current view. A degenerate frame (the racer exactly at the camera,
// a zero-length camera ray, a non-finite state) keeps the last valid view.
#pragma once

#include "math/alglib.h"

class s_player;
struct player_view;

// Sets the camera mode; a change makes the camera jump on its next update.
void set_view_mode(s_player* player, int mode);
int get_view_mode(const s_player* player);

// The frame's camera update: with dt while the racer races, else with 0 (the lag freezes).
void s_player_update_view(s_player* player, float dt);
// Moves the racer's camera by one frame of dt seconds.
void update_view(s_player* player, float dt);

// The lagged camera position for the racer moving p1 → p2 and the camera c1 → c2 (see view.cpp).
point interpolate_view_pos(point p1, point p2, float max_angle, point c1, point c2, float dist, float dt, float tau,
                           float tau_dist);
// The lagged camera frame from (up1, dir1) towards (up2, dir2); writes the result to *up, *dir.
void interpolate_view_frame(vector up1, vector dir1, vector up2, vector dir2, float dt, float tau, vector* up,
                            vector* dir);
// Pulls pos in front of whatever stops the camera between the racer and pos (never nearer than 1 m).
void adjust_camera_for_collisions(const s_player* player, point* pos);

// Computes view_mat and inv_view_mat from the view's position, direction and up.
void calculate_view_matrix(player_view& view);
// calculate_view_matrix, loads view_mat into GL and makes the view the scene pass's current view.
void setup_view_matrix(player_view& view);
// Places listener i (0 or 1) at the view's camera.
void update_listener_for_view(int listener, const player_view& view);
