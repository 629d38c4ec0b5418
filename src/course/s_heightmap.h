// The heightmap: the course surface.
//
// The course owns exactly one s_heightmap, its child ":course:heightmap". The
// course script sets its size properties, then calls load_elevation (a grey
// bitmap: elevations as deviations from the sloping course plane) and
// load_terrain (a colour bitmap of the same size, resolved through
// ":terrain_palette"). The course load then computes normals and the vertex
// array. Everything that needs the ground asks it: heights, normals, local
// planes and terrain weights at a world (x, z).
//
// World coordinates: x across the course from 0 to width, y up, z from 0 at the
// top down to -length. Grid vertex (column i, row j) lies at
// x = i/(nx-1)·width, z = -j/(nz-1)·length. Bitmaps: the picture's top row is
// grid row 0 and its left column the largest x (grid column nx-1).
//
// Elevations are baked at load time from angle, length, base_height_value and
// elev_scale: scripts set those before loading. The terrain grid holds
// uncounted terrain pointers (the course reset deletes terrains before it
// resets the heightmap). A grid is always at least 2×2 once loaded; queries on
// a heightmap without elevations answer 0 / straight up, and terrain queries
// without a terrain grid answer no terrain.
#pragma once

#include "course/quadtree.h"
#include "objsys/s_object.h"
#include "math/alglib.h"

#include <cstdint>
#include <string>
#include <vector>

class s_class;
class s_terrain;

// One terrain under a point and its share.
struct s_surface_weight {
    s_terrain* terrain = nullptr;
    float weight = 0;
};

class s_heightmap : public s_object {
public:
    void on_create() override;
    void on_destroy() override;

    std::vector<float> elevations;  // nz rows of nx, index j*nx + i
    float elev_scale = 1.0f;
    std::vector<vector> normals;
    float width = 50.0f;
    float length = 130.0f;
    float play_width = 50.0f;
    float play_length = 130.0f;
    float angle = 24.0f;
    int nx = -1;
    int nz = -1;
    std::vector<s_terrain*> terrain_types;  // uncounted; empty when not loaded
    int base_height_value = 127;
    bool height_cache_valid = false;
    float cache_x = 0, cache_z = 0, cache_height = 0;
    std::string elevation_file;  // absolute paths, for writing back
    std::string terrain_file;
    bool mirrored = false;       // the grids are flipped left–right (see s_heightmap_mirror)

    // Vertex array: per vertex position, normal and (without textured
    // transitions) an RGBA byte colour; stride 28 or 24 bytes.
    std::vector<std::uint8_t> vertex_array;
    int vertex_stride = 28;
    bool in_agp_memory = false;
    bool textured_transitions = false;
    std::vector<std::vector<std::uint32_t>> index_buffers;  // triangle emission (terrain drawing)
    std::uint8_t uniform_colour[4] = {255, 255, 255, 255};

    // Terrain drawing (s_heightmap_draw and the quadtree's passes).
    course_quadtree_ptr quadtree;              // null: no terrain is drawn
    std::uint32_t min_index = 0, max_index = 0;  // emitted since the last flush
    s_terrain* current_terrain = nullptr;
    bool have_triangles = false;
    std::uint8_t base_alpha = 255;
    std::string no_quadtree_reason;  // why the last init built no tree ("" when it did)
    bool no_quadtree_reported = false;
};

// ---- Queries ----
// Terrain height at world (x, z); points outside the grid use the border cell.
float s_heightmap_get_height(s_heightmap* hm, float x, float z);
// Unit surface normal at (x, z): the face normal inside a triangle, blending to
// the smooth vertex normals within 0.05 (barycentric) of its edges.
vector s_heightmap_get_normal(const s_heightmap* hm, float x, float z);
// The plane through the terrain point at (x, z) with the normal there.
plane s_heightmap_get_local_plane(s_heightmap* hm, float x, float z);
// Fills out with up to three (terrain, weight) pairs summing to 1; returns the count (0 without terrain data).
int s_heightmap_get_surface_type(const s_heightmap* hm, float x, float z, s_surface_weight out[3]);
// The terrain with the largest weight (ties to the later pair), or null.
s_terrain* s_heightmap_get_max_surface_type(const s_heightmap* hm, float x, float z);
void s_heightmap_get_dimensions(const s_heightmap* hm, float* width, float* length);
void s_heightmap_get_play_dimensions(const s_heightmap* hm, float* width, float* length);
void s_heightmap_get_divisions(const s_heightmap* hm, int* nx, int* nz);
float s_heightmap_get_angle(const s_heightmap* hm);
// The lowest representable elevation at distance d down the course.
float s_heightmap_get_base_height(const s_heightmap* hm, float d);
// The highest representable elevation at distance d down the course.
float s_heightmap_get_max_height(const s_heightmap* hm, float d);
// True when an elevation grid is loaded (the course surface exists).
bool s_heightmap_has_elevations(const s_heightmap* hm);
// Raw grids (empty when not loaded).
const std::vector<float>& s_heightmap_get_height_array(const s_heightmap* hm);
const std::vector<s_terrain*>& s_heightmap_get_terrain_data(const s_heightmap* hm);
const std::vector<vector>& s_heightmap_get_normals(const s_heightmap* hm);
const std::vector<std::uint8_t>& s_heightmap_get_gl_array(const s_heightmap* hm);
// The octree box the scene needs for this course size: centre and half size.
void s_heightmap_get_octree_bounds(const s_heightmap* hm, point* centre, float* half_size);

// ---- Loading and derived data ----
// Loads the elevation bitmap (path relative to the working directory); false with the script error set.
bool s_heightmap_load_elevation(s_heightmap* hm, const std::string& path);
// Loads the terrain bitmap; false with message set (and no terrain grid) on failure.
bool s_heightmap_load_terrain(s_heightmap* hm, const std::string& path, std::string* message);
void s_heightmap_calc_normals(s_heightmap* hm);
// Recomputes the normals of the vertex rectangle (clamped to the grid) and patches the vertex array.
void s_heightmap_update_normals(s_heightmap* hm, int i0, int j0, int i1, int j1);
void s_heightmap_init_gl_array(s_heightmap* hm);
// Flips every grid left–right (its own inverse) and rebuilds the vertex array.
void s_heightmap_mirror(s_heightmap* hm);
// Forgets the course: grids, file names, vertex array; properties to their defaults.
void s_heightmap_reset(s_heightmap* hm);
// The one-entry height cache is stale from now on.
void s_heightmap_invalidate_height_cache(s_heightmap* hm);

// ---- Terrain quadtree and drawing (terrain_draw.cpp) ----
// Builds the level-of-detail tree for a course with both bitmaps; otherwise
// builds none and records why (the first draw says it once).
void s_heightmap_init_quadtree(s_heightmap* hm, bool build, point start);
void s_heightmap_reset_quadtree(s_heightmap* hm);
// Checks that every terrain of the grid fits a terrain mask; false with a message otherwise.
bool s_heightmap_check_terrain_numbers(const s_heightmap* hm, std::string* message);
// Moves the level of detail to the eye (world coordinates), at the course_detail_level option.
void s_heightmap_update_quadtree(s_heightmap* hm, point eye);
// Binds the vertex array and lets the quadtree draw in style; returns the triangles drawn.
int s_heightmap_draw(s_heightmap* hm, int style);
// False when nothing mirrored below the terrain can show in the current view:
// no terrain with an environment map (drawn blended over the mirror image) has
// triangles in it, and every terrain texture is opaque. True when in doubt.
bool s_heightmap_view_can_show_reflections(s_heightmap* hm);
void s_heightmap_set_quadtree_delay_recompute(bool on);
void s_heightmap_force_quadtree_error_computation(s_heightmap* hm);
// Empties every index buffer and the emitted vertex range.
void s_heightmap_flush_triangles(s_heightmap* hm);
// Stores a triangle in the buffer its blending needs (see terrain_draw.cpp); false when it did not fit.
bool s_heightmap_add_triangle(s_heightmap* hm, std::uint32_t a, std::uint32_t b, std::uint32_t c, bool blended);
void s_heightmap_set_current_terrain(s_heightmap* hm, s_terrain* terrain);
// Readies the stored triangles for drawing (needs a GL context).
void s_heightmap_prep_triangles(s_heightmap* hm);
// Draws the stored triangles of the current terrain; returns their number (needs a GL context).
int s_heightmap_draw_triangles(s_heightmap* hm);
void s_heightmap_set_base_alpha(s_heightmap* hm, std::uint8_t alpha);
void s_heightmap_set_alphas_for_special_blend(s_heightmap* hm, std::uint8_t alpha);
void s_heightmap_set_uniform_triangle_colour(s_heightmap* hm, const std::uint8_t rgba[4]);
void s_heightmap_use_uniform_triangle_colour(s_heightmap* hm);
void s_heightmap_restore_normal_triangle_colours(s_heightmap* hm);

// ---- Editing ----
// Adds delta to a vertex elevation, clamped to what the bitmap can represent; outside the grid nothing.
void s_heightmap_adjust_elevation(s_heightmap* hm, int i, int j, float delta);
// Sets a vertex terrain; outside the grid a warning.
void s_heightmap_set_terrain(s_heightmap* hm, s_terrain* terrain, int i, int j);
float s_heightmap_get_elevation(const s_heightmap* hm, int i, int j);
float s_heightmap_get_elevation_relative_to_course_plane(const s_heightmap* hm, int i, int j);
// The grey value (unclamped) a vertex elevation corresponds to.
int s_heightmap_get_heightmap_val(const s_heightmap* hm, int i, int j);
// Writes the elevation bitmap back over elevation_file (un-mirrored); false with a warning on failure.
bool s_heightmap_write_heightmap(const s_heightmap* hm);
// Writes the terrain bitmap back over terrain_file (un-mirrored); false with a warning on failure.
bool s_heightmap_write_terrain_data(const s_heightmap* hm);

s_class* s_heightmap_get_class();
void s_heightmap_register_class();
