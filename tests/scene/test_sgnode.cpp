// Scene-graph nodes: transforms, world matrices and volumes after moves,
// dirty flags, listeners, the render list and its order, reflections,
// mirroring, collisions, and the scripts' view of all of it.
#include "scene/s_sgnode.h"

#include "config/game_config.h"
#include "objsys/s_class.h"
#include "objsys/s_script.h"
#include "support/tcl_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// A node with geometry: a local box of half-size `half`, chosen hooks, counters.
class test_node : public s_sgnode {
public:
    // Returns the mutable hooks field, so a test can add bits such as draw_shadow_volume or update
    // after the node exists and later calls will see them.
    unsigned provided_hooks() const override { return hooks; }
    // Builds a fresh box of half-size half around the local origin on every call and counts it;
    // DerivedValuesAreRecomputedOnlyAfterChanges uses the count to show that cached volumes are
    // not rebuilt while nothing moves.
    s_bounding_volume* create_local_drawable_bv() override
    {
        ++local_bv_builds;
        s_bounding_box* b = s_bounding_box_create();
        s_bounding_box_set(b, -half, -half, -half, half, half, half);
        return b;
    }
    // Counts world-matrix rebuilds and ignores the matrix itself; one rebuild is expected after
    // each move that dirties this node.
    void update_world_matrix_hook(const matrix&) override { ++world_builds; }
    // Counts update calls, which only happen once the update hook bit is set (see
    // FixedRootsAndClassThroughScripts).
    void update_hook() override { ++updates; }
    bool is_transparent() override { return transparent; }
    // A uid of 0 keeps the node out of the render list, as the nouid row of RenderListFlags shows.
    std::uint32_t get_drawable_uid() override { return uid; }
    // With the default null, s_sgnode_collide reports no contacts at all.
    s_object* get_collidable_object() override { return collidable; }
    std::vector<s_object*> get_collision_response_list() override { return responses; }

    // By default the node draws and wants world-matrix updates, but has no update or shadow hook.
    unsigned hooks = sgnode_hook_bit(sgnode_hook::draw_drawable) | sgnode_hook_bit(sgnode_hook::update_world_matrix);
    // Gives a 2-unit-wide box by default; scripts can change it through the registered member
    // "half".
    float half = 1;
    bool transparent = false;
    // Nonzero so that default test nodes do get listed for drawing.
    std::uint32_t uid = 1;
    s_object* collidable = nullptr;
    std::vector<s_object*> responses;
    int local_bv_builds = 0;
    int world_builds = 0;
    int updates = 0;
};

// The class is registered once per process, while init runs at the start of every test.
s_class* g_test_node_class = nullptr;

// Brings up the script interpreter, registers s_test_sgnode on first use, and then resets the
// scene hooks and turns shadow drawing off, so hooks installed by an earlier test cannot leak into
// this one.
void init()
{
    zv_test::objsys_interp();
    if (!g_test_node_class) {
        g_test_node_class = s_class_def<test_node>("s_test_sgnode", "Scene graph node for tests", s_sgnode_get_class())
                                .member("half", "half size of the local box", &test_node::half)
                                .register_class();
    }
    // An empty hook set replaces whatever a previous test installed, such as custom clip or
    // terrain functions.
    scene_set_hooks({});
    setparam_draw_shadows(false);
}

// Resolves a script path such as ":dv:mid:leaf" and casts it; an unknown path and an object of the
// wrong type both yield null, so a following ASSERT_NE catches either.
template <class T = s_sgnode>
T* find(const std::string& path)
{
    s_object* obj = nullptr;
    if (!s_script_lookup_object(path.c_str(), &obj)) return nullptr;
    return dynamic_cast<T*>(obj);
}

// Evaluates a script and records a failure without stopping the test, returning the interpreter's
// text so that objget results can be compared.
std::string run(const std::string& script)
{
    zv_test::TclResult r = zv_test::eval(script);
    EXPECT_TRUE(r.ok) << script << " -> " << r.text;
    return r.text;
}

// Parses a space-separated result such as "12.0 5.0 0.0" into {12, 5, 0} and compares it element
// by element within 1e-4, failing first if the counts differ.
void expect_near_list(const std::string& got, std::vector<double> want, const std::string& what)
{
    std::vector<double> values;
    size_t pos = 0;
    while (pos < got.size()) {
        size_t used = 0;
        // used is the number of characters stod consumed, which moves pos past this number; a
        // non-numeric token makes stod throw.
        values.push_back(std::stod(got.substr(pos), &used));
        pos += used;
        while (pos < got.size() && got[pos] == ' ') ++pos;
    }
    ASSERT_EQ(values.size(), want.size()) << what << ": " << got;
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(values[i], want[i], 1e-4) << what << " [" << i << "]";
}

// Compares all 16 stored elements within 1e-6, in the order data() exposes them.
void expect_matrix_near(const matrix& a, const matrix& b, const std::string& what)
{
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.data()[i], b.data()[i], 1e-6) << what << " element " << i;
}

}  // namespace

TEST(SceneGraph, TransformConventions)
{
    init();
    run("objnew s_sgnode : tc");
    s_sgnode* n = find(":tc");
    ASSERT_NE(n, nullptr);
    struct Case {
        float x, y, z;
    } angles[] = {{30, 0, 0}, {0, 45, 0}, {0, 0, 60}, {30, -45, 60}, {90, 90, 0}};
    for (const Case& c : angles) {
        s_sgnode_set_euler_rotation(n, c.x, c.y, c.z);
        matrix rx, ry, rz, m;
        make_rotation_matrix(rx, c.x, 'x');
        make_rotation_matrix(ry, c.y, 'y');
        make_rotation_matrix(rz, c.z, 'z');
        // Builds Rz·(Rx·Ry): the order the node's Euler rotation is expected to follow.
        multiply_matrices(m, rx, ry);
        multiply_matrices(m, rz, m);
        expect_matrix_near(s_sgnode_get_cached_matrix(n), m, "R(z)R(x)R(y)");
    }
    // T·R·S: columns scaled, translation in elements 12..14.
    s_sgnode_set_euler_rotation(n, 0, 90, 0);
    // Scale is set before position here, but the cached matrix must still come out as T·R·S.
    s_sgnode_set_scale(n, {2, 3, 4});
    s_sgnode_set_position(n, {5, 6, 7});
    const double* e = s_sgnode_get_cached_matrix(n).data();
    // Element 2 is the z component of the first column: the x axis, rotated 90° about y, points to
    // -z and carries its scale of 2.
    EXPECT_NEAR(e[2], -2, 1e-6);  // x axis (scaled 2) turned to -z
    EXPECT_NEAR(e[5], 3, 1e-6);  // y axis scaled 3
    EXPECT_NEAR(e[8], 4, 1e-6);  // z axis (scaled 4) turned to +x
    EXPECT_EQ(e[12], 5);
    EXPECT_EQ(e[13], 6);
    EXPECT_EQ(e[14], 7);

    // The fourth component is w, so {0, 0, 0, 2} is the identity rotation at length 2.
    s_sgnode_set_rotation(n, {0, 0, 0, 2});
    quaternion q = s_sgnode_get_rotation(n);
    EXPECT_FLOAT_EQ(q.w, 1) << "a quaternion of length 2 is stored normalised";
    s_sgnode_set_rotation(n, {0, 0.6f, 0, 0.8f});
    // A zero quaternion cannot be normalised, so the rotation set just before (y 0.6, w 0.8) must
    // remain and the matrix must stay free of NaN.
    s_sgnode_set_rotation(n, {0, 0, 0, 0});
    EXPECT_FLOAT_EQ(s_sgnode_get_rotation(n).y, 0.6f) << "a zero quaternion keeps the old rotation";
    EXPECT_FALSE(std::isnan(s_sgnode_get_cached_matrix(n).data()[0]));

    // A rotation of 1e-7 degrees reads back as exact zeros.
    EXPECT_EQ(run("objset :tc -rotation {0 0 1e-7}; objget :tc rotation"), "0.0 0.0 0.0");
    expect_near_list(run("objset :tc -rotation {0 -90 0}; objget :tc rotation"), {0, -90, 0}, "round trip");
    // From 1 the scale method gives 2, and grow then multiplies to 2.2.
    expect_near_list(run("objset :tc -scale {1 1 1}; objcall :tc scale 2; objcall :tc grow; objget :tc scale"),
                     {2.2, 2.2, 2.2}, "scale method and grow multiply");
    // Adds (1, 0, -1) to (2.2, 2.2, 2.2), giving (3.2, 2.2, 1.2).
    s_sgnode_scale(n, 1, 0, -1);
    expect_near_list(run("objget :tc scale"), {3.2, 2.2, 1.2}, "s_sgnode_scale adds");
    run("objdel :tc");
}

TEST(SceneGraph, WorldMatricesAndVolumesFollowMovesReparentingAndScaling)
{
    init();
    // Builds wm → a → leaf, plus a separate root wm2 to move the leaf to later.
    run("objnew s_sgnode : wm; objnew s_sgnode :wm a; objnew s_test_sgnode :wm:a leaf; objnew s_sgnode : wm2");
    EXPECT_EQ(run("objget :wm:a:leaf world_matrix_is_identity"), "1");
    run("objset :wm -position {10 0 0}; objset :wm:a -scale {2 2 2}; objset :wm:a -position {0 5 0};"
        "objset :wm:a:leaf -position {1 0 0}");
    // leaf world = T(10,0,0)·T(0,5,0)·S(2)·T(1,0,0): centre (12, 5, 0), box half-size 2.
    expect_near_list(run("objget :wm:a:leaf drawable_bv_center"), {12, 5, 0}, "leaf centre");
    // The unit box scaled by 2 has half-size 2, so its half-diagonal is 2√3 ≈ 3.464.
    EXPECT_NEAR(std::stod(run("objget :wm:a:leaf drawable_bv_radius")), 2 * std::sqrt(3.0), 1e-4);
    // wm has no geometry of its own, yet its volume is taken from the leaf two levels down.
    expect_near_list(run("objget :wm drawable_bv_center"), {12, 5, 0}, "the root encloses its descendants");
    EXPECT_EQ(run("objget :wm drawable_bv_is_defined"), "1");
    // The leaf's offset inside a, scaled to (2, 0, 0), turns to (0, 2, 0); adding a's (0, 5, 0)
    // and wm's (10, 0, 0) gives (10, 7, 0).
    run("objset :wm:a -rotation {0 0 90}");
    // R(z 90) turns the leaf's offset (2, 0, 0) to (0, 2, 0).
    expect_near_list(run("objget :wm:a:leaf drawable_bv_center"), {10, 7, 0}, "after rotating the parent");
    // The leaf's y axis (0, 1, 0), turned 90° about z by its parent, becomes (-1, 0, 0).
    expect_near_list(run("objget :wm:a:leaf y_vector"), {-1, 0, 0}, "y vector");

    // The leaf keeps its local position (1, 0, 0), so under the untransformed wm2 its centre is
    // simply (1, 0, 0) with no scale applied.
    run("objmv :wm:a:leaf :wm2 leaf");
    s_sgnode* leaf = find(":wm2:leaf");
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->parent_node, find(":wm2"));
    expect_near_list(run("objget :wm2:leaf drawable_bv_center"), {1, 0, 0}, "under the new parent");
    // Nothing under wm has geometry once the leaf leaves, so its volume becomes undefined.
    EXPECT_EQ(run("objget :wm drawable_bv_is_defined"), "0") << "the old ancestors lost the leaf's volume";
    run("objmv :wm2:leaf : leaf");
    // Moving a node to the plain root container leaves it with no parent node.
    EXPECT_EQ(find(":leaf")->parent_node, nullptr) << "the root container is not a node";
    run("objdel :leaf; objdel :wm; objdel :wm2");
}

TEST(SceneGraph, DerivedValuesAreRecomputedOnlyAfterChanges)
{
    init();
    run("objnew s_sgnode : dv; objnew s_sgnode :dv mid; objnew s_test_sgnode :dv:mid leaf;"
        "objnew s_test_sgnode : dvother");
    auto* root = find(":dv");
    auto* leaf = find<test_node>(":dv:mid:leaf");
    auto* other = find<test_node>(":dvother");
    // The first queries fill every cache, so the counters read next serve as the baseline.
    vector light{0, -1, 0};
    s_sgnode_get_shadow_volume_bv(root, light);
    s_sgnode_get_drawable_bv(other);
    int builds = leaf->local_bv_builds;
    int worlds = leaf->world_builds;
    // Repeated queries on an unchanged scene must be served from the caches.
    for (int i = 0; i < 3; ++i) {
        s_sgnode_get_drawable_bv(root);
        s_sgnode_get_shadow_volume_bv(root, light);
        s_sgnode_get_world_matrix(leaf);
    }
    EXPECT_EQ(leaf->local_bv_builds, builds) << "a static scene costs nothing";
    EXPECT_EQ(leaf->world_builds, worlds);
    EXPECT_FALSE(root->drawable_bv_dirty);

    // Moving the root marks every descendant's world matrix dirty and both of the root's volumes,
    // but leaves other roots alone.
    s_sgnode_translate(root, 0, 3, 0);
    EXPECT_TRUE(leaf->world_matrix_dirty);
    EXPECT_TRUE(root->drawable_bv_dirty && root->shadow_volume_bv_dirty);
    EXPECT_FALSE(other->drawable_bv_dirty) << "unrelated nodes stay clean";
    // Reading the world position rebuilds the leaf's matrix exactly once: y is 0 + 3.
    EXPECT_EQ(s_sgnode_get_world_position(leaf).y, 3);
    EXPECT_EQ(leaf->world_builds, worlds + 1);
    s_bounding_volume* bv = s_sgnode_get_drawable_bv(root);
    point lo, hi;
    // The leaf's unit box around y 3 spans y 2..4.
    bv->get_aabb(&lo, &hi);
    EXPECT_FLOAT_EQ(lo.y, 2);
    EXPECT_FLOAT_EQ(hi.y, 4);

    // A leaf move dirties its ancestors' volumes but not their matrices.
    s_sgnode_get_world_matrix(find(":dv:mid"));
    s_sgnode_translate(leaf, 1, 0, 0);
    EXPECT_TRUE(root->drawable_bv_dirty);
    EXPECT_FALSE(find(":dv:mid")->world_matrix_dirty);

    // The shadow box reaches from the volume along the light, shadow_length long.
    scene_hooks env = scene_get_hooks();
    // Every shadow now reaches 10 units from its caster.
    env.shadow_length = [] { return 10.0f; };
    scene_set_hooks(env);
    // With light (0, -1, 0) the box y 2..4 is moved by (0, 10, 0) to 12..14 and joined with the
    // original, giving 2..14.
    s_bounding_box* sb = s_sgnode_get_shadow_volume_bv(root, light);
    EXPECT_FLOAT_EQ(sb->min.y, 2);
    EXPECT_FLOAT_EQ(sb->max.y, 14) << "the volume moved by -10 * light, then joined with itself";
    run("objdel :dv; objdel :dvother");
}

namespace {
// Collects one string per listener callback so the order and count of calls can be compared.
struct listen_log {
    static std::vector<std::string> calls;
};
std::vector<std::string> listen_log::calls;
void log_update(s_object* l, s_sgnode* n) { listen_log::calls.push_back("u " + s_object_get_basename(l)); }
void log_update2(s_object* l, s_sgnode* n) { listen_log::calls.push_back("u2 " + s_object_get_basename(l)); }
// Records the listener's reference count at the moment it is told, which shows the node still
// holds it then.
void log_delete(s_object* l, s_sgnode* n)
{
    // The listener is still held while it is told.
    listen_log::calls.push_back("d " + s_object_get_basename(l) + " " + std::to_string(s_object_get_ref_count(l)));
}
}

TEST(SceneGraph, ListenersFireOncePerChange)
{
    init();
    run("objnew s_sgnode : ls; objnew s_sgnode :ls child; objnew s_container : lsa; objnew s_container : lsb");
    auto* node = find(":ls");
    auto* child = find(":ls:child");
    s_object* a = nullptr;
    s_object* b = nullptr;
    ASSERT_TRUE(s_script_lookup_object(":lsa", &a));
    ASSERT_TRUE(s_script_lookup_object(":lsb", &b));
    listen_log::calls.clear();
    s_sgnode_add_update_listener(node, a, log_update);
    // A second add for the same listener replaces its callback rather than adding an entry, and
    // the reference count stays at 1.
    s_sgnode_add_update_listener(node, a, log_update2);  // replaces, keeps one entry
    s_sgnode_add_update_listener(child, b, log_update);
    EXPECT_EQ(s_object_get_ref_count(a), 1);
    EXPECT_EQ(run("objget :ls update_listeners"), ":lsa");
    // The node's reference keeps :lsa alive, so objdel refuses it.
    EXPECT_FALSE(zv_test::eval("objdel :lsa").ok) << "a listener in use cannot be deleted";

    // Moving the parent changes the child's world transform too; each listener fires once, the
    // child's before the parent's.
    s_sgnode_set_position(node, {1, 0, 0});
    EXPECT_EQ(listen_log::calls, (std::vector<std::string>{"u lsb", "u2 lsa"}));
    listen_log::calls.clear();
    // Scaling the child alone must not notify the parent's listener.
    run("objset :ls:child -scale {2 2 2}");
    EXPECT_EQ(listen_log::calls, (std::vector<std::string>{"u lsb"}));

    // Removing the listener gives back the node's single reference.
    s_sgnode_remove_update_listener(node, a);
    EXPECT_EQ(s_object_get_ref_count(a), 0);
    s_sgnode_add_delete_listener(child, a, log_delete);
    s_sgnode_add_delete_listener(child, b, log_delete);
    EXPECT_EQ(run("objget :ls:child delete_listeners"), ":lsa :lsb");
    listen_log::calls.clear();
    // Deleting the parent deletes the child, whose delete listeners are told in the order they
    // were added, each still holding one reference, and then released.
    run("objdel :ls");
    EXPECT_EQ(listen_log::calls, (std::vector<std::string>{"d lsa 1", "d lsb 1"}));
    EXPECT_EQ(s_object_get_ref_count(a), 0);
    EXPECT_EQ(s_object_get_ref_count(b), 0) << "every listener reference is given back";
    run("objdel :lsa; objdel :lsb");
}

TEST(SceneGraph, NodeChildrenKeepInsertionOrderThroughAdditionsAndDeletions)
{
    init();
    // A plain container child is kept as a child but not as a node child, so the counts differ by
    // one.
    run("objnew s_sgnode : ca; objnew s_container :ca plain");
    auto* ca = find(":ca");
    for (int i = 0; i < 20; ++i) run("objnew s_sgnode :ca n" + std::to_string(i));
    EXPECT_EQ(ca->node_children.size(), 20u);
    EXPECT_EQ(run("objget :ca num_children"), "21") << "the container keeps every child";
    // Deleting every node child must leave node_children empty, not holding stale pointers.
    for (int i = 0; i < 20; ++i) run("objdel :ca:n" + std::to_string(i));
    EXPECT_TRUE(ca->node_children.empty());
    // Deleting the middle entry of x, y, z leaves x and z in their original order.
    run("objnew s_sgnode :ca x; objnew s_sgnode :ca y; objnew s_sgnode :ca z; objdel :ca:y");
    ASSERT_EQ(ca->node_children.size(), 2u);
    EXPECT_EQ(ca->node_children[0], find(":ca:x"));
    EXPECT_EQ(ca->node_children[1], find(":ca:z")) << "later entries move down in order";
    run("objdel :ca");
}

namespace {
// The frustum is the half-space x < 100.
frustum_clip below_100(const point& lo, const point& hi)
{
    // The test is strict: a box whose lowest x is exactly 100 is still counted as at least partly
    // inside.
    if (lo.x > 100) return frustum_clip::outside;
    return hi.x > 100 ? frustum_clip::partly_inside : frustum_clip::inside;
}

// Reset by each test before a build so that the number of frustum tests can be asserted.
int clip_calls = 0;
frustum_clip counting_clip(const point& lo, const point& hi)
{
    ++clip_calls;
    return below_100(lo, hi);
}

// Returns the flags of node's entry among the first n as a decimal string, or "-" if the node was
// not listed.
std::string flags_of(render_data* list, int n, s_sgnode* node)
{
    for (int i = 0; i < n; ++i)
        if (list[i].node == node) return std::to_string(list[i].flags);
    return "-";
}
}

TEST(SceneGraph, RenderListFlags)
{
    init();
    // The designated initialiser sets only the clip hook and leaves every other hook at its
    // default.
    scene_set_hooks({.clip_to_frustum = below_100});
    run("objnew s_sgnode : rl; objnew s_test_sgnode :rl near; objnew s_test_sgnode :rl far;"
        "objset :rl:far -position {200 0 0}; objnew s_test_sgnode :rl:near kid; objnew s_sgnode :rl empty;"
        "objnew s_test_sgnode :rl glass; objnew s_test_sgnode :rl nouid; objnew s_test_sgnode :rl hidden;"
        "objset :rl:hidden -draw_drawable 0; objset :rl:near -draw_reflection 1");
    // Transparency adds 0x80 to the draw bit 0x01, which the glass row expects as 129.
    find<test_node>(":rl:glass")->transparent = true;
    find<test_node>(":rl:nouid")->uid = 0;
    std::vector<render_data> list(16);
    vector light{0, -1, 0};
    // The final 1 requests the eye-in-shadow test; with shadows off it has no effect here.
    int n = s_sgnode_build_render_list(find(":rl"), list.data(), 16, light, 1);
    struct Row {
        const char* path;
        std::string flags;
    } rows[] = {
        {":rl", "-"},          {":rl:near", "3"},  // reflection always with draw
        {":rl:near:kid", "3"},  // inherited reflection
        {":rl:far", "-"},      {":rl:empty", "-"}, {":rl:glass", "129"}, {":rl:nouid", "-"}, {":rl:hidden", "-"},
    };
    for (const Row& r : rows) EXPECT_EQ(flags_of(list.data(), n, find(r.path)), r.flags) << r.path;
    // Only near, its child kid, and glass are listed: far is culled, empty has no geometry, nouid
    // has uid 0, and hidden has drawing turned off.
    EXPECT_EQ(n, 3);

    // With shadows: a culled caster whose shadow box reaches into view is listed
    // for its shadow only; the eye-in-box bound is inclusive.
    setparam_draw_shadows(true);
    scene_hooks env = scene_get_hooks();
    env.shadow_length = [] { return 150.0f; };
    // The eye at x 48.9 sits just short of the shadow box, which starts at x 49.
    env.eye_point = [](point* e) { return *e = {48.9f, 0, 0}, true; };
    scene_set_hooks(env);
    auto* far = find<test_node>(":rl:far");
    // far needs both the shadow hook bit and cast_shadow to be considered for a shadow.
    far->hooks |= sgnode_hook_bit(sgnode_hook::draw_shadow_volume);
    run("objset :rl:far -cast_shadow 1");
    // far's box spans x 199..201; moved 150 along -x it reaches x 49, inside the x < 100 frustum,
    // while the caster itself stays outside.
    vector sideways{1, 0, 0};  // the shadow reaches 150 towards -x: [49, 201]
    n = s_sgnode_build_render_list(find(":rl"), list.data(), 16, sideways, 1);
    EXPECT_EQ(flags_of(list.data(), n, far), "4") << "shadow only, the eye just outside the box";
    // x 49 equals the box's lower bound and y, z = 1 lie on its upper bounds, so the eye counts as
    // inside and 8 is added to the shadow bit 4.
    env.eye_point = [](point* e) { return *e = {49, 1, 1}, true; };
    scene_set_hooks(env);
    n = s_sgnode_build_render_list(find(":rl"), list.data(), 16, sideways, 1);
    EXPECT_EQ(flags_of(list.data(), n, far), "12") << "eye on the box's bounds counts as inside";
    // With the test not requested, only the shadow bit remains, even though the eye is still
    // inside.
    n = s_sgnode_build_render_list(find(":rl"), list.data(), 16, sideways, 0);
    EXPECT_EQ(flags_of(list.data(), n, far), "4") << "no test requested";
    setparam_draw_shadows(false);
    run("objdel :rl");
}

TEST(SceneGraph, RenderListCullingIsHierarchical)
{
    init();
    scene_set_hooks({.clip_to_frustum = counting_clip});
    run("objnew s_sgnode : hc; objnew s_test_sgnode :hc a; objnew s_test_sgnode :hc:a b;"
        "objnew s_test_sgnode :hc:a:b c");
    std::vector<render_data> list(8);
    vector light{0, -1, 0};
    clip_calls = 0;
    // The root's whole volume lies inside, so the one test at the root is passed down and a, b and
    // c are all listed.
    EXPECT_EQ(s_sgnode_build_render_list(find(":hc"), list.data(), 8, light, 0), 3);
    EXPECT_EQ(clip_calls, 1) << "a root wholly inside passes 'inside' down";

    // c's box now spans x 149..151, so the root is partly inside; root, a, b and c each get a
    // test, and c is culled.
    run("objset :hc:a:b:c -position {150 0 0}");  // the root is now only partly inside
    clip_calls = 0;
    EXPECT_EQ(s_sgnode_build_render_list(find(":hc"), list.data(), 8, light, 0), 2);
    EXPECT_EQ(clip_calls, 4);
    // With child checks off on the root, its children are listed untested, c included.
    run("objset :hc -check_child_visibility 0");
    clip_calls = 0;
    EXPECT_EQ(s_sgnode_build_render_list(find(":hc"), list.data(), 8, light, 0), 3);
    EXPECT_EQ(clip_calls, 1) << "children of a visible node skip their tests";
    clip_calls = 0;
    run("objset :hc -check_child_visibility 1");
    // The no-cull build lists all three nodes without calling the clip hook even once.
    EXPECT_EQ(s_sgnode_build_render_list_no_cull(find(":hc"), list.data(), 8, light, 0), 3);
    EXPECT_EQ(clip_calls, 0);

    // Overflow: the rest is skipped, the warning comes once per run.
    testing::internal::CaptureStderr();
    // Room for 2 and then 1 entries: each build stops at capacity, and across both overflows only
    // one warning is printed.
    EXPECT_EQ(s_sgnode_build_render_list(find(":hc"), list.data(), 2, light, 0), 2);
    EXPECT_EQ(s_sgnode_build_render_list(find(":hc"), list.data(), 1, light, 0), 1);
    std::string err = testing::internal::GetCapturedStderr();
    size_t first = err.find("Exceeded size of render list");
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(err.find("Exceeded size of render list", first + 1), std::string::npos) << "warned once";
    run("objdel :hc");
}

TEST(SceneGraph, RenderListSortOrder)
{
    init();
    scene_hooks env = scene_get_hooks();
    // Distances for sorting are measured from the origin.
    env.eye_point = [](point* e) { return *e = {0, 0, 0}, true; };
    scene_set_hooks(env);
    // off sits at x 100, so the node nested inside it at local -95 lies at world x 5.
    run("objnew s_sgnode : so; objnew s_sgnode :so off; objset :so:off -position {100 0 0}");
    struct Node {
        const char* name;
        float x;
        std::uint32_t uid;
        bool transparent;
    } nodes[] = {{"t_near", 1, 9, true}, {"o2_far", 6, 2, false},  {"t_far", 8, 1, true},
                 {"o1", 7, 1, false},    {"o2_near", 3, 2, false}, {"nested", -95, 2, false}};
    std::vector<render_data> list;
    for (const Node& d : nodes) {
        std::string parent = std::string(d.name) == "nested" ? ":so:off" : ":so";
        run("objnew s_test_sgnode " + parent + " " + d.name + "; objset " + parent + ":" + d.name + " -position {" +
            std::to_string(d.x) + " 0 0}");
        auto* n = find<test_node>(parent + ":" + d.name);
        n->uid = d.uid;
        // Opaque entries carry only the draw bit 0x01; transparent ones add 0x80.
        list.push_back({n, d.uid, 0, std::uint8_t(d.transparent ? 0x81 : 0x01)});
    }
    s_sgnode_sort_render_list(list.data(), static_cast<int>(list.size()));
    std::vector<std::string> order;
    for (const render_data& r : list) order.push_back(s_object_get_basename(r.node));
    // nested sits at world x = 5, between o2_near (3) and o2_far (6): its local -95 must not count.
    EXPECT_EQ(order, (std::vector<std::string>{"o1", "o2_near", "nested", "o2_far", "t_far", "t_near"}));
    run("objdel :so");
}

TEST(SceneGraph, ReflectionsMirrorAndTerrainHeight)
{
    init();
    run("objnew s_sgnode : rf; objnew s_test_sgnode :rf obj; objnew s_test_sgnode :rf:obj part");
    auto* obj = find(":rf:obj");
    auto* part = find(":rf:obj:part");
    bool valid = true;
    // No ancestor draws a reflection, so the matrix is reported invalid.
    s_sgnode_get_reflection_matrix(part, &valid);
    EXPECT_FALSE(valid) << "no reflecting ancestor";
    // Without terrain hooks the height above terrain reads as 0.
    EXPECT_EQ(run("objget :rf:obj height_above_terrain"), "0.0") << "no course: 0";

    scene_hooks env = scene_get_hooks();
    // Flat terrain at height 2 facing straight up, on a course 50 wide.
    env.terrain_height = [](float, float, float* h) { return *h = 2, true; };
    env.terrain_normal = [](float, float, vector* n) { return *n = {0, 1, 0}, true; };
    env.course_width = [](float* w) { return *w = 50, true; };
    scene_set_hooks(env);
    // obj now stands 4 above the terrain and turns reflections on for its subtree.
    run("objset :rf:obj -position {10 6 -3}; objset :rf:obj -draw_reflection 1");
    // The part's world position is (10, 7, -3).
    s_sgnode_set_position(part, {0, 1, 0});
    const matrix& m = s_sgnode_get_reflection_matrix(part, &valid);
    EXPECT_TRUE(valid) << "4 above the terrain";
    point img = transform_point(m, {0, 0, 0});
    // Mirroring y 7 in the plane y = 2 gives 2 - 5 = -3; x stays 10.
    EXPECT_NEAR(img.y, 2 - 5, 1e-5) << "part at y 7 mirrors to -3 in the plane y = 2";
    EXPECT_NEAR(img.x, 10, 1e-5);

    run("objset :rf:obj -position {10 7 -3}");
    s_sgnode_get_reflection_matrix(part, &valid);
    // A height of 4 was accepted above; 5 is rejected.
    EXPECT_FALSE(valid) << "5 above the terrain is too high";
    // This normal tilts far from vertical, so reflections are refused even at a low height.
    env.terrain_normal = [](float, float, vector* n) { return *n = {0.8f, 0.5f, 0}, true; };
    scene_set_hooks(env);
    run("objset :rf:obj -position {10 3 -3}");
    s_sgnode_get_reflection_matrix(obj, &valid);
    EXPECT_FALSE(valid) << "too steep";

    // obj at y 3 over terrain at 2 stands 1 above it.
    EXPECT_NEAR(std::stod(run("objget :rf:obj height_above_terrain")), 1, 1e-5);
    // Raising to 4 above terrain at 2 puts obj at y 6, with x and z unchanged.
    run("objcall :rf:obj set_height_above_terrain 4");
    expect_near_list(run("objget :rf:obj position"), {10, 6, -3}, "raised to 4 above");

    // Across the 50-wide course, x 10 becomes 50 - 10 = 40, and the x scale is negated to flip the
    // geometry.
    s_sgnode_mirror(obj);
    expect_near_list(run("objget :rf:obj position"), {40, 6, -3}, "mirrored position");
    expect_near_list(run("objget :rf:obj scale"), {-1, 1, 1}, "mirrored scale");
    run("objdel :rf");
}

TEST(SceneGraph, FixedVolumeIsASphereAroundTheNode)
{
    init();
    run("objnew s_test_sgnode : fx; objnew s_test_sgnode :fx kid; objset :fx:kid -position {50 0 0};"
        "objset :fx -position {1 2 3}");
    // By default the volume is a box joined from the node's and its children's geometry.
    EXPECT_NE(dynamic_cast<s_bounding_box*>(s_sgnode_get_drawable_bv(find(":fx"))), nullptr);
    // The fixed volume is a sphere of the given radius at the node's own position.
    run("objset :fx -use_fixed_drawable_bv 1; objset :fx -fixed_drawable_bv_radius 4");
    auto* s = dynamic_cast<s_bounding_sphere*>(s_sgnode_get_drawable_bv(find(":fx")));
    ASSERT_NE(s, nullptr) << "the box is replaced by a sphere";
    EXPECT_EQ(s->radius, 4);
    expect_near_list(run("objget :fx drawable_bv_center"), {1, 2, 3}, "children are ignored");
    run("objset :fx -use_fixed_drawable_bv 0");
    // Back to the box: the node's box spans x 0..2 and kid's x 50..52, y 1..3 and z 2..4, so the
    // half-sizes are 26, 1, 1 and the radius is √(676 + 1 + 1) = √678.
    EXPECT_NEAR(std::stod(run("objget :fx drawable_bv_radius")), std::sqrt(678.0), 1e-3)
        << "turning it off brings the children back";
    EXPECT_NE(dynamic_cast<s_bounding_box*>(s_sgnode_get_drawable_bv(find(":fx"))), nullptr);
    run("objdel :fx");
}

namespace {
// Filled by the perform_response hook, which needs somewhere outside the test to record its calls.
std::vector<std::string> responses_run;
}

TEST(SceneGraph, CollisionsRunResponsesAndMayDeleteTheNode)
{
    init();
    run("objnew s_container : cl; objnew s_container :cl shape; objnew s_container :cl r1;"
        "objnew s_container :cl r2; objnew s_test_sgnode :cl hit");
    auto* node = find<test_node>(":cl:hit");
    s_object *shape = nullptr, *r1 = nullptr, *r2 = nullptr;
    s_script_lookup_object(":cl:shape", &shape);
    s_script_lookup_object(":cl:r1", &r1);
    s_script_lookup_object(":cl:r2", &r2);
    sphere s{{0, 0, 0}, 1};
    // The node has no collidable object yet, so no collision can be found.
    EXPECT_EQ(s_sgnode_collide(node, s, nullptr), 0) << "no collidable";

    scene_hooks env = scene_get_hooks();
    // Places a unit sphere at the node's world translation, here the origin.
    env.collidable_create_bv = [](s_object*, const matrix& w) -> s_bounding_volume* {
        s_bounding_sphere* b = s_bounding_sphere_create();
        s_bounding_sphere_set(b, float(w[3][0]), float(w[3][1]), float(w[3][2]), 1);
        return b;
    };
    // Every narrow test reports a contact of depth 0.5.
    env.collidable_collide = [](s_object*, const sphere&, const matrix&, s_object**, sgnode_contact* c) {
        c->depth = 0.5f;
        return true;
    };
    // Records each response by name; r2 asks for the node to be deleted.
    env.perform_response = [r2](s_object* resp, s_sgnode*, const sgnode_contact& c, float, s_player*, bool* del) {
        responses_run.push_back(s_object_get_basename(resp));
        if (resp == r2) *del = true;
    };
    scene_set_hooks(env);
    node->collidable = shape;
    responses_run.clear();
    // The node has no responses, yet the contact is still counted.
    EXPECT_EQ(s_sgnode_collide(node, s, nullptr), 1) << "a contact without responses still counts";
    s_sgnode_set_collisions_enabled(node, false);
    EXPECT_EQ(s_sgnode_collide(node, s, nullptr), 0);
    s_sgnode_set_collisions_enabled(node, true);
    // The probe at x 5 with radius 1 does not touch the unit sphere at the origin, so the contact
    // hook's answer is never used.
    EXPECT_EQ(s_sgnode_collide(node, {{5, 0, 0}, 1}, nullptr), 0) << "the sphere misses the collidable volume";

    // r1 appears twice and runs twice.
    node->responses = {r1, r2, r1};
    bool deleted = false;
    // r2 asks for deletion in the middle of the list, yet the second r1 still runs, and deleted
    // reports it afterwards.
    EXPECT_EQ(s_sgnode_collide(node, s, nullptr, &deleted), 1);
    EXPECT_EQ(responses_run, (std::vector<std::string>{"r1", "r2", "r1"})) << "all responses run, in order";
    EXPECT_TRUE(deleted);
    EXPECT_EQ(run("objexists :cl:hit"), "0");
    run("objdel :cl");
}

TEST(SceneGraph, FixedRootsAndClassThroughScripts)
{
    init();
    run("objnew s_sgnode : scene_root; objnew s_test_sgnode :scene_root inst");
    // Any node directly under the plain root container has no parent node.
    EXPECT_EQ(find(":scene_root")->parent_node, nullptr);
    EXPECT_EQ(run("objget :classes:s_sgnode description"), "Scene graph node");
    // Defaults: draw_drawable 1, draw_collidable 0, check_child_visibility 1, allow_quadtreeify 1,
    // collisions_enabled 1, cast_shadow 0.
    EXPECT_EQ(run("list [objget :scene_root:inst draw_drawable] [objget :scene_root:inst draw_collidable]"
                  " [objget :scene_root:inst check_child_visibility] [objget :scene_root:inst allow_quadtreeify]"
                  " [objget :scene_root:inst collisions_enabled] [objget :scene_root:inst cast_shadow]"),
              "1 0 1 1 1 0");
    // y_vector can be read but not set.
    zv_test::TclResult r = zv_test::eval("objset :scene_root -y_vector {0 1 0}");
    EXPECT_FALSE(r.ok);
    r = zv_test::eval("objset :scene_root -position {1 2}");
    EXPECT_FALSE(r.ok) << "positions take three values";
    // Updates recurse through the node children.
    s_sgnode_update(find(":scene_root"));
    EXPECT_EQ(find<test_node>(":scene_root:inst")->updates, 0) << "no update hook, no call";
    // Once the bit is set, needs_update reports it and the next update from the root calls the
    // hook exactly once.
    find<test_node>(":scene_root:inst")->hooks |= sgnode_hook_bit(sgnode_hook::update);
    EXPECT_TRUE(s_sgnode_needs_update(find(":scene_root:inst")));
    s_sgnode_update(find(":scene_root"));
    EXPECT_EQ(find<test_node>(":scene_root:inst")->updates, 1);
    run("objdel :scene_root");
}
