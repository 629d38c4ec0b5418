// The editor's terrain arithmetic on small in-memory grids: the move brush and
// its disc, smoothing up and down, make-nice's neighbour choice, the blur
// window, and colour-pick decoding together with the texture planes that
// encode the colours.
#include "editor/editor_brush.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>

namespace {

constexpr int N = 16;
constexpr float k_drop = 0.5f;  // the course plane falls half a unit per row

// A 16 × 16 grid on the sloping plane (flat in slope space) with a bump.
struct grid_fixture {
    std::vector<float> elev = std::vector<float>(N * N);
    explicit grid_fixture(float bump = 1.0f)
    {
        for (int row = 0; row < N; ++row)
            for (int col = 0; col < N; ++col) elev[size_t(row * N + col)] = -k_drop * float(row);
        elev[size_t(8 * N + 8)] += bump;
    }
    edit_grid grid() const { return {N, N, elev.data(), k_drop}; }
};

std::map<std::pair<int, int>, float> by_vertex(const std::vector<vertex_change>& changes)
{
    std::map<std::pair<int, int>, float> m;
    for (const vertex_change& c : changes) m[{c.col, c.row}] = c.delta;
    return m;
}

TEST(EditorBrush, MoveRaisesOnlyWhatIsNotHigherFallingFromATenthAtTheCentreToNothingAtTheRim)
{
    grid_fixture f;
    const float a = 2.0f;
    auto m = by_vertex(brush_move(f.grid(), {7, 8}, 3, a, false));
    EXPECT_FLOAT_EQ(m.at({7, 8}), 0.1f * a);
    EXPECT_EQ(m.count({8, 8}), 0u) << "the bump is higher than the centre in slope space";
    EXPECT_FLOAT_EQ(m.at({9, 8}), a * 0.2f * (9.0f / 13.0f - 0.5f));
    EXPECT_EQ(m.count({10, 8}), 0u) << "d = e lies on the rim, outside the disc";
    for (const auto& [v, d] : m) EXPECT_GT(d, 0) << v.first << "," << v.second;
    EXPECT_EQ(m.size(), 24u) << "the disc's 25 vertices less the bump";

    // Lowering touches what is not lower than the centre: the bump too.
    auto down = by_vertex(brush_move(f.grid(), {7, 8}, 3, -a, false));
    EXPECT_EQ(down.size(), 25u);
    EXPECT_LT(down.at({8, 8}), 0);

    // In flat space the rows further down the course are lower: a raise skips the rows above.
    auto flat = by_vertex(brush_move(f.grid(), {4, 4}, 3, a, true));
    for (const auto& [v, d] : flat) EXPECT_GE(v.second, 4) << "row " << v.second << " lies higher than the centre";
    EXPECT_TRUE(flat.count({4, 6}));
}

TEST(EditorBrush, TheDiscIsClippedAtTheGrid)
{
    grid_fixture f;
    EXPECT_EQ(brush_move(f.grid(), {0, 0}, 3, -1, false).size(), 9u);
    EXPECT_EQ(brush_move(f.grid(), {N - 1, N - 1}, 1, -1, false).size(), 1u);
    EXPECT_TRUE(brush_move(f.grid(), {N, 0}, 3, 1, false).empty()) << "a centre outside the grid changes nothing";
}

TEST(EditorBrush, SmoothingUpFillsAPitAndDownwardSmoothingNeverRaises)
{
    grid_fixture pit(-2.0f);
    const blur_weights w = make_blur_weights(2);
    auto up = by_vertex(brush_smooth(pit.grid(), w, {8, 8}, 3, 1.0f, false, false));
    ASSERT_TRUE(up.count({8, 8}));
    EXPECT_GT(up.at({8, 8}), 0.5f) << "the pit's own weight is left out of the average of higher neighbours";
    EXPECT_LE(up.at({8, 8}), 2.0f);
    auto down_on_pit = brush_smooth(pit.grid(), w, {8, 8}, 3, 1.0f, true, false);
    for (const vertex_change& c : down_on_pit) EXPECT_LE(c.delta, 0);

    grid_fixture bump(2.0f);
    auto down = by_vertex(brush_smooth(bump.grid(), w, {8, 8}, 3, 0.5f, true, false));
    EXPECT_LT(down.at({8, 8}), 0);

    // On a random grid, every stroke moves each vertex only its own way.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1, 1);
    grid_fixture rough;
    for (float& e : rough.elev) e += u(rng);
    for (bool flat : {false, true}) {
        for (const vertex_change& c : brush_smooth(rough.grid(), w, {5, 9}, 4, 1.0f, true, flat)) EXPECT_LE(c.delta, 0);
        for (const vertex_change& c : brush_smooth(rough.grid(), w, {5, 9}, 4, 1.0f, false, flat)) EXPECT_GE(c.delta, 0);
    }
}

TEST(EditorBrush, BlurWindowAndWeights)
{
    const blur_weights one = make_blur_weights(1);
    EXPECT_EQ(one.w.size(), 9u) << "radius 1 is a 3 x 3 window";
    const double sigma = 1.0 / 3.0;
    EXPECT_NEAR(one.at(0, 0), 1 / std::sqrt(2 * M_PI * sigma), 1e-12);
    EXPECT_NEAR(one.at(1, -1), std::exp(-2 / (sigma * sigma)) / std::sqrt(2 * M_PI * sigma), 1e-12);
    EXPECT_EQ(make_blur_weights(20).w.size(), 41u * 41u);
}

// Elevations col² + 7·row² + 3·col·row: the mean of two opposite neighbours
// exceeds the vertex by 1 along x, 7 along z, 5 on the diagonal (+1, −1) and
// 11 on the diagonal (+1, +1), so the change names the pair used.
TEST(EditorBrush, MakeNiceChoosesNeighboursByParity)
{
    std::vector<float> elev(N * N);
    for (int row = 0; row < N; ++row)
        for (int col = 0; col < N; ++col) elev[size_t(row * N + col)] = float(col * col + 7 * row * row + 3 * col * row);
    const edit_grid g{N, N, elev.data(), 0};
    struct parity_case {
        int col, row;
        bool flip;
        float delta;
    };
    const parity_case cases[] = {
        {3, 2, false, 7},   // odd sum, odd column, no flip: along z
        {3, 2, true, 1},    // odd sum, odd column, flip: along x
        {2, 3, false, 1},   // odd sum, even column, no flip: along x
        {2, 3, true, 7},
        {2, 2, false, 11},  // sum ≡ 0 (mod 4): s = −1 without flip
        {2, 2, true, 5},    // s = 1 with flip
        {1, 1, false, 5},   // sum ≡ 2 (mod 4): s = 1 without flip
        {1, 1, true, 11},
    };
    for (const parity_case& c : cases) {
        auto change = brush_make_nice(g, {c.col, c.row}, c.flip);
        ASSERT_TRUE(change) << c.col << "," << c.row;
        EXPECT_FLOAT_EQ(change->delta, c.delta) << c.col << "," << c.row << " flip " << c.flip;
    }
    for (grid_vertex border : {grid_vertex{0, 5}, grid_vertex{5, 0}, grid_vertex{N - 1, 5}, grid_vertex{5, N - 1}})
        EXPECT_FALSE(brush_make_nice(g, border, false)) << border.col << "," << border.row;
}

TEST(EditorPick, DecodingNamesTheVertexAsAnOffsetFromTheCamerasVertex)
{
    const std::uint8_t clear[3] = {122, 161, 230};
    const grid_vertex cam{40, 100};
    struct pick_case {
        std::uint8_t rgb[3];
        std::optional<grid_vertex> vertex;
    };
    const pick_case cases[] = {
        {{122, 161, 230}, std::nullopt},        // the clear colour: nothing of the course
        {{128, 128, 0}, grid_vertex{40, 100}},  // the camera's own vertex
        {{130, 125, 0}, grid_vertex{42, 97}},
        {{88, 28, 0}, grid_vertex{0, 0}},       // the grid's corner
        {{87, 28, 0}, std::nullopt},            // column −1
        {{88, 27, 0}, std::nullopt},            // row −1
    };
    for (const pick_case& c : cases) {
        auto got = decode_pick(c.rgb, clear, cam, 200, 300);
        EXPECT_EQ(got, c.vertex) << int(c.rgb[0]) << " " << int(c.rgb[1]);
    }
    const std::uint8_t high[3] = {0, 0, 0x11};  // the blue nibbles add 256 to column and row
    EXPECT_EQ(decode_pick(high, clear, cam, 400, 400), (grid_vertex{168, 228}));
    EXPECT_FALSE(decode_pick(high, clear, cam, 168, 400)) << "column 168 of 168 is outside";
}

TEST(EditorPick, TexturePlanesPutEachVertexOnTheTexelThatDecodesToIt)
{
    const int nx = 65, nz = 257;
    const float width = 64, length = 500;
    const grid_vertex cam = pick_camera_vertex(32.4f, -6.0f, nx, nz, width, length);
    EXPECT_EQ(cam, (grid_vertex{32, 3}));
    float s[4], t[4];
    pick_texgen_planes(nx, nz, width, length, cam, s, t);
    const std::uint8_t clear[3] = {122, 161, 230};
    for (grid_vertex v : {grid_vertex{32, 3}, grid_vertex{0, 0}, grid_vertex{64, 120}, grid_vertex{10, 60}}) {
        const float x = float(v.col) * width / float(nx - 1), z = -float(v.row) * length / float(nz - 1);
        const float ss = s[0] * x + s[2] * z + s[3], tt = t[0] * x + t[2] * z + t[3];
        const std::uint8_t rgb[3] = {std::uint8_t(std::floor(ss * 256)), std::uint8_t(std::floor(tt * 256)), 0};
        EXPECT_EQ(decode_pick(rgb, clear, cam, nx, nz), v) << v.col << "," << v.row;
    }
}

}  // namespace
