// Sphere and ray queries against the unit quad model (x in [-1, 1], y in
// [0, 1], z = 0, facing +z), hand-computed contacts.
#include "scene/model_collide.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

model_mesh quad_mesh()
{
    model_mesh m;
    model_parse_result r = read_model_file(std::string(ZELVARO_TEST_FIXTURES) + "/models/quad.obj.strip", m);
    EXPECT_TRUE(r.ok) << r.error;
    return m;
}

matrix identity()
{
    matrix m;
    make_identity_matrix(m);
    return m;
}

TEST(ModelCollide, SphereAgainstFacesAndEdges)
{
    model_mesh mesh = quad_mesh();
    model_world_cache cache;
    model_world_cache_refresh(cache, mesh, 1, identity());

    struct Case {
        point centre;
        bool two_sided;
        size_t contacts;
        point pt;
        vector normal;
        float depth;
    };
    const float r = 0.5f;
    const float edge_dist = std::sqrt(0.05f);
    const Case cases[] = {
        // Over face 0 only: contact below the centre, depth r - s.
        {{-0.5f, 0.25f, 0.3f}, false, 1, {-0.5f, 0.25f, 0}, {0, 0, 1}, 0.2f},
        // Behind the face: one-sided rejects, two-sided flips the normal.
        {{-0.5f, 0.25f, -0.3f}, false, 0, {}, {}, 0},
        {{-0.5f, 0.25f, -0.3f}, true, 1, {-0.5f, 0.25f, 0}, {0, 0, -1}, 0.2f},
        // Too far from the plane.
        {{-0.5f, 0.25f, 0.6f}, true, 0, {}, {}, 0},
        // Beyond the lower edge: the edge point, depth scaled by the cosine to the face normal;
        // the diagonal of face 1 is within reach as well.
        {{0.5f, -0.2f, 0.1f},
         false,
         2,
         {0.5f, 0, 0},
         {0, -0.2f / edge_dist, 0.1f / edge_dist},
         (r - edge_dist) * (0.1f / edge_dist)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.centre.x << " " << c.centre.y << " " << c.centre.z);
        model_contacts out;
        bool hit = model_collide_sphere(cache, c.centre, r, c.two_sided, out);
        EXPECT_EQ(hit, c.contacts > 0);
        ASSERT_EQ(out.list.size(), c.contacts);
        EXPECT_EQ(out.reference.x, -999);
        if (c.contacts == 0) continue;
        const model_contact& k = out.list[0];
        EXPECT_NEAR(k.pt.x, c.pt.x, 1e-5);
        EXPECT_NEAR(k.pt.y, c.pt.y, 1e-5);
        EXPECT_NEAR(k.pt.z, c.pt.z, 1e-5);
        EXPECT_NEAR(k.normal.y, c.normal.y, 1e-5);
        EXPECT_NEAR(k.normal.z, c.normal.z, 1e-5);
        EXPECT_NEAR(k.depth, c.depth, 1e-5);
        EXPECT_NEAR(k.area, 1, 1e-5);
    }
}

TEST(ModelCollide, WorldMatrixMovesTheFaces)
{
    model_mesh mesh = quad_mesh();
    matrix moved;
    make_translation_matrix(moved, 0, 0, 5);
    model_world_cache cache;
    model_world_cache_refresh(cache, mesh, 1, moved);
    model_contacts out;
    ASSERT_TRUE(model_collide_sphere(cache, {-0.5f, 0.25f, 5.3f}, 0.5f, false, out));
    EXPECT_NEAR(out.list[0].pt.z, 5, 1e-5);
    model_contacts none;
    EXPECT_FALSE(model_collide_sphere(cache, {-0.5f, 0.25f, 0.3f}, 0.5f, false, none));

    // A new load (generation) or matrix refreshes the cache; the same ones keep it.
    model_world_cache_refresh(cache, mesh, 1, identity());
    EXPECT_NEAR(cache.vertices[0].z, 0, 1e-6);
}

TEST(ModelCollide, ZeroAreaFacesAreNeverTouched)
{
    model_mesh m;
    std::string text =
        "nv 3\nnn 1\nnt 1\nns 1\nnf 1\ncn 0 0 0\nmd 1\nv 0 0 0\nv 1 0 0\nv 2 0 0\n"
        "vn 0 0 1\nvt 0 0\ns 3 0 1 2\ne\n";
    ASSERT_TRUE(parse_model_text(text, "T", m).ok);
    model_world_cache cache;
    model_world_cache_refresh(cache, m, 1, identity());
    model_contacts out;
    EXPECT_FALSE(model_collide_sphere(cache, {1, 0, 0}, 1, true, out));
    float t = 10;
    EXPECT_FALSE(model_ray_test(cache, {{1, 1, 0}, {0, -1, 0}}, &t));
}

TEST(ModelCollide, RayHitsMissesAndBest)
{
    model_mesh mesh = quad_mesh();
    model_world_cache cache;
    model_world_cache_refresh(cache, mesh, 1, identity());
    ray down{{-0.5f, 0.25f, 1}, {0, 0, -2}};
    float t = 1;
    EXPECT_TRUE(model_ray_test(cache, down, &t));
    EXPECT_FLOAT_EQ(t, 0.5f);
    float short_best = 0.4f;
    EXPECT_FALSE(model_ray_test(cache, down, &short_best));
    EXPECT_FLOAT_EQ(short_best, 0.4f);
    float miss = 1;
    EXPECT_FALSE(model_ray_test(cache, {{3, 3, 1}, {0, 0, -2}}, &miss));
    EXPECT_FLOAT_EQ(miss, 1);

    EXPECT_FLOAT_EQ(model_test_ray_triangle({-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {{0, 0.2f, 1}, {0, 0, -4}}), 0.25f);
    EXPECT_FLOAT_EQ(model_test_ray_triangle({-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {{5, 0.2f, 1}, {0, 0, -4}}), 1.0f);
    EXPECT_FLOAT_EQ(model_test_ray_triangle({-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {{0, 0.2f, 1}, {0, 0, -0.5f}}), 1.0f);
}

}  // namespace
