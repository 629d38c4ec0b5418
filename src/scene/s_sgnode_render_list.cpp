// The per-frame render list: one walk over the scene graph with hierarchical
// view-frustum culling, filling a caller-owned array without allocating.
#include "scene/s_sgnode.h"

#include "core/error_util.h"
#include "config/game_state.h"
#include "platform/game_mode.h"
#include "config/game_config.h"

#include <algorithm>

namespace {

// One walk's fixed inputs and its output array.
struct list_walk {
    // Caller-owned output array of capacity slots; count is the next free slot and the final
    // result.
    render_data* list;
    int capacity;
    int count = 0;
    vector light_dir;
    // render_request bits, tested by the editor and shadow steps.
    unsigned request;
    // editor and shadows decide whether those steps run at all for this walk.
    bool editor;
    bool shadows;
    bool have_eye;
    point eye;
};

// The cull states a node hands to its children; 0 means known to be inside.
struct cull_states {
    // Each value is a frustum_clip as int; a nonzero value makes the node test its own volume
    // again.
    int drawable;
    int collidable;
    int shadow;
};

constexpr int OUTSIDE = static_cast<int>(frustum_clip::outside);

// Process-wide and never reset, so the overflow warning prints at most once per run.
bool warned_overflow = false;

int test_volume(const s_bounding_volume* bv) { return static_cast<int>(bv->intersect_with_view_frustum()); }

bool eye_in_box(const point& e, const s_bounding_box* box)
{
    // Inclusive on every face, so an eye exactly on the box surface counts as inside.
    return e.x >= box->min.x && e.x <= box->max.x && e.y >= box->min.y && e.y <= box->max.y && e.z >= box->min.z &&
           e.z <= box->max.z;
}

// The node's record, appended on first need (a node lists at most once).
render_data& record_for(list_walk& w, s_sgnode* node, int& index)
{
    // Index -1 means no record yet; the three steps share one index, so a node gets a single
    // record whose flags accumulate. The caller guarantees count < capacity before a node is
    // visited.
    if (index < 0) {
        index = w.count++;
        // The two members after the uid start at zero.
        w.list[index] = {node, s_sgnode_get_drawable_uid(node), 0, 0};
    }
    return w.list[index];
}

bool drawable_step(list_walk& w, s_sgnode* node, bool& reflect, cull_states& cull, int& index)
{
    // Skipped when an ancestor already proved its whole subtree inside.
    if (cull.drawable != 0) cull.drawable = test_volume(s_sgnode_get_drawable_bv(node));
    // Returning false only says this step gives no reason to visit the children; the other steps
    // may still do so.
    if (cull.drawable == OUTSIDE) return false;
    // Children are trusted to lie inside without their own tests.
    if (!node->check_child_visibility) cull.drawable = 0;
    if (node->draw_drawable && s_sgnode_has_hook(node, sgnode_hook::draw_drawable) &&
        s_sgnode_get_drawable_uid(node) != 0) {
        render_data& rec = record_for(w, node, index);
        rec.flags |= render_flag::draw_drawable;
        // reflect is passed down by value, so once a node draws a reflection every drawn
        // descendant does too.
        if (reflect || node->draw_reflection) {
            rec.flags |= render_flag::draw_reflection;
            reflect = true;
        }
        if (s_sgnode_is_transparent(node)) rec.flags |= render_flag::transparent;
    }
    return true;
}

bool editor_step(list_walk& w, s_sgnode* node, cull_states& cull, int& index)
{
    // Bounding-volume flags are only added to a record the drawable step already made.
    if (index >= 0) {
        render_data& rec = w.list[index];
        if (node->draw_drawable_bv || (w.request & render_request::show_drawable_bvs))
            rec.flags |= render_flag::draw_drawable_bv;
        if (node->draw_collidable_bv && s_sgnode_get_collidable_bv(node)) rec.flags |= render_flag::draw_collidable_bv;
    }
    bool wants = node->draw_collidable || (w.request & render_request::show_collidables);
    if (!wants || !s_sgnode_get_collidable_object(node)) return false;
    if (cull.collidable != 0) {
        s_bounding_volume* bv = s_sgnode_get_collidable_bv(node);
        // A node with no collidable volume is treated as outside.
        cull.collidable = bv ? test_volume(bv) : OUTSIDE;
    }
    if (cull.collidable != OUTSIDE && !node->check_child_visibility) cull.collidable = 0;
    record_for(w, node, index).flags |= render_flag::draw_collidable;
    return true;
}

bool shadow_step(list_walk& w, s_sgnode* node, cull_states& cull, int& index)
{
    s_bounding_box* box = s_sgnode_get_shadow_volume_bv(node, w.light_dir);
    if (cull.shadow != 0) cull.shadow = test_volume(box);
    if (cull.shadow == OUTSIDE) return false;
    if (!node->check_child_visibility) cull.shadow = 0;
    if (node->cast_shadow && s_sgnode_has_hook(node, sgnode_hook::draw_shadow_volume)) {
        render_data& rec = record_for(w, node, index);
        rec.flags |= render_flag::draw_shadow_volume;
        // Marks a shadow caster whose shadow volume box contains the eye, which needs the request
        // bit, a defined box and a known eye.
        if ((w.request & render_request::eye_in_shadow_test) && box->is_defined() && w.have_eye &&
            eye_in_box(w.eye, box))
            rec.flags |= render_flag::eye_in_shadow_volume;
    }
    return true;
}

void build_aux(list_walk& w, s_sgnode* node, bool reflect, cull_states cull)
{
    int index = -1;
    // The drawable step runs first because the editor step only adds flags to an existing record.
    bool visit = drawable_step(w, node, reflect, cull, index);
    if (w.editor) visit = editor_step(w, node, cull, index) || visit;
    if (w.shadows) visit = shadow_step(w, node, cull, index) || visit;
    if (!visit) return;
    for (s_sgnode* child : node->node_children) {
        // Checked before each child so record_for always has room. Every ancestor's loop makes the
        // same check at its next child, so the walk stops everywhere once the array is full.
        if (w.count >= w.capacity) {
            if (!warned_overflow) {
                warned_overflow = true;
                print_warning(10, "Exceeded size of render list.  Some objects will not be drawn");
            }
            return;
        }
        build_aux(w, child, reflect, cull);
    }
}

bool editor_is_active()
{
    // The hook is optional; when it is unset, the editor step never runs.
    const auto& active = scene_get_hooks().editor_active;
    return active && active();
}

int build(s_sgnode* root, render_data* list, int capacity, const vector& light_dir, unsigned request, int start)
{
    if (!root || capacity <= 0) return 0;
    list_walk w{list, capacity, 0, light_dir, request, editor_is_active(), getparam_draw_shadows(), false, {}};
    const scene_hooks& env = scene_get_hooks();
    if (env.eye_point) w.have_eye = env.eye_point(&w.eye);
    // Child cull states are copies, so siblings never see each other's results.
    build_aux(w, root, false, {start, start, start});
    return w.count;
}
}

int s_sgnode_build_render_list(s_sgnode* root, render_data* list, int capacity, const vector& light_dir,
                               unsigned request_flags)
{
    return build(root, list, capacity, light_dir, request_flags, static_cast<int>(frustum_clip::partly_inside));
}

int s_sgnode_build_render_list_no_cull(s_sgnode* root, render_data* list, int capacity, const vector& light_dir,
                                       unsigned request_flags)
{
    return build(root, list, capacity, light_dir, request_flags, static_cast<int>(frustum_clip::inside));
}

void s_sgnode_sort_render_list(render_data* list, int count)
{
    const scene_hooks& env = scene_get_hooks();
    point eye{0, 0, 0};
    bool have_eye = env.eye_point && env.eye_point(&eye);
    // sort_key becomes the squared distance to the eye, or 0 for every record when no eye point is
    // known.
    for (int i = 0; i < count; ++i) {
        // The world position: a nested node's local one says nothing about its distance.
        vector d = have_eye ? subtract_points(s_sgnode_get_world_position(list[i].node), eye) : vector{0, 0, 0};
        list[i].sort_key = dot_product(d, d);
    }
    std::sort(list, list + count, [](const render_data& a, const render_data& b) {
        bool at = a.flags & render_flag::transparent;
        bool bt = b.flags & render_flag::transparent;
        // Opaque records come before transparent ones.
        if (at != bt) return bt;
        // Transparent records go back to front, so one 9 units away draws before one 4 units away.
        if (at) return a.sort_key > b.sort_key;
        // Opaque records are grouped by drawable uid, then front to back within a uid.
        if (a.drawable_uid != b.drawable_uid) return a.drawable_uid < b.drawable_uid;
        return a.sort_key < b.sort_key;
    });
}
