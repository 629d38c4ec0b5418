// The terrain quadtree: view-dependent level of detail over the heightmap grid.
//
// The heightmap owns one tree (built at course load through
// s_heightmap_init_quadtree, deleted at course reset). Every frame the scene
// pass moves it to the eye (course_quadtree_update) and the course renderer
// has it emit triangles, terrain by terrain, into the heightmap's index
// buffers (course_quadtree_render). The triangles always use the heightmap's
// own grid vertices (index x + nx·z), so they index its vertex array directly;
// the tree only chooses which vertices take part, and always chooses a mesh
// without cracks or T-junctions.
//
// The tree keeps its own copy of the per-vertex terrain numbers (-1: none);
// numbers must be below COURSE_QUADTREE_MAX_TERRAINS, which course loading
// checks with course_quadtree_check_terrains. Grid coordinates: column x grows
// with world x, row z grows downhill while world z falls (scale_z < 0).
//
// Visibility comes from the view frustum's box test, the scene's
// clip_to_frustum hook (scene/hooks.h); without one every square counts as
// partly visible. Emission goes to a quad_triangle_sink, so the mesh can be
// inspected without OpenGL.
#pragma once

#include "scene/s_bounding_volume.h"
#include "math/alglib.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class s_heightmap;

// Terrain masks are 32 bits wide: terrain numbers must stay below this.
inline constexpr int COURSE_QUADTREE_MAX_TERRAINS = 32;

// Terrain drawing styles: 0 and 1 textured (1 is the lit pass), 2 and above flat.
enum course_draw_style_t : int {
    COURSE_DRAW_TEXTURED = 0,
    COURSE_DRAW_TEXTURED_LIT = 1,
    COURSE_DRAW_WIREFRAME = 2,
    COURSE_DRAW_PICKING = 3,
    COURSE_DRAW_CONTOURS = 4,
};

struct course_quadtree;
struct course_quadtree_deleter {
    void operator()(course_quadtree* tree) const;
};
using course_quadtree_ptr = std::unique_ptr<course_quadtree, course_quadtree_deleter>;

// Receives emitted triangles as grid vertex indices, counter-clockwise seen from above.
class quad_triangle_sink {
public:
    virtual ~quad_triangle_sink() = default;
    virtual void add_triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c, bool blended) = 0;
};

// Statistics of the last operations (for the debug output, tests and benchmarks).
struct course_quadtree_stats {
    int squares = 0;  // live squares
    float max_error = 0;
};

// Checks that every terrain number fits a mask; false with a message naming the first that does not.
bool course_quadtree_check_terrains(const std::vector<int>& terrain_numbers, std::string* message);

// Builds the tree (static cull at 25 and 10 warm-up updates at start when build is set);
// null when the grid is smaller than 2×2 or the terrain grid does not match it.
course_quadtree_ptr course_quadtree_init(const std::vector<float>& elevations, const std::vector<int>& terrain_numbers,
                                         int num_terrain_types, int nx, int nz, double scale_x, double scale_z,
                                         point start, int detail_level, bool build);
// Deletes the whole tree (the pointer becomes null).
void course_quadtree_reset(course_quadtree_ptr& tree);
// Re-triangulates for the eye at (x, y, z) in world units with the detail level.
void course_quadtree_update(course_quadtree* tree, float eye_x, float eye_y, float eye_z, int detail_level);
// Draws the terrain in a style through the heightmap's buffers (needs a GL context).
void course_quadtree_render(course_quadtree* tree, s_heightmap* hm, int style);
// Emits the triangles of terrain number t (t < 0: those with three different terrains).
void course_quadtree_emit(course_quadtree* tree, int terrain, bool blending, quad_triangle_sink& sink);
// Emits every triangle of the current mesh once, unblended, with no terrain logic.
void course_quadtree_emit_flat(course_quadtree* tree, quad_triangle_sink& sink);
// Editing: sets the height of grid point (column, row).
void course_quadtree_set_height(course_quadtree* tree, int column, int row, float height);
// Editing: sets the terrain number of grid point (column, row).
void course_quadtree_set_terrain(course_quadtree* tree, int column, int row, int terrain);
// While on, error recomputation is skipped (squares stay dirty).
void course_quadtree_set_delay_recompute(bool on);
// Recomputes the errors once, even while recomputation is delayed.
void course_quadtree_force_recompute_error(course_quadtree* tree);
// Counts squares and reports the last maximum error.
course_quadtree_stats course_quadtree_get_stats(const course_quadtree* tree);
