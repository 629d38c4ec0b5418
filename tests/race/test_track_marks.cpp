// Track marks without a window: how a racer's ring of quads grows, joins,
// breaks and forgets, given the ground under the racer mark by mark.
#include "race/track_marks.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

int g_snow, g_powder;  // two terrain types, told apart by address

// The racer in snow at distance z down a flat course, 0.7 m wide track.
track_sample snow_at(float z)
{
    track_sample s;
    s.terrain = &g_snow;
    s.textures = {1, 2, 3};
    s.left = {-0.35f, 0, z};
    s.right = {0.35f, 0, z};
    s.comp_depth = 0.1f;
    s.height_above_snow = 0.05f;
    s.advance = 0.5f;
    s.track_width = 0.7f;
    return s;
}

}  // namespace

TEST(TrackMarks, AStripStartsWithAHeadContinuesWithMiddlesAndEndsWithATail)
{
    track_ring ring;
    ring.add(snow_at(0));
    EXPECT_EQ(ring.laid(), 0) << "the head waits for its end";
    EXPECT_TRUE(ring.strip_under_way());
    ring.add(snow_at(-1));
    ring.add(snow_at(-2));
    ring.add(snow_at(-3));
    ASSERT_EQ(ring.laid(), 3);
    auto q = ring.recent();
    EXPECT_EQ(q[0]->kind, track_kind::head);
    EXPECT_EQ(q[1]->kind, track_kind::middle);
    // Joined: each quad starts where the one before ended, 8 cm over the ground.
    EXPECT_FLOAT_EQ(q[1]->corners[0].z, q[0]->corners[2].z);
    EXPECT_FLOAT_EQ(q[2]->corners[1].y, 0.08f);
    // v grows by speed·dt/track_width a mark; u runs across.
    EXPECT_FLOAT_EQ(q[0]->tex[2].y, 0.5f);
    EXPECT_FLOAT_EQ(q[2]->tex[2].y, 1.5f);
    EXPECT_FLOAT_EQ(q[2]->tex[3].x, 1);
    // alpha = (2c - d) / 4c
    EXPECT_FLOAT_EQ(q[1]->alpha, 0.375f);

    ring.break_strip();
    EXPECT_FALSE(ring.strip_under_way());
    q = ring.recent();
    EXPECT_EQ(q[2]->kind, track_kind::tail);
    EXPECT_FLOAT_EQ(q[2]->tex[0].y, 0);
    EXPECT_FLOAT_EQ(q[2]->tex[3].y, 1);
    // The quad before the tail ends on a whole repeat: 1.0 → at least one more than floor(0.5).
    EXPECT_FLOAT_EQ(q[1]->tex[2].y, 1);
    EXPECT_FLOAT_EQ(q[1]->tex[3].y, 1);
    ring.break_strip();
    EXPECT_EQ(ring.recent()[1]->tex[2].y, 1) << "breaking again changes nothing";
}

TEST(TrackMarks, TheGroundBreaksTheStrip)
{
    struct {
        const char* what;
        void (*change)(track_sample&);
    } breaks[] = {
        {"terrain without track textures", [](track_sample& s) { s.textures[1] = 0; }},
        {"slope over 0.7 m across", [](track_sample& s) { s.right.y = 0.71f; }},
        {"racer above the snow (a jump)", [](track_sample& s) { s.height_above_snow = 0.2f; }},
        {"no side axis", [](track_sample& s) { s.has_side = false; }},
        {"track width 0", [](track_sample& s) { s.track_width = 0; }},
    };
    for (const auto& b : breaks) {
        SCOPED_TRACE(b.what);
        track_ring ring;
        for (int i = 0; i < 4; ++i) ring.add(snow_at(-float(i)));
        track_sample s = snow_at(-4);
        b.change(s);
        ring.add(s);
        EXPECT_EQ(ring.laid(), 3);
        EXPECT_FALSE(ring.strip_under_way());
        EXPECT_EQ(ring.recent().back()->kind, track_kind::tail);
        // The next good mark starts a new strip with a head.
        ring.add(snow_at(-5));
        ring.add(snow_at(-6));
        EXPECT_EQ(ring.recent().back()->kind, track_kind::head);
        EXPECT_FLOAT_EQ(ring.recent().back()->corners[0].z, -5);
    }
    // Slopes up to 0.7 m keep it going.
    track_ring ring;
    for (int i = 0; i < 3; ++i) {
        track_sample s = snow_at(-float(i));
        s.right.y = 0.7f;
        ring.add(s);
    }
    EXPECT_EQ(ring.laid(), 2);
    EXPECT_TRUE(ring.strip_under_way());
}

TEST(TrackMarks, ANewTerrainTypeEndsTheStripAndStartsAnother)
{
    track_ring ring;
    for (int i = 0; i < 4; ++i) ring.add(snow_at(-float(i)));
    track_sample powder = snow_at(-4);
    powder.terrain = &g_powder;
    ring.add(powder);
    powder = snow_at(-5);
    powder.terrain = &g_powder;
    ring.add(powder);
    auto q = ring.recent();
    ASSERT_EQ(q.size(), 4u);
    EXPECT_EQ(q[2]->kind, track_kind::tail);
    EXPECT_FLOAT_EQ(q[1]->tex[2].y, 1);
    EXPECT_EQ(q[3]->kind, track_kind::head);
    EXPECT_FLOAT_EQ(q[3]->corners[0].z, -4);
}

TEST(TrackMarks, TheRingKeepsTheLast200AndOlderOnesFade)
{
    track_ring ring;
    for (int i = 0; i <= 250; ++i) ring.add(snow_at(-float(i)));
    EXPECT_EQ(ring.laid(), 250);
    auto q = ring.recent();
    ASSERT_EQ(q.size(), 200u);
    // The oldest kept quad is the 51st laid: from z = -50 to -51.
    EXPECT_FLOAT_EQ(q.front()->corners[0].z, -50);
    EXPECT_FLOAT_EQ(q.back()->corners[2].z, -250);
    EXPECT_EQ(q.front()->kind, track_kind::middle) << "the head was overwritten";
    EXPECT_FLOAT_EQ(track_ring::fade(0, 200), 0);
    EXPECT_FLOAT_EQ(track_ring::fade(199, 200), 1);
    EXPECT_FLOAT_EQ(track_ring::fade(0, 10), 190.0f / 199);
}
