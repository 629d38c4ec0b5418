/*
 * Files scene-graph nodes into an octree of cells by world position and answers sphere collision
 * and camera ray queries against it. Inserting descends through octants and creates children on
 * demand; a leaf takes five nodes and splits on the sixth unless it lies deeper than the split
 * limit. The root maps each filed node to its leaf and listens to the node's updates and deletion,
 * so a moved node is refiled and a deleted one taken out. Cell bounding boxes are rebuilt lazily,
 * with dirtiness climbing to the root. Queries run under walk_guard: cells emptied meanwhile wait
 * until the outermost query ends or s_octree_node_flush runs.
 */
#include "collision/s_octree_node.h"

#include "collision/s_collision_response.h"
#include "core/error_util.h"
#include "objsys/s_class.h"
#include "objsys/s_script.h"

#include <algorithm>
#include <cstdio>

namespace {

s_class* g_class = nullptr;
// Bumped by the walks and exposed through s_octree_node_stats; nothing here resets it.
octree_query_stats g_stats;

// Queries in progress; while positive no cell is deleted.
int g_walk_depth = 0;
// Emptied cells waiting for the outermost query to end.
std::vector<s_octree_node*> g_pending;

// A leaf holding this many nodes splits when another arrives.
constexpr int k_leaf_capacity = 5;
// Leaves deeper than this take any number of nodes, so nodes sharing one position cannot split
// forever.
constexpr int k_max_split_depth = 6;

void process_pending();

// Built at the start of each query; the outermost one's destruction runs the deferred deletions.
struct walk_guard {
    walk_guard() { ++g_walk_depth; }
    ~walk_guard()
    {
        if (--g_walk_depth == 0) process_pending();
    }
    walk_guard(const walk_guard&) = delete;
    walk_guard& operator=(const walk_guard&) = delete;
};

// Bit 0 is set below the middle in x, bit 1 in y, bit 2 in z. Example: p (1,5,-2) against the
// origin gives 4.
int octant_of(point p, point m) { return (p.x < m.x ? 1 : 0) | (p.y < m.y ? 2 : 0) | (p.z < m.z ? 4 : 0); }

// Points on a face count as inside.
bool outside_cube(point p, const s_octree_node* cell)
{
    point m = cell->middle;
    float h = cell->half_size;
    return p.x > m.x + h || p.x < m.x - h || p.y > m.y + h || p.y < m.y - h || p.z > m.z + h || p.z < m.z - h;
}

// An inner cell counts as empty once it has no children.
bool is_empty(const s_octree_node* cell) { return cell->leaf ? cell->nodes.empty() : cell->child_count == 0; }

s_octree_node* create_child(s_octree_node* cell, int k)
{
    char name[16];
    std::snprintf(name, sizeof name, "node%d", k);
    auto* child = s_script_objnew_as<s_octree_node>(cell, name, g_class);
    if (!child) handle_error(1, "cannot create octree cell %s under %s", name, s_object_get_name(cell));
    float h = cell->half_size / 2;
    child->parent_cell = cell;
    child->root = cell->root;
    child->octant = k;
    child->depth = cell->depth + 1;
    child->half_size = h;
    // A set bit puts the child in the lower half on that axis. Example: parent middle at the
    // origin with half size 8 and octant 1 give middle (-4,4,4) and half size 4.
    child->middle = {cell->middle.x + ((k & 1) ? -h : h), cell->middle.y + ((k & 2) ? -h : h),
                     cell->middle.z + ((k & 4) ? -h : h)};
    // The parent's slot holds a reference; offer_empty and sweep release it before deleting the
    // child.
    cell->children[size_t(k)] = s_ref<s_octree_node>(child);
    ++cell->child_count;
    return child;
}

// Grows the leaf's box by the node's collidable volume; a grown box dirties the parent's.
void grow_box(s_octree_node* leaf, s_sgnode* node)
{
    s_bounding_volume* bv = s_sgnode_get_collidable_bv(node);
    // The leaf's own box grows in place and stays clean; only the parent, whose box unites its
    // children, is marked dirty when the box grew.
    if (bv && leaf->box->expand(bv) && leaf->parent_cell) s_octree_node_set_bounding_box_dirty(leaf->parent_cell);
}

void file_in_leaf(s_octree_node* leaf, s_sgnode* node)
{
    leaf->nodes.push_back(node);
    // Bumping revision makes a leaf test in progress recheck which copied nodes are still filed
    // here.
    ++leaf->revision;
    // operator[] overwrites any older entry, so the root maps each node to one leaf.
    leaf->root->filed[node] = leaf;
    s_sgnode_add_update_listener(node, leaf->root, s_octree_node_update_listener);
    s_sgnode_add_delete_listener(node, leaf->root, s_octree_node_delete_listener);
    grow_box(leaf, node);
}

// Takes the node out of the leaf's list (its listeners stay).
void take_out(s_octree_node* leaf, s_sgnode* node)
{
    // A node that is absent still bumps revision and loses the root's entry.
    auto it = std::find(leaf->nodes.begin(), leaf->nodes.end(), node);
    if (it != leaf->nodes.end()) leaf->nodes.erase(it);
    ++leaf->revision;
    leaf->root->filed.erase(node);
}

void remove_listeners(s_octree_node* root, s_sgnode* node)
{
    s_sgnode_remove_update_listener(node, root);
    s_sgnode_remove_delete_listener(node, root);
}

void insert_from(s_octree_node* cell, s_sgnode* node);

// The leaf becomes an inner cell; its nodes are filed again below it, oldest last.
void split(s_octree_node* cell)
{
    // The inner box becomes undefined and clean; each child's growth during refiling dirties it
    // and its ancestors.
    cell->leaf = false;
    cell->box->set_undef();
    cell->box_dirty = false;
    std::vector<s_sgnode*> old(cell->nodes.rbegin(), cell->nodes.rend());
    cell->nodes.clear();
    ++cell->revision;
    for (s_sgnode* n : old) cell->root->filed.erase(n);
    // Refiling passes through this now inner cell, so nodes crowding one octant can split a child
    // in turn.
    for (s_sgnode* n : old) insert_from(cell, n);
}

void insert_from(s_octree_node* cell, s_sgnode* node)
{
    point p = s_sgnode_get_world_position(node);
    for (;;) {
        if (!cell->leaf) {
            int k = octant_of(p, cell->middle);
            s_octree_node* child = cell->children[size_t(k)].get();
            cell = child ? child : create_child(cell, k);
            continue;
        }
        // Fewer than five nodes, or a depth past the limit, files here; otherwise the leaf splits
        // and the loop descends from it again.
        if (int(cell->nodes.size()) < k_leaf_capacity || cell->depth > k_max_split_depth) {
            file_in_leaf(cell, node);
            return;
        }
        split(cell);
    }
}

// Deletes an emptied cell and the ancestors it empties in turn (never the
// root); during a query the cell waits for its end. A cell someone else holds
// stays as an empty cell.
void offer_empty(s_octree_node* cell)
{
    // The root has no parent_cell, so the loop stops below it.
    while (cell && cell->parent_cell && is_empty(cell)) {
        // During a query the cell is queued once and left in place; process_pending offers it
        // again.
        if (g_walk_depth > 0) {
            if (std::find(g_pending.begin(), g_pending.end(), cell) == g_pending.end()) g_pending.push_back(cell);
            return;
        }
        s_octree_node* parent = cell->parent_cell;
        s_ref<s_octree_node>& slot = parent->children[size_t(cell->octant)];
        // The parent's reference is dropped first so can_delete weighs only other holders; if any
        // remain the slot is restored and the cell stays, empty.
        slot.reset();
        if (!s_object_can_delete(cell)) {
            slot = s_ref<s_octree_node>(cell);
            return;
        }
        // The slot no longer points at the cell, so on_destroy leaves child_count alone and it is
        // decremented here.
        s_script_objdel(cell);
        --parent->child_count;
        s_octree_node_set_bounding_box_dirty(parent);
        // Only a parent emptied by this deletion is offered next.
        cell = parent->child_count == 0 ? parent : nullptr;
    }
}

// After a node left the leaf: an emptied leaf is offered for deletion, else its box is recomputed.
void after_leaving(s_octree_node* leaf)
{
    // Expanding cannot shrink a box, so a leaf that keeps nodes, or an empty root leaf, is rebuilt
    // on its next read.
    if (leaf->parent_cell && is_empty(leaf)) offer_empty(leaf);
    else s_octree_node_set_bounding_box_dirty(leaf);
}

void process_pending()
{
    // Deleting a cell removes it from the list, so every entry left is alive.
    while (!g_pending.empty()) {
        // A queued cell refilled meanwhile is no longer empty, and offer_empty leaves it.
        s_octree_node* cell = g_pending.back();
        g_pending.pop_back();
        offer_empty(cell);
    }
}

bool still_filed(const s_octree_node* leaf, s_sgnode* node)
{
    // True only when the root still files the node in this very leaf; a node moved or removed
    // fails.
    auto it = leaf->root->filed.find(node);
    return it != leaf->root->filed.end() && it->second == leaf;
}

// The leaf's nodes in list order (newest first), copied: responses may change the list.
class node_copy {
public:
    explicit node_copy(const s_octree_node* leaf) : size_(leaf->nodes.size())
    {
        // Up to eight nodes fit the inline array; more use the vector, resized to fit.
        s_sgnode** out = size_ <= few_.size() ? few_.data() : (many_.resize(size_), many_.data());
        // Reversed so the newest node, at the back of the list, comes first.
        std::reverse_copy(leaf->nodes.begin(), leaf->nodes.end(), out);
        data_ = out;
    }
    s_sgnode* const* begin() const { return data_; }
    s_sgnode* const* end() const { return data_ + size_; }

private:
    std::array<s_sgnode*, 8> few_{};
    std::vector<s_sgnode*> many_;
    size_t size_;
    s_sgnode** data_ = nullptr;
};

bool box_meets_sphere(const s_bounding_box* b, const sphere& s)
{
    // An undefined box or a zero radius never meets. Example: box x range [0,2] and centre x 3
    // with radius 1 touch, since 3 - 1 <= 2.
    if (!b->is_defined() || s.radius == 0) return false;
    const point& c = s.centre;
    float r = s.radius;
    return c.x + r >= b->min.x && c.x - r <= b->max.x && c.y + r >= b->min.y && c.y - r <= b->max.y &&
           c.z + r >= b->min.z && c.z - r <= b->max.z;
}

// The cell's children, copied (no cell is deleted during a query).
std::array<s_octree_node*, 8> children_of(const s_octree_node* cell)
{
    // Children created during the query are not visited by the walk holding this copy.
    std::array<s_octree_node*, 8> kids{};
    for (size_t k = 0; k < 8; ++k) kids[k] = cell->children[k].get();
    return kids;
}

// Calls test(node) for the leaf's nodes in list order, skipping any that a
// response deleted or moved away meanwhile.
template <class Test>
void test_leaf_nodes(s_octree_node* leaf, Test test)
{
    node_copy copy(leaf);
    // While revision matches, every copied node is still here and the map lookup is skipped.
    std::uint32_t revision = leaf->revision;
    for (s_sgnode* node : copy) {
        if (leaf->revision != revision && !still_filed(leaf, node)) continue;
        ++g_stats.nodes_tested;
        test(node);
    }
}

int collide_walk(s_octree_node* cell, const sphere& s, s_player* player)
{
    ++g_stats.cells_visited;
    // A box that misses skips the whole subtree; a dirty box is rebuilt first.
    if (!box_meets_sphere(s_octree_node_get_bounding_box(cell), s)) return 0;
    int hits = 0;
    if (!cell->leaf) {
        for (s_octree_node* kid : children_of(cell))
            if (kid) hits += collide_walk(kid, s, player);
    } else {
        test_leaf_nodes(cell, [&](s_sgnode* node) { hits += s_sgnode_collide(node, s, player); });
    }
    return hits;
}

bool camera_walk(s_octree_node* cell, const ray& r, float* distance)
{
    ++g_stats.cells_visited;
    if (!s_octree_node_get_bounding_box(cell)->intersect_with_ray(r)) return false;
    bool hit = false;
    if (!cell->leaf) {
        for (s_octree_node* kid : children_of(cell))
            if (kid && camera_walk(kid, r, distance)) hit = true;
    } else {
        // The test comes before || so every node is tested and distance can still change after a
        // hit.
        test_leaf_nodes(cell, [&](s_sgnode* node) { hit = s_sgnode_camera_collide(node, r, distance) || hit; });
    }
    return hit;
}

// Deletes the empty cells below cell, bottom up.
void sweep(s_octree_node* cell)
{
    // Children are swept before being judged, so a chain of cells emptied from the bottom goes in
    // one call.
    for (size_t k = 0; k < 8; ++k) {
        s_octree_node* child = cell->children[k].get();
        if (!child) continue;
        sweep(child);
        if (!is_empty(child)) continue;
        cell->children[k].reset();
        // Same release and restore of the slot as in offer_empty; the starting cell itself is
        // never deleted here.
        if (!s_object_can_delete(child)) {
            cell->children[k] = s_ref<s_octree_node>(child);
            continue;
        }
        s_script_objdel(child);
        --cell->child_count;
        s_octree_node_set_bounding_box_dirty(cell);
    }
}

s_octree_node* root_listening_to(s_sgnode* node)
{
    // A delete listener with this file's callback marks a root holding the node; several roots may
    // listen to one node.
    for (const auto& entry : node->delete_listeners)
        if (entry.callback == s_octree_node_delete_listener) return static_cast<s_octree_node*>(entry.listener.get());
    return nullptr;
}

} // namespace

// ---- life cycle ------------------------------------------------------------------

void s_octree_node::on_create()
{
    s_container::on_create();
    // Every cell starts as its own root; create_child points children at the real one.
    root = this;
    locked = true;  // scripts do not create objects among the cells
    box = s_bounding_box_create();
}

void s_octree_node::on_destroy()
{
    // Leaving the pending queue keeps process_pending from reaching this cell after deletion.
    g_pending.erase(std::remove(g_pending.begin(), g_pending.end(), this), g_pending.end());
    if (root == this) {
        // A root stops listening to every node it filed.
        for (const auto& [node, leaf_cell] : filed) remove_listeners(this, node);
        filed.clear();
    } else {
        // Only nodes still in the root's map lose their listeners.
        for (s_sgnode* node : nodes)
            if (root->filed.erase(node)) remove_listeners(root, node);
        // child_count drops only if the parent still holds this cell; offer_empty and sweep clear
        // the slot first and count themselves.
        if (parent_cell && parent_cell->children[size_t(octant)].get() == this) {
            parent_cell->children[size_t(octant)].reset();
            --parent_cell->child_count;
        }
    }
    nodes.clear();
    for (auto& child : children) child.reset();
    child_count = 0;
    // The box is a separate script object and goes with the cell.
    if (box) s_script_objdel(box);
    box = nullptr;
    s_container::on_destroy();
}

bool s_octree_node::can_delete()
{
    // No cell is deleted during a query, and a leaf still holding nodes stays.
    if (g_walk_depth > 0 || (leaf && !nodes.empty())) return false;
    // The cell's own hold on its children must not keep it alive.
    for (auto& child : children)
        if (child) s_object_decr_ref_count(child.get());
    bool ok = s_container::can_delete();
    for (auto& child : children)
        if (child) s_object_incr_ref_count(child.get());
    return ok;
}

// ---- interface -------------------------------------------------------------------

void s_octree_node_insert(s_octree_node* cell, s_sgnode* node)
{
    if (!cell || !node) return;
    s_octree_node* root = cell->root;
    auto it = root->filed.find(node);
    // An already filed node is moved: it is refiled from cell before the old leaf is offered, so a
    // node landing back in the same leaf never leaves it briefly empty.
    if (it != root->filed.end()) {
        s_octree_node* old = it->second;
        take_out(old, node);
        insert_from(cell, node);
        after_leaving(old);
        return;
    }
    insert_from(cell, node);
}

bool s_octree_node_remove(s_sgnode* node)
{
    bool removed = false;
    // Listeners go first, so the next search finds another root or none and the loop ends; a root
    // not filing the node only loses its listeners.
    while (s_octree_node* root = root_listening_to(node)) {
        remove_listeners(root, node);
        auto it = root->filed.find(node);
        if (it == root->filed.end()) continue;
        s_octree_node* leaf = it->second;
        take_out(leaf, node);
        after_leaving(leaf);
        removed = true;
    }
    return removed;
}

int s_octree_node_collide(s_octree_node* cell, const sphere& s, s_player* player, float dt)
{
    if (!cell) return 0;
    // The guard is built first and destroyed last, so deferred deletions run after the previous
    // duration is restored.
    walk_guard guard;
    collision_dt_scope scope(dt);
    return collide_walk(cell, s, player);
}

bool s_octree_node_camera_collide(s_octree_node* cell, const ray& r, float* distance)
{
    if (!cell) return false;
    walk_guard guard;
    return camera_walk(cell, r, distance);
}

s_bounding_box* s_octree_node_get_bounding_box(s_octree_node* cell)
{
    if (!cell->box_dirty) return cell->box;
    cell->box->set_undef();
    if (!cell->leaf) {
        // An inner box unites its children's boxes, rebuilding each dirty child on the way.
        for (auto& child : cell->children)
            if (child) cell->box->expand(s_octree_node_get_bounding_box(child.get()));
    } else {
        for (auto it = cell->nodes.rbegin(); it != cell->nodes.rend(); ++it)
            if (s_bounding_volume* bv = s_sgnode_get_collidable_bv(*it)) cell->box->expand(bv);
    }
    cell->box_dirty = false;
    return cell->box;
}

void s_octree_node_set_bounding_box_dirty(s_octree_node* cell)
{
    // Stops at the first dirty cell: a dirty cell's ancestors are already dirty, since rebuilding
    // a cell rebuilds its dirty children first.
    for (s_octree_node* c = cell; c && !c->box_dirty; c = c->parent_cell) c->box_dirty = true;
}

// The setters change only the field; filed nodes are not refiled.
void s_octree_node_set_middle(s_octree_node* cell, point middle) { cell->middle = middle; }
point s_octree_node_get_middle(const s_octree_node* cell) { return cell->middle; }
void s_octree_node_set_half_size(s_octree_node* cell, float half_size) { cell->half_size = half_size; }
float s_octree_node_get_half_size(const s_octree_node* cell) { return cell->half_size; }

void s_octree_node_flush(s_octree_node* root)
{
    // Does nothing during a query; otherwise queued cells are offered, then the whole tree is
    // swept.
    if (!root || g_walk_depth > 0) return;
    process_pending();
    sweep(root);
}

void s_octree_node_update_listener(s_object* listener, s_sgnode* node)
{
    auto* root = static_cast<s_octree_node*>(listener);
    auto it = root->filed.find(node);
    if (it == root->filed.end()) return;
    s_octree_node* leaf = it->second;
    point p = s_sgnode_get_world_position(node);
    // Only a non-root leaf can be left; a node outside its leaf's cube is refiled from the root.
    if (leaf->parent_cell && outside_cube(p, leaf)) {
        take_out(leaf, node);
        insert_from(root, node);
        after_leaving(leaf);
        return;
    }
    // A node that stays may have a larger collidable volume; the box grows but never shrinks here.
    grow_box(leaf, node);
}

void s_octree_node_delete_listener(s_object* listener, s_sgnode* node)
{
    auto* root = static_cast<s_octree_node*>(listener);
    auto it = root->filed.find(node);
    if (it == root->filed.end()) return;
    s_octree_node* leaf = it->second;
    take_out(leaf, node);
    after_leaving(leaf);
}

octree_query_stats& s_octree_node_stats() { return g_stats; }

// ---- class -----------------------------------------------------------------------

namespace {
std::vector<float> vec3(point p) { return {p.x, p.y, p.z}; }
}

s_class* s_octree_node_get_class() { return g_class; }

void s_octree_node_register_class()
{
    using O = s_octree_node;
    g_class =
        s_class_def<O>("s_octree_node", "octree node", s_container_get_class())
            .property<s_type::object_list>("sgnodes", "scene graph nodes contained in this octree node", s_access::r,
                                           [](O& o) {
                                               // Reversed so scripts see the newest node first, the
                                               // order queries test them.
                                               return std::vector<s_object*>(o.nodes.rbegin(), o.nodes.rend());
                                           },
                                           nullptr)
            .property<s_type::boolean>("leaf", "is this node a leaf node?", s_access::r,
                                       [](O& o) { return o.leaf; }, nullptr)
            .property<s_type::scalar_list>("middle", "mid-point of node", s_access::r,
                                           [](O& o) { return vec3(o.middle); }, nullptr, 3)
            .property<s_type::scalar>("half_size", "half the length of a side of this node", s_access::r,
                                      [](O& o) { return o.half_size; }, nullptr)
            .property<s_type::integer>("depth", "depth of this node in the tree", s_access::r,
                                       [](O& o) { return o.depth; }, nullptr)
            .property<s_type::scalar_list>("aabb_min", "min point of axis-aligned bounding box", s_access::r,
                                           [](O& o) { return vec3(s_octree_node_get_bounding_box(&o)->min); },
                                           nullptr, 3)
            .property<s_type::scalar_list>("aabb_max", "max point of axis-aligned bounding box", s_access::r,
                                           [](O& o) { return vec3(s_octree_node_get_bounding_box(&o)->max); },
                                           nullptr, 3)
            .method("test_camera_collide", "Test camera ray intersect scene", "distance",
                    {{s_type::scalar_list, 3, "ray_start"}, {s_type::scalar_list, 3, "ray_dir"}},
                    [](O& o, s_cmd& cmd) {
                        const std::vector<float>& a = s_cmd_get_scalar_list(cmd, 0);
                        const std::vector<float>& b = s_cmd_get_scalar_list(cmd, 1);
                        ray r{{a[0], a[1], a[2]}, {b[0], b[1], b[2]}};
                        // distance goes in as 1 and is returned as the query leaves it.
                        float distance = 1;
                        s_octree_node_camera_collide(&o, r, &distance);
                        s_cmd_put_scalar(cmd, distance);
                        return true;
                    })
            .register_class();
}
