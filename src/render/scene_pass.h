// The scene pass: projection and viewports, small drawing helpers and the
// drawing of one frame of the 3D scene.
//
// The module owns the projection (perspective from the options fov and
// forward_clip_distance), the viewports (full window, the two halves of a
// split screen, a viewport inside the user interface) and the frame's scene
// pass: sky, fog band, render list, reflections, lit objects, stencil shadow
// volumes and particles. It reads the current view through scene_view, which
// the camera records once per frame with set_scene_view; without a current
// view draw_scene draws nothing. Racers and particles belong to other modules
// and are reached through the render hooks (render/hooks.h; empty ones draw nothing).
// Everything here needs a current OpenGL context except the viewport arithmetic.
#pragma once

#include "math/alglib.h"

#include <functional>
#include <string>
#include <vector>

class s_player;
class s_sgnode;

// What the scene pass needs of the current view (the camera's view record).
struct scene_view {
    point view_pos{0, 0, 0};        // the eye
    matrix view_mat{};              // world to camera, as loaded into GL
    matrix inv_view_mat{};          // camera to world
};

// Records the current view (copied) for the scene pass, billboards and frustum users.
void set_scene_view(const scene_view& view);
// The current view, or null before any was recorded.
const scene_view* get_scene_view();
// Forgets the current view.
void clear_scene_view();
// Builds a view at eye looking along dir with up roughly up (both need not be unit).
scene_view make_scene_view(point eye, vector dir, vector up);

// A viewport rectangle in window pixels.
struct viewport_rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const viewport_rect&) const = default;
};
// The upper (top = true) or lower half of a width × height window: height/2 rounded down.
viewport_rect split_viewport_rect(int width, int height, bool top);
// The window rectangle of a user-interface rectangle (640 × 480 units) in a width × height window.
viewport_rect ui_viewport_rect(int width, int height, int x, int y, int w, int h);

// Loads the perspective projection for a w × h view: vertical fov, near 0.1, far forward_clip_distance + 5.
void perspective_matrix(int w, int h);
// Stores w and h as the resolution, sets the full viewport, frustum aspect and projection.
void reshape(int w, int h);
// As reshape for the stored resolution, without storing it.
void restore_viewport();
// The upper half of the window for the first player of a split screen.
void top_viewport();
// The lower half of the window for the second player.
void bottom_viewport();
// A viewport on a user-interface rectangle; a collapsed rectangle (w or h ≤ 0) changes nothing.
void setup_ui_viewport(int x, int y, int w, int h);
// The black one-pixel frame around the lower half of a split screen.
void draw_split_viewport_frame();

// Depth writes on, then clears colour (the interface background), depth and stencil (to 0).
void clear_rendering_context();
// Front and back material: ambient-and-diffuse, specular, shininess; current colour = diffuse.
void set_material(float dr, float dg, float db, float da, float sr, float sg, float sb, float sa, float shininess);
// A camera-facing textured quad centred on (x, y, z); upright keeps it vertical.
void draw_billboard(float x, float y, float z, float width, float height, bool upright, float s0, float t0, float s1,
                    float t1);

// Terrain view types of draw_scene.
enum terrain_view_type : int { TERRAIN_TEXTURED = 0, TERRAIN_WIREFRAME = 1, TERRAIN_TEXTURED_WIREFRAME = 2,
                               TERRAIN_CONTOURS = 3 };

// Draws the scene for the current view: sky, fog band, terrain, scene graph, racers, particles.
void draw_scene(s_player* const* racers, int racer_count, int view_type);

// Draws root's subtree alone (no terrain, sky, shadows or reflections) for the
// current view, lit by the course's lights: a model shown on its own, such as the trophy.
void draw_node_tree(s_sgnode* root);

// What one phase of draw_scene cost, summed over the frames drawn while profiling.
struct scene_phase_stats {
    std::string name;
    double seconds = 0;
    unsigned long long fragments = 0;  // that passed the depth test; 0 where the driver cannot count
    unsigned long long triangles = 0;  // as counted for the benchmark
    int count = 0;                     // times the phase ran
};
// Turns per-phase profiling on or off; while on, every phase ends in glFinish (slower frames).
void scene_pass_set_profiling(bool on);
// The phases in the order they first ran.
const std::vector<scene_phase_stats>& scene_pass_profile();
// Render-list records of the last draw_scene (all, and the transparent ones).
int scene_last_record_count();
int scene_last_transparent_count();

// Installs reshape for mode objects and test frames, the view frustum as the culling
