// The collision accumulator's net contact: deepest push, strongest push
// across it, strongest push across both; ties go to the first entry.
#include "collision/s_collision_accum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// One input contact: its push direction and its penetration depth.
struct contact_in {
    vector normal;
    float depth;
};

// A table row: its contacts and the depth and normal the net contact must have.
struct net_case {
    const char* name;
    std::vector<contact_in> contacts;
    float depth;
    vector normal;
};

TEST(CollisionAccum, NetContactTable)
{
    const float r2 = std::sqrt(0.5f);
    // Corner: sqrt(0.1² + 0.1²) = sqrt(0.02) ≈ 0.1414, along the diagonal. Three pushes: sqrt(0.09
    // + 0.04 + 0.01) = sqrt(0.14), with each component equal to its depth over that length.
    const net_case cases[] = {
        {"single contact", {{{0, 1, 0}, 0.2f}}, 0.2f, {0, 1, 0}},
        {"corner of two walls", {{{1, 0, 0}, 0.1f}, {{0, 1, 0}, 0.1f}}, std::sqrt(0.02f), {r2, r2, 0}},
        {"three orthogonal pushes",
         {{{1, 0, 0}, 0.3f}, {{0, 1, 0}, 0.2f}, {{0, 0, 1}, 0.1f}},
         std::sqrt(0.14f),
         {0.3f / std::sqrt(0.14f), 0.2f / std::sqrt(0.14f), 0.1f / std::sqrt(0.14f)}},
        // Equal depths: the first is the deepest; the parallel second adds nothing across it.
        {"tie keeps the first", {{{1, 0, 0}, 0.1f}, {{1, 0, 0}, 0.1f}}, 0.1f, {1, 0, 0}},
        {"opposite walls", {{{1, 0, 0}, 0.2f}, {{-1, 0, 0}, 0.1f}}, 0.2f, {1, 0, 0}},
        {"all depths zero", {{{1, 0, 0}, 0}, {{0, 1, 0}, 0}}, 0, {0, 0, 0}},
    };
    for (const net_case& c : cases) {
        SCOPED_TRACE(c.name);
        collision_accum_data accum;
        for (size_t i = 0; i < c.contacts.size(); ++i)
            accum.add({float(i), 0, 0}, c.contacts[i].depth, c.contacts[i].normal, 0.1f * float(i + 1));
        collision_net net = accum.net();
        EXPECT_NEAR(net.depth, c.depth, 1e-5f);
        EXPECT_NEAR(net.normal.x, c.normal.x, 1e-5f);
        EXPECT_NEAR(net.normal.y, c.normal.y, 1e-5f);
        EXPECT_NEAR(net.normal.z, c.normal.z, 1e-5f);
        float n = float(c.contacts.size());
        EXPECT_NEAR(net.pt.x, (n - 1) / 2, 1e-5f) << "the mean point";
        EXPECT_NEAR(net.friction, 0.1f * (n + 1) / 2, 1e-5f) << "the mean friction";
        // The all-zero row must give a zero normal, not one produced by dividing by zero length.
        EXPECT_FALSE(std::isnan(net.normal.x));
    }
}

TEST(CollisionAccum, TheFortyFirstContactIsDroppedUntilReset)
{
    collision_accum_data accum;
    EXPECT_TRUE(accum.is_empty());
    // Forty shallow contacts fill the accumulator. The deep forty-first is refused, so the net
    // depth stays at 0.01.
    for (int i = 0; i < 40; ++i) accum.add({0, 0, 0}, 0.01f, {0, 1, 0}, 0);
    accum.add({0, 0, 0}, 5.0f, {1, 0, 0}, 0);  // would dominate if kept
    EXPECT_EQ(accum.count, 40);
    EXPECT_NEAR(accum.net().depth, 0.01f, 1e-6f);
    accum.reset();
    EXPECT_TRUE(accum.is_empty());
    // After a reset the accumulator is empty and its net depth is 0.
    EXPECT_EQ(accum.net().depth, 0);
}

}  // namespace
