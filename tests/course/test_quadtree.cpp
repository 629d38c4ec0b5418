// The terrain quadtree on the CPU: crack-freedom of the emitted mesh, the
// terrain passes, and how refinement follows eye and detail.
#include "course/quadtree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <tuple>
#include <vector>

namespace {

// Holds a row-major grid of elevations and terrain numbers. sx() is the positive world spacing
// between columns. sz() is negative, so higher rows lie further along negative world z. With the
// defaults, nx = 17 and width 40 give sx = 2.5, and nz = 17 with length 120 gives sz = −7.5.
struct grid {
    int nx, nz;
    double width, length;
    std::vector<float> elev;
    std::vector<int> terrain;
    double sx() const { return width / (nx - 1); }
    double sz() const { return -length / (nz - 1); }
    point world(std::uint32_t i) const
    {
        // The index splits into column i % nx and row i / nx. With nx = 17, i = 20 gives x = 3 and
        // z = 1, which becomes world (7.5, elev[20], −7.5) under the default size.
        int x = int(i % std::uint32_t(nx)), z = int(i / std::uint32_t(nx));
        return {float(x * sx()), elev[i], float(z * sz())};
    }
};

using height_fn = std::function<float(int x, int z)>;
using terrain_fn = std::function<int(int x, int z)>;

grid make_grid(int nx, int nz, const height_fn& h, const terrain_fn& t, double width = 40, double length = 120)
{
    // Rows are the outer loop and columns the inner one, so each value lands at index z·nx + x.
    // That is the layout world() and grid_area2 decode.
    grid g{nx, nz, width, length, {}, {}};
    for (int z = 0; z < nz; ++z)
        for (int x = 0; x < nx; ++x) g.elev.push_back(h(x, z)), g.terrain.push_back(t(x, z));
    return g;
}

// Gives deterministic bumpy heights within about ±2.5, so every run builds the same mesh.
float noise(int x, int z) { return float(std::sin(x * 1.7 + z * 0.3) * 1.5 + std::cos(z * 0.9 - x * 0.4)); }
// The course plane falls downhill like a real course.
float ramp(int, int z) { return -0.5f * float(z); }

struct tri {
    std::uint32_t a, b, c;
    bool blended;
};

// Keeps every triangle the sink receives, in emission order and with duplicates, so the tests can
// count repeats and overlaps.
class collector : public quad_triangle_sink {
public:
    std::vector<tri> tris;
    void add_triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c, bool blended) override
    {
        tris.push_back({a, b, c, blended});
    }
};

course_quadtree_ptr build(const grid& g, point eye, int detail, int types = 3)
{
    // Passes the grid's own column and row spacing, so quadtree world positions agree with
    // grid::world.
    return course_quadtree_init(g.elev, g.terrain, types, g.nx, g.nz, g.sx(), g.sz(), eye, detail, true);
}

std::vector<tri> flat_mesh(course_quadtree* t)
{
    collector c;
    course_quadtree_emit_flat(t, c);
    return c.tris;
}

// Twice the signed area in grid units seen from above (positive: counter-clockwise in world).
long long grid_area2(const grid& g, const tri& t)
{
    auto xz = [&](std::uint32_t i) {
        return std::pair<long long, long long>(i % std::uint32_t(g.nx), i / std::uint32_t(g.nx));
    };
    auto [ax, az] = xz(t.a);
    auto [bx, bz] = xz(t.b);
    auto [cx, cz] = xz(t.c);
    // Rows grow while world z falls: counter-clockwise from above in the world is
    // clockwise in (column, row), which this orientation counts positive.
    return (bx - ax) * (cz - az) - (bz - az) * (cx - ax);
}

// Every non-degenerate triangle faces up, edges inside the grid are shared by
// exactly two triangles running them in opposite directions, border edges by
// one, and the triangles cover the grid exactly once.
void expect_crack_free(const grid& g, const std::vector<tri>& tris, const std::string& where)
{
    // Counts each ordered vertex pair. An edge seen twice in the same direction means two
    // triangles overlap along it.
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> directed;
    long long area = 0;
    for (const tri& t : tris) {
        long long a2 = grid_area2(g, t);
        if (a2 == 0) continue;  // clamped past the grid edge: draws nothing
        ASSERT_GT(a2, 0) << where << ": triangle faces down";
        point p = g.world(t.a), q = g.world(t.b), r = g.world(t.c);
        // This is the y component of the cross product (q−p)×(r−p) in world coordinates. It must
        // be positive for the surface normal to point up, whatever the row/world z flip.
        double ny = double(q.z - p.z) * (r.x - p.x) - double(q.x - p.x) * (r.z - p.z);
        ASSERT_GT(ny, 0) << where << ": world normal points down";
        area += a2;
        for (auto [u, v] : {std::pair{t.a, t.b}, std::pair{t.b, t.c}, std::pair{t.c, t.a}}) ++directed[{u, v}];
    }
    // Each grid cell has area 1, so the doubled areas must add up to 2·cells. For a 17×17 grid
    // that is 2·16·16 = 512. Too little means a hole and too much means an overlap.
    EXPECT_EQ(area, 2LL * (g.nx - 1) * (g.nz - 1)) << where << ": holes or overlaps";
    // An edge is on the border only when both ends lie on column 0, the last column, row 0 or the
    // last row. Only such edges may lack a reverse twin.
    auto on_border = [&](std::uint32_t u, std::uint32_t v) {
        int ux = int(u % std::uint32_t(g.nx)), uz = int(u / std::uint32_t(g.nx));
        int vx = int(v % std::uint32_t(g.nx)), vz = int(v / std::uint32_t(g.nx));
        return (ux == vx && (ux == 0 || ux == g.nx - 1)) || (uz == vz && (uz == 0 || uz == g.nz - 1));
    };
    for (const auto& [e, n] : directed) {
        ASSERT_EQ(n, 1) << where << ": edge used twice in one direction";
        bool twin = directed.count({e.second, e.first}) > 0;
        ASSERT_TRUE(twin || on_border(e.first, e.second))
            << where << ": open edge " << e.first << "-" << e.second << " (crack or T-junction)";
    }
}

struct crack_case {
    const char* name;
    int nx, nz;
    height_fn height;
};

TEST(QuadtreeMesh, CrackFreeAtEveryEyeAndDetail)
{
    const crack_case cases[] = {
        {"flat 17x17", 17, 17, [](int, int) { return 0.0f; }},
        {"ramp 33x65", 33, 65, ramp},
        {"noise 33x65", 33, 65, [](int x, int z) { return ramp(x, z) + noise(x, z); }},
        {"noise 65x257", 65, 257, [](int x, int z) { return ramp(x, z) + 2 * noise(x, z); }},
    };
    // Terrain cycles through 0, 1 and 2 in blocks 5 columns wide and 7 rows deep. For example,
    // (12, 15) gives (2 + 2) % 3 = 1, so many terrain changes force refinement.
    auto stripes = [](int x, int z) { return (x / 5 + z / 7) % 3; };
    for (const crack_case& c : cases) {
        grid g = make_grid(c.nx, c.nz, c.height, stripes);
        // The eyes include points near two corners, one high above the middle, and one outside the
        // grid altogether.
        const point eyes[] = {{20, 5, -1}, {0, 2, -60}, {39, 20, -119}, {20, 200, -60}, {-30, 1, 30}};
        for (int detail : {10, 75, 300}) {
            // The tree is built once for each detail and then updated through every eye in turn.
            // Each mesh check therefore follows an incremental update from the previous eye, not a
            // fresh build.
            course_quadtree_ptr t = build(g, eyes[0], detail);
            ASSERT_TRUE(t);
            for (const point& e : eyes) {
                course_quadtree_update(t.get(), e.x, e.y, e.z, detail);
                expect_crack_free(g, flat_mesh(t.get()),
                                  std::string(c.name) + " detail " + std::to_string(detail) + " eye " +
                                      std::to_string(e.x) + "," + std::to_string(e.z));
            }
        }
    }
}

// Each triangle is drawn opaque exactly once (in the pass of its lowest
// terrain), so the unblended triangles of all passes are the flat mesh.
TEST(QuadtreeMesh, TerrainPassesPartitionTheMesh)
{
    grid g = make_grid(
        33, 65, [](int x, int z) { return ramp(x, z) + noise(x, z); },
        [](int x, int z) { return (x * 3 + z) / 11 % 3; });
    course_quadtree_ptr t = build(g, {16, 0, -20}, 75);
    // Multisets keep repeats, so a triangle drawn opaque in two passes would make the sets differ.
    std::multiset<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> flat, opaque;
    for (const tri& x : flat_mesh(t.get())) flat.insert({x.a, x.b, x.c});
    // Without blending, no pass may mark a triangle as blended. With blending, at least one must
    // be blended across the three passes.
    for (bool blending : {false, true}) {
        opaque.clear();
        int blended = 0;
        for (int terrain = 0; terrain < 3; ++terrain) {
            collector c;
            course_quadtree_emit(t.get(), terrain, blending, c);
            for (const tri& x : c.tris) {
                if (x.blended) {
                    ++blended;
                    continue;
                }
                opaque.insert({x.a, x.b, x.c});
            }
        }
        EXPECT_EQ(opaque, flat) << "blending " << blending;
        EXPECT_EQ(blended > 0, blending);
    }
    // The exact-blend pass takes only triangles with three different terrains.
    collector three;
    course_quadtree_emit(t.get(), -1, true, three);
    // Pass −1 should hold only triangles whose three vertices all have different terrains, each
    // flagged as blended.
    for (const tri& x : three.tris) {
        int a = g.terrain[x.a], b = g.terrain[x.b], c = g.terrain[x.c];
        EXPECT_TRUE(a != b && b != c && a != c);
        EXPECT_TRUE(x.blended);
    }
}

TEST(QuadtreeMesh, TriangleOfTerrains200IsOpaqueInPass0AndBlendedInPass2)
{
    // One terrain-2 vertex in a field of terrain 0.
    grid g = make_grid(17, 17, ramp, [](int x, int z) { return x == 8 && z == 8 ? 2 : 0; });
    course_quadtree_ptr t = build(g, {20, -2, -60}, 75);
    // A triangle touches the terrain-2 vertex when any of its three vertices has terrain 2.
    auto touches = [&](const tri& x) { return g.terrain[x.a] == 2 || g.terrain[x.b] == 2 || g.terrain[x.c] == 2; };
    for (bool blending : {false, true}) {
        collector pass0, pass2;
        course_quadtree_emit(t.get(), 0, blending, pass0);
        course_quadtree_emit(t.get(), 2, blending, pass2);
        int in0 = 0;
        for (const tri& x : pass0.tris)
            if (touches(x)) {
                ++in0;
                EXPECT_FALSE(x.blended);
            }
        EXPECT_GT(in0, 0);
        // Triangles with the lone terrain-2 vertex have 0 as their lowest terrain and are drawn
        // opaque in pass 0. Pass 2 therefore draws them only as blended overlays, and nothing at
        // all without blending.
        EXPECT_EQ(pass2.tris.empty(), !blending);
        for (const tri& x : pass2.tris) EXPECT_TRUE(x.blended && touches(x));
    }
}

// Builds a fresh tree for each count, so the results depend only on eye and detail.
size_t count_at(const grid& g, point eye, int detail)
{
    course_quadtree_ptr t = build(g, eye, detail);
    return flat_mesh(t.get()).size();
}

TEST(QuadtreeRefinement, FollowsDetailAndDistance)
{
    grid g = make_grid(
        65, 257, [](int x, int z) { return ramp(x, z) + 2 * noise(x, z); }, [](int, int) { return 0; }, 50, 400);
    // The two eyes differ only in height: 50 below versus 300 above the point (25, −100).
    point near{25, -50, -100}, far{25, 300, -100};
    size_t prev = 0;
    // As detail rises from 5 to 300, the triangle count must never fall.
    for (int detail : {5, 20, 75, 150, 300}) {
        size_t n = count_at(g, near, detail);
        EXPECT_GE(n, prev) << "detail " << detail << " lowered the triangle count";
        prev = n;
    }
    EXPECT_GT(count_at(g, near, 75), count_at(g, far, 75));
    grid flat = make_grid(
        65, 257, ramp, [](int, int) { return 0; }, 50, 400);
    // The plain ramp with a single terrain must use under a tenth of the triangles the noisy
    // ground gets at the same eye and detail.
    EXPECT_LT(count_at(flat, near, 75) * 10, count_at(g, near, 75)) << "flat single-terrain ground stays coarse";
}

TEST(QuadtreeRefinement, TerrainChangeForcesVerticesWithin40Units)
{
    // Even ground, terrain 1 from column 9 on: a change between columns 8 and 9.
    grid g = make_grid(
        17, 17, ramp, [](int x, int) { return x >= 9 ? 1 : 0; }, 16, 16);
    auto uses_column = [&](course_quadtree* t, int col) {
        for (const tri& x : flat_mesh(t))
            for (std::uint32_t i : {x.a, x.b, x.c})
                if (int(i % 17) == col) return true;
        return false;
    };
    // Built with detail 1 and two terrain types, with the eye 3 units below the point over column
    // 8 and row 8. There, column 9 can appear only because of the terrain change.
    course_quadtree_ptr t = build(g, {8, -3, -8}, 1, 2);
    EXPECT_TRUE(uses_column(t.get(), 9)) << "near: the change is drawn at full resolution";
    // Ten updates from 1000 units above the same column precede the check that column 9 has
    // dropped out of the mesh.
    for (int i = 0; i < 10; ++i) course_quadtree_update(t.get(), 8, 1000, -8, 1);
    EXPECT_FALSE(uses_column(t.get(), 9)) << "far: the forced vertices are released";
}

TEST(QuadtreeBuild, RefusesUnusableGrids)
{
    std::vector<float> e(4, 0.0f);
    std::vector<int> t(4, 0);
    // Rejected: a grid a single column wide (nx = 1, nz = 4).
    EXPECT_FALSE(course_quadtree_init(e, t, 1, 1, 4, 1, -1, {0, 0, 0}, 75, true));
    EXPECT_FALSE(course_quadtree_init(e, {}, 1, 2, 2, 1, -1, {0, 0, 0}, 75, true)) << "no terrain grid";
    // Rejected: a terrain number of 32 when only two terrain types are declared.
    EXPECT_FALSE(course_quadtree_init(e, {0, 0, 32, 0}, 2, 2, 2, 1, -1, {0, 0, 0}, 75, true));
    // A 2×2 grid with valid terrain numbers is accepted.
    EXPECT_TRUE(course_quadtree_init(e, t, 1, 2, 2, 1, -1, {0, 0, 0}, 75, true));
    std::string msg;
    // The error text must name the bad value 40.
    EXPECT_FALSE(course_quadtree_check_terrains({0, 40}, &msg));
    EXPECT_NE(msg.find("40"), std::string::npos);
}

// Editing moves a vertex; the mesh stays crack-free and the new height shows.
TEST(QuadtreeEdit, SetHeightAndTerrainKeepTheMeshSound)
{
    grid g = make_grid(33, 33, ramp, [](int, int) { return 0; });
    // The edits and the three updates are mirrored in g below, so the mesh check and the vertex
    // search use the edited heights and terrains.
    course_quadtree_ptr t = build(g, {20, 2, -20}, 75, 2);
    course_quadtree_set_height(t.get(), 10, 12, 5.0f);
    course_quadtree_set_terrain(t.get(), 20, 20, 1);
    for (int i = 0; i < 3; ++i) course_quadtree_update(t.get(), 20, 2, -20, 75);
    g.elev[12 * 33 + 10] = 5.0f;
    g.terrain[20 * 33 + 20] = 1;
    expect_crack_free(g, flat_mesh(t.get()), "after edits");
    bool uses = false;
    // Index 12·33 + 10 is column 10, row 12, which is the vertex set_height raised to 5.
    for (const tri& x : flat_mesh(t.get()))
        for (std::uint32_t i : {x.a, x.b, x.c}) uses = uses || i == 12 * 33 + 10;
    EXPECT_TRUE(uses) << "the raised vertex is part of the mesh";
    collector c;
    course_quadtree_emit(t.get(), 1, true, c);
    EXPECT_FALSE(c.tris.empty()) << "the painted terrain gets its pass";
}

}  // namespace
