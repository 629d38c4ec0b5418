// 3D-object templates and instances: placement defaults, transforms and the
// drawable bounding volume, the level-of-detail rule, drawable uids,
// billboards, script-facing setters and the animated texture list.
#include "scene/s_bounding_volume.h"
#include "config/game_config.h"
#include "objsys/s_script.h"
#include "scene/s_object3d.h"
#include "scene/s_object3dinst.h"
#include "support/tcl_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Builds paths into the models folder of the fixture directory that the build supplies as
// ZELVARO_TEST_FIXTURES.
std::string fixture(const std::string& name) { return std::string(ZELVARO_TEST_FIXTURES) + "/models/" + name; }

// A private parent for templates, models, textures and instances, deleted with everything below it.
class Object3d : public testing::Test {
protected:
    void SetUp() override
    {
        // The script interpreter has to exist before the objnew below, and an assertion failure
        // here ends the test before its body runs.
        zv_test::objsys_interp();
        ASSERT_TRUE(zv_test::eval("objnew s_container : o3d; objnew s_sgnode : o3d_scene").ok);
        // Each test starts with no hooks, so a camera, clock or octree callback installed by an
        // earlier test cannot reach this one.
        scene_set_hooks({});
    }
    void TearDown() override
    {
        // The hooks are cleared again before anything is deleted. The hooks that tests install
        // capture locals such as eye, now and inserted by reference, and those locals are gone
        // once the test body has returned.
        scene_set_hooks({});
        // Instances first (they hold their templates), then templates, models and textures.
        for (const char* path : {":o3d_scene", ":o3d"}) {
            s_object* obj = nullptr;
            // Skipped when SetUp failed before the parent existed.
            if (!s_script_lookup_object(path, &obj) || !obj) continue;
            // Repeats while a pass still reports removals, since an object that another one holds
            // can only go on a later pass.
            while (s_container_flush(obj->as_container()) > 0) {}
            // A child left behind means some reference was never released; the path in the message
            // names the parent that kept it.
            EXPECT_EQ(s_container_num_children(obj->as_container()), 0) << path;
            s_script_objdel(obj);
        }
        // Restores the low-detail setting of 10. With that setting, a corner distance of 100 and
        // lowres_distance 25, the instance checks in LevelOfDetailSwitchDistances put their switch
        // at 100 · sqrt(0.25 · 1) = 50.
        setparam_low_detail_distance(10);
        // After all deletions the object system's name table must report no problem; any text it
        // returns fails the test.
        EXPECT_EQ(zv_test::name_table_problem(), "");
    }
    // Records a failure when nothing exists at the path, and gives null when the object found is
    // not an s_object3d.
    static s_object3d* templ(const char* path)
    {
        s_object* obj = nullptr;
        EXPECT_TRUE(s_script_lookup_object(path, &obj));
        return dynamic_cast<s_object3d*>(obj);
    }
    // Works like templ, but for instances.
    static s_object3dinst* inst(const char* path)
    {
        s_object* obj = nullptr;
        EXPECT_TRUE(s_script_lookup_object(path, &obj));
        return dynamic_cast<s_object3dinst*>(obj);
    }
    // Fails the test without stopping it when the script errors. It returns the result text in
    // both cases, so a caller can compare either a value or an error.
    static std::string ev(const std::string& script)
    {
        zv_test::TclResult r = zv_test::eval(script);
        EXPECT_TRUE(r.ok) << script << ": " << r.text;
        return r.text;
    }
};

TEST_F(Object3d, CreateInstanceAppliesTheTemplateDefaults)
{
    ev("objnew s_object3d :o3d tree");
    // Sets every placement default the template carries, so the checks below can tell which ones
    // the instance copies.
    ev("objset :o3d:tree -rotation {0 90 0} -scale {2 3 4} -cast_shadow 1 -billboard 1 -use_normal 1 "
       "-normal {1 5 0}");
    // create_instance answers with the full path of the new instance.
    EXPECT_EQ(ev("objcall :o3d:tree create_instance :o3d_scene t1"), ":o3d_scene:t1");
    s_object3dinst* i = inst(":o3d_scene:t1");
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(ev("objget :o3d_scene:t1 class"), ":classes:s_object3dinst");
    EXPECT_EQ(ev("objget :o3d_scene:t1 object3d"), ":o3d:tree");
    // The position is not taken from the template: a new instance starts at the origin.
    EXPECT_EQ(ev("objget :o3d_scene:t1 position"), "0.0 0.0 0.0");
    EXPECT_NEAR(i->scale.x, 2, 1e-6);
    EXPECT_NEAR(i->scale.z, 4, 1e-6);
    EXPECT_TRUE(i->cast_shadow);
    EXPECT_TRUE(i->use_normal);
    EXPECT_FLOAT_EQ(i->normal.x, 1);  // the billboard normal keeps its horizontal part only
    EXPECT_FLOAT_EQ(i->normal.y, 0);
    // A turn about y alone leaves x and z of the quaternion at zero, so y and w are the parts
    // worth comparing, and the instance must hold the template's values.
    quaternion q = s_object3d_get_class() ? templ(":o3d:tree")->rotation : quaternion{};
    EXPECT_FLOAT_EQ(i->rotation.y, q.y);
    EXPECT_FLOAT_EQ(i->rotation.w, q.w);
    // The template is held by its instance.
    EXPECT_FALSE(zv_test::eval("objdel :o3d:tree").ok);
    // The object system's checks come first; any failure reads the same.
    for (const char* bad :
         {"objcall :o3d:tree create_instance :o3d_scene t1", "objcall :o3d:tree create_instance :o3d_scene a:b",
          "objcall :o3d:tree create_instance null t9"}) {
        // The three scripts try a name already used under :o3d_scene, a name containing the colon
        // that separates path parts, and the parent null.
        zv_test::TclResult r = zv_test::eval(bad);
        EXPECT_FALSE(r.ok) << bad;
        EXPECT_NE(r.text.find("Unable to create instance"), std::string::npos) << r.text;
    }
    // Without an editor camera there is no relative placement.
    zv_test::TclResult rel = zv_test::eval("objcall :o3d:tree create_instance_rel :o3d_scene r1");
    // SetUp cleared the hooks, so no view is available and create_instance_rel has to fail.
    EXPECT_FALSE(rel.ok);
    EXPECT_NE(rel.text.find("Unable to create instance"), std::string::npos);
}

TEST_F(Object3d, SizeFactorSpreadAndClamp)
{
    struct row {
        float r, variance, factor;
    };
    // The factor is 1 + variance · (2r − 1), clamped at 0.01. For example, r 0.999 with variance
    // 0.2 gives 1 + 0.2 · 0.998 = 1.1996, and r 0 with variance 3 gives −2, which the clamp raises
    // to 0.01.
    for (row c : {row{0.0f, 0.2f, 0.8f}, row{0.5f, 0.2f, 1.0f}, row{0.999f, 0.2f, 1.1996f}, row{0.0f, 0.0f, 1.0f},
                  row{0.0f, 3.0f, 0.01f}})
        EXPECT_NEAR(s_object3d_size_factor(c.r, c.variance), c.factor, 1e-4f) << c.r << " " << c.variance;
    ev("objnew s_object3d :o3d bush; objset :o3d:bush -size_variance 0.2");
    // Forty random draws through the template's size_variance of 0.2 must all fall inside the
    // range the formula gives for r in [0, 1), that is [0.8, 1.2).
    for (int k = 0; k < 40; ++k) {
        std::string name = "b" + std::to_string(k);
        ev("objcall :o3d:bush create_instance :o3d_scene " + name);
        float s = inst((":o3d_scene:" + name).c_str())->scale.y;
        EXPECT_GE(s, 0.8f);
        EXPECT_LT(s, 1.2f);
    }
}

TEST_F(Object3d, DrawableVolumeIsTheModelsVolumeUnderTheWorldMatrix)
{
    // Billboard model: sphere (0, 0.5, 0), radius sqrt(1.25); mesh quad: box (-1, 0, 0)..(1, 1, 0).
    ev("objnew s_model_billboard :o3d bb; objnew s_model_obj :o3d quad");
    ev("objset :o3d:quad -filename {" + fixture("quad.obj.strip") + "}");
    ev("objnew s_object3d :o3d ball; objset :o3d:ball -drawable_model :o3d:bb");
    ev("objnew s_object3d :o3d panel; objset :o3d:panel -drawable_model :o3d:quad");
    ev("objnew s_object3d :o3d empty");
    // The parent group sits at x = 100, so the instance's world matrix must include its parent's
    // translation.
    ev("objnew s_sgnode :o3d_scene group; objset :o3d_scene:group -position {100 0 0}");
    ev("objcall :o3d:ball create_instance :o3d_scene:group b");
    ev("objset :o3d_scene:group:b -position {10 2 -5} -scale {2 2 2}");
    // Traced: the model sphere's centre (0, 0.5, 0) scaled by 2 is (0, 1, 0), moved by (10, 2, −5)
    // to (10, 3, −5), then by the group to (110, 3, −5). The radius doubles with the uniform
    // scale.
    auto* sph = dynamic_cast<s_bounding_sphere*>(s_sgnode_get_drawable_bv(inst(":o3d_scene:group:b")));
    ASSERT_NE(sph, nullptr);
    EXPECT_NEAR(sph->centre.x, 110, 1e-4);
    EXPECT_NEAR(sph->centre.y, 3, 1e-4);
    EXPECT_NEAR(sph->centre.z, -5, 1e-4);
    EXPECT_NEAR(sph->radius, 2 * std::sqrt(1.25), 1e-4);

    // Turned 90 degrees about y the quad spans z instead of x; scaled (3, 2, 1), moved to (1, 1, 1).
    ev("objcall :o3d:panel create_instance :o3d_scene p");
    ev("objset :o3d_scene:p -rotation {0 90 0} -scale {3 2 1} -position {1 1 1}");
    point lo, hi;
    s_bounding_volume* box = s_sgnode_get_drawable_bv(inst(":o3d_scene:p"));
    // A mesh model gives a box rather than a sphere.
    ASSERT_NE(dynamic_cast<s_bounding_box*>(box), nullptr);
    // Traced: scaling the box by (3, 2, 1) gives x −3..3, y 0..2 and z 0. The turn about y carries
    // the x span onto z and leaves x at 0. Adding (1, 1, 1) gives x 1, y 1..3 and z −2..4, so
    // scale is applied before rotation and translation.
    box->get_aabb(&lo, &hi);
    EXPECT_NEAR(lo.x, 1, 1e-4);
    EXPECT_NEAR(hi.x, 1, 1e-4);
    EXPECT_NEAR(lo.y, 1, 1e-4);
    EXPECT_NEAR(hi.y, 3, 1e-4);
    EXPECT_NEAR(lo.z, -2, 1e-4);
    EXPECT_NEAR(hi.z, 4, 1e-4);

    // No drawable model: the node's default, an undefined box; swapping the template re-reads the volume.
    ev("objcall :o3d:empty create_instance :o3d_scene e");
    EXPECT_EQ(ev("objget :o3d_scene:e drawable_bv_is_defined"), "0");
    // Giving the live instance a template with a drawable model makes its volume defined without
    // recreating the instance.
    ev("objset :o3d_scene:e -object3d :o3d:ball");
    EXPECT_EQ(ev("objget :o3d_scene:e drawable_bv_is_defined"), "1");
}

TEST_F(Object3d, LevelOfDetailSwitchDistances)
{
    // Corner distance 100: the switch lies at 100 * sqrt(lowres/100 * lod/10).
    struct row {
        float distance;
        float lowres_distance;
        int low_detail;
        bool hires;
    };
    // Rows traced: lowres 25 with lod 10 gives 100 · sqrt(0.25) = 50; lowres 200 gives 141.42; lod
    // 5 gives 100 · sqrt(0.5) = 70.71; lod 0 puts the switch at 0, so only distance 0 stays high
    // resolution. A distance equal to the switch still counts as high resolution.
    const row rows[] = {
        {100.0f, 100, 10, true}, {100.01f, 100, 10, false}, {50.0f, 25, 10, true}, {50.01f, 25, 10, false},
        {141.4f, 200, 10, true}, {141.5f, 200, 10, false},  {70.7f, 100, 5, true}, {70.8f, 100, 5, false},
        {0.0f, 100, 0, true},    {0.01f, 100, 0, false},
    };
    // Both distances are passed squared. In row three that is 2500 against a corner of 10000, with
    // 10000 · 25/100 · 10/10 = 2500 at the switch.
    for (const row& r : rows)
        EXPECT_EQ(s_object3d_use_hires(r.distance * r.distance, 100.0f * 100.0f, r.lowres_distance, r.low_detail),
                  r.hires)
            << r.distance << " " << r.lowres_distance << " " << r.low_detail;

    // Through an instance: eye and far-plane corner from the view hooks, uids per version.
    point eye{0, 0, 0};
    scene_hooks env;
    // Captures eye by reference, so reassigning eye below moves the viewpoint without installing
    // the hooks again.
    env.eye_point = [&eye](point* p) { return *p = eye, true; };
    // A fixed far-plane corner at distance 100, passed squared as the rule above expects.
    env.far_corner_distance_sq = [](float* d) { return *d = 100.0f * 100.0f, true; };
    scene_set_hooks(env);
    ev("objnew s_object3d :o3d a; objset :o3d:a -lowres_distance 25; objnew s_object3d :o3d b");
    ev("objcall :o3d:a create_instance :o3d_scene a1; objcall :o3d:a create_instance :o3d_scene a2");
    ev("objcall :o3d:b create_instance :o3d_scene b1");
    s_object3dinst *a1 = inst(":o3d_scene:a1"), *a2 = inst(":o3d_scene:a2"), *b1 = inst(":o3d_scene:b1");
    eye = {30, 0, 40};  // 50 away: exactly at the switch of lowres_distance 25
    EXPECT_TRUE(s_object3dinst_use_hires_version(a1));
    std::uint32_t a_hi = s_sgnode_get_drawable_uid(a1);
    // The distance is now sqrt(30² + 41²) ≈ 50.8, just past the switch at 50.
    eye = {30, 0, 41};
    EXPECT_FALSE(s_object3dinst_use_hires_version(a1));
    std::uint32_t a_lo = s_sgnode_get_drawable_uid(a1);
    // a2 also stands at the origin with the same template, so it draws the same low-resolution
    // version and gets the same uid. Uids follow template and version, not the instance.
    EXPECT_EQ(s_sgnode_get_drawable_uid(a2), a_lo);
    std::uint32_t b_hi = s_sgnode_get_drawable_uid(b1);  // default 200: still high resolution at 51
    // Zero is what an instance with no template reports, as the last check shows, so real versions
    // must be non-zero and all three distinct.
    EXPECT_NE(a_hi, 0u);
    EXPECT_NE(a_lo, 0u);
    EXPECT_NE(a_hi, a_lo);
    EXPECT_NE(b_hi, a_hi);
    EXPECT_NE(b_hi, a_lo);
    ev("objset :o3d_scene:a2 -object3d null");
    EXPECT_EQ(s_sgnode_get_drawable_uid(a2), 0u);
}

TEST_F(Object3d, BillboardMatrixFacesTheEyeHorizontally)
{
    matrix m;
    // Eye along +x: the quad's z axis points at it, its x axis along -z.
    s_object3d_billboard_matrix(m, {1, 2, 3}, {2, 3, 4}, {5, 7, 0});
    // The matrix is read as m[column][row]: the columns hold the scaled x, y and z axes, then the
    // position. The direction (5, 7, 0) loses its y part and becomes +x, so z is 4 · (1, 0, 0), x
    // is 2 · (0, 0, −1), y is 3 · (0, 1, 0) and the last column is (1, 2, 3).
    const double want[4][3] = {{0, 0, -2}, {0, 3, 0}, {4, 0, 0}, {1, 2, 3}};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 3; ++r) EXPECT_NEAR(m[c][r], want[c][r], 1e-6) << c << "," << r;
    // Straight above: no horizontal direction, faces +z instead of producing NaNs.
    s_object3d_billboard_matrix(m, {0, 0, 0}, {1, 1, 1}, {0, 9, 0});
    // With scale 1 and no horizontal direction, z is +z and x stays +x, which is the unturned
    // quad.
    EXPECT_NEAR(m[2][2], 1, 1e-6);
    EXPECT_NEAR(m[0][0], 1, 1e-6);

    ev("objnew s_object3d :o3d f; objcall :o3d:f create_instance :o3d_scene f1");
    // The instance's normal setter keeps only the horizontal part and normalises it, so (1, 1, 0)
    // reads back as (1, 0, 0).
    ev("objset :o3d_scene:f1 -normal {1 1 0}");
    EXPECT_EQ(ev("objget :o3d_scene:f1 normal"), "1.0 0.0 0.0");
    // With no horizontal part left, (0, −3, 0) falls back to +z, as the billboard matrix does.
    ev("objset :o3d_scene:f1 -normal {0 -3 0}");
    EXPECT_EQ(ev("objget :o3d_scene:f1 normal"), "0.0 0.0 1.0");
}

TEST_F(Object3d, ReferenceSettersCheckTheirClasses)
{
    ev("objnew s_object3d :o3d t; objnew s_texture :o3d tex; objnew s_model_billboard :o3d m; "
       "objnew s_container :o3d box; objcall :o3d:t create_instance :o3d_scene i");
    // Valid references are set first, so the refused assignments below can be shown to leave them
    // in place.
    ev("objset :o3d:t -texture :o3d:tex -drawable_model :o3d:m");
    struct row {
        const char* target;
        const char* property;
        const char* value;
        const char* message;
    };
    const row rows[] = {
        {":o3d:t", "drawable_model", ":o3d:tex", "':o3d:tex' is not an instance of s_model"},
        {":o3d:t", "lowres_model", ":o3d:box", "':o3d:box' is not an instance of s_model"},
        {":o3d:t", "texture", ":o3d:m", "':o3d:m' is not an instance of s_texture"},
        {":o3d:t", "lowres_texture", ":o3d:m", "':o3d:m' is not an instance of s_texture"},
        {":o3d:t", "envmap_texture", ":o3d:m", "':o3d:m' is not an instance of s_texture"},
        {":o3d:t", "envmap_alpha_texture", ":o3d:m", "':o3d:m' is not an instance of s_texture"},
        {":o3d:t", "bump_map_decal_texture", ":o3d:m", "':o3d:m' is not an instance of s_texture"},
        {":o3d:t", "cubemap_texture", ":o3d:tex", "':o3d:tex' is not an instance of s_texture_cube"},
        {":o3d:t", "bump_map_texture", ":o3d:tex", "':o3d:tex' is not an instance of s_texture_bump"},
        {":o3d:t", "collidable_object", ":o3d:box", "':o3d:box' is not an instance of s_collidable"},
        {":o3d:t", "sound_action", ":o3d:box", ":o3d:box is not an instance of s_action_sound3d"},
        {":o3d:t", "collision_response_list", ":o3d:box", ":o3d:box is not an s_collision_response"},
        {":o3d:t", "collision_response_list", "null", "collision responses may not be null"},
        {":o3d_scene:i", "object3d", ":o3d:m", "':o3d:m' is not an instance of s_object3d"},
        {":o3d_scene:i", "collision_response_list", ":o3d:box", ":o3d:box is not an s_collision_response"},
    };
    // Each value is put in braces. Messages are matched as substrings because the setters quote
    // the object path differently.
    for (const row& r : rows) {
        zv_test::TclResult res =
            zv_test::eval(std::string("objset ") + r.target + " -" + r.property + " {" + r.value + "}");
        EXPECT_FALSE(res.ok) << r.property;
        EXPECT_NE(res.text.find(r.message), std::string::npos) << r.property << ": " << res.text;
    }
    // Nothing changed, and the references balance: everything can still be deleted in order.
    EXPECT_EQ(ev("objget :o3d:t texture"), ":o3d:tex");
    EXPECT_EQ(ev("objget :o3d:t drawable_model"), ":o3d:m");
    EXPECT_EQ(ev("objget :o3d_scene:i object3d"), ":o3d:t");
    // The refused bump_map_texture did not switch bump mapping on either.
    EXPECT_EQ(ev("objget :o3d:t bump_mapping_activated"), "0");
    // The order follows who holds whom: the instance holds the template, and the template holds
    // the texture and the model. Each objdel must succeed through ev.
    ev("objdel :o3d_scene:i; objdel :o3d:t; objdel :o3d:tex; objdel :o3d:m");
}

TEST_F(Object3d, RotationAndColourProperties)
{
    ev("objnew s_object3d :o3d r");
    // A new template reports a zero rotation.
    EXPECT_EQ(ev("objget :o3d:r rotation"), "0.0 0.0 0.0");
    ev("objset :o3d:r -rotation {0 -90 0}");
    // The angles read back are converted from the stored quaternion, so −90 returns only within a
    // tolerance; that is why the text is parsed rather than compared.
    std::string text = ev("objget :o3d:r rotation");
    float x, y, z;
    ASSERT_EQ(std::sscanf(text.c_str(), "%f %f %f", &x, &y, &z), 3);
    EXPECT_FLOAT_EQ(x, 0);
    EXPECT_NEAR(y, -90, 1e-3);
    EXPECT_FLOAT_EQ(z, 0);
    // An angle of 1e-7 degrees must read back as the same text as no rotation at all.
    ev("objset :o3d:r -rotation {0 1e-7 0}");
    EXPECT_EQ(ev("objget :o3d:r rotation"), "0.0 0.0 0.0");
    ev("objset :o3d:r -specular_colour {0.5 0.25 1}");
    // Three components were given; the alpha is filled in as 1.
    EXPECT_EQ(templ(":o3d:r")->specular_colour.a, 1.0f);
    // The default of 200 is also what keeps b1 at high resolution in the level-of-detail test.
    EXPECT_EQ(ev("objget :o3d:r lowres_distance"), "200.0");
    // When unset, the diffuse colour is opaque white.
    EXPECT_EQ(ev("objget :o3d:r diffuse_colour"), "1.0 1.0 1.0 1.0");
}

TEST_F(Object3d, AnimatedTextureListParsesAndAdvancesByTheClock)
{
    ev("objnew s_object3d :o3d a; objnew s_texture :o3d t0; objnew s_texture :o3d t1; objnew s_container :o3d c");
    ev("objset :o3d:a -anim_texture_list {{:o3d:t0 0.5} {:o3d:t1 0.25}}");
    // Each entry reads back as a path and duration pair, with the duration printed to four
    // decimals.
    EXPECT_EQ(ev("objget :o3d:a anim_texture_list"), "{:o3d:t0 0.5000} {:o3d:t1 0.2500}");
    struct row {
        const char* list;
        const char* message;
    };
    // Only the refusal of this long path is checked, not its message.
    std::string long_path(600, 'x');
    // The rows cover a missing duration, a non-numeric duration, a missing object and a wrong
    // class. Each error quotes the entry or path where parsing stopped.
    const row rows[] = {
        {"{:o3d:t0}", "bad texture string ':o3d:t0'"},
        {"{:o3d:t0 abc}", "bad texture string ':o3d:t0 abc'"},
        {"{:o3d:nothing 1}", "no such object ':o3d:nothing'"},
        {"{:o3d:c 1}", "':o3d:c' is not an instance of s_texture"},
    };
    for (const row& r : rows) {
        zv_test::TclResult res = zv_test::eval(std::string("objset :o3d:a -anim_texture_list {") + r.list + "}");
        EXPECT_FALSE(res.ok) << r.list;
        EXPECT_NE(res.text.find(r.message), std::string::npos) << res.text;
    }
    EXPECT_FALSE(zv_test::eval("objset :o3d:a -anim_texture_list {{" + long_path + " 1}}").ok);
    ev("objset :o3d:a -anim_texture_list {}");  // empty: nothing changes
    EXPECT_EQ(ev("objget :o3d:a anim_texture_list"), "{:o3d:t0 0.5000} {:o3d:t1 0.2500}");

    double now = 10.0;
    scene_hooks env;
    // The clock hook reads now by reference, so each step only has to assign it.
    env.real_time = [&now] { return now; };
    scene_set_hooks(env);
    s_object3d* a = templ(":o3d:a");
    // The list alone does nothing until anim_texture is set, so the texture stays null.
    s_object3d_advance_anim_texture(a);  // animation off: nothing
    EXPECT_EQ(ev("objget :o3d:a texture"), "null");
    ev("objset :o3d:a -anim_texture 1");
    // Each call moves at most one entry, and timing restarts at the call. t0, set at 10.0, still
    // holds at 10.5. At 10.6 t1 begins, so 10.8 is 0.2 into its 0.25 and 10.9 goes back to t0. At
    // 20.0, 9.1 s later, it moves one entry only, to t1, rather than counting whole cycles.
    const struct {
        double time;
        const char* texture;
    } steps[] = {{10.0, ":o3d:t0"}, {10.5, ":o3d:t0"}, {10.6, ":o3d:t1"},
                 {10.8, ":o3d:t1"}, {10.9, ":o3d:t0"}, {20.0, ":o3d:t1"}};
    for (const auto& s : steps) {
        now = s.time;
        s_object3d_advance_anim_texture(a);
        EXPECT_EQ(ev("objget :o3d:a texture"), s.texture) << s.time;
    }
    // Drops the template's references to t0 and t1 and stops the animation before TearDown empties
    // :o3d.
    ev("objset :o3d:a -anim_texture_list {} -texture null -anim_texture 0");
}

TEST_F(Object3d, CollidableTemplateFilesTheInstanceInTheOctreeOnceAndResponsesOverride)
{
    int inserted = 0;
    scene_hooks env;
    // Counts octree insertions instead of keeping an octree.
    env.insert_into_octree = [&inserted](s_sgnode*) { ++inserted; };
    scene_set_hooks(env);
    ev("objnew s_object3d :o3d plain; objnew s_object3d :o3d solid; objnew s_container :o3d shape; "
       "objnew s_container :o3d r1; objnew s_container :o3d r2");
    s_object *shape, *r1, *r2;
    s_script_lookup_object(":o3d:shape", &shape);
    s_script_lookup_object(":o3d:r1", &r1);
    s_script_lookup_object(":o3d:r2", &r2);
    s_object3d* solid = templ(":o3d:solid");
    // Only solid gets a collidable object and a response; plain gets neither.
    s_object3d_set_collidable_object(solid, shape);
    s_object3d_add_collision_response(solid, r1);
    ev("objcall :o3d:plain create_instance :o3d_scene i");
    s_object3dinst* i = inst(":o3d_scene:i");
    // An instance of plain is not filed in the octree.
    EXPECT_EQ(inserted, 0);
    // Switching to solid, away and back again files the instance once in all, not once per switch.
    s_object3dinst_set_object3d(i, solid);
    s_object3dinst_set_object3d(i, templ(":o3d:plain"));
    s_object3dinst_set_object3d(i, solid);
    EXPECT_EQ(inserted, 1);
    // With no list of its own, the instance reports the template's collidable object and
    // responses.
    EXPECT_EQ(s_sgnode_get_collidable_object(i), shape);
    ASSERT_EQ(s_sgnode_get_collision_response_list(i).size(), 1u);
    EXPECT_EQ(s_sgnode_get_collision_response_list(i)[0], r1);
    // A non-empty list on the instance replaces the template's list instead of adding to it.
    i->collision_response_list.emplace_back(r2);
    ASSERT_EQ(s_sgnode_get_collision_response_list(i).size(), 1u);
    EXPECT_EQ(s_sgnode_get_collision_response_list(i)[0], r2);
    // Undoes everything set through the C calls so TearDown can delete r1, r2 and shape.
    i->collision_response_list.clear();
    s_object3d_remove_collision_response(solid, r1);
    s_object3d_set_collidable_object(solid, nullptr);
}

}  // namespace
