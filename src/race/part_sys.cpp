/*
 * Simulates and draws the snow spray behind racers with a pooled particle system. Particles live
 * in fixed arrays grown on demand. Each one sits on either a free list or a live list threaded
 * through its next field. create moves particles from the free list to the live list. update ages
 * and moves them and returns the dead ones to the free list. draw_particles batches the live ones
 * into camera-facing quads. A Tcl command sets the shared colour that every particle is tinted
 * with.
 */
#include "race/part_sys.h"

#include "config/game_state.h"
#include "core/debug.h"
#include "core/error_util.h"
#include "course/s_course.h"
#include "course/s_heightmap.h"
#include "course/s_terrain.h"
#include "physics/s_player.h"
#include "platform/fps.h"
#include "render/scene_pass.h"
#include "scene/s_texture.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

constexpr float k_start_size = 0.06f;
constexpr float k_growth = 0.14f;
constexpr float k_max_delay = 0.2f;
constexpr float k_spread = 0.08f;
constexpr float k_velocity_spread = 0.8f;
constexpr float k_gravity = 9.81f;
constexpr float k_kill_depth = 3;

particle_system g_particles;
std::array<float, 4> g_colour{1, 1, 1, 1};

const char* const k_usage = "\nUsage: zib_particle_colour {r g b a}";

bool read_colour(Tcl_Interp* ip, Tcl_Obj* list, std::array<float, 4>* out)
{
    Tcl_Obj** items = nullptr;
    int n = 0;
    // Exactly four numbers are required. *out is written only when all four parse.
    if (Tcl_ListObjGetElements(ip, list, &n, &items) != TCL_OK || n != 4) return false;
    std::array<float, 4> c{};
    for (int i = 0; i < 4; ++i) {
        double v = 0;
        if (Tcl_GetDoubleFromObj(ip, items[i], &v) != TCL_OK) return false;
        c[size_t(i)] = float(v);
    }
    *out = c;
    return true;
}

int colour_command(ClientData, Tcl_Interp* ip, int objc, Tcl_Obj* const objv[])
{
    // The command works on a copy, so g_colour changes only when the whole call succeeds.
    std::array<float, 4> colour = g_colour;
    // A call with no arguments is an error.
    bool ok = objc >= 2;
    if (objc == 2) {
        ok = read_colour(ip, objv[1], &colour);
    } else if (objc > 2) {
        print_warning(30, "This format for zib_particle_colour is deprecated.  The new format is:\n"
                          "\tzib_particle_colour {r g b a}");
        for (int i = 1; ok && i < objc; ++i) {
            const char* word = Tcl_GetString(objv[i]);
            const bool sets = !std::strcmp(word, "-ambient_and_diffuse") || !std::strcmp(word, "-diffuse");
            const bool skips = !std::strcmp(word, "-specular") || !std::strcmp(word, "-shininess");
            if (!sets && !skips) {
                print_warning(20, "zib_particle_colour: unrecognized parameter `%s'", word);
                // Unknown words are warned about and skipped, and parsing goes on with the next
                // word.
                continue;
            }
            // An option's value must be there: never read past the last argument.
            if (i + 1 >= objc) {
                ok = false;
                break;
            }
            ++i;
            // The values of -specular and -shininess are consumed and ignored. When diffuse is
            // given more than once, the last one wins.
            if (sets) ok = read_colour(ip, objv[i], &colour);
        }
    }
    if (!ok) {
        print_warning(20, "error in call to zib_particle_colour");
        Tcl_SetObjResult(ip, Tcl_NewStringObj(k_usage, -1));
        return TCL_ERROR;
    }
    g_colour = colour;
    Tcl_ResetResult(ip);
    return TCL_OK;
}

s_heightmap* course_heightmap()
{
    // Null when there is no course or it has no surface. Both updating and spraying then go
    // without ground.
    return g_game.course && s_course_has_surface(g_game.course) ? s_course_get_heightmap(g_game.course) : nullptr;
}

// The view's right and up axes for billboards.
bool billboard_axes(vector* right, vector* up)
{
    const scene_view* view = get_scene_view();
    if (!view) return false;
    const matrix& m = view->inv_view_mat;
    *right = {float(m[0][0]), float(m[0][1]), float(m[0][2])};
    *up = {float(m[1][0]), float(m[1][1]), float(m[1][2])};
    return true;
}

} // namespace

bool particle_system::grow(int n)
{
    // Each pool holds at least k_min_pool particles. No new pool is made past k_max_pools pools or
    // k_max_particles in total.
    const int size = std::max(n, k_min_pool);
    if (int(pools_.size()) >= k_max_pools || allocated_ + size > k_max_particles) return false;
    pools_.push_back(std::make_unique<particle[]>(size_t(size)));
    particle* pool = pools_.back().get();
    for (int i = 0; i < size; ++i) {
        // The new particles are pushed onto the free list one by one.
        pool[i].next = free_head_;
        free_head_ = &pool[i];
    }
    allocated_ += size;
    free_count_ += size;
    return true;
}

void particle_system::create(point pos, vector vel, int count, unsigned tex_id, const random_source& random)
{
    if (count <= 0) return;
    // The pool grows by at least count, so after a successful grow the loop cannot run out. If
    // growing fails, none of the particles are emitted.
    if (free_count_ < count && !grow(count)) return;
    const float speed = std::sqrt(dot_product(vel, vel));
    for (int i = 0; i < count; ++i) {
        particle* p = free_head_;
        free_head_ = p->next;
        --free_count_;
        // Each particle gets jitter of up to ±0.04 in x and z. The spread of its velocity below
        // scales with the speed of vel, at up to ±0.4 times that speed per axis.
        p->pt = {pos.x + (random() - 0.5f) * k_spread, pos.y, pos.z + (random() - 0.5f) * k_spread};
        p->type = std::int16_t(random() * 3.999999f);
        p->tex_id = tex_id;
        p->cur_size = k_start_size;
        // A negative age delays the birth by up to 0.2 seconds. death, which is random in 0..1, is
        // the lifetime in seconds.
        p->age = -k_max_delay * random();
        p->death = random();
        p->alpha = 1;
        const float vx = (random() - 0.5f) * k_velocity_spread, vy = (random() - 0.5f) * k_velocity_spread,
                    vz = (random() - 0.5f) * k_velocity_spread;
        p->vel = {vel.x + speed * vx, vel.y + speed * vy, vel.z + speed * vz};
        p->next = live_head_;
        live_head_ = p;
        ++live_;
        ++generated_;
    }
}

void particle_system::update(float dt, const ground_source& ground)
{
    // link points at whichever pointer leads to p, so p can be unlinked without tracking the
    // previous node.
    particle** link = &live_head_;
    while (particle* p = *link) {
        p->age += dt;
        if (p->age >= 0) {
            p->pt = move_point(p->pt, scale_vector(dt, p->vel));
            // A particle more than 3 units below the ground dies in this same pass.
            if (ground && p->pt.y < ground(p->pt.x, p->pt.z) - k_kill_depth) p->age = p->death;
        }
        // The death check comes first: a particle born with death 0 never divides by it.
        if (p->age >= 0 && p->age >= p->death) {
            *link = p->next;
            p->next = free_head_;
            free_head_ = p;
            ++free_count_;
            --live_;
            continue;
        }
        if (p->age >= 0) {
            // Example: with death 0.5 and age 0.25, alpha is 0.5 and the size is 0.06 + 0.14 * 0.5
            // = 0.13.
            p->alpha = (p->death - p->age) / p->death;
            p->cur_size = k_start_size + k_growth * p->age / p->death;
            // Gravity is applied after the move, so it affects the next step.
            p->vel.y -= k_gravity * dt;
        }
        link = &p->next;
    }
}

void particle_system::clear()
{
    // The pools are kept, so later calls to create reuse these particles without allocating.
    while (particle* p = live_head_) {
        live_head_ = p->next;
        p->next = free_head_;
        free_head_ = p;
        ++free_count_;
    }
    live_ = 0;
}

void particle_system::release()
{
    // Freeing the pools leaves every list pointer dangling, so all of them are reset together.
    pools_.clear();
    free_head_ = live_head_ = nullptr;
    allocated_ = free_count_ = live_ = 0;
}

float spray_amount(float h, float speed, bool braking, float turn_towards_side)
{
    const float rate = std::min(0.025f * speed, 1.0f);
    // The rate saturates at speed 40. Example: h=0.01, speed 20, braking and no turn give 0.01 *
    // 0.5 * 2000 = 10 particles.
    return h * rate * (2000.0f * (braking ? 1.0f : 0.0f) + 2250.0f * std::max(turn_towards_side, 0.0f));
}

int spray_count(float amount, float random01)
{
    if (!(amount > 0)) return 0;
    // An amount below one becomes one particle with that probability, for example 0.3 gives a 30%
    // chance. Larger amounts are truncated and capped at the particle limit.
    if (amount < 1) return random01 < amount ? 1 : 0;
    return int(std::min(amount, float(particle_system::k_max_particles)));
}

std::array<float, 4> particle_texture_quarter(int type)
{
    // Only the low two bits are used. The array gives the quarter as (s0, t0, s1, t1).
    switch (type & 3) {
    case 0: return {0, 0, 0.5f, 0.5f};
    case 1: return {0.5f, 0, 1, 0.5f};
    case 2: return {0.5f, 0.5f, 1, 1};
    default: return {0, 0.5f, 0.5f, 1};
    }
}

particle_system& particles() { return g_particles; }

void update_particles(float dt)
{
    s_heightmap* hm = course_heightmap();
    particle_system::ground_source ground;
    if (hm) ground = [hm](float x, float z) { return s_heightmap_get_height(hm, x, z); };
    g_particles.update(dt, ground);
}

void draw_particles()
{
    vector right{1, 0, 0}, up{0, 1, 0};
    // Nothing is drawn when no view is available to supply the billboard axes.
    if (!g_particles.first() || !billboard_axes(&right, &up)) return;
    const vector normal = cross_product(right, up);
    unsigned bound = 0;
    int drawn = 0;
    bool open = false;
    for (const particle* p = g_particles.first(); p; p = p->next) {
        if (p->age < 0) continue;
        // A new quad batch starts only when the texture changes, so particles that share a texture
        // share one glBegin.
        if (p->tex_id != bound || !open) {
            if (open) glEnd();
            if (p->tex_id != bound) glBindTexture(GL_TEXTURE_2D, p->tex_id);
            bound = p->tex_id;
            glNormal3f(normal.x, normal.y, normal.z);
            glBegin(GL_QUADS);
            open = true;
        }
        // The shared colour's alpha fades with each particle's own alpha.
        glColor4f(g_colour[0], g_colour[1], g_colour[2], g_colour[3] * p->alpha);
        const std::array<float, 4> st = particle_texture_quarter(p->type);
        const vector hr = scale_vector(p->cur_size / 2, right), hu = scale_vector(p->cur_size / 2, up);
        const point corners[4] = {move_point(point_minus_vector(p->pt, hr), scale_vector(-1, hu)),
                                  move_point(move_point(p->pt, hr), scale_vector(-1, hu)),
                                  move_point(move_point(p->pt, hr), hu), move_point(point_minus_vector(p->pt, hr), hu)};
        const float tex[4][2] = {{st[0], st[1]}, {st[2], st[1]}, {st[2], st[3]}, {st[0], st[3]}};
        for (int k = 0; k < 4; ++k) {
            glTexCoord2f(tex[k][0], tex[k][1]);
            glVertex3f(corners[k].x, corners[k].y, corners[k].z);
        }
        ++drawn;
    }
    if (open) glEnd();
    // Each quad counts as two triangles.
    benchmark_incr_triangle_count(2 * drawn);
}

void clear_particles()
{
    g_particles.clear();
    print_debug(DEBUG_GAME_LOGIC, "num particles generated=%lld\n", g_particles.generated_count());
}

// Resets only the colour, not the particles.
void reset_particles() { g_colour = {1, 1, 1, 1}; }

std::array<float, 4> get_particle_colour() { return g_colour; }

void s_player_generate_particles(s_player* player, float h, float speed)
{
    s_heightmap* hm = course_heightmap();
    if (!hm || !player) return;
    const point pos = player->position;
    s_terrain* terrain = s_heightmap_get_max_surface_type(hm, pos.x, pos.z);
    auto* texture = terrain ? dynamic_cast<s_texture*>(s_terrain_get_particle_texture(terrain)) : nullptr;
    // Spray comes only from terrain with a particle texture, and only while the player is at or
    // below the ground height.
    if (!texture || pos.y >= s_heightmap_get_height(hm, pos.x, pos.z)) return;

    vector side = cross_product(player->direction, player->plane_nml);
    // If direction and normal are parallel, there is no side to spray from.
    if (normalize_vector(&side) == 0) return;
    const float half_width = player->character_width / 2;
    // Both values grow with speed and are capped: the angle at 80 degrees from speed 50, and the
    // spray speed at 2 from about 6.67.
    const float angle = std::min(1.6f * speed, 80.0f);
    const float spray_speed = std::min(0.3f * speed, 2.0f);
    vector axis = player->direction;
    if (normalize_vector(&axis) == 0) return;
    const unsigned tex = s_texture_get_binding(texture);
    // Side A (left of the direction of travel) sprays in left turns, side B in right turns.
    for (int s : {-1, 1}) {
        point at = move_point(pos, scale_vector(float(s) * half_width, side));
        // Each spray point is dropped onto the ground.
        at.y = s_heightmap_get_height(hm, at.x, at.z);
        // The turn counts for this side only when its sign matches s.
        const float amount = spray_amount(h, speed, player->braking, float(s) * player->turn_blend);
        const int count = spray_count(amount, frand());
        if (count == 0) continue;
        const vector vel = scale_vector(
            spray_speed, rotate_vector(make_rotation_about_vector_quaternion(axis, float(s) * angle), player->plane_nml));
        g_particles.create(at, vel, count, tex, frand);
    }
}

void register_particle_callbacks(Tcl_Interp* interp)
{
    Tcl_CreateObjCommand(interp, "zib_particle_colour", colour_command, nullptr, nullptr);
    // Both spellings call the same handler.
    Tcl_CreateObjCommand(interp, "zib_particle_color", colour_command, nullptr, nullptr);
}
