/*
 * Builds an adaptive quadtree over a course height grid and keeps its level of detail fitted to
 * the eye. Each square stores its centre and four edge-midpoint heights with interpolation errors;
 * its corner heights, origin and level come from a quadcornerdata context rebuilt from the parent
 * on every walk down. course_quadtree_init adds the grid samples, optionally culls squares that
 * can never be needed, and runs warm-up updates; each update then enables edge vertices and
 * children that pass a distance-times-error test and disables those that no longer pass. Enabling
 * an edge vertex also enables its twin in the same-size neighbour, and per-square counts stop a
 * vertex being disabled while a child still needs it, which keeps shared edges crack-free.
 * Emission walks only enabled squares inside the frustum and hands each uncovered quadrant's
 * triangles, as grid indices, to a sink filtered by terrain.
 */
#include "course/quadtree.h"
#include "scene/hooks.h"

#include "core/debug.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cmath>

namespace {

// Stands in for the detail level during static culling: an edge or square whose error times 25
// stays below its size is dropped for good.
constexpr float k_static_cull_threshold = 25.0f;
// Within this distance (the same largest-axis measure vertex_test uses) a leaf's forced edge
// vertex is always on.
constexpr float k_vertex_force_distance = 40.0f;
// Nearer than this the error counts three times: error 0.1, detail 75, distance 15 gives 0.1*3*75
// = 22.5 > 15, so it passes; at 21 it gives 7.5 < 21 and fails.
constexpr float k_magnify_distance = 20.0f;
constexpr float k_magnify_factor = 3.0f;
// Updates course_quadtree_init runs from the start point before returning the tree.
constexpr int k_warmup_updates = 10;

// While set, recompute_error returns 0 and leaves squares dirty;
// course_quadtree_force_recompute_error lifts it for one pass.
bool g_delay_recompute = false;

enum class edge_loc { east, south };

struct quadsquare;

// The walk context of one square: built on the way down, never stored.
struct quadcornerdata {
    const quadcornerdata* parent = nullptr;
    quadsquare* square = nullptr;
    // Quadrant within the parent: 0 NE, 1 NW, 2 SW, 3 SE, with x growing east and z growing south,
    // as setup_corner_data's origins show.
    int child_index = 0;
    // A square spans 2 << level grid cells a side, so a level-0 square covers 2 cells with its
    // midpoints on grid points.
    int level = 0;
    int xorg = 0, zorg = 0;
    float y[4] = {0, 0, 0, 0};  // corners NE, NW, SW, SE
};

struct eye_t {
    // x and z are divided by the scales, so distance tests multiply them back per axis.
    double x, y, z;  // grid x, world y, grid z
};

} // namespace

// Everything the squares share; one per tree.
struct course_quadtree_ctx {
    double scale_x = 1, scale_z = -1;
    int nx = 0, nz = 0;
    // Row-major like elevations; course_quadtree_set_terrain writes into it after building.
    std::vector<int> terrain;  // per grid vertex, -1 none
    std::vector<float> elevations;
    int num_terrain_types = 0;
    float detail_threshold = 75;
    eye_t eye{};
    // Unchecked: callers keep x < nx and z < nz.
    int terrain_at(int x, int z) const { return terrain[size_t(z) * size_t(nx) + size_t(x)]; }
    // Clamps to the last row and column, because the root spans a power of two that can exceed the
    // grid.
    float sample(int x, int z) const
    {
        return elevations[size_t(std::min(z, nz - 1)) * size_t(nx) + size_t(std::min(x, nx - 1))];
    }
};

namespace {

struct quadsquare {
    std::array<std::unique_ptr<quadsquare>, 4> child;
    float vertex[5] = {0, 0, 0, 0, 0};  // centre, east, north, west, south
    // error[0] east edge, error[1] south edge, error[2 + i] child i's subtree; north and west
    // edges belong to the neighbours' east and south.
    float error[6] = {0, 0, 0, 0, 0, 0};
    // Height range of the square and its existing children, used by clip_square and box_test.
    float min_y = 0, max_y = 0;
    // Bits 0 to 3 are the east, north, west and south edge vertices; bits 4 to 7 are children 0 to
    // 3.
    std::uint8_t enabled_flags = 0;
    // Enabled children, in this square or a neighbour, that rely on this square's east or south
    // vertex; while nonzero update_aux keeps that vertex on.
    std::uint8_t sub_enabled_count[2] = {0, 0};  // east, south
    // Holds sampled heights; reset_tree and notify_child_disable keep a static square instead of
    // deleting it.
    bool is_static = false;
    bool dirty = false;
    bool force_east_vertex = false;
    bool force_south_vertex = false;
    // One bit per terrain seen at its 3x3 sample points or in any descendant; bits are only ever
    // added.
    std::uint32_t terrain_mask = 0;

    quadsquare(quadcornerdata* cd, const course_quadtree_ctx& ctx);
};

// -1 and out-of-range numbers give no bit, so they never make a square drawn for a terrain.
std::uint32_t terrain_bit(int t)
{
    return (t >= 0 && t < COURSE_QUADTREE_MAX_TERRAINS) ? (std::uint32_t(1) << t) : 0u;
}

// Child i's corners come from the parent's corners and vertices, e.g. child 0 (NE) gets NE =
// parent NE, NW = north midpoint, SW = centre, SE = east midpoint.
void setup_corner_data(quadcornerdata* q, const quadcornerdata& cd, int i)
{
    const quadsquare* s = cd.square;
    int half = 1 << cd.level;
    q->parent = &cd;
    q->square = s->child[size_t(i)].get();
    q->level = cd.level - 1;
    q->child_index = i;
    const float* v = s->vertex;
    switch (i) {
    case 0: q->xorg = cd.xorg + half, q->zorg = cd.zorg;
        q->y[0] = cd.y[0], q->y[1] = v[2], q->y[2] = v[0], q->y[3] = v[1];
        break;
    case 1: q->xorg = cd.xorg, q->zorg = cd.zorg;
        q->y[0] = v[2], q->y[1] = cd.y[1], q->y[2] = v[3], q->y[3] = v[0];
        break;
    case 2: q->xorg = cd.xorg, q->zorg = cd.zorg + half;
        q->y[0] = v[0], q->y[1] = v[3], q->y[2] = cd.y[2], q->y[3] = v[4];
        break;
    default: q->xorg = cd.xorg + half, q->zorg = cd.zorg + half;
        q->y[0] = v[1], q->y[1] = v[0], q->y[2] = v[4], q->y[3] = cd.y[3];
        break;
    }
}

// The interpolation error of child i's corner: the edge vertices next to corner i
// are east/north, north/west, west/south, south/east.
float corner_error(const float v[5], const float corner[4], int i)
{
    // Compares the mean of centre and corner with the mean of the two edge midpoints, halved; e.g.
    // centre 2, corner 4, edges 1 and 1 give |6 - 2| / 4 = 1.
    return std::fabs((v[0] + corner[i]) - (v[i + 1] + v[((i + 1) & 3) + 1])) * 0.25f;
}

quadsquare::quadsquare(quadcornerdata* cd, const course_quadtree_ctx& ctx)
{
    // New vertices are interpolated from the corners; add_height_map later adds the grid samples
    // on top.
    cd->square = this;
    const float* c = cd->y;
    vertex[0] = 0.25f * (c[0] + c[1] + c[2] + c[3]);
    vertex[1] = 0.5f * (c[0] + c[3]);
    vertex[2] = 0.5f * (c[0] + c[1]);
    vertex[3] = 0.5f * (c[1] + c[2]);
    vertex[4] = 0.5f * (c[2] + c[3]);
    for (int i = 0; i < 4; ++i) error[2 + i] = corner_error(vertex, c, i);
    min_y = std::min({c[0], c[1], c[2], c[3]});
    max_y = std::max({c[0], c[1], c[2], c[3]});
    int h = 1 << cd->level;
    for (int dz = 0; dz <= 2; ++dz)
        for (int dx = 0; dx <= 2; ++dx) {
            int x = cd->xorg + dx * h, z = cd->zorg + dz * h;
            if (x < ctx.nx && z < ctx.nz) terrain_mask |= terrain_bit(ctx.terrain_at(x, z));
        }
    // The mask is pushed to every ancestor through the parent chain, which exists only during this
    // walk.
    for (const quadcornerdata* p = cd->parent; p && p->square; p = p->parent) p->square->terrain_mask |= terrain_mask;
}

// The same-size square across edge dir (0 east, 1 north, 2 west, 3 south), if it exists.
quadsquare* get_neighbor(int dir, const quadcornerdata& cd)
{
    if (!cd.parent) return nullptr;
    // The mirror quadrant across the edge: east or west flips 0 and 1, 2 and 3; north or south
    // maps 0 to 3 and 1 to 2.
    int index = cd.child_index ^ 1 ^ ((dir & 1) << 1);
    // E.g. east of child 1 (NW) is sibling 0; east of child 0 needs the parent's east neighbour,
    // found recursively, and a missing one at any level yields null.
    bool same_parent = ((dir - cd.child_index) & 2) != 0;
    quadsquare* p = same_parent ? cd.parent->square : get_neighbor(dir, *cd.parent);
    return p ? p->child[size_t(index)].get() : nullptr;
}

} // namespace

// The tree walker: all recursive operations, sharing the context.
struct course_quadtree {
    course_quadtree_ctx ctx;
    std::unique_ptr<quadsquare> root;
    quadcornerdata root_cd;
    // Result of the latest full error pass, reported by course_quadtree_get_stats.
    float last_max_error = 0;

    // ---- Enabling ----
    void create_child(quadsquare* s, int i, const quadcornerdata& cd)
    {
        // Leaves an existing child, such as a static one kept through a reset, untouched.
        if (s->child[size_t(i)]) return;
        quadcornerdata q;
        setup_corner_data(&q, cd, i);
        s->child[size_t(i)] = std::make_unique<quadsquare>(&q, ctx);
    }

    void enable_child(quadsquare* s, int i, const quadcornerdata& cd)
    {
        if (s->enabled_flags & (16 << i)) return;
        s->enabled_flags |= std::uint8_t(16 << i);
        // Child i needs the two parent edge vertices bordering its quadrant, e.g. child 0 the east
        // and north ones; counted, so their counts rise.
        enable_edge_vertex(s, i, true, cd);
        enable_edge_vertex(s, (i + 1) & 3, true, cd);
        create_child(s, i, cd);
    }

    static void count_up(quadsquare* s, int index, bool counted)
    {
        // Only east (0) and south (3) carry counts; north and west requests are counted on the
        // neighbour as its south and east aliases.
        if (counted && (index == 0 || index == 3)) {
            assert(s->sub_enabled_count[index & 1] < 255);
            ++s->sub_enabled_count[index & 1];
        }
    }

    // path is read from its end, the step from the topmost ancestor; each child on the way is
    // enabled, and the square at the path's end is returned.
    quadsquare* enable_descendant(quadsquare* s, int count, const int path[], const quadcornerdata& cd)
    {
        --count;
        int i = path[count];
        if (!(s->enabled_flags & (16 << i))) enable_child(s, i, cd);
        if (count == 0) return s->child[size_t(i)].get();
        quadcornerdata q;
        setup_corner_data(&q, cd, i);
        return enable_descendant(s->child[size_t(i)].get(), count, path, q);
    }

    // Enables edge vertex index and its alias in the neighbour across that edge,
    // creating the squares on the way so the shared edge stays crack-free.
    void enable_edge_vertex(quadsquare* s, int index, bool counted, const quadcornerdata& cd)
    {
        // An uncounted request for a vertex already on stops here; counted requests still raise
        // counts and walk to the neighbour.
        if ((s->enabled_flags & (1 << index)) && !counted) return;
        s->enabled_flags |= std::uint8_t(1 << index);
        count_up(s, index, counted);
        const quadcornerdata* pcd = &cd;
        int path[32];
        int depth = 0;
        quadsquare* p = nullptr;
        for (;;) {
            int ci = pcd->child_index;
            // Reaching the root means the edge lies on the tree's border, so there is no alias to
            // enable.
            if (!pcd->parent || !pcd->parent->square) return;  // the edge is the grid's border
            p = pcd->parent->square;
            pcd = pcd->parent;
            bool same_parent = ((index - ci) & 2) != 0;
            // Records the mirrored quadrant at each level, so the descent lands on the same-size
            // neighbour.
            path[depth++] = ci ^ 1 ^ ((index & 1) << 1);
            if (same_parent) break;
        }
        quadsquare* n = enable_descendant(p, depth, path, *pcd);
        // The same vertex seen from the neighbour: east and west swap, north and south swap.
        int alias = index ^ 2;
        n->enabled_flags |= std::uint8_t(1 << alias);
        count_up(n, alias, counted);
    }

    static void count_down(quadsquare* s, int which)
    {
        if (!s) return;
        // A byte count that wrapped would pin its vertex on for good.
        assert(s->sub_enabled_count[which] > 0);
        if (s->sub_enabled_count[which] > 0) --s->sub_enabled_count[which];
    }

    // Child i was switched off by its own update: undo the counts its enabling made.
    void notify_child_disable(quadsquare* s, const quadcornerdata& cd, int i)
    {
        s->enabled_flags &= std::uint8_t(~(16 << i));
        // Child i raised counts for edges i and (i + 1) & 3; south counts live in this square for
        // children 2 and 3 and in the north neighbour for 0 and 1, and east counts in the west
        // neighbour for 1 and 2 and here for 0 and 3.
        count_down((i & 2) ? s : get_neighbor(1, cd), 1);
        count_down((i == 1 || i == 2) ? get_neighbor(2, cd) : s, 0);
        if (!s->child[size_t(i)]->is_static) s->child[size_t(i)].reset();
    }

    // ---- Errors ----
    bool terrain_change_south(int x, int z) const
    {
        // True when columns x and x + 1 differ in terrain in row z or in row z - 1.
        const auto& c = ctx;
        return (x < c.nx - 1 && c.terrain_at(x + 1, z) != c.terrain_at(x, z)) ||
               (z > 0 && x < c.nx - 1 && c.terrain_at(x + 1, z - 1) != c.terrain_at(x, z - 1));
    }

    bool terrain_change_east(int x, int z) const
    {
        // True when rows z - 1 and z differ in terrain in column x or in column x + 1.
        const auto& c = ctx;
        return (z >= 1 && c.terrain_at(x, z - 1) != c.terrain_at(x, z)) ||
               (z > 0 && x < c.nx - 1 && c.terrain_at(x + 1, z - 1) != c.terrain_at(x + 1, z));
    }

    // Zero for a square of one terrain or none, otherwise whole² × 0.1 scaled by n / (n - 1); e.g.
    // level 0 with 3 types gives 1.5 × 4 × 0.1 = 0.6, so mixed squares refine further the larger
    // they are.
    float variety_error(const quadcornerdata& cd) const
    {
        int whole = 2 << cd.level;
        std::array<int, COURSE_QUADTREE_MAX_TERRAINS> counts{};
        int sum = 0;
        int x1 = std::min(cd.xorg + whole, ctx.nx - 1), z1 = std::min(cd.zorg + whole, ctx.nz - 1);
        for (int z = cd.zorg; z <= z1; ++z)
            for (int x = cd.xorg; x <= x1; ++x) {
                int t = ctx.terrain_at(x, z);
                if (t < 0 || t >= COURSE_QUADTREE_MAX_TERRAINS) continue;
                ++counts[size_t(t)], ++sum;
            }
        if (sum == 0) return 0;
        int most = *std::max_element(counts.begin(), counts.end());
        // most never exceeds sum, so the integer quotient is 1 only when every counted point has
        // the same terrain.
        if (most / sum == 1) return 0;
        int n = ctx.num_terrain_types;
        float variety = n > 1 ? float(n) / float(n - 1) : 1.0f;
        return variety * float(whole) * float(whole) * 0.1f;
    }

    // Leaf squares next to a terrain change must show their edge vertex up close,
    // or the blend band would be stretched over the whole coarse triangle.
    void leaf_terrain_forces(quadsquare* s, const quadcornerdata& cd, float& max_error)
    {
        // 0.4, the level-0 variety error before the n / (n - 1) factor.
        constexpr float forced = 0.1f * 2.0f * 2.0f;
        // A leaf's south vertex lies at (xorg + 1, zorg + 2) and its east one at (xorg + 2, zorg +
        // 1).
        int x = cd.xorg + 1, z = cd.zorg + 2;
        s->force_south_vertex = x < ctx.nx && z < ctx.nz && terrain_change_south(x, z);
        // The south flag raises the east error and the east flag the south error: the
        // pairing is crossed, but it only costs a few extra triangles, so it stays.
        if (s->force_south_vertex) s->error[0] = std::max(s->error[0], forced);
        x = cd.xorg + 2, z = cd.zorg + 1;
        s->force_east_vertex = x < ctx.nx && z < ctx.nz && terrain_change_east(x, z);
        if (s->force_east_vertex) s->error[1] = std::max(s->error[1], forced);
        max_error = std::max({max_error, s->error[0], s->error[1]});
    }

    // Returns the greatest error in the subtree, which the caller stores as its error[2 + i];
    // clean children keep their stored error, dirty ones are recomputed first, and min_y and max_y
    // are refreshed on the way.
    float recompute_error(quadsquare* s, const quadcornerdata& cd)
    {
        if (g_delay_recompute) return 0;
        const float* c = cd.y;
        float* v = s->vertex;
        // Odd quadrants measure the centre against the NW to SE diagonal, even ones against NE to
        // SW.
        float max_error = (cd.child_index & 1) ? std::fabs(v[0] - (c[1] + c[3]) * 0.5f)
                                               : std::fabs(v[0] - (c[0] + c[2]) * 0.5f);
        s->min_y = std::min({c[0], c[1], c[2], c[3]});
        s->max_y = std::max({c[0], c[1], c[2], c[3]});
        s->error[0] = std::fabs(v[1] - (c[0] + c[3]) * 0.5f);
        s->error[1] = std::fabs(v[4] - (c[2] + c[3]) * 0.5f);
        max_error = std::max({max_error, s->error[0], s->error[1]});
        if (cd.level == 0 && !ctx.terrain.empty()) leaf_terrain_forces(s, cd, max_error);
        for (int i = 1; i < 5; ++i) s->min_y = std::min(s->min_y, v[i]), s->max_y = std::max(s->max_y, v[i]);
        for (int i = 0; i < 4; ++i) {
            quadsquare* ch = s->child[size_t(i)].get();
            if (ch) {
                quadcornerdata q;
                setup_corner_data(&q, cd, i);
                if (ch->dirty) s->error[2 + i] = recompute_error(ch, q);
                s->min_y = std::min(s->min_y, ch->min_y), s->max_y = std::max(s->max_y, ch->max_y);
            } else {
                // Without a child the quadrant's error is its interpolation error.
                s->error[2 + i] = corner_error(v, c, i);
            }
            max_error = std::max(max_error, s->error[2 + i]);
        }
        float variety = variety_error(cd);
        max_error = std::max(max_error, variety);
        // Variety also raises the edge errors, so vertex_test opens the edges of mixed squares.
        s->error[0] = std::max(s->error[0], variety);
        s->error[1] = std::max(s->error[1], variety);
        s->dirty = false;
        return max_error;
    }

    // ---- Building ----
    void set_static(const quadcornerdata& cd)
    {
        // The square and all its ancestors become static, so no square on its path is dropped.
        for (const quadcornerdata* p = &cd; p && p->square; p = p->parent) p->square->is_static = true;
    }

    // Creates every square down to level 0, enables each in its parent, and adds the grid samples
    // to its five vertices.
    void add_height_map(quadsquare* s, const quadcornerdata& cd)
    {
        // Squares starting more than two points past the grid get no samples.
        if (cd.xorg > ctx.nx + 2 || cd.zorg > ctx.nz + 2) return;
        if (cd.parent && cd.parent->square) enable_child(cd.parent->square, cd.child_index, *cd.parent);
        for (int i = 0; i < 4; ++i) {
            quadcornerdata q;
            if (!s->child[size_t(i)] && cd.level > 0) create_child(s, i, cd);
            if (s->child[size_t(i)]) {
                setup_corner_data(&q, cd, i);
                add_height_map(s->child[size_t(i)].get(), q);
            }
        }
        int half = 1 << cd.level, whole = half << 1;
        int px[5] = {cd.xorg + half, cd.xorg + whole, cd.xorg + half, cd.xorg, cd.xorg + half};
        int pz[5] = {cd.zorg + half, cd.zorg + half, cd.zorg, cd.zorg + half, cd.zorg + whole};
        for (int i = 0; i < 5; ++i) {
            float h = ctx.sample(px[i], pz[i]);
            // Only a nonzero sample marks dirty, so a region of zero height with clean children is
            // not made static.
            if (h != 0) s->vertex[i] += h, s->dirty = true;
        }
        for (const auto& ch : s->child)
            if (ch && ch->dirty) s->dirty = true;
        if (s->dirty) set_static(cd);
    }

    // Drops non-static squares and clears every enable flag and count; all squares become dirty so
    // the next error pass rebuilds them.
    void reset_tree(quadsquare* s)
    {
        for (auto& ch : s->child) {
            if (!ch) continue;
            reset_tree(ch.get());
            if (!ch->is_static) ch.reset();
        }
        s->enabled_flags = 0;
        s->sub_enabled_count[0] = s->sub_enabled_count[1] = 0;
        s->dirty = true;
    }

    // Flattens an edge vertex that can never be enabled at the threshold, so the
    // square that holds it may go.
    void cull_edge(quadsquare* s, const quadcornerdata& cd, float threshold, bool east)
    {
        // East uses children 0 and 3, error[0], vertex 1 and the east neighbour; south uses
        // children 2 and 3, error[1], vertex 4 and the south neighbour.
        int a = east ? 0 : 2, b = 3, err = east ? 0 : 1, vert = east ? 1 : 4, dir = east ? 0 : 3;
        float size = float(2 << cd.level);
        // E.g. a level-0 square (size 2): error 0.05 × 25 = 1.25 < 2 is flattened, 0.1 × 25 = 2.5
        // is kept.
        if (s->child[size_t(a)] || s->child[size_t(b)] || !(s->error[err] * threshold < size)) return;
        quadsquare* n = get_neighbor(dir, cd);
        int na = east ? 1 : 0, nb = east ? 2 : 1;
        // The neighbour's children along the shared edge (1 and 2 for east, 0 and 1 for south)
        // also keep it.
        if (n && (n->child[size_t(na)] || n->child[size_t(nb)])) return;
        // Both this vertex and the neighbour's alias take the edge's corner mean, so both sides
        // agree.
        float y = (cd.y[east ? 0 : 2] + cd.y[3]) * 0.5f;
        s->vertex[vert] = y;
        s->error[err] = 0;
        if (n) n->vertex[east ? 3 : 2] = y;
        s->dirty = true;
    }

    // At the target level it flattens needless edges and deletes a childless square whose edges
    // are all flat and whose error stays below its diagonal; static_cull runs levels from 0
    // upward, so parents see their children already gone.
    void static_cull_aux(quadsquare* s, const quadcornerdata& cd, float threshold, int target)
    {
        quadcornerdata q;
        if (cd.level > target) {
            for (int i : {1, 0, 2, 3}) {
                if (!s->child[size_t(i)]) continue;
                setup_corner_data(&q, cd, i);
                static_cull_aux(s->child[size_t(i)].get(), q, threshold, target);
            }
            return;
        }
        cull_edge(s, cd, threshold, true);
        cull_edge(s, cd, threshold, false);
        bool has_child = false;
        for (const auto& ch : s->child)
            if (ch) has_child = true, s->dirty = s->dirty || ch->dirty;
        if (has_child || !cd.parent || !cd.parent->square) return;
        for (int i = 0; i < 4; ++i)
            if (std::fabs(s->vertex[i + 1] - (cd.y[i] + cd.y[(i + 3) & 3]) * 0.5f) > 0.00001f) return;
        quadsquare* parent = cd.parent->square;
        // 1.414213562 is √2, turning the side 2 << level into the square's diagonal.
        if (parent->error[2 + cd.child_index] * threshold < float(2 << cd.level) * 1.414213562f)
            parent->child[size_t(cd.child_index)].reset();  // this square
    }

    void static_cull(float threshold)
    {
        reset_tree(root.get());
        // reset_tree left everything dirty, so errors are rebuilt before culling.
        if (root->dirty) last_max_error = recompute_error(root.get(), root_cd);
        for (int level = 0; level <= root_cd.level; ++level)
            static_cull_aux(root.get(), root_cd, threshold, level);
    }

    // ---- Visibility and tests ----
    frustum_clip clip_square(const quadcornerdata& cd) const
    {
        const quadsquare* s = cd.square;
        // Squares starting on or past the last grid column or row hold no cells.
        if (cd.xorg >= ctx.nx - 1 || cd.zorg >= ctx.nz - 1) return frustum_clip::outside;
        const auto& clip_to_frustum = scene_get_hooks().clip_to_frustum;
        // Without a clip hook every square counts as partly inside.
        if (!clip_to_frustum) return frustum_clip::partly_inside;
        int whole = 2 << cd.level;
        // A negative scale_z flips the z range, hence the min and max.
        float z0 = float(cd.zorg * ctx.scale_z), z1 = float((cd.zorg + whole) * ctx.scale_z);
        point lo{float(cd.xorg * ctx.scale_x), s->min_y, std::min(z0, z1)};
        point hi{float((cd.xorg + whole) * ctx.scale_x), s->max_y, std::max(z0, z1)};
        frustum_clip c = clip_to_frustum(lo, hi);
        // Squares reaching past the grid are never fully inside, so their children are clipped
        // again and those past the grid culled.
        if (c == frustum_clip::inside && (cd.xorg + whole >= ctx.nx || cd.zorg + whole >= ctx.nz))
            c = frustum_clip::partly_inside;
        return c;
    }

    bool detail_passes(float error, double d) const
    {
        double k = d < k_magnify_distance ? k_magnify_factor : 1.0;
        return double(error) * k * double(ctx.detail_threshold) > d;
    }

    bool vertex_test(int x, float y, int z, float error, edge_loc loc, const quadsquare* s) const
    {
        const eye_t& e = ctx.eye;
        // Distance is the largest axis offset, with x and z scaled back to world units.
        double d = std::max({std::fabs(x - e.x) * std::fabs(ctx.scale_x), std::fabs(double(y) - e.y),
                             std::fabs(z - e.z) * std::fabs(ctx.scale_z)});
        bool forced = loc == edge_loc::south ? s->force_south_vertex : s->force_east_vertex;
        if (forced && d < k_vertex_force_distance) return true;
        return detail_passes(error, d);
    }

    bool box_test(int x, int z, int size, float y0, float y1, float error) const
    {
        // Boxes straddling the grid's last column or row always pass.
        if ((x < ctx.nx - 1 && x + size >= ctx.nx) || (z < ctx.nz - 1 && z + size >= ctx.nz)) return true;
        const eye_t& e = ctx.eye;
        double half = size * 0.5;
        // Distance to the box rather than its centre: zero or negative when the eye is within its
        // span on an axis.
        double d = std::max({(std::fabs(x + half - e.x) - half) * std::fabs(ctx.scale_x),
                             std::fabs((double(y0) + y1) * 0.5 - e.y) - (double(y1) - y0) * 0.5,
                             (std::fabs(z + half - e.z) - half) * std::fabs(ctx.scale_z)});
        return detail_passes(error, d);
    }

    // ---- Per-frame update ----
    void update_aux(quadsquare* s, const quadcornerdata& cd, float centre_error, frustum_clip vis)
    {
        // Once a square is fully inside, its children skip clipping.
        if (vis != frustum_clip::inside) {
            vis = clip_square(cd);
            if (vis == frustum_clip::outside) return;
        }
        if (s->dirty) recompute_error(s, cd);
        int half = 1 << cd.level, whole = half << 1;
        if (!(s->enabled_flags & 1) &&
            vertex_test(cd.xorg + whole, s->vertex[1], cd.zorg + half, s->error[0], edge_loc::east, s))
            enable_edge_vertex(s, 0, false, cd);
        if (!(s->enabled_flags & 8) &&
            vertex_test(cd.xorg + half, s->vertex[4], cd.zorg + whole, s->error[1], edge_loc::south, s))
            enable_edge_vertex(s, 3, false, cd);
        if (cd.level > 0) {
            static const int ox[4] = {1, 0, 0, 1}, oz[4] = {0, 0, 1, 1};
            for (int i : {1, 0, 2, 3})
                if (!(s->enabled_flags & (16 << i)) &&
                    box_test(cd.xorg + ox[i] * half, cd.zorg + oz[i] * half, half, s->min_y, s->max_y, s->error[2 + i]))
                    enable_child(s, i, cd);
            for (int i : {1, 0, 2, 3}) {
                if (!(s->enabled_flags & (16 << i))) continue;
                quadcornerdata q;
                setup_corner_data(&q, cd, i);
                update_aux(s->child[size_t(i)].get(), q, s->error[2 + i], vis);
            }
        }
        // Only when no enabled child relies on it; the neighbour's alias bit (west 4, north 2) is
        // cleared as well.
        if ((s->enabled_flags & 1) && s->sub_enabled_count[0] == 0 &&
            !vertex_test(cd.xorg + whole, s->vertex[1], cd.zorg + half, s->error[0], edge_loc::east, s)) {
            s->enabled_flags &= std::uint8_t(~1);
            if (quadsquare* n = get_neighbor(0, cd)) n->enabled_flags &= std::uint8_t(~4);
        }
        if ((s->enabled_flags & 8) && s->sub_enabled_count[1] == 0 &&
            !vertex_test(cd.xorg + half, s->vertex[4], cd.zorg + whole, s->error[1], edge_loc::south, s)) {
            s->enabled_flags &= std::uint8_t(~8);
            if (quadsquare* n = get_neighbor(3, cd)) n->enabled_flags &= std::uint8_t(~2);
        }
        if (s->enabled_flags == 0 && cd.parent && cd.parent->square &&
            !box_test(cd.xorg, cd.zorg, whole, s->min_y, s->max_y, centre_error))
            notify_child_disable(cd.parent->square, *cd.parent, cd.child_index);  // may delete s
    }

    void update(float ex, float ey, float ez, int detail)
    {
        ctx.detail_threshold = float(detail);
        // The eye is brought into grid units for x and z.
        ctx.eye = {ex / ctx.scale_x, ey, ez / ctx.scale_z};
        update_aux(root.get(), root_cd, 0, frustum_clip::partly_inside);
    }

    // ---- Emission ----
    struct emit_mode {
        bool flat;
        int terrain;
        bool blending;
    };

    // Without blending only triangles whose lowest terrain is t; with blending every triangle
    // touching t, its last argument true unless t is the lowest.
    void emit_triangle(const std::uint32_t idx[9], const int ter[9], int a, int b, int c, const emit_mode& m,
                       quad_triangle_sink& sink) const
    {
        if (m.flat) return sink.add_triangle(idx[a], idx[b], idx[c], false);
        int ta = ter[a], tb = ter[b], tc = ter[c];
        int lowest = std::min({ta, tb, tc});
        if (m.terrain < 0) {
            if (ta != tb && tb != tc && ta != tc) sink.add_triangle(idx[a], idx[b], idx[c], true);
            return;
        }
        int t = m.terrain;
        if (!m.blending) {
            if (t == lowest) sink.add_triangle(idx[a], idx[b], idx[c], false);
        } else if (t == ta || t == tb || t == tc) {
            sink.add_triangle(idx[a], idx[b], idx[c], t != lowest);
        }
    }

    void render_aux(const quadsquare* s, const quadcornerdata& cd, frustum_clip vis, const emit_mode& m,
                    quad_triangle_sink& sink) const
    {
        if (vis != frustum_clip::inside) {
            vis = clip_square(cd);
            if (vis == frustum_clip::outside) return;
        }
        if (!m.flat) {
            // Subtrees without t are skipped, and for terrain -1 those with fewer than three
            // terrains.
            if (m.terrain >= 0 && !(s->terrain_mask & terrain_bit(m.terrain))) return;
            if (m.terrain < 0 && std::popcount(s->terrain_mask) < 3) return;
        }
        int uncovered = 0;
        for (int i = 0; i < 4; ++i) {
            if (s->enabled_flags & (16 << i)) {
                quadcornerdata q;
                setup_corner_data(&q, cd, i);
                render_aux(s->child[size_t(i)].get(), q, vis, m, sink);
            } else {
                uncovered |= 1 << i;
            }
        }
        if (!uncovered) return;
        int h = 1 << cd.level, w = h << 1, x = cd.xorg, z = cd.zorg;
        // Points: 0 centre, 1 east midpoint, 2 NE, 3 north midpoint, 4 NW, 5 west midpoint, 6 SW,
        // 7 south midpoint, 8 SE.
        const int vx[9] = {x + h, x + w, x + w, x + h, x, x, x, x + h, x + w};
        const int vz[9] = {z + h, z + h, z, z, z, z + h, z + w, z + w, z + w};
        std::uint32_t idx[9];
        int ter[9];
        for (int k = 0; k < 9; ++k) {
            // Points past the grid are clamped to its last row or column.
            int cx = std::min(vx[k], ctx.nx - 1), cz = std::min(vz[k], ctx.nz - 1);
            idx[k] = std::uint32_t(cx) + std::uint32_t(ctx.nx) * std::uint32_t(cz);
            ter[k] = ctx.terrain.empty() ? -1 : ctx.terrain_at(cx, cz);
        }
        auto tri = [&](int a, int b, int c) { emit_triangle(idx, ter, a, b, c, m, sink); };
        auto side = [&](int flag, int first_q, int second_q, int corner_a, int mid, int corner_b) {
            // corner_b → mid → corner_a runs the side; quadrants first_q then second_q.
            if (!(s->enabled_flags & flag)) return tri(0, corner_a, corner_b);
            if (uncovered & (1 << first_q)) tri(0, mid, corner_b);
            if (uncovered & (1 << second_q)) tri(0, corner_a, mid);
        };
        side(1, 3, 0, 2, 1, 8);  // east: (0,2,8) or (0,1,8)/(0,2,1)
        side(2, 0, 1, 4, 3, 2);  // north
        side(4, 1, 2, 6, 5, 4);  // west
        side(8, 2, 3, 8, 7, 6);  // south
    }

    void emit(const emit_mode& m, quad_triangle_sink& sink) const
    {
        render_aux(root.get(), root_cd, frustum_clip::partly_inside, m, sink);
    }

    // ---- Editing ----
    // Visits the squares holding grid point (x, z), enabling children on the way:
    // fn(square, -1) for each, fn(square, i) where the point is its vertex i.
    template <class Fn>
    void visit_point(quadsquare* s, const quadcornerdata& cd, int x, int z, Fn&& fn)
    {
        int h = 1 << cd.level, w = h << 1;
        // A point on a shared border lies in both squares and is visited in each.
        if (x < cd.xorg || x > cd.xorg + w || z < cd.zorg || z > cd.zorg + w) return;
        fn(s, -1);
        s->dirty = true;  // heights and terrains both feed every holder's errors
        const int px[5] = {cd.xorg + h, cd.xorg + w, cd.xorg + h, cd.xorg, cd.xorg + h};
        const int pz[5] = {cd.zorg + h, cd.zorg + h, cd.zorg, cd.zorg + h, cd.zorg + w};
        for (int i = 0; i < 5; ++i)
            if (px[i] == x && pz[i] == z) fn(s, i), s->dirty = true;
        if (cd.level == 0) return;
        static const int ox[4] = {1, 0, 0, 1}, oz[4] = {0, 0, 1, 1};
        for (int i = 0; i < 4; ++i) {
            int cx = cd.xorg + ox[i] * h, cz = cd.zorg + oz[i] * h;
            if (x < cx || x > cx + h || z < cz || z > cz + h) continue;
            // Each child on the path is enabled, creating it if needed, so the change reaches
            // level 0.
            enable_child(s, i, cd);
            quadcornerdata q;
            setup_corner_data(&q, cd, i);
            visit_point(s->child[size_t(i)].get(), q, x, z, fn);
            if (s->child[size_t(i)]->dirty) s->dirty = true;
        }
    }

    int count_squares(const quadsquare* s) const
    {
        int n = 1;
        for (const auto& ch : s->child)
            if (ch) n += count_squares(ch.get());
        return n;
    }
};

void course_quadtree_deleter::operator()(course_quadtree* tree) const { std::default_delete<course_quadtree>{}(tree); }

bool course_quadtree_check_terrains(const std::vector<int>& terrain_numbers, std::string* message)
{
    for (int t : terrain_numbers) {
        // -1 marks no terrain and passes.
        if (t >= COURSE_QUADTREE_MAX_TERRAINS || t < -1) {
            if (message)
                *message = "terrain number " + std::to_string(t) + " is beyond the " +
                           std::to_string(COURSE_QUADTREE_MAX_TERRAINS) + " terrain types a course can draw";
            return false;
        }
    }
    return true;
}

course_quadtree_ptr course_quadtree_init(const std::vector<float>& elevations, const std::vector<int>& terrain_numbers,
                                         int num_terrain_types, int nx, int nz, double scale_x, double scale_z,
                                         point start, int detail_level, bool build)
{
    // Too-small grids and mismatched sizes give a null tree.
    if (nx < 2 || nz < 2 || elevations.size() != size_t(nx) * size_t(nz)) return nullptr;
    if (terrain_numbers.size() != elevations.size() || !course_quadtree_check_terrains(terrain_numbers, nullptr))
        return nullptr;
    course_quadtree_ptr tree(std::make_unique<course_quadtree>().release());
    course_quadtree_ctx& c = tree->ctx;
    c.nx = nx, c.nz = nz, c.scale_x = scale_x, c.scale_z = scale_z;
    c.terrain = terrain_numbers;
    c.elevations = elevations;
    c.num_terrain_types = num_terrain_types;
    int level = 0;
    // level = floor(log2(max(nx, nz))), e.g. 100 gives 6, a root spanning 128 cells.
    for (int n = std::max(nx, nz); n > 1; n >>= 1) ++level;
    tree->root_cd.level = level;
    tree->root = std::make_unique<quadsquare>(&tree->root_cd, c);
    tree->add_height_map(tree->root.get(), tree->root_cd);
    // Nothing may call ctx.sample after this.
    c.elevations.clear();  // only sampled while building
    c.elevations.shrink_to_fit();
    if (build) {
        course_quadtree* t = tree.get();
        print_debug(DEBUG_QUADTREE, "nodes = %d", t->count_squares(t->root.get()));
        t->last_max_error = t->recompute_error(t->root.get(), t->root_cd);
        print_debug(DEBUG_QUADTREE, "max error = %g", double(t->last_max_error));
        print_debug(DEBUG_QUADTREE, "Culling unnecessary nodes (detail factor = %d)...", 25);
        t->static_cull(k_static_cull_threshold);
        print_debug(DEBUG_QUADTREE, "nodes = %d", t->count_squares(t->root.get()));
        t->last_max_error = t->recompute_error(t->root.get(), t->root_cd);
        print_debug(DEBUG_QUADTREE, "max error = %g", double(t->last_max_error));
    }
    for (int i = 0; i < k_warmup_updates; ++i) course_quadtree_update(tree.get(), start.x, start.y, start.z, detail_level);
    return tree;
}

void course_quadtree_reset(course_quadtree_ptr& tree) { tree.reset(); }

void course_quadtree_update(course_quadtree* tree, float eye_x, float eye_y, float eye_z, int detail_level)
{
    if (tree) tree->update(eye_x, eye_y, eye_z, detail_level);
}

void course_quadtree_emit(course_quadtree* tree, int terrain, bool blending, quad_triangle_sink& sink)
{
    if (tree) tree->emit({false, terrain, blending}, sink);
}

void course_quadtree_emit_flat(course_quadtree* tree, quad_triangle_sink& sink)
{
    if (tree) tree->emit({true, -1, false}, sink);
}

// Every square holding the point as a vertex takes the new height; children read corners from
// their parents' vertices, so they follow.
void course_quadtree_set_height(course_quadtree* tree, int column, int row, float height)
{
    if (!tree || column < 0 || row < 0 || column >= tree->ctx.nx || row >= tree->ctx.nz) return;
    tree->visit_point(tree->root.get(), tree->root_cd, column, row,
                      [height](quadsquare* s, int i) {
                          if (i >= 0) s->vertex[i] = height;
                      });
}

void course_quadtree_set_terrain(course_quadtree* tree, int column, int row, int terrain)
{
    if (!tree || column < 0 || row < 0 || column >= tree->ctx.nx || row >= tree->ctx.nz) return;
    // The grid entry changes before the walk so the next error pass sees it; mask bits are only
    // added, so an old terrain's bit stays.
    tree->ctx.terrain[size_t(row) * size_t(tree->ctx.nx) + size_t(column)] = terrain;
    std::uint32_t bit = terrain_bit(terrain);
    tree->visit_point(tree->root.get(), tree->root_cd, column, row,
                      [bit](quadsquare* s, int) { s->terrain_mask |= bit; });
}

void course_quadtree_set_delay_recompute(bool on) { g_delay_recompute = on; }

void course_quadtree_force_recompute_error(course_quadtree* tree)
{
    if (!tree) return;
    // The delay setting is restored after this one full pass.
    bool delayed = g_delay_recompute;
    g_delay_recompute = false;
    tree->last_max_error = tree->recompute_error(tree->root.get(), tree->root_cd);
    g_delay_recompute = delayed;
}


course_quadtree_stats course_quadtree_get_stats(const course_quadtree* tree)
{
    if (!tree) return {};
    return {tree->count_squares(tree->root.get()), tree->last_max_error};
}
