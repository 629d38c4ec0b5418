/*
 * Places each racer's camera and turns it into GL and listener matrices. update_view picks a
 * target position and look direction from the view mode, the racer's motion and the course slope.
 * It smooths them with interpolate_view_pos and interpolate_view_frame, pulls the camera in front
 * of whatever the octree reports in the way, and stores the result in player->view only when it
 * forms a valid frame. calculate_view_matrix builds the view and inverse view matrices from that
 * state; setup_view_matrix loads them into GL and the scene, and update_listener_for_view passes
 * them to audio.
 */
#include "race/view.h"

#include "audio/s_listener.h"
#include "collision/s_octree_node.h"
#include "config/game_state.h"
#include "core/debug.h"
#include "course/s_heightmap.h"
#include "physics/phys_sim.h"
#include "physics/s_player.h"
#include "render/scene_pass.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr vector k_up{0, 1, 0};
constexpr float k_offset_distance = 4;    // metres behind and above the racer
constexpr float k_offset_extra_angle = 10; // degrees steeper than the slope
constexpr float k_look_down_angle = 20;    // the camera looks at the racer from above its line of sight
constexpr float k_max_elevation = 40;      // degrees above the horizontal (behind and follow)
constexpr float k_min_height = 1.5f;       // above the terrain, before the lag
constexpr float k_min_height_after_lag = 0.3f;
constexpr float k_frame_tau = 0.06f;
constexpr float k_distance_tau = 0.6f;

float terrain_height(float x, float z)
{
    s_heightmap* hm = physics_get_surface();
    // Without a surface the height is -1e30, so raise_above_terrain leaves the point unchanged.
    return hm ? s_heightmap_get_height(hm, x, z) : -1e30f;
}

point raise_above_terrain(point p, float clearance)
{
    p.y = std::max(p.y, terrain_height(p.x, p.z) + clearance);
    return p;
}

// The fraction of the way to move this frame. Example: dt 0.02 and tau 0.06 give 1 - e^(-0.333),
// about 0.28; dt 0 gives 0.
float lag_factor(float dt, float tau) { return std::min(1 - std::exp(-dt / tau), 0.3f); }

bool finite(vector v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool finite(point p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// -(d rotated by the look-down angle about axis): the camera looks at the racer from slightly above.
vector look_direction(vector d, vector axis)
{
    return scale_vector(-1, rotate_vector(make_rotation_about_vector_quaternion(axis, k_look_down_angle), d));
}

// The quaternion of the camera frame whose -z is dir and whose y leans to up; false when degenerate.
bool frame_quaternion(vector up, vector dir, quaternion* q)
{
    // The frame's z axis points opposite the view direction, and y is up projected off z. The
    // answer is false when dir is zero or up is parallel to it.
    vector z = scale_vector(-1, dir);
    if (normalize_vector(&z) == 0) return false;
    vector y = project_into_plane(z, up);
    if (normalize_vector(&y) == 0) return false;
    vector x = cross_product(y, z);
    matrix m;
    make_identity_matrix(m);
    m[0][0] = x.x, m[0][1] = x.y, m[0][2] = x.z;
    m[1][0] = y.x, m[1][1] = y.y, m[1][2] = y.z;
    m[2][0] = z.x, m[2][1] = z.y, m[2][2] = z.z;
    *q = make_quaternion_from_matrix(m);
    return true;
}

} // namespace

void set_view_mode(s_player* player, int mode)
{
    // A change of mode clears view_initialised, so the next update snaps to its target instead of
    // lagging.
    if (mode != player->view.view_mode) player->view.view_initialised = false;
    player->view.view_mode = mode;
    print_debug(DEBUG_VIEW, "View mode: %d", mode);
}

int get_view_mode(const s_player* player) { return player->view.view_mode; }

void s_player_update_view(s_player* player, float dt)
{
    // Outside racing mode dt is 0, so the smoothed modes keep the camera's last offset from the
    // racer.
    update_view(player, player->mode == player_mode::racing ? dt : 0.0f);
}

point interpolate_view_pos(point p1, point p2, float max_angle, point c1, point c2, float dist, float dt, float tau,
                           float tau_dist)
{
    vector u1 = subtract_points(c1, p1);
    float l1 = normalize_vector(&u1);
    vector u2 = subtract_points(c2, p2);
    float l2 = normalize_vector(&u2);
    // A camera at its racer has no direction: take the other one, or stay put.
    if (l1 == 0 && l2 == 0) return c2;
    if (l1 == 0) u1 = u2;
    if (l2 == 0) u2 = u1;

    // Blends the rotations taking up to the old and the new offset directions; tau 0 jumps
    // straight to the new direction.
    quaternion q = interpolate_quaternions(make_rotation_quaternion(k_up, u1), make_rotation_quaternion(k_up, u2),
                                           tau > 0 ? lag_factor(dt, tau) : 1.0f);
    if (normalize_quaternion(&q) == 0) q = make_rotation_quaternion(k_up, u2);
    vector u = rotate_vector(q, k_up);

    // Example: an offset straight up has elevation 90 and a horizontal one 0. Anything above
    // max_angle is tilted back down by the excess.
    float elevation = 90 - float(std::acos(std::clamp(dot_product(u, k_up), -1.0f, 1.0f)) / ZV_DEG_TO_RAD);
    if (elevation > max_angle) {
        vector axis = cross_product(k_up, u);
        // Straight up has no "behind": lean back towards +z.
        if (normalize_vector(&axis) == 0) axis = {1, 0, 0};
        u = rotate_vector(make_rotation_about_vector_quaternion(axis, elevation - max_angle), u);
    }

    float d = dist;
    if (tau_dist > 1e-6f) {
        float k = lag_factor(dt, tau_dist);
        // Blends the wanted distance with the previous one. Example: k 0.3, dist 4 and l1 2 give
        // 2.6; the result is capped at 4 m in any case.
        d = k * dist + (1 - k) * (l1 > 0 ? l1 : dist);
    }
    d = std::min(d, k_offset_distance);
    return move_point(p2, scale_vector(d, u));
}

void interpolate_view_frame(vector up1, vector dir1, vector up2, vector dir2, float dt, float tau, vector* up,
                            vector* dir)
{
    quaternion q1, q2;
    bool ok1 = frame_quaternion(up1, dir1, &q1), ok2 = frame_quaternion(up2, dir2, &q2);
    // When neither frame is valid, the first one is returned unchanged.
    if (!ok1 && !ok2) {
        *up = up1;
        *dir = dir1;
        return;
    }
    if (!ok1) q1 = q2;
    if (!ok2) q2 = q1;
    quaternion q = interpolate_quaternions(q1, q2, lag_factor(dt, tau));
    if (normalize_quaternion(&q) == 0) q = q2;
    matrix m;
    make_matrix_from_quaternion(m, q);
    *up = {float(m[1][0]), float(m[1][1]), float(m[1][2])};
    *dir = {float(-m[2][0]), float(-m[2][1]), float(-m[2][2])};
}

void adjust_camera_for_collisions(const s_player* player, point* pos)
{
    point p = player->position;
    p.y += player->sgnode_y_correction;
    vector d = subtract_points(*pos, p);
    float length = normalize_vector(&d);
    if (length == 0 || !g_game.octree) return;
    // The ray starts at the racer's drawn height and reaches 0.5 m past the camera. On a hit, the
    // camera goes 0.5 m short of it but no nearer than 1 m. Example: length 4 and t 0.5 give 2.25
    // - 0.5 = 1.75 m.
    const float reach = length + 0.5f;
    ray segment{p, scale_vector(reach, d)};
    float t = 1;
    if (!s_octree_node_camera_collide(g_game.octree, segment, &t)) return;
    float distance = std::max(t * reach - 0.5f, 1.0f);
    *pos = move_point(p, scale_vector(distance, d));
}

void update_view(s_player* player, float dt)
{
    player_view& view = player->view;
    const point racer = player->position;
    if (!finite(racer)) return;  // keep the last valid view

    s_heightmap* hm = physics_get_surface();
    const float speed = std::sqrt(dot_product(player->velocity, player->velocity));
    // Example: at 3 m/s, f = 0.4 and tau = 0.15; at 4.5 m/s or more, tau = 0.06; at 2 m/s or less,
    // tau = 6e4 and the camera barely follows.
    const float f = std::clamp((speed - 2) * 0.4f, 1e-6f, 1.0f);
    const float tau = 0.06f / f;
    const double a = ((hm ? s_heightmap_get_angle(hm) : 0.0f) + k_offset_extra_angle) * ZV_DEG_TO_RAD;
    // The offset is 4 m at the slope angle plus 10 degrees, on +z. Example: a 20 degree slope
    // gives (0, 2, 3.46).
    vector offset = scale_vector(k_offset_distance, {0, float(std::sin(a)), float(std::cos(a))});

    point pos;
    vector dir, up = k_up;
    switch (view.view_mode) {
    case 0:
    case 1: {
        const bool follow = view.view_mode == 1;
        vector h{player->velocity.x, 0, player->velocity.z};
        // Standing still there is no heading to turn "behind" towards.
        if (finite(h) && normalize_vector(&h) > 0)
            offset = rotate_vector(make_rotation_quaternion({0, 0, -1}, h), offset);
        point target = raise_above_terrain(move_point(racer, offset), k_min_height);
        if (!view.view_initialised) {
            view.view_pos = target;
            if (follow) view.view_plyr_pos = racer;
        }
        // Follow mode measures from the racer's previous position, so the camera trails; behind
        // mode uses the current one for both.
        const point previous = follow ? view.view_plyr_pos : racer;
        // The second pass blends again from the stored camera towards the first pass's result,
        // which shortens the step further.
        for (int pass = 0; pass < 2; ++pass)
            target = interpolate_view_pos(previous, racer, k_max_elevation, view.view_pos, target, k_offset_distance,
                                          dt, tau, k_distance_tau);
        target = raise_above_terrain(target, k_min_height_after_lag);

        vector d = subtract_points(target, racer);
        vector axis = cross_product(k_up, d);
        if (normalize_vector(&axis) == 0) return;  // camera straight above or at the racer
        vector dir_target = look_direction(d, axis);
        if (!view.view_initialised) {
            view.view_up = k_up;
            view.view_dir = dir_target;
        }
        vector up_out = k_up, dir_out = dir_target;
        // The second pass likewise blends from the stored frame towards the first pass's output.
        for (int pass = 0; pass < 2; ++pass)
            interpolate_view_frame(view.view_up, view.view_dir, k_up, dir_out, dt, k_frame_tau, &up_out, &dir_out);
        pos = target;
        up = up_out;
        dir = dir_out;
        break;
    }
    case 2:
        // No smoothing here, and the offset is not turned by the heading, so it always stays on
        // the +z side.
        pos = raise_above_terrain(move_point(racer, offset), k_min_height);
        dir = look_direction(subtract_points(pos, racer), {1, 0, 0});
        break;
    default:  // finished: the camera stays and watches
        pos = raise_above_terrain(view.view_pos, k_min_height);
        dir = look_direction(subtract_points(pos, racer), {1, 0, 0});
        break;
    }

    adjust_camera_for_collisions(player, &pos);
    // The racer at the camera, or a direction along up, has no frame: keep the last one.
    vector z = dir;
    if (!finite(pos) || !finite(dir) || !finite(up) || normalize_vector(&z) == 0) return;
    const vector side = cross_product(up, z), to_racer = subtract_points(pos, racer);
    // An up nearly parallel to the view direction, or a camera within 1e-5 m of the racer, keeps
    // the last view.
    if (dot_product(side, side) < 1e-12f || dot_product(to_racer, to_racer) < 1e-10f) return;
    view.view_pos = pos;
    view.view_dir = dir;
    view.view_up = up;
    // The stored racer position is the "previous" position that follow mode uses next frame.
    view.view_plyr_pos = racer;
    view.view_initialised = true;
}

void calculate_view_matrix(player_view& view)
{
    // inv holds the camera's axes and position (camera to world). view_mat is its transposed
    // rotation, with the translation -axis·position. Row 3 holds the translation, as glLoadMatrixd
    // reads it column-major.
    vector z = scale_vector(-1, view.view_dir);
    normalize_vector(&z);
    vector x = cross_product(view.view_up, z);
    normalize_vector(&x);
    vector y = cross_product(z, x);
    normalize_vector(&y);
    const point p = view.view_pos;
    matrix& inv = view.inv_view_mat;
    make_identity_matrix(inv);
    inv[0][0] = x.x, inv[0][1] = x.y, inv[0][2] = x.z;
    inv[1][0] = y.x, inv[1][1] = y.y, inv[1][2] = y.z;
    inv[2][0] = z.x, inv[2][1] = z.y, inv[2][2] = z.z;
    inv[3][0] = p.x, inv[3][1] = p.y, inv[3][2] = p.z;
    matrix& m = view.view_mat;
    transpose_matrix(m, inv);
    m[0][3] = m[1][3] = m[2][3] = 0;
    const vector pv{p.x, p.y, p.z};
    m[3][0] = -double(dot_product(x, pv));
    m[3][1] = -double(dot_product(y, pv));
    m[3][2] = -double(dot_product(z, pv));
    m[3][3] = 1;
}

void setup_view_matrix(player_view& view)
{
    calculate_view_matrix(view);
    glLoadMatrixd(view.view_mat.data());
    set_scene_view({view.view_pos, view.view_mat, view.inv_view_mat});
}

void update_listener_for_view(int listener, const player_view& view)
{
    // Without a listener nothing is updated.
    if (g_game.listener) s_listener_update(g_game.listener, listener, view.inv_view_mat);
}
