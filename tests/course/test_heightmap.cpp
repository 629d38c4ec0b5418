// Heightmap: bitmap orientation, the elevation formula, heights and normals
// against hand-computed values, terrain weights, loader errors, property
// checks, the height cache, and writing the bitmaps back.
#include "course_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

using namespace course_test;

namespace {

// A bare heightmap under its own parent, loaded from files in a temp dir.
struct hm_fixture {
    zv_test::TempDir dir;
    s_container* parent = nullptr;
    s_heightmap* hm = nullptr;

    hm_fixture()
    {
        fixed_course();
        static int n = 0;
        std::string name = "hmtest" + std::to_string(n++);
        parent = s_script_objnew_as<s_container>(s_script_get_root(), name.c_str(), s_container_get_class());
        hm = s_script_objnew_as<s_heightmap>(parent, "hm", s_heightmap_get_class());
    }
    ~hm_fixture() { s_script_objdel(parent); }
    std::string png(const std::string& leaf, int w, int h, const pixel_fn& px, int bpp = 3) const
    {
        std::string p = dir.path() + "/" + leaf;
        write_png(p, w, h, px, bpp);
        return p;
    }
};

constexpr float k_eps = 1e-4f;

}  // namespace

// Picture column k of row r must land in grid column nx-1-k, row r; round trip reproduces the greys.
TEST(Heightmap, OrientationAndElevationFormula)
{
    hm_fixture f;
    const int g[2][3] = {{10, 127, 255}, {40, 90, 200}};  // picture rows, top first
    std::string path = f.png("e.png", 3, 2, grey([&](int k, int r) { return g[r][k]; }));
    f.hm->elev_scale = 10;
    ASSERT_TRUE(s_heightmap_load_elevation(f.hm, path));
    ASSERT_EQ(f.hm->nx, 3);
    ASSERT_EQ(f.hm->nz, 2);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(s_heightmap_get_elevation(f.hm, i, j), elevation(g[j][2 - i], j, 127, 10, 24, 130, 2), k_eps)
                << i << "," << j;
    // Grey 127 on row 0 lies on the plane; 255 is 10·128/255 above it.
    EXPECT_NEAR(s_heightmap_get_elevation(f.hm, 1, 0), 0.0f, k_eps);
    EXPECT_NEAR(s_heightmap_get_elevation(f.hm, 0, 0), 10.0f * 128 / 255, k_eps);

    ASSERT_TRUE(s_heightmap_write_heightmap(f.hm));
    auto back = image_load(path.c_str());
    ASSERT_TRUE(back);
    for (int r = 0; r < 2; ++r)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(back->row(1 - r)[k * 3], g[r][k]) << k << "," << r;
}

// A 3×3 grid, spacing 1, with one bump of 100 in the middle: the height at a
// point is 100 × (the bump vertex's weight) plus the interpolated plane term,
// which singles out the triangle each point falls in.
TEST(Heightmap, HeightsPickTheRightTriangle)
{
    hm_fixture f;
    std::string path = f.png("bump.png", 3, 3, grey([](int k, int r) { return k == 1 && r == 1 ? 100 : 0; }));
    f.hm->width = 2, f.hm->length = 2, f.hm->angle = 5, f.hm->elev_scale = 255, f.hm->base_height_value = 0;
    ASSERT_TRUE(s_heightmap_load_elevation(f.hm, path));
    const float p = std::tan(5.0f * float(ZV_DEG_TO_RAD)) * 2.0f / 3.0f;  // plane drop per row
    struct row {
        float u, v, bump_weight;
    };
    const row rows[] = {
        {0.25f, 0.5f, 0.25f},  // even cell, above its diagonal
        {0.5f, 0.25f, 0.25f},  // even cell, below it
        {1.25f, 0.5f, 0.5f},  // odd cell, du+dv < 1
        {1.75f, 0.75f, 0.25f},  // odd cell, du+dv >= 1
        {1.0f, 1.0f, 1.0f},  // the bump vertex itself
        {2.0f, 2.0f, 0.0f},  // last column and row
        {0.5f, 1.5f, 0.5f},  // odd cell (0,1), on its diagonal
    };
    for (const row& r : rows)
        EXPECT_NEAR(s_heightmap_get_height(f.hm, r.u, -r.v), 100.0f * r.bump_weight - p * r.v, 1e-3f)
            << r.u << "," << r.v;
    // Outside points clamp to the border.
    EXPECT_NEAR(s_heightmap_get_height(f.hm, -5, 3), 0.0f, k_eps);
    EXPECT_NEAR(s_heightmap_get_height(f.hm, 9, -9), -2 * p, 1e-3f);

    // Deep inside a triangle the face normal rules: over (0,0),(0,1),(1,1) the
    // surface is y = 100x + p·z, so n ∝ (-100, 1, -p).
    s_heightmap_calc_normals(f.hm);
    vector n = s_heightmap_get_normal(f.hm, 0.25f, -0.5f);
    vector want{-100, 1, -p};
    normalize_vector(&want);
    EXPECT_NEAR(n.x, want.x, 1e-4f);
    EXPECT_NEAR(n.y, want.y, 1e-4f);
    EXPECT_NEAR(n.z, want.z, 1e-4f);
    // On a vertex the smooth normal is used: unit length, pointing up.
    for (float u : {0.0f, 1.0f, 2.0f}) {
        vector v = s_heightmap_get_normal(f.hm, u, -1.0f);
        EXPECT_NEAR(v.x * v.x + v.y * v.y + v.z * v.z, 1.0f, 1e-4f);
        EXPECT_GT(v.y, 0);
    }
}

// A planar bitmap has one normal everywhere, vertices included.
TEST(Heightmap, PlanarNormalsEverywhere)
{
    hm_fixture f;
    std::string path = f.png("plane.png", 6, 5, grey([](int k, int r) { return 50 + 7 * k + 11 * r; }));
    f.hm->width = 10, f.hm->length = 8, f.hm->angle = 10, f.hm->elev_scale = 20;
    ASSERT_TRUE(s_heightmap_load_elevation(f.hm, path));
    s_heightmap_calc_normals(f.hm);
    // e(i, j) = A i + B j + C with A = -7·20/255 (column k = 5-i), B = 11·20/255 - tan(10°)·8/5.
    float a = -7.0f * 20 / 255, b = 11.0f * 20 / 255 - std::tan(10.0f * float(ZV_DEG_TO_RAD)) * 8 / 5;
    float dx = 10.0f / 5, dz = 8.0f / 4;
    vector want{-a / dx, 1, b / dz};
    normalize_vector(&want);
    for (auto [x, z] : {std::pair{0.0f, 0.0f}, {4.0f, -2.0f}, {10.0f, -8.0f}, {3.3f, -5.1f}, {7.9f, -0.4f}}) {
        vector n = s_heightmap_get_normal(f.hm, x, z);
        EXPECT_NEAR(n.x, want.x, 1e-4f) << x << "," << z;
        EXPECT_NEAR(n.y, want.y, 1e-4f);
        EXPECT_NEAR(n.z, want.z, 1e-4f);
    }
    plane pl = s_heightmap_get_local_plane(f.hm, 3.3f, -5.1f);
    EXPECT_NEAR(pl.nx * 3.3f + pl.ny * s_heightmap_get_height(f.hm, 3.3f, -5.1f) + pl.nz * -5.1f + pl.d, 0, 1e-4f);
}

// The five corner patterns of a triangle, with its weights (a, b, g) = (0.25, 0.25, 0.5).
TEST(Heightmap, SurfaceWeightsFollowTheCornerPattern)
{
    hm_fixture f;
    ASSERT_TRUE(s_heightmap_load_elevation(f.hm, f.png("flat.png", 3, 3, grey([](int, int) { return 127; }))));
    f.hm->width = 2, f.hm->length = 2;
    auto* t0 = reinterpret_cast<s_terrain*>(0x10);
    auto* t1 = reinterpret_cast<s_terrain*>(0x20);
    auto* t2 = reinterpret_cast<s_terrain*>(0x30);
    // Point (1.25, 0.5): P = (1,0), Q = (2,0), O = (1,1), weights 0.25, 0.25, 0.5.
    struct row {
        s_terrain *p, *q, *o;
        int count;
        s_surface_weight w[3];
        s_terrain* max;
    };
    const row rows[] = {
        {t0, t0, t0, 1, {{t0, 1}}, t0},
        {t0, t0, t1, 2, {{t0, 0.5f}, {t1, 0.5f}}, t1},  // tie goes to the later pair
        {t0, t1, t0, 2, {{t0, 0.75f}, {t1, 0.25f}}, t0},
        {t0, t1, t1, 2, {{t0, 0.25f}, {t1, 0.75f}}, t1},
        {t0, t1, t2, 3, {{t0, 0.25f}, {t1, 0.25f}, {t2, 0.5f}}, t2},
    };
    for (const row& r : rows) {
        f.hm->terrain_types.assign(9, nullptr);
        f.hm->terrain_types[1] = r.p, f.hm->terrain_types[2] = r.q, f.hm->terrain_types[4] = r.o;
        s_surface_weight w[3];
        int n = s_heightmap_get_surface_type(f.hm, 1.25f, -0.5f, w);
        ASSERT_EQ(n, r.count);
        for (int k = 0; k < n; ++k) {
            EXPECT_EQ(w[k].terrain, r.w[k].terrain);
            EXPECT_NEAR(w[k].weight, r.w[k].weight, 1e-5f);
        }
        EXPECT_EQ(s_heightmap_get_max_surface_type(f.hm, 1.25f, -0.5f), r.max);
    }
    // A position that is not a number reads the border cell, never outside the grid.
    const float nan = std::nanf("");
    for (auto [x, z] : {std::pair{nan, -0.5f}, std::pair{1.25f, nan}, std::pair{nan, nan}}) {
        s_surface_weight w[3];
        int n = s_heightmap_get_surface_type(f.hm, x, z, w);
        EXPECT_GE(n, 1);
        EXPECT_LE(n, 3);
        EXPECT_TRUE(std::isfinite(s_heightmap_get_height(f.hm, x, z)));
    }
    f.hm->terrain_types.clear();
    s_surface_weight w[3];
    EXPECT_EQ(s_heightmap_get_surface_type(f.hm, 1, -1, w), 0);
}

TEST(Heightmap, PropertyChecks)
{
    hm_fixture f;
    std::string hm = s_object_get_name(f.hm);
    struct row {
        std::string set;
        bool ok;
        std::string message;
    };
    const row rows[] = {
        {"-angle 4.9", false, "angle must be >= 5.000000"},   {"-angle 80", true, ""},
        {"-angle 80.5", false, "angle must be <= 80.000000"}, {"-width 0", false, "width must be > 0"},
        {"-length -1", false, "length must be > 0"},          {"-play_width 0", false, "play width must be > 0"},
        {"-play_length 0", false, "play length must be > 0"},
    };
    for (const row& r : rows) {
        zv_test::TclResult res = zv_test::eval("objset " + hm + " " + r.set);
        EXPECT_EQ(res.ok, r.ok) << r.set;
        if (!r.ok) {
            EXPECT_NE(res.text.find(r.message), std::string::npos) << res.text;
        }
    }
    EXPECT_EQ(f.hm->angle, 80.0f);  // failed checks kept the accepted value
    EXPECT_EQ(f.hm->width, 50.0f);
}

TEST(Heightmap, LoaderErrors)
{
    hm_fixture f;
    std::string hm = s_object_get_name(f.hm);
    auto flat = grey([](int, int) { return 127; });
    std::string good = f.png("good.png", 4, 3, flat);
    std::string rgba = f.png("rgba.png", 4, 3, flat, 4);
    std::string other = f.png("other.png", 3, 3, flat);
    std::string thin = f.png("thin.png", 1, 5, flat);
    std::string flat_row = f.png("row.png", 5, 1, flat);
    f.dir.write_file("junk.png", "not a png");
    struct row {
        std::string script;
        std::string message;
    };
    const row rows[] = {
        {"objcall " + hm + " load_elevation " + thin, "elevation bitmap must be at least 2x2 pixels"},
        {"objcall " + hm + " load_elevation " + flat_row, "elevation bitmap must be at least 2x2 pixels"},
        {"objcall " + hm + " load_elevation " + f.dir.path() + "/junk.png", "couldn't load"},
        {"objcall " + hm + " load_elevation " + f.dir.path() + "/missing.png", "couldn't load"},
        {"objset " + hm + " -elev_scale 0; objcall " + hm + " load_elevation " + good,
         "elev_scale must be a non-zero number"},
        {"objset " + hm + " -elev_scale 1; objcall " + hm + " load_elevation " + good + "; objcall " + hm +
             " load_terrain " + other,
         "terrain bitmap must have same dimensions as elevation bitmap"},
        {"objcall " + hm + " load_terrain " + rgba, "terrain bitmap must have exactly 3 channels (R,G,B)"},
        {"objcall :terrain_palette delete_all_mapping; objcall " + hm + " load_terrain " + good,
         "Terrain 127 127 127 unmapped"},
    };
    for (const row& r : rows) {
        zv_test::TclResult res = zv_test::eval(r.script);
        EXPECT_FALSE(res.ok) << r.script;
        EXPECT_NE(res.text.find(r.message), std::string::npos) << res.text;
    }
    EXPECT_TRUE(f.hm->terrain_types.empty());
    EXPECT_EQ(f.hm->nx, 4);  // the refused bitmaps left the good grid in place
}

TEST(Heightmap, CacheFollowsEveryChange)
{
    hm_fixture f;
    ASSERT_TRUE(s_heightmap_load_elevation(f.hm, f.png("c.png", 4, 4, grey([](int k, int) { return 40 * k; }))));
    float h = s_heightmap_get_height(f.hm, 10, -10);
    s_heightmap_adjust_elevation(f.hm, 0, 0, 0.5f);
    s_heightmap_adjust_elevation(f.hm, 1, 0, 0.5f);
    s_heightmap_adjust_elevation(f.hm, 0, 1, 0.5f);
    s_heightmap_adjust_elevation(f.hm, 1, 1, 0.5f);
    EXPECT_NEAR(s_heightmap_get_height(f.hm, 10, -10), h + 0.5f, 1e-4f);
    h = s_heightmap_get_height(f.hm, 10, -10);
    s_heightmap_mirror(f.hm);
    EXPECT_NE(s_heightmap_get_height(f.hm, 10, -10), h);
    s_heightmap_mirror(f.hm);
    EXPECT_EQ(s_heightmap_get_height(f.hm, 10, -10), h);
    ASSERT_EQ(zv_test::eval(std::string("objset ") + s_object_get_name(f.hm) + " -width 100").ok, true);
    EXPECT_NE(s_heightmap_get_height(f.hm, 10, -10), h);
}

// Editing clamps to what the bitmap can hold; writing never wraps, refuses a
// zero scale, writes a mirrored course un-mirrored, and replaces the file whole.
TEST(Heightmap, WriteBackClampsAndReplaces)
{
    hm_fixture f;
    const int g[3][4] = {{0, 60, 120, 250}, {5, 65, 125, 255}, {10, 70, 130, 200}};
    std::string path = f.png("w.png", 4, 3, grey([&](int k, int r) { return g[r][k]; }));
    f.hm->elev_scale = 8;
    ASSERT_TRUE(s_heightmap_load_elevation(f.hm, path));
    s_heightmap_adjust_elevation(f.hm, 0, 1, 1000.0f);  // picture column 3: saturates at 255
    s_heightmap_adjust_elevation(f.hm, 3, 2, -1000.0f);  // picture column 0: saturates at 0
    s_heightmap_adjust_elevation(f.hm, 9, 9, 1.0f);  // outside: ignored
    s_heightmap_mirror(f.hm);
    ASSERT_TRUE(s_heightmap_write_heightmap(f.hm));
    auto back = image_load(path.c_str());
    ASSERT_TRUE(back);
    for (int r = 0; r < 3; ++r) {
        for (int k = 0; k < 4; ++k) {
            int want = g[r][k];
            if (r == 1 && k == 3) want = 255;
            if (r == 2 && k == 0) want = 0;
            EXPECT_EQ(back->row(2 - r)[k * 3], want) << k << "," << r;
        }
    }
    std::string before = zv_test::read_file(path);
    f.hm->elev_scale = 0;
    EXPECT_FALSE(s_heightmap_write_heightmap(f.hm));
    EXPECT_EQ(zv_test::read_file(path), before);
}

// The terrain bitmap goes back un-mirrored with each terrain's colour; a
// terrain without a colour is written black with a warning (never whatever
// the last pixel held); a directory that cannot take the file leaves the old
// one whole and says which file failed.
TEST(Heightmap, TerrainWriteBackColoursMirrorAndFailure)
{
    hm_fixture f;
    std::string path = f.png("e.png", 3, 2, grey([](int, int) { return 127; }));
    ASSERT_TRUE(s_heightmap_load_elevation(f.hm, path));
    zv_test::eval("objnew s_terrain " + std::string(s_object_get_name(f.parent)) + " rockish");
    zv_test::eval("objnew s_terrain " + std::string(s_object_get_name(f.parent)) + " plain");
    s_object *rock = nullptr, *plain = nullptr;
    ASSERT_TRUE(s_script_lookup_object((std::string(s_object_get_name(f.parent)) + ":rockish").c_str(), &rock));
    ASSERT_TRUE(s_script_lookup_object((std::string(s_object_get_name(f.parent)) + ":plain").c_str(), &plain));
    auto* r = static_cast<s_terrain*>(rock);
    auto* p = static_cast<s_terrain*>(plain);
    s_terrain_set_colour(r, 140, 90, 40);
    // Grid column 0 is the picture's last column; the colourless terrain sits in grid column 1.
    f.hm->terrain_types = {r, p, r, r, r, r};
    f.hm->terrain_file = f.dir.path() + "/t.png";
    s_heightmap_mirror(f.hm);  // a mirrored race: the file must still come out as the course has it
    testing::internal::CaptureStderr();
    ASSERT_TRUE(s_heightmap_write_terrain_data(f.hm));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("1 vertices of " + f.hm->terrain_file + " have a terrain without a colour"), std::string::npos)
        << err;
    auto back = image_load(f.hm->terrain_file.c_str());
    ASSERT_TRUE(back);
    const std::uint8_t* top = back->row(1);  // rows are stored bottom first
    EXPECT_EQ(top[2 * 3], 140) << "grid column 0";
    EXPECT_EQ(top[1 * 3 + 0] + top[1 * 3 + 1] + top[1 * 3 + 2], 0) << "the colourless terrain is black";
    EXPECT_EQ(top[0 * 3 + 1], 90) << "grid column 2";

    const std::string before = zv_test::read_file(f.hm->terrain_file);
    f.hm->terrain_file = f.dir.path() + "/missing_dir/t.png";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(s_heightmap_write_terrain_data(f.hm));
    err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Unable to write " + f.hm->terrain_file), std::string::npos) << err;
    EXPECT_TRUE(zv_test::read_file(f.dir.path() + "/t.png") == before);
    f.hm->terrain_types.clear();
}
