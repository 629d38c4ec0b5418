// Per-node caches: silhouette extraction, the shadow cache's rebuild rule and
// its display lists on a real context, the tangent-space arrays of the bump
// passes and the back-to-front order of transparent models.
#include "objsys/s_script.h"
#include "platform/fps.h"
#include "scene/gl_caps.h"
#include "scene/gl_state.h"
#include "scene/model_reader.h"
#include "scene/s_cache.h"
#include "scene/s_model_obj.h"
#include "scene/s_object3d.h"
#include "scene/s_sgnode.h"
#include "scene/shadow_volume.h"
#include "support/tcl_harness.h"
#include "support/test_gl_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <utility>

namespace {

std::string fixture(const std::string& name) { return std::string(ZELVARO_TEST_FIXTURES) + "/models/" + name; }

model_mesh load_mesh(const std::string& name)
{
    model_mesh m;
    model_parse_result r = read_model_file(fixture(name), m);
    EXPECT_TRUE(r.ok) << r.error;
    return m;
}

bool same_point(point a, point b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// The silhouette edges (as unordered pairs of positions) of a quad list.
std::set<std::pair<std::vector<float>, std::vector<float>>> edges_of(const std::vector<point>& quads)
{
    std::set<std::pair<std::vector<float>, std::vector<float>>> out;
    for (size_t q = 0; q < quads.size(); q += 4) {
        std::vector<float> a{quads[q].x, quads[q].y, quads[q].z}, b{quads[q + 1].x, quads[q + 1].y, quads[q + 1].z};
        out.insert(std::minmax(a, b));
    }
    return out;
}

TEST(ShadowVolume, SingleLitTriangleGivesThreeQuadsInStripOrder)
{
    model_mesh m = load_mesh("quad.obj.strip");
    m.faces.resize(1);  // one triangle, open on every side
    m.faces[0].neighbours[0] = m.faces[0].neighbours[1] = m.faces[0].neighbours[2] = -1;
    const vector e{0, 0, -5};  // light from the front (+z), the face normal is +z
    std::vector<char> lit = shadow_lit_faces(m, e);
    ASSERT_EQ(lit, std::vector<char>{1});
    std::vector<point> quads = shadow_silhouette_quads(m, lit, e);
    ASSERT_EQ(quads.size(), 12u);
    for (int j = 0; j < 3; ++j) {
        point pj = m.vertices[size_t(m.faces[0].vertices[j])];
        point pj1 = m.vertices[size_t(m.faces[0].vertices[(j + 1) % 3])];
        const point* q = &quads[size_t(4 * j)];
        EXPECT_TRUE(same_point(q[0], pj1) && same_point(q[1], pj)) << "edge " << j;
        EXPECT_TRUE(same_point(q[2], move_point(pj1, e)) && same_point(q[3], move_point(pj, e))) << "edge " << j;
    }
    // Seen from behind the light the face is unlit and casts nothing.
    EXPECT_TRUE(shadow_silhouette_quads(m, shadow_lit_faces(m, {0, 0, 5}), {0, 0, 5}).empty());
}

TEST(ShadowVolume, ClosedCubeSilhouetteLiesBetweenLitAndUnlitFaces)
{
    model_mesh box = load_mesh("box.obj.strip");
    ASSERT_EQ(box.faces.size(), 12u);
    for (const model_face& f : box.faces)
        for (int n : f.neighbours) ASSERT_GE(n, 0) << "the box is closed";
    struct Case {
        vector e;
        size_t lit_faces;
        std::vector<std::vector<float>> corners;  // the silhouette's corners, each on two of its edges
    };
    const Case cases[] = {
        // Straight down: the sides are edge-on and count as lit, so the outline is the bottom square.
        {{0, -3, 0}, 10, {{-1, 0, -1}, {1, 0, -1}, {-1, 0, 1}, {1, 0, 1}}},
        // Down, towards +x and +z: top, -x and -z lit; a hexagon.
        {{1, -2, 1}, 6, {{1, 2, 1}, {1, 2, -1}, {1, 0, -1}, {-1, 0, -1}, {-1, 0, 1}, {-1, 2, 1}}},
    };
    for (const Case& c : cases) {
        std::vector<char> lit = shadow_lit_faces(box, c.e);
        EXPECT_EQ(size_t(std::count(lit.begin(), lit.end(), 1)), c.lit_faces);
        std::vector<point> quads = shadow_silhouette_quads(box, lit, c.e);
        auto edges = edges_of(quads);
        EXPECT_EQ(edges.size(), c.corners.size()) << "one quad per outline edge, no diagonal";
        EXPECT_EQ(quads.size(), 4 * c.corners.size());
        for (const auto& corner : c.corners) {
            int touching = 0;
            for (const auto& [a, b] : edges) touching += (a == corner) + (b == corner);
            EXPECT_EQ(touching, 2) << corner[0] << " " << corner[1] << " " << corner[2];
        }
    }
}

TEST(ShadowVolume, ExtrusionNeedsAnInvertiblePlacementAndALength)
{
    matrix m;
    make_scaling_matrix(m, 2, 2, 2);
    vector e{0, 0, 0};
    ASSERT_TRUE(shadow_extrusion(m, {0, 2, 0}, 10, &e));
    EXPECT_NEAR(e.y, -5, 1e-5f) << "away from a light above; unit light, model space halves the length";
    make_scaling_matrix(m, 1, 0, 1);
    EXPECT_FALSE(shadow_extrusion(m, {0, -1, 0}, 10, &e));
    make_identity_matrix(m);
    EXPECT_FALSE(shadow_extrusion(m, {0, -1, 0}, 0, &e));
    EXPECT_FALSE(shadow_extrusion(m, {0, 0, 0}, 10, &e));
}

// ---- Render cache arithmetic -------------------------------------------------------

struct RenderCacheFixture : ::testing::Test {
    void SetUp() override { zv_test::objsys_interp(); }
    void TearDown() override
    {
        if (slot) s_script_objdel(slot);
    }
    s_object* slot = nullptr;
};

TEST_F(RenderCacheFixture, LightAndHalfAngleArraysInTangentSpace)
{
    model_mesh quad = load_mesh("quad.obj.strip");
    auto in_frame = [&](size_t i, vector v) {
        return vector{dot_product(v, quad.tangents[i]), dot_product(v, quad.binormals[i]),
                      dot_product(v, quad.gl_normals[i])};
    };
    s_render_cache* c = s_render_cache_obtain(&slot, nullptr, 7);
    const vector light{0.6f, 0, 0.8f};
    EXPECT_FALSE(s_render_cache_is_light_array_valid(c, light, quad));
    s_render_cache_update_light_array(c, light, quad);
    EXPECT_TRUE(s_render_cache_is_light_array_valid(c, light, quad));
    EXPECT_FALSE(s_render_cache_is_light_array_valid(c, {0.6f, 0, 0.80001f}, quad)) << "exact comparison";
    ASSERT_EQ(s_render_cache_get_light_array(c).size(), quad.gl_positions.size());
    for (size_t i = 0; i < quad.gl_positions.size(); ++i) {
        const vector& v = s_render_cache_get_light_array(c)[i];
        vector want = in_frame(i, light);
        EXPECT_NEAR(v.x, want.x, 1e-5f);
        EXPECT_NEAR(v.y, want.y, 1e-5f);
        EXPECT_NEAR(v.z, 0.8f, 1e-5f) << "the normal component";
        EXPECT_NEAR(v.x * v.x + v.y * v.y, 0.36f, 1e-5f) << "the rest lies in the face";
    }
    const point eye{-1, 0, 2};  // straight in front of the quad's first corner
    s_render_cache_update_halfangle_array(c, light, eye, quad);
    EXPECT_TRUE(s_render_cache_is_halfangle_array_valid(c, light, eye, quad));
    EXPECT_FALSE(s_render_cache_is_halfangle_array_valid(c, light, {-1, 0, 2.5f}, quad));
    for (size_t i = 0; i < quad.gl_positions.size(); ++i) {
        vector to_eye = in_frame(i, subtract_points(eye, quad.gl_positions[i]));
        normalize_vector(&to_eye);
        vector h = add_vectors(to_eye, in_frame(i, light));
        normalize_vector(&h);
        const vector& got = s_render_cache_get_halfangle_array(c)[i];
        EXPECT_NEAR(got.x, h.x, 1e-5f);
        EXPECT_NEAR(got.y, h.y, 1e-5f);
        EXPECT_NEAR(got.z, h.z, 1e-5f);
    }
    // At the first corner the eye is straight along the normal: halfway between it and the light.
    const vector& first = s_render_cache_get_halfangle_array(c)[0];
    EXPECT_NEAR(first.z, 1.8f / std::sqrt(0.36f + 1.8f * 1.8f), 1e-5f);
}

// A strip of six triangles facing +z whose sixth corner alone has a normal
// along +y: the triangles turned towards a light are those holding a corner
// that faces it, and every piece starts on an even triangle so that its
// triangles keep the vertex order they have in the whole strip.
TEST_F(RenderCacheFixture, StripPiecesTowardsTheLightKeepTheStripsVertexOrder)
{
    const std::string text = "nv 8\nnn 2\nnt 1\nns 1\nnf 6\ncn 1.5 0.5 0\nmd 4\n"
                             "v 0 1 0\nv 0 0 0\nv 1 1 0\nv 1 0 0\nv 2 1 0\nv 2 0 0\nv 3 1 0\nv 3 0 0\n"
                             "vn 0 0 1\nvn 0 1 0\nvt 0 0\n"
                             "s 8 0/0/0 1/0/0 2/0/0 3/0/0 4/0/0 5/0/1 6/0/0 7/0/0\ne\n";
    model_mesh strip;
    ASSERT_TRUE(parse_model_text(text, "strip8", strip).ok);
    struct Case {
        vector light;
        std::vector<int> first_and_count;  // per piece
    };
    const Case cases[] = {
        {{0, 1, -0.5f}, {2, 6}},     // triangles 3-5 hold corner 5; the piece starts at triangle 2
        {{0, 0, 1}, {0, 8}},         // every corner faces it (corner 5 at right angles, within the margin)
        {{0, 0, -1}, {2, 6}},        // only corner 5, edge-on, is kept
        {{0, -1, -1}, {}},           // nothing faces it
        {{0, 1, 0}, {0, 8}},         // the others at right angles are kept too
    };
    s_render_cache* c = s_render_cache_obtain(&slot, nullptr, 0);
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.light.x << " " << k.light.y << " " << k.light.z);
        const auto& runs = s_render_cache_strips_towards_light(c, k.light, strip);
        std::vector<int> got;
        for (const model_strip_run& r : runs) {
            EXPECT_EQ(r.strip, 0);
            EXPECT_EQ(r.first % 2, 0);
            got.push_back(r.first);
            got.push_back(r.count);
        }
        EXPECT_EQ(got, k.first_and_count);
    }
    // The same light again: nothing is rebuilt.
    unsigned long before = s_cache_rebuilds().lit_faces;
    s_render_cache_strips_towards_light(c, cases[4].light, strip);
    EXPECT_EQ(s_cache_rebuilds().lit_faces, before);
    s_render_cache_strips_towards_light(c, cases[0].light, strip);
    EXPECT_EQ(s_cache_rebuilds().lit_faces, before + 1);
}

TEST_F(RenderCacheFixture, DepthSortIsAStableFarthestFirstOrderAlongAnyEyePath)
{
    // Many faces at repeated distances: a strip of triangles whose centroids pair up.
    model_mesh mesh;
    const int n = 40;
    for (int i = 0; i < n; ++i) {
        float x = float(i / 2);
        mesh.gl_positions.push_back({x, 0, 0});
        mesh.gl_positions.push_back({x + 1, 0, 0});
        mesh.gl_positions.push_back({x, 1, 0});
        model_face f;
        for (int k = 0; k < 3; ++k) f.indices[k] = std::uint16_t(3 * i + k);
        mesh.faces.push_back(f);
    }
    s_render_cache* c = s_render_cache_obtain(&slot, nullptr, 1);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> jump(-30, 30), step(-0.7f, 0.7f);
    point eye{0, 0, 5};
    // The order a stable sort of the previous order gives, starting from reverse face order.
    std::vector<int> reference(n);
    std::iota(reference.rbegin(), reference.rend(), 0);
    for (int frame = 0; frame < 60; ++frame) {
        eye = frame % 20 == 10 ? point{jump(rng), jump(rng), 5} : point{eye.x + step(rng), eye.y + step(rng), 5};
        auto distance = [&](int f) {
            const std::uint16_t* idx = mesh.faces[size_t(f)].indices;
            point centroid{0, 0, 0};
            for (int k = 0; k < 3; ++k) {
                point p = mesh.gl_positions[idx[k]];
                centroid = {centroid.x + p.x / 3, centroid.y + p.y / 3, centroid.z + p.z / 3};
            }
            vector d = subtract_points(eye, centroid);
            return std::sqrt(dot_product(d, d));
        };
        std::stable_sort(reference.begin(), reference.end(), [&](int a, int b) { return distance(a) > distance(b); });
        s_render_cache_update_depth_sorted_tris(c, eye, mesh);
        const std::vector<std::uint16_t>& idx = s_render_cache_get_depth_sorted_tris(c);
        ASSERT_EQ(idx.size(), size_t(3 * n));
        for (int k = 0; k < n; ++k)
            ASSERT_EQ(idx[size_t(3 * k)], 3 * reference[size_t(k)]) << "frame " << frame << " position " << k;
    }
}

// ---- Shadow cache on a real context -----------------------------------------------

struct ShadowCacheGl : ::testing::Test {
    void SetUp() override
    {
        if (!zv_test::ensure_gl_context()) GTEST_SKIP() << "no OpenGL context";
        zv_test::objsys_interp();
        init_opengl_extensions();
        init_gl_states();
        reset_gl_state();
        saved_env = scene_get_hooks();
        scene_hooks env = saved_env;
        env.shadow_length = [] { return 10.0f; };
        scene_set_hooks(env);
        model = s_script_objnew_as<s_model_obj>(s_script_get_root(), "cache_box", s_model_obj_get_class());
        ASSERT_TRUE(s_model_obj_load(model, fixture("box.obj.strip")));
        s_cache_reset_rebuilds();
    }
    void TearDown() override
    {
        if (slot) s_script_objdel(slot);
        if (model) s_script_objdel(model);
        scene_set_hooks(saved_env);
    }
    // Triangles counted for one shadow-volume draw.
    int draw(const matrix& world, vector light, bool caps)
    {
        benchmark_new_frame();
        s_model_draw_shadow_volume(model, world, light, caps, &slot);
        benchmark_new_frame();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        return benchmark_get_last_frame_triangle_count();
    }
    scene_hooks saved_env;
    s_model_obj* model = nullptr;
    s_object* slot = nullptr;
};

TEST_F(ShadowCacheGl, RebuildsOnlyWhenTheMatrixOrTheModelChanges)
{
    matrix world;
    make_translation_matrix(world, 3, 0, -4);
    const vector down{0, -1, 0};
    EXPECT_EQ(draw(world, down, false), 8) << "four outline quads";
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(s_object_get_my_class(slot), s_shadow_cache_get_class());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(draw(world, down, false), 8);
    EXPECT_EQ(s_cache_rebuilds().shadow_volume, 1u) << "static: built once";

    // A light change alone keeps the volume; a move by a hair rebuilds it.
    draw(world, {1, -1, 0}, false);
    EXPECT_EQ(s_cache_rebuilds().shadow_volume, 1u);
    world[3][0] += 1e-6;
    draw(world, down, false);
    EXPECT_EQ(s_cache_rebuilds().shadow_volume, 2u);
    EXPECT_EQ(s_cache_rebuilds().shadow_volume_moved, 1u);

    // Caps: the 10 lit faces near and far, built once while the node stays.
    EXPECT_EQ(draw(world, down, true), 8 + 2 * 10);
    EXPECT_EQ(draw(world, down, true), 8 + 2 * 10);
    EXPECT_EQ(s_cache_rebuilds().shadow_cap, 1u);
    EXPECT_EQ(s_cache_rebuilds().shadow_volume, 2u);

    // The same model object reloaded (as after a script's unload and load): a fresh cache.
    s_object* old = slot;
    s_model_obj_unload(model);
    ASSERT_TRUE(s_model_obj_load(model, fixture("quad.obj.strip")));
    EXPECT_EQ(draw(world, {0, 0, 1}, false), 8) << "the quad's four border edges";
    EXPECT_EQ(s_cache_rebuilds().shadow_volume, 3u);
    EXPECT_NE(static_cast<s_shadow_cache*>(slot)->model_serial, model->generation - 1);
    (void)old;
}

// Through a scene node as the scene pass draws it: the node's own slot keeps the volume between frames.
TEST_F(ShadowCacheGl, StaticNodesBuildOnceAndAMovedNodeOnce)
{
    auto ev = [](const std::string& script) {
        zv_test::TclResult r = zv_test::eval(script);
        EXPECT_TRUE(r.ok) << script << ": " << r.text;
        return r.text;
    };
    ev("objnew s_container : cache_scene; objnew s_object3d : cache_tpl; "
       "objset :cache_tpl -drawable_model :cache_box -cast_shadow 1; "
       "objcall :cache_tpl create_instance :cache_scene a; objcall :cache_tpl create_instance :cache_scene b; "
       "objset :cache_scene:b -position {5 0 0}");
    s_object* a = nullptr;
    s_object* b = nullptr;
    ASSERT_TRUE(s_script_lookup_object(":cache_scene:a", &a) && s_script_lookup_object(":cache_scene:b", &b));
    auto frame = [&] {
        for (s_object* node : {a, b}) s_sgnode_draw_shadow_volume(static_cast<s_sgnode*>(node), {0, 1, 0}, 0);
    };
    frame();
    EXPECT_EQ(s_cache_rebuilds().shadow_volume, 2u) << "one volume per node on the first frame";
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(s_cache_rebuilds().shadow_volume, 2u) << "nothing rebuilt for a static scene";
    ev("objset :cache_scene:b -position {5 0 1}");
    frame();
    frame();
    EXPECT_EQ(s_cache_rebuilds().shadow_volume, 3u) << "one rebuild after a move";
    EXPECT_EQ(s_cache_rebuilds().shadow_volume_moved, 1u);
    ev("objdel :cache_scene; objdel :cache_tpl");
}

// A node drawn with its low-resolution mesh casts that mesh's outline; a low-resolution billboard
// (a quad turned to the eye) casts nothing sensible, so its node keeps the full model's volume.
TEST_F(ShadowCacheGl, AFarNodeCastsWithTheModelItIsDrawnWith)
{
    auto ev = [](const std::string& script) {
        zv_test::TclResult r = zv_test::eval(script);
        EXPECT_TRUE(r.ok) << script << ": " << r.text;
    };
    point eye{0, 0, 0};
    const scene_hooks saved = scene_get_hooks();
    scene_hooks env = saved;
    env.eye_point = [&eye](point* p) { return *p = eye, true; };
    env.far_corner_distance_sq = [](float* d) { return *d = 100.0f * 100.0f, true; };
    scene_set_hooks(env);
    ev("objnew s_container : cache_scene; objnew s_model_obj : cache_quad; "
       "objset :cache_quad -filename " + fixture("quad.obj.strip") + "; "
       "objnew s_object3d : cache_tpl; objset :cache_tpl -drawable_model :cache_box -lowres_model :cache_quad "
       "-lowres_distance 25 -cast_shadow 1; objcall :cache_tpl create_instance :cache_scene a");
    s_object* a = nullptr;
    ASSERT_TRUE(s_script_lookup_object(":cache_scene:a", &a));
    auto volume_model = [&] {
        s_sgnode_draw_shadow_volume(static_cast<s_sgnode*>(a), {0, 0, 1}, 0);
        auto* cache = dynamic_cast<s_shadow_cache*>(static_cast<s_sgnode*>(a)->shadow_cache);
        return cache ? cache->model : nullptr;
    };
    s_object* quad = nullptr;
    ASSERT_TRUE(s_script_lookup_object(":cache_quad", &quad));
    eye = {0, 0, 40};  // within half the corner distance: the full model
    EXPECT_EQ(volume_model(), model);
    eye = {0, 0, 60};
    EXPECT_EQ(volume_model(), quad);
    ev("objset :cache_tpl -lowres_billboard 1");
    EXPECT_EQ(volume_model(), model);
    ev("objdel :cache_scene; objdel :cache_tpl; objdel :cache_quad");
    scene_set_hooks(saved);
}

// The box that culls a node's shadow ends where its volume, cut short under the
// ground, ends: not at the course's full shadow length. A volume the box did
// not hold would be culled while it still shows; one far shorter than its box
// is drawn (eye-inside caps included) where it cannot show.
TEST_F(ShadowCacheGl, AShadowBoxEndsWhereTheVolumeIsCutUnderTheGround)
{
    auto ev = [](const std::string& script) {
        zv_test::TclResult r = zv_test::eval(script);
        EXPECT_TRUE(r.ok) << script << ": " << r.text;
    };
    bool ground = true;
    scene_hooks env = scene_get_hooks();
    env.shadow_length = [] { return 40.0f; };
    env.terrain_height = [&ground](float, float, float* h) { return *h = 0, ground; };
    scene_set_hooks(env);
    ev("objnew s_container : cache_scene; objnew s_object3d : cache_tpl; "
       "objset :cache_tpl -drawable_model :cache_box -cast_shadow 1; "
       "objcall :cache_tpl create_instance :cache_scene a; objset :cache_scene:a -position {0 0.5 0}");
    s_object* obj = nullptr;
    ASSERT_TRUE(s_script_lookup_object(":cache_scene:a", &obj));
    auto* a = static_cast<s_sgnode*>(obj);
    const vector sun{0, 1, 0};  // straight above
    auto box_bottom = [&] {
        a->shadow_volume_bv_dirty = true;
        point lo, hi;
        s_sgnode_get_shadow_volume_bv(a, sun)->get_aabb(&lo, &hi);
        return lo.y;
    };
    float bottom = box_bottom();
    s_sgnode_draw_shadow_volume(a, sun, 0);
    auto* cache = dynamic_cast<s_shadow_cache*>(a->shadow_cache);
    ASSERT_NE(cache, nullptr);
    float drawn = -std::sqrt(dot_product(cache->extrusion, cache->extrusion));
    EXPECT_LT(-drawn, 10.0f) << "the 2.5 m box is under the ground well before 40 m";
    point lo, hi;
    s_sgnode_get_drawable_bv(a)->get_aabb(&lo, &hi);
    EXPECT_NEAR(bottom, lo.y + drawn, 1e-4f) << "the box ends where the volume does";

    ground = false;  // off the course: the full length, box and volume alike
    EXPECT_NEAR(box_bottom(), lo.y - 40.0f, 1e-4f);
    ground = true;
    // A node with children keeps the full length: its box holds their volumes too.
    ev("objcall :cache_tpl create_instance :cache_scene:a child");
    EXPECT_NEAR(box_bottom(), lo.y - 40.0f, 1e-4f);
    ev("objdel :cache_scene; objdel :cache_tpl");
}

TEST_F(ShadowCacheGl, SingularPlacementDrawsNoVolumeAndIsNotRetriedEveryFrame)
{
    matrix flat;
    make_scaling_matrix(flat, 1, 0, 1);
    EXPECT_EQ(draw(flat, {0, -1, 0}, true), 0);
    EXPECT_EQ(draw(flat, {0, -1, 0}, true), 0);
    EXPECT_EQ(s_cache_rebuilds().shadow_volume, 1u);
    matrix id;
    make_identity_matrix(id);
    EXPECT_EQ(draw(id, {0, -1, 0}, false), 8) << "placed normally again, it casts";
}

} // namespace

namespace {

TEST(ShadowVolume, ReachStopsPastTheGroundBelowEveryCorner)
{
    matrix at;
    make_translation_matrix(at, 0, 1, 0);  // a 2 m box standing on the ground at y = 0... 3
    const point lo{-1, -1, -1}, hi{1, 2, 1};
    auto flat = [](float, float, float* h) {
        *h = 0;
        return true;
    };
    const vector down{0, -1, 0};
    // The top corners must fall 3 m: 3 m plus the margin.
    EXPECT_NEAR(shadow_reach(at, lo, hi, down, 40, flat), 3 + 3, 0.51f);
    // A slanted light travels farther; a slope falling away along it farther still.
    vector slant{1, -1, 0};
    normalize_vector(&slant);
    float on_flat = shadow_reach(at, lo, hi, slant, 40, flat);
    EXPECT_NEAR(on_flat, 3 * std::sqrt(2.0f) + 3, 0.51f);
    auto falling = [](float x, float, float* h) {
        *h = -0.5f * x;
        return true;
    };
    EXPECT_GT(shadow_reach(at, lo, hi, slant, 40, falling), on_flat + 1);
    // Never past the course's length, and the full length off the ground or without one.
    EXPECT_EQ(shadow_reach(at, lo, hi, down, 4, flat), 4);
    EXPECT_EQ(shadow_reach(at, lo, hi, {1, 0, 0}, 40, flat), 40);
    EXPECT_EQ(shadow_reach(at, lo, hi, down, 40, [](float, float, float*) { return false; }), 40);
    EXPECT_EQ(shadow_reach(at, lo, hi, down, 40, nullptr), 40);
}

} // namespace
