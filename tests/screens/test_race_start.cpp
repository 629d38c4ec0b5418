// Loading and the intro without a window: which characters the opponents
// get, when a course is loaded again, and where the racers stand at the start.
#include "physics/physics_fixture.h"

#include "course/s_course.h"
#include "objsys/s_script.h"
#include "scene/s_sgnode.h"
#include "screens/intro.h"
#include "screens/loading.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using strings = std::vector<std::string>;

// choose_opponent_characters takes count characters from index start onward, wrapping past the end
// and skipping the human's character unless the human is a spectator. Wrapping from 3: D, then A,
// B skipped, C. With only A and B and A taken, B fills all three places; no characters give no
// opponents whatever the count.
TEST(Opponents, ConsecutiveCharactersFromTheStartSkippingThePlayersOwn)
{
    struct opponent_case {
        const char* name;
        strings names;
        std::string human;
        int count, start;
        bool spectator;
        strings want;
    };
    const strings abcd{"A", "B", "C", "D"};
    const opponent_case cases[] = {
        {"skips the player's character", abcd, "B", 3, 0, false, {"A", "C", "D"}},
        {"wraps around", abcd, "B", 3, 3, false, {"D", "A", "C"}},
        {"a spectator's character is fair game", abcd, "B", 3, 0, true, {"A", "B", "C"}},
        {"more opponents than characters repeat", {"A", "B"}, "A", 3, 0, false, {"B", "B", "B"}},
        {"no characters, no opponents", {}, "A", 3, 0, false, {}},
    };
    for (const opponent_case& c : cases)
        EXPECT_EQ(choose_opponent_characters(c.names, c.human, c.count, c.start, c.spectator), c.want) << c.name;
}

// The arguments are whether a course is loaded, its name, conditions and editor flag, then the
// wanted course, conditions and editor flag. The load is skipped only when both match and both
// sides are the editor; any change, or a race on either side, loads again.
TEST(Loading, OnlyTheEditorReturningToTheSameCourseSkipsTheLoad)
{
    const int sunny = 0, night = 2;
    EXPECT_TRUE(course_load_needed(false, "", 0, false, "forest_run", sunny, false)) << "first load";
    EXPECT_TRUE(course_load_needed(true, "forest_run", sunny, false, "forest_run", sunny, false)) << "same race again";
    EXPECT_TRUE(course_load_needed(true, "forest_run", sunny, true, "forest_run", sunny, false)) << "editor to race";
    EXPECT_TRUE(course_load_needed(true, "forest_run", sunny, false, "forest_run", sunny, true)) << "race to editor";
    EXPECT_TRUE(course_load_needed(true, "forest_run", sunny, true, "forest_run", night, true)) << "new conditions";
    EXPECT_TRUE(course_load_needed(true, "forest_run", sunny, true, "ice_ridge", sunny, true)) << "new course";
    EXPECT_FALSE(course_load_needed(true, "forest_run", sunny, true, "forest_run", sunny, true)) << "editor again";
}

class StartPositions : public ::testing::Test {
protected:
    // Four player objects r0 to r3 on a slope, each with a nonzero velocity and 5 herring, so a
    // placement that resets them shows.
    void SetUp() override
    {
        physics_test::slope(20, 0.35f, 0.1f);
        for (int i = 0; i < 4; ++i) {
            std::string name = "r" + std::to_string(i);
            racers.push_back(static_cast<s_player*>(s_script_objnew(g_game.players, name.c_str(), s_player_get_class())));
            racers.back()->velocity = {1, 2, 3};
            racers.back()->herring = 5;
        }
    }
    void TearDown() override
    {
        // Deleting the racers and every start-point node keeps one test's objects from reaching
        // the next.
        for (s_player* p : racers) s_script_objdel(p);
        zv_test::eval("foreach n [objget :start_points children] { objdel $n }");
    }
    std::vector<s_player*> racers;
};

TEST_F(StartPositions, NodesAreUsedInTurnAndRepeatedWithOneWarning)
{
    zv_test::eval("objnew s_sgnode :start_points a; objset :start_points:a -position {10 -2 -5}; "
                  "objnew s_sgnode :start_points b; objset :start_points:b -position {30 -2 -5}");
    testing::internal::CaptureStderr();
    // nullptr as the second argument: no racer is skipped.
    place_racers_at_start(racers, nullptr);
    std::string err = testing::internal::GetCapturedStderr();
    // Two nodes for four racers: the nodes are used in turn and start over, so the racers get a,
    // b, a, b.
    const float want_x[] = {10, 30, 10, 30};
    for (size_t i = 0; i < racers.size(); ++i) {
        EXPECT_EQ(racers[i]->position.x, want_x[i]) << i;
        EXPECT_EQ(racers[i]->velocity.z, 0) << i;
        EXPECT_EQ(racers[i]->herring, 0) << i;
        EXPECT_FALSE(racers[i]->view.view_initialised);
    }
    // The warning about too few nodes is printed exactly once, not once per reused node.
    size_t at = err.find("Insufficient character start positions");
    EXPECT_NE(at, std::string::npos) << err;
    EXPECT_EQ(err.find("Insufficient", at + 1), std::string::npos) << "once: " << err;
}

TEST_F(StartPositions, WithoutNodesARowAcrossTheStartSunkIntoTheSnow)
{
    std::vector<s_player*> three(racers.begin(), racers.begin() + 3);
    point2d start = s_course_get_start_pt(g_game.course);
    testing::internal::CaptureStderr();
    // Three racers, the middle one passed as the racer to skip.
    place_racers_at_start(three, three[1]);
    std::string err = testing::internal::GetCapturedStderr();
    // The others stand in a row along x at -1 and +1 m from the course's start point, whose y
    // becomes z; the skipped racer's 0 goes unused.
    const float offsets[] = {-1, 0, 1};
    for (int i : {0, 2}) {
        point p = three[size_t(i)]->position;
        EXPECT_FLOAT_EQ(p.x, start.x + offsets[i]);
        EXPECT_FLOAT_EQ(p.z, start.y);
        EXPECT_NEAR(p.y, s_heightmap_get_height(physics_get_surface(), p.x, p.z) - 0.1f, 1e-4) << "sunk by 0.1 m";
    }
    EXPECT_EQ(three[1]->herring, 5) << "the skipped racer is not moved";
    int count = 0;
    for (size_t at = err.find("No character start positions"); at != std::string::npos;
         at = err.find("No character start positions", at + 1))
        ++count;
    // The message appears three times, as many as racers passed, though one of them is not moved.
    EXPECT_EQ(count, 3) << err;
}

}  // namespace
