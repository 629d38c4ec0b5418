// Where a reset puts a racer, and the guard that resets a racer making no
// progress down the course (see s_player.h).
#include "physics/s_player.h"

#include "collision/s_collision_response.h"
#include "collision/s_octree_node.h"
#include "config/game_state.h"
#include "core/error_util.h"
#include "course/s_course.h"
#include "course/s_heightmap.h"
#include "objsys/s_object.h"
#include "physics/phys_sim.h"
#include "scene/s_bounding_volume.h"

namespace {

bool pushes_racers_back(s_sgnode* node)
{
    // Only nodes with a physics collision response can block a spot.
    for (s_object* response : s_sgnode_get_collision_response_list(node))
        if (dynamic_cast<s_collision_response_physics*>(response)) return true;
    return false;
}

bool in_the_race(const s_player* p)
{
    // Only unfinished, non-display racers that are racing or crashing count as in the race.
    return !p->finished && !p->is_display && (p->mode == player_mode::racing || p->mode == player_mode::crashing);
}

} // namespace

bool s_player_place_is_free(const s_player* p, point at)
{
    s_octree_node* tree = g_game.octree;
    const scene_hooks& env = scene_get_hooks();
    // With no octree or no collide hook, every place counts as free.
    if (!tree || !env.collidable_collide) return true;
    // The test sphere is raised by y_offset and has the racer's collision radius.
    sphere s{{at.x, at.y + p->y_offset, at.z}, p->collision_radius};
    // A one-off question (a reset, not every step): every filed node is asked, no response runs.
    for (const auto& [node, leaf] : tree->filed) {
        (void)leaf;
        s_object* collidable = s_sgnode_get_collidable_object(node);
        if (!collidable || !node->collisions_enabled || !pushes_racers_back(node)) continue;
        s_bounding_volume* bv = s_sgnode_get_collidable_bv(node);
        if (!bv || !s_bounding_volume_intersect_with_sphere(bv, s)) continue;
        sgnode_contact contact;
        if (env.collidable_collide(collidable, s, s_sgnode_get_world_matrix(node), &node->vertex_cache, &contact))
            return false;
    }
    return true;
}

bool s_player_reset_position(const s_player* p, point* at)
{
    // A reset point node comes first; then the course start at heightmap height; false when
    // neither exists.
    if (s_sgnode* node = s_player_find_reset_point(p)) {
        *at = s_sgnode_get_world_position(node);
        return true;
    }
    s_heightmap* hm = physics_get_surface();
    if (!hm || !g_game.course) return false;
    point2d start = s_course_get_start_pt(g_game.course);
    *at = {start.x, s_heightmap_get_height(hm, start.x, start.y), start.y};
    return true;
}

void s_player_mark_progress(s_player* p)
{
    p->progress_marked = true;
    p->progress_z = p->position.z;
    p->progress_time = g_game.game_time;
}

bool s_player_guard_progress(s_player* p)
{
    const float now = g_game.game_time;
    // A new race restarts the clock; a racer outside the race is not watched.
    if (!p->progress_marked || now < p->progress_time || !in_the_race(p)) {
        s_player_mark_progress(p);
        return false;
    }
    // Progress means z falling by more than PLAYER_PROGRESS_STEP since the mark: from a mark at
    // -100 with a step of 5, the racer must pass below -105.
    if (p->position.z < p->progress_z - PLAYER_PROGRESS_STEP) {
        s_player_mark_progress(p);
        return false;
    }
    // Before the timeout elapses, no reset happens.
    if (now - p->progress_time <= PLAYER_PROGRESS_TIMEOUT) return false;
    print_warning(10, "%s made no progress down the course for %.0f s at (%.1f, %.1f, %.1f); resetting it",
                  s_object_get_name(p), double(PLAYER_PROGRESS_TIMEOUT), double(p->position.x),
                  double(p->position.y), double(p->position.z));
    ++p->progress_resets;
    s_player_begin_jump_to_reset_point(p);
    // Re-marking makes the next reset wait a full timeout again.
    s_player_mark_progress(p);
    return true;
}
