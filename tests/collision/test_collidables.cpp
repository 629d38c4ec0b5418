// Collidable shapes: contacts per kind under identity, rotated, scaled and
// translated matrices; volumes that contain their shapes; the setters'
// checks; which kinds stop the camera.
#include "collision_fixture.h"

#include "objsys/s_script.h"
#include "scene/s_cache.h"
#include "scene/s_model_obj.h"
#include "support/tcl_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

using zv_test::run;

// Builds the world matrix as t·r·s from a translation, a rotation about y in degrees and a
// scaling.
matrix placed(point at, float rot_y_deg = 0, vector scale = {1, 1, 1})
{
    matrix t, r, s, tr, m;
    make_translation_matrix(t, at.x, at.y, at.z);
    make_rotation_matrix(r, rot_y_deg, 'y');
    make_scaling_matrix(s, scale.x, scale.y, scale.z);
    multiply_matrices(tr, t, r);
    multiply_matrices(m, tr, s);
    return m;
}

// Creates the shape under :collision_shapes and returns it cast to T, or null if the class
// differs.
template <class T>
T* make(const char* cls, const std::string& name)
{
    run("objnew " + std::string(cls) + " :collision_shapes " + name);
    return zv_test::find<T>(":collision_shapes:" + name);
}

struct contact_case {
    const char* name;
    s_collidable* shape;
    matrix world;
    point centre;
    float radius;
    bool hit;
    float depth;
    vector normal;
    point pt;
};

// ASSERT_EQ ends only this helper, so a wrong hit flag skips that row's detail checks while the
// table loop goes on.
void expect_contact(const contact_case& c)
{
    SCOPED_TRACE(c.name);
    sgnode_contact out;
    bool hit = s_collidable_collide(c.shape, c.world, c.centre, c.radius, nullptr, &out);
    ASSERT_EQ(hit, c.hit);
    if (!hit) return;
    EXPECT_NEAR(out.depth, c.depth, 1e-4f);
    EXPECT_NEAR(out.normal.x, c.normal.x, 1e-4f);
    EXPECT_NEAR(out.normal.y, c.normal.y, 1e-4f);
    EXPECT_NEAR(out.normal.z, c.normal.z, 1e-4f);
    EXPECT_NEAR(out.pt.x, c.pt.x, 1e-4f);
    EXPECT_NEAR(out.pt.y, c.pt.y, 1e-4f);
    EXPECT_NEAR(out.pt.z, c.pt.z, 1e-4f);
}

// Each test gets a fresh :collision_shapes container and removes it afterwards.
class Collidables : public ::testing::Test {
protected:
    void SetUp() override
    {
        zv_test::collision_setup();
        run("objnew s_container : collision_shapes");
    }
    void TearDown() override { run("objdel :collision_shapes"); }
};

TEST_F(Collidables, ContactTablePerKind)
{
    auto* half = make<s_collidable_halfplane>("s_collidable_halfplane", "half");
    auto* wall = make<s_collidable_boundary>("s_collidable_boundary", "wall");
    auto* fish = make<s_collidable_herring>("s_collidable_herring", "fish");
    auto* ball = make<s_collidable_sphere>("s_collidable_sphere", "ball");
    run("objset :collision_shapes:ball -radius 1 -center {0 2 0}");
    const matrix id = placed({0, 0, 0});
    // Each depth is the query radius 0.5 plus or minus the centre's distance. Half-plane 0.3 in
    // front: 0.5 − 0.3 = 0.2, and 0.6 misses. Boundary 0.3 behind: 0.5 + 0.3 = 0.8. Herring depth
    // is 1 minus the squared horizontal distance: 0.5 gives 0.75, 0.6 gives 0.64. The offset
    // sphere ends up at (1, 2, 0) with radius 1, so the centre at y 3.2 gives 1 + 0.5 − 1.2 = 0.3.
    const contact_case cases[] = {
        // Half-plane: solid on local +z, pushing along -z.
        {"halfplane 0.3 in front", half, id, {5, 7, -0.3f}, 0.5f, true, 0.2f, {0, 0, -1}, {5, 7, 0}},
        {"halfplane 0.6 in front", half, id, {5, 7, -0.6f}, 0.5f, false, 0, {}, {}},
        {"halfplane deep inside", half, id, {0, 0, 2}, 0.5f, true, 2.5f, {0, 0, -1}, {0, 0, 0}},
        {"halfplane scaled keeps a unit normal",
         half,
         placed({0, 0, 0}, 0, {3, 3, 3}),
         {0, 0, -0.3f},
         0.5f,
         true,
         0.2f,
         {0, 0, -1},
         {0, 0, 0}},
        {"halfplane turned 90 degrees",
         half,
         placed({1, 0, 0}, 90),
         {0.7f, 0, 0},
         0.5f,
         true,
         0.2f,
         {-1, 0, 0},
         {1, 0, 0}},
        // Boundary: one-way wall pushing along local +x, touching on both sides.
        {"boundary 0.3 behind", wall, id, {-0.3f, 0, 0}, 0.5f, true, 0.8f, {1, 0, 0}, {0, 0, 0}},
        {"boundary 0.3 in front", wall, id, {0.3f, 4, 100}, 0.5f, true, 0.2f, {1, 0, 0}, {0, 4, 100}},
        {"boundary beyond r in front", wall, id, {0.6f, 0, 0}, 0.5f, false, 0, {}, {}},
        {"boundary beyond r behind", wall, id, {-0.6f, 0, 0}, 0.5f, false, 0, {}, {}},
        {"boundary turned 180 pushes -x",
         wall,
         placed({10, 0, 0}, 180, {2, 1, 1}),
         {10.3f, 0, 0},
         0.5f,
         true,
         0.8f,
         {-1, 0, 0},
         {10, 0, 0}},
        // Herring: height 1 standing on y 0, squared depth, horizontal normal.
        {"herring above its top", fish, id, {0.5f, 1.6f, 0}, 0.5f, false, 0, {}, {}},
        {"herring at its top", fish, id, {0.5f, 1.4f, 0}, 0.5f, true, 1 - 0.25f, {1, 0, 0}, {0.5f, 1.4f, 0}},
        {"herring too far sideways", fish, placed({2, 0, 0}), {3.1f, 0.5f, 0}, 0.5f, false, 0, {}, {}},
        {"herring translated",
         fish,
         placed({2, 0, 3}),
         {2, 0.5f, 3.6f},
         0.5f,
         true,
         1 - 0.36f,
         {0, 0, 1},
         {2, 0.5f, 3.5f}},
        {"herring centre on its axis pushes up", fish, id, {0, 0.5f, 0}, 0.5f, true, 1, {0, 1, 0}, {0, 1.0f, 0}},
        // Sphere: offset centre, neither rotated nor scaled with the node.
        {"sphere offset", ball, placed({1, 0, 0}, 90, {5, 5, 5}), {1, 3.2f, 0}, 0.5f, true, 0.3f, {0, 1, 0}, {1, 3, 0}},
        {"sphere miss", ball, id, {0, 3.6f, 0}, 0.5f, false, 0, {}, {}},
        {"sphere centre at its centre pushes up", ball, id, {0, 2, 0}, 0.5f, true, 1.5f, {0, 1, 0}, {0, 3, 0}},
    };
    for (const contact_case& c : cases) expect_contact(c);
}

TEST_F(Collidables, VolumesContainTheirShapes)
{
    auto* half = make<s_collidable_halfplane>("s_collidable_halfplane", "half");
    auto* wall = make<s_collidable_boundary>("s_collidable_boundary", "wall");
    auto* fish = make<s_collidable_herring>("s_collidable_herring", "fish");
    auto* ball = make<s_collidable_sphere>("s_collidable_sphere", "ball");
    run("objset :collision_shapes:wall -width 6; objset :collision_shapes:fish -radius 0.3 -height 2; "
        "objset :collision_shapes:ball -radius 1.5 -center {1 2 3}");
    // A fixed seed keeps the random placements the same on every run.
    std::srand(7);
    auto r01 = [] { return float(std::rand()) / float(RAND_MAX); };
    for (int trial = 0; trial < 20; ++trial) {
        // Places the node at a random position, y rotation and per-axis scale between 1 and 2.
        matrix world = placed({r01() * 100, r01() * 10, -r01() * 100}, r01() * 360, {1 + r01(), 1 + r01(), 1 + r01()});
        // The node's origin, read from the matrix's fourth row.
        point o{float(world[3][0]), float(world[3][1]), float(world[3][2])};
        struct shape_points {
            s_collidable* shape;
            point local;  // a point of the shape in local coordinates (for matrix-placed shapes)
            point direct;  // or in world coordinates (for unscaled shapes)
            bool use_local;
        };
        float a = r01(), b = r01(), c = r01();
        float ang = a * 6.2831853f;
        // Sample points: anywhere on the half-plane's solid side, a point on the boundary within
        // its width of 6, a point on the herring's disc of radius 0.3 between heights 0 and 2, and
        // a point on the sphere's equator around the offset centre. The last two are given in
        // world coordinates because scale and rotation do not apply to them.
        const shape_points samples[] = {
            {half, {(a - 0.5f) * 3000, (b - 0.5f) * 3000, c * 1500}, {}, true},
            {wall, {0, (b - 0.5f) * 1500, (c - 0.5f) * 6}, {}, true},
            {fish, {}, {o.x + 0.3f * a * std::cos(ang), o.y + 2 * b, o.z + 0.3f * a * std::sin(ang)}, false},
            {ball, {}, {o.x + 1 + 1.5f * a * std::cos(ang), o.y + 2, o.z + 3 + 1.5f * a * std::sin(ang)}, false},
        };
        for (const shape_points& s : samples) {
            s_bounding_volume* bv = s_collidable_create_bounding_volume(s.shape, world, nullptr, nullptr);
            ASSERT_NE(bv, nullptr);
            point p = s.use_local ? transform_point(world, s.local) : s.direct;
            point closest;
            bv->get_closest_point(&closest, p);
            vector gap = subtract_points(closest, p);
            // The volume's closest point to a sample of its shape must be the sample itself,
            // within a squared gap of 1e-3.
            EXPECT_LT(dot_product(gap, gap), 1e-3f) << s_object_get_name(s.shape) << " trial " << trial;
            // Each volume is deleted right after use, since the shapes create a new one on every
            // call.
            s_script_objdel(bv);
        }
    }
}

TEST_F(Collidables, SettersRefuseNegativeSizesAndWrongModels)
{
    run("objnew s_collidable_boundary :collision_shapes wall; objnew s_collidable_herring :collision_shapes fish; "
        "objnew s_collidable_sphere :collision_shapes ball; objnew s_collidable_obj :collision_shapes mesh; "
        "objnew s_container :collision_shapes box");
    struct setter_case {
        std::string script;
        bool ok;
        std::string message;
    };
    const setter_case cases[] = {
        {"objset :collision_shapes:wall -width -1", false, "width must be positive"},
        {"objset :collision_shapes:wall -width 0", true, ""},
        {"objset :collision_shapes:fish -radius -1", false, "radius must be positive"},
        {"objset :collision_shapes:fish -radius 0", true, ""},
        {"objset :collision_shapes:ball -radius -0.5", false, "radius must be positive"},
        {"objset :collision_shapes:ball -radius 0", true, ""},
        {"objset :collision_shapes:mesh -model :collision_shapes:box", false,
         ":collision_shapes:box is not an s_model_obj"},
        {"objset :collision_shapes:mesh -model null", true, ""},
    };
    for (const setter_case& c : cases) {
        zv_test::TclResult r = zv_test::eval(c.script);
        EXPECT_EQ(r.ok, c.ok) << c.script << ": " << r.text;
        if (!c.ok) {
            EXPECT_NE(r.text.find(c.message), std::string::npos) << r.text;
        }
    }
    // Zero is accepted while negatives are refused, so the width reads back as the accepted 0.0.
    EXPECT_EQ(run("objget :collision_shapes:wall width"), "0.0");
    // These are defaults, checked to show that the refused calls changed nothing else.
    EXPECT_EQ(run("objget :collision_shapes:ball center"), "0.0 0.0 0.0");
    EXPECT_EQ(run("objget :collision_shapes:ball friction_coeff"), "0.0");
}

TEST_F(Collidables, OnlyMeshesStopTheCameraAndOnlyWhenAllowed)
{
    run("objnew s_model_obj :collision_shapes quad; objset :collision_shapes:quad -filename {" +
        std::string(ZELVARO_TEST_FIXTURES) + "/models/quad.obj.strip}");
    auto* mesh = make<s_collidable_obj>("s_collidable_obj", "mesh");
    run("objset :collision_shapes:mesh -model :collision_shapes:quad");
    s_collidable* others[] = {make<s_collidable_halfplane>("s_collidable_halfplane", "half"),
                              make<s_collidable_boundary>("s_collidable_boundary", "wall"),
                              make<s_collidable_herring>("s_collidable_herring", "fish"),
                              make<s_collidable_sphere>("s_collidable_sphere", "ball")};
    // Defaults differ by kind: half-plane 0, sphere 1.
    EXPECT_EQ(run("objget :collision_shapes:half collide_with_camera"), "0");
    EXPECT_EQ(run("objget :collision_shapes:ball collide_with_camera"), "1");
    matrix id = placed({0, 0, 0});
    // A segment through every shape placed at the origin.
    ray through{{0, 0.5f, 2}, {0, 0, -4}};
    // Even with the flag turned on, none of the other kinds stops the camera, and each leaves the
    // distance untouched.
    for (s_collidable* c : others) {
        s_collidable_set_collide_with_camera(c, true);
        float d = 1;
        EXPECT_FALSE(s_collidable_camera_collide(c, id, through, nullptr, &d)) << s_object_get_name(c);
        EXPECT_EQ(d, 1);
    }
    s_object* cache = nullptr;
    float d = 1;
    EXPECT_TRUE(s_collidable_camera_collide(mesh, id, through, &cache, &d));
    // d is a fraction of the segment: it starts at z 2 and moves −4 in z, so the quad at z 0 is
    // reached at 2 / 4 = 0.5.
    EXPECT_NEAR(d, 0.5f, 1e-5f) << "the quad at z 0 is half way along the segment";
    ASSERT_NE(cache, nullptr) << "the node's cache slot is filled";
    EXPECT_EQ(s_object_get_my_class(cache), s_vertex_cache_get_class());
    s_collidable_set_collide_with_camera(mesh, false);
    d = 1;
    // Turning the flag off makes the same mesh let the camera through.
    EXPECT_FALSE(s_collidable_camera_collide(mesh, id, through, &cache, &d));

    // Sphere contact with the mesh is the net contact of the faces it touches.
    sgnode_contact out;
    // The mesh sits at z −5 and the sphere's centre is 0.3 in front of it at z −4.7, so the depth
    // is 0.5 − 0.3 = 0.2 along +z.
    EXPECT_TRUE(s_collidable_collide(mesh, placed({0, 0, -5}), {-0.6f, 0.2f, -4.7f}, 0.5f, &cache, &out));
    EXPECT_NEAR(out.depth, 0.2f, 1e-4f);
    EXPECT_NEAR(out.normal.z, 1, 1e-4f);
    s_bounding_volume* bv = s_collidable_create_bounding_volume(mesh, placed({0, 0, -5}), nullptr, nullptr);
    ASSERT_NE(bv, nullptr);
    point lo, hi;
    bv->get_aabb(&lo, &hi);
    EXPECT_NEAR(lo.x, -1, 1e-5f);
    EXPECT_NEAR(hi.y, 1, 1e-5f);
    EXPECT_NEAR(lo.z, -5, 1e-5f);
    s_script_objdel(bv);
    // The cache the camera test filled is owned here and deleted along with the volume.
    s_script_objdel(cache);
    run("objset :collision_shapes:mesh -model null");
    // With no model there is no contact and no volume.
    EXPECT_FALSE(s_collidable_collide(mesh, id, {0, 0, 0}, 0.5f, nullptr, &out)) << "no model, no contact";
    EXPECT_EQ(s_collidable_create_bounding_volume(mesh, id, nullptr, nullptr), nullptr);
}

// A tree's crown: racers pass under it (only the trunk collides) but the camera
// stops at it, and the broad phase's volume encloses it so the octree finds it.
TEST_F(Collidables, ACameraModelStopsOnlyTheCamera)
{
    run("objnew s_model_obj :collision_shapes crown; objset :collision_shapes:crown -filename {" +
        std::string(ZELVARO_TEST_FIXTURES) + "/models/quad.obj.strip}");
    auto* tree = make<s_collidable_obj>("s_collidable_obj", "tree");
    // Only the camera model is set, so the racer collision below has no model to test against.
    run("objset :collision_shapes:tree -camera_model :collision_shapes:crown");
    EXPECT_EQ(run("objget :collision_shapes:tree camera_model"), ":collision_shapes:crown");
    // A container is refused as a camera model, so the crown stays set.
    EXPECT_FALSE(zv_test::eval("objset :collision_shapes:tree -camera_model :collision_shapes").ok);
    const matrix id = placed({0, 0, 0});
    sgnode_contact out;
    s_object* cache = nullptr;
    EXPECT_FALSE(s_collidable_collide(tree, id, {0, 0.5f, 0}, 0.5f, &cache, &out)) << "racers pass through the crown";
    float d = 1;
    EXPECT_TRUE(s_collidable_camera_collide(tree, id, {{0, 0.5f, 2}, {0, 0, -4}}, &cache, &d));
    EXPECT_NEAR(d, 0.5f, 1e-5f);
    s_bounding_volume* bv = s_collidable_create_bounding_volume(tree, id, nullptr, nullptr);
    ASSERT_NE(bv, nullptr);
    point lo, hi;
    bv->get_aabb(&lo, &hi);
    // The volume reaches the crown's top at y 1, so the broad phase's octree finds the node for
    // camera rays.
    EXPECT_NEAR(hi.y, 1, 1e-5f);
    s_script_objdel(bv);
    run("objset :collision_shapes:tree -camera_model null");
}

}  // namespace
