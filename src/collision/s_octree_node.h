// The scene octree: a loose octree of the scene nodes that can be collided
// with, so racers' spheres and the camera's ray test a few cells instead of
// the whole scene graph. It takes no part in drawing.
//
// Cells are s_octree_node containers: the root is ":octree" (sized from the
// course), and each cell's children are cells named "node0" to "node7" by
// octant (x → 1, y → 2, z → 4, the bit set when the point lies below the
// cell's centre). Leaves list their scene nodes, newest first; a leaf above
// depth 7 splits when a sixth node arrives, and emptied cells are deleted
// upwards (never the root). Every cell keeps a lazily recomputed box around
// the collidable volumes below it; moves inside a leaf only grow boxes.
//
// Filed scene nodes are not referenced by the tree. The root follows them
// through their update and delete listener tables (the root is the listener
// object; it knows each node's leaf), so a node that moves is re-filed and a
// node that is deleted leaves its leaf at once. Cells are referenced by their
// parent cell only.
//
// Queries may run collision responses that delete or move nodes, the hit one
// included. During a query no cell is deleted (emptied cells are deleted when
// the outermost query ends) and each copied node is tested only if it is
// still filed in the leaf being walked, so nothing freed is ever read.
#pragma once

#include "objsys/s_container.h"
#include "scene/s_sgnode.h"

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

class s_class;
class s_player;

class s_octree_node : public s_container {
public:
    void on_create() override;
    void on_destroy() override;
    // Refused during a query, and while a node is filed in the cell's subtree.
    bool can_delete() override;
    bool is_serializable() override { return false; }
    // Only the root may be moved.
    bool is_moveable() override { return parent_cell == nullptr; }

    s_octree_node* parent_cell = nullptr;
    s_octree_node* root = nullptr;
    std::array<s_ref<s_octree_node>, 8> children{};
    int child_count = 0;
    int octant = -1;
    point middle{0, 0, 0};
    float half_size = 1;
    s_bounding_box* box = nullptr;  // owned, outside the named tree
    bool box_dirty = false;
    std::vector<s_sgnode*> nodes;   // oldest first: the list order (newest first) is the reverse
    std::uint32_t revision = 0;     // changes with every change of `nodes`
    bool leaf = true;
    int depth = 0;
    // Root only: the leaf of every node filed in this tree.
    std::unordered_map<s_sgnode*, s_octree_node*> filed;
};

// Counters of query work, for measurements.
struct octree_query_stats {
    long long cells_visited = 0;
    long long nodes_tested = 0;
};

// Files a scene node (normally in the root); a node already filed in this tree is filed again.
void s_octree_node_insert(s_octree_node* cell, s_sgnode* node);
// Takes the node out of whatever tree it is filed in; false when it is in none.
bool s_octree_node_remove(s_sgnode* node);
// Tests the sphere against every filed node whose cell box it meets, running
// the nodes' responses with the racer and the force evaluation's dt; returns
// the number of nodes hit.
int s_octree_node_collide(s_octree_node* cell, const sphere& s, s_player* player, float dt = 0);
// Tests the ray (pt to pt + vec) against the filed nodes; *distance (in units
// of vec) is lowered to the nearest hit. True when anything was hit.
bool s_octree_node_camera_collide(s_octree_node* cell, const ray& r, float* distance);
// The cell's box, recomputed when dirty.
s_bounding_box* s_octree_node_get_bounding_box(s_octree_node* cell);
// Marks the box dirty up to the first ancestor already marked.
void s_octree_node_set_bounding_box_dirty(s_octree_node* cell);
void s_octree_node_set_middle(s_octree_node* cell, point middle);
point s_octree_node_get_middle(const s_octree_node* cell);
void s_octree_node_set_half_size(s_octree_node* cell, float half_size);
float s_octree_node_get_half_size(const s_octree_node* cell);
// Deletes every empty cell below the root (course reset).
void s_octree_node_flush(s_octree_node* root);
// Listener callbacks registered on filed nodes (the listener is the root).
void s_octree_node_update_listener(s_object* listener, s_sgnode* node);
void s_octree_node_delete_listener(s_object* listener, s_sgnode* node);
// The work counters, accumulated since the last reset.
octree_query_stats& s_octree_node_stats();

s_class* s_octree_node_get_class();
void s_octree_node_register_class();
