/*
 * Lays and draws each racer's track marks. s_player_add_track_mark samples the ground under the
 * racer with track_sample_for_player and hands the sample to the racer's track_ring, which g_rings
 * creates on first use; when no sample can be taken, the strip is broken instead. The ring turns
 * samples into head, middle and tail quads in a circular buffer. s_player_draw_track_marks draws
 * the kept quads oldest first with immediate-mode GL, joining runs of middle quads into quad
 * strips and fading older quads. clear_all_track_marks forgets every ring.
 */
#include "race/track_marks.h"

#include "config/game_config.h"
#include "config/game_state.h"
#include "course/s_course.h"
#include "course/s_heightmap.h"
#include "course/s_terrain.h"
#include "physics/s_player.h"
#include "platform/fps.h"
#include "render/scene_pass.h"
#include "scene/s_texture.h"

#include <GL/gl.h>

#include <cmath>
#include <map>
#include <memory>

namespace {

// Keyed by racer pointer; entries are removed only by clear_all_track_marks.
std::map<const s_player*, std::unique_ptr<track_ring>> g_rings;

point lifted(point p) { return {p.x, p.y + track_ring::k_lift, p.z}; }

// Gives 0 for an object that is not a texture, which add treats as a terrain without marks.
unsigned texture_name(s_object* obj)
{
    auto* t = dynamic_cast<s_texture*>(obj);
    return t ? s_texture_get_binding(t) : 0;
}

track_ring& ring_of(const s_player* p)
{
    auto& ring = g_rings[p];
    if (!ring) ring = std::make_unique<track_ring>();
    return *ring;
}

void vertex(const track_quad& q, int k)
{
    glNormal3f(q.normals[size_t(k)].x, q.normals[size_t(k)].y, q.normals[size_t(k)].z);
    glTexCoord2f(q.tex[size_t(k)].x, q.tex[size_t(k)].y);
    glVertex3f(q.corners[size_t(k)].x, q.corners[size_t(k)].y, q.corners[size_t(k)].z);
}

void material_alpha(float alpha) { set_material(1, 1, 1, alpha, 0, 0, 0, 1, 1); }

} // namespace

void track_ring::add(const track_sample& s)
{
    const bool textured = s.textures[0] && s.textures[1] && s.textures[2];
    // The negated comparison also breaks the strip on a NaN width.
    if (!textured || !(s.track_width > 0)) {
        break_strip();
        return;
    }
    // A change of terrain type ends the strip, but this same sample may still start a new one
    // below if the other checks pass.
    if (active_ && s.terrain != terrain_) break_strip();
    if (!s.has_side || std::fabs(s.left.y - s.right.y) > k_max_slope) {
        break_strip();
        return;
    }
    const float c = s.comp_depth, d = s.height_above_snow;
    // The racer must be less than twice the compression depth above the ground plane; the negated
    // test also rejects NaN.
    if (!(d < 2 * c)) {
        break_strip();
        return;
    }
    // Example: c = 0.1 and d = 0.05 give (0.2 - 0.05) / 0.4 = 0.375; d = -0.2 gives 1, and
    // anything deeper is clamped to 1.
    const float alpha = std::min((2 * c - d) / (4 * c), 1.0f);
    if (!active_) {
        // A new strip: the head's start corners now, its end with the next mark.
        pending_ = {};
        pending_.kind = track_kind::head;
        pending_.corners[0] = lifted(s.left);
        pending_.corners[1] = lifted(s.right);
        pending_.normals[0] = s.left_normal;
        pending_.normals[1] = s.right_normal;
        pending_.tex[0] = {0, 0};
        pending_.tex[1] = {1, 0};
        pending_.alpha = alpha;
        pending_.textures = s.textures;
        head_pending_ = true;
        active_ = true;
        terrain_ = s.terrain;
        strip_start_ = count_;
        return;
    }
    track_quad q;
    // The first quad of a strip completes the pending head. Each later quad starts on the previous
    // quad's end edge and takes its texture coordinates, so the ribbon has no gaps.
    if (head_pending_) {
        q = pending_;
        head_pending_ = false;
    } else {
        const track_quad& prev = slot(count_ - 1);
        q.kind = track_kind::middle;
        q.corners[0] = prev.corners[2];
        q.corners[1] = prev.corners[3];
        q.normals[0] = prev.normals[2];
        q.normals[1] = prev.normals[3];
        q.tex[0] = prev.tex[2];
        q.tex[1] = prev.tex[3];
    }
    // Example: 10 m/s, dt 0.02 and width 0.7 give an advance of about 0.286, so the texture
    // repeats about every 3.5 marks.
    const float v = q.tex[0].y + s.advance;
    q.corners[2] = lifted(s.left);
    q.corners[3] = lifted(s.right);
    q.normals[2] = s.left_normal;
    q.normals[3] = s.right_normal;
    q.tex[2] = {0, v};
    q.tex[3] = {1, v};
    q.alpha = alpha;
    q.textures = s.textures;
    // slot wraps modulo k_capacity, so the 201st quad overwrites the oldest while count_ keeps
    // growing.
    slot(count_) = q;
    ++count_;
}

void track_ring::break_strip()
{
    if (!active_) return;
    active_ = false;
    terrain_ = nullptr;
    // A head still waiting for its end has no length: it is dropped.
    head_pending_ = false;
    // The strip has no completed quad (its head was just dropped), so there is nothing to make a
    // tail of.
    if (count_ <= strip_start_) return;
    track_quad& last = slot(count_ - 1);
    last.kind = track_kind::tail;
    // The tail shows the whole tail texture once, from v 0 to 1, whatever v the strip had reached.
    last.tex = {point2d{0, 0}, point2d{1, 0}, point2d{0, 1}, point2d{1, 1}};
    // The quad before the tail ends on a whole repeat of the texture, where the tail begins.
    if (count_ - 1 > strip_start_) {
        track_quad& before = slot(count_ - 2);
        // Example: v running from 2.3 to 2.8 ends at max(3, 3) = 3; a quad at 2.0 to 2.0 ends at
        // max(2, 3) = 3.
        const float end_v = std::max(std::ceil(before.tex[2].y), std::floor(before.tex[0].y) + 1);
        before.tex[2].y = before.tex[3].y = end_v;
    }
}

std::vector<const track_quad*> track_ring::recent() const
{
    std::vector<const track_quad*> out;
    // Example: with count_ = 250, i runs from 50 to 249, which reads slots 50 to 199 and then 0 to
    // 49, oldest first.
    const int n = std::min(count_, k_capacity);
    out.reserve(size_t(n));
    for (int i = count_ - n; i < count_; ++i) out.push_back(&quads_[size_t(i % k_capacity)]);
    return out;
}

// The newest of n quads always gets 1. With a full ring (n = 200) the oldest gets 1/199; with n =
// 10 the oldest still gets 190/199, about 0.95.
float track_ring::fade(int i, int n) { return float(k_capacity - n + i) / float(k_capacity - 1); }

bool track_sample_for_player(const s_player* p, float dt, track_sample* out)
{
    // A false answer makes s_player_add_track_mark break the strip.
    if (!g_game.course || !s_course_has_surface(g_game.course)) return false;
    s_heightmap* hm = s_course_get_heightmap(g_game.course);
    if (!hm) return false;
    track_sample s;
    const point pos = p->position;
    s_terrain* terrain = s_heightmap_get_max_surface_type(hm, pos.x, pos.z);
    s.terrain = terrain;
    // Without a terrain the textures stay 0, so add breaks the strip.
    if (terrain) {
        s.textures = {texture_name(s_terrain_get_track_head_texture(terrain)),
                      texture_name(s_terrain_get_track_mark_texture(terrain)),
                      texture_name(s_terrain_get_track_tail_texture(terrain))};
        s.comp_depth = s_terrain_get_comp_depth(terrain);
    }
    s.track_width = p->track_width;
    // The horizontal side axis is degenerate when the racer's direction is vertical or zero, and
    // add then breaks the strip.
    vector side = cross_product(vector{0, 1, 0}, p->direction);
    s.has_side = normalize_vector(&side) > 0 && std::isfinite(side.x);
    const float half = p->track_width / 2;
    s.left = move_point(pos, scale_vector(-half, side));
    s.right = move_point(pos, scale_vector(half, side));
    // The edges sit on the ground on either side, so add's slope test compares the terrain heights
    // across the track.
    s.left.y = s_heightmap_get_height(hm, s.left.x, s.left.z);
    s.right.y = s_heightmap_get_height(hm, s.right.x, s.right.z);
    s.left_normal = s_heightmap_get_normal(hm, s.left.x, s.left.z);
    s.right_normal = s_heightmap_get_normal(hm, s.right.x, s.right.z);
    const plane ground = s_heightmap_get_local_plane(hm, pos.x, pos.z);
    // The plane equation evaluated at the racer's position; add compares this value with the
    // compression depth.
    s.height_above_snow = ground.nx * pos.x + ground.ny * pos.y + ground.nz * pos.z + ground.d;
    s.advance = p->track_width > 0 ? std::sqrt(dot_product(p->velocity, p->velocity)) * dt / p->track_width : 0;
    *out = s;
    return true;
}

void s_player_add_track_mark(s_player* player)
{
    if (!player || !getparam_track_marks()) return;
    track_sample s;
    track_ring& ring = ring_of(player);
    // The frame time comes from g_game.time_step.
    if (!track_sample_for_player(player, g_game.time_step, &s)) {
        ring.break_strip();
        return;
    }
    ring.add(s);
}

void s_player_break_track_marks(s_player* player)
{
    auto it = g_rings.find(player);
    if (it != g_rings.end()) it->second->break_strip();
}

void s_player_draw_track_marks(s_player* player)
{
    if (!getparam_track_marks()) return;
    auto it = g_rings.find(player);
    if (it == g_rings.end()) return;
    const std::vector<const track_quad*> quads = it->second->recent();
    const int n = int(quads.size());
    // Holds the last texture bound here, so that repeated binds of the same texture are skipped.
    unsigned bound = 0;
    bool strip_open = false;
    auto bind = [&bound](unsigned tex) {
        if (tex != bound) glBindTexture(GL_TEXTURE_2D, tex);
        bound = tex;
    };
    for (int i = 0; i < n; ++i) {
        const track_quad& q = *quads[size_t(i)];
        const float alpha = q.alpha * track_ring::fade(i, n);
        if (q.kind == track_kind::middle) {
            // Consecutive middle quads share their edges: one quad strip.
            const bool continues = strip_open && bound == q.textures[1];
            if (!continues) {
                if (strip_open) glEnd();
                bind(q.textures[1]);
                glBegin(GL_QUAD_STRIP);
                strip_open = true;
                // The material is set for each edge, so every quad carries its own fade.
                material_alpha(alpha);
                vertex(q, 0);
                vertex(q, 1);
            }
            material_alpha(alpha);
            vertex(q, 2);
            vertex(q, 3);
            benchmark_incr_triangle_count(2);
            continue;
        }
        if (strip_open) {
            glEnd();
            strip_open = false;
        }
        // Head and tail quads are drawn singly with their own texture. The corner order 0, 1, 3, 2
        // goes around the quad, because the corners are stored start-left, start-right, end-left,
        // end-right.
        bind(q.textures[q.kind == track_kind::head ? 0 : 2]);
        material_alpha(alpha);
        glBegin(GL_QUADS);
        vertex(q, 0);
        vertex(q, 1);
        vertex(q, 3);
        vertex(q, 2);
        glEnd();
        benchmark_incr_triangle_count(2);
    }
    if (strip_open) glEnd();
}

void clear_all_track_marks() { g_rings.clear(); }
