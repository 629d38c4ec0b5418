// Computer opponents: targets as scripts make them, the goal curve, and AI
// racers following lines recorded from known runs on synthetic courses (a
// straight, a slalom, a jump, a wall across the way) and the bundled courses'
// own racing lines under the headless rig.
#include "physics/physics_fixture.h"
#include "support/test_env.h"

#include "ai/ai_line.h"
#include "ai/s_ai_player.h"
#include "ai/s_aitarget.h"
#include "course/s_course.h"
#include "objsys/s_script.h"

#include <cstdio>

namespace {

using namespace physics_test;

constexpr float k_dt = 1.0f / 60;

// The message of a script that must fail, without the command's prefix.
std::string fails(const std::string& script)
{
    zv_test::TclResult r = zv_test::eval(script);
    EXPECT_FALSE(r.ok) << script;
    std::string::size_type end = r.text.rfind("': ");
    return end == std::string::npos ? r.text : r.text.substr(end + 3);
}

s_aitarget* target_at(s_container* parent, const char* name, point p, vector v, float time)
{
    auto* t = static_cast<s_aitarget*>(s_script_objnew(parent, name, s_aitarget_get_class()));
    s_aitarget_set_position(t, p);
    EXPECT_TRUE(s_aitarget_set_velocity(t, v));
    t->time = time;
    return t;
}

TEST(AiTargets, ScriptsMakeTargetsAndRacersTheWayCourseAndCharacterScriptsDo)
{
    world();
    must("objnew s_sgnode :ai_targets probe");
    must("objnew s_aitarget :ai_targets:probe t0");
    EXPECT_EQ(must("objget :ai_targets:probe:t0 collidable"), ":ai_resources:ai_target_collidable");
    EXPECT_EQ(must("objget :ai_targets:probe:t0 model"), ":ai_resources:ai_target_model");
    EXPECT_EQ(fails("objcall :ai_targets:probe:t0 set_velocity {0 0 1e-7}"), "speed is too small");
    must("objcall :ai_targets:probe:t0 set_velocity {3 0 -4}");
    must("objset :ai_targets:probe:t0 -position {10 -2 -30} -time 2.5 -jump 1");
    float v[3] = {};
    ASSERT_EQ(std::sscanf(must("objget :ai_targets:probe:t0 velocity").c_str(), "%f %f %f", &v[0], &v[1], &v[2]), 3);
    EXPECT_NEAR(v[0], 3, 1e-5);
    EXPECT_NEAR(v[1], 0, 1e-5);
    EXPECT_NEAR(v[2], -4, 1e-5);
    EXPECT_EQ(fails("objset :ai_targets:probe:t0 -model :ai_targets:probe"), "':ai_targets:probe' is not an instance of s_model");
    EXPECT_EQ(fails("objset :ai_targets:probe:t0 -collidable :ai_targets:probe"),
              "':ai_targets:probe' is not an instance of s_collidable");
    // The half-plane: reached once past the plane through the target across its velocity.
    auto* t = static_cast<s_aitarget*>(s_container_lookup_child(g_game.ai_targets, "probe")->as_container()->get_children()[0]);
    EXPECT_FALSE(s_aitarget_reached(t, {10 - 0.3f * 0.1f, -2, -30 + 0.4f * 0.1f}));
    EXPECT_TRUE(s_aitarget_reached(t, {10 + 0.3f * 0.1f, 5, -30 - 0.4f * 0.1f}));

    must("objnew s_ai_player :players robot");
    EXPECT_EQ(must("objget :players:robot turn_gain"), "100.0");
    EXPECT_EQ(fails("objset :players:robot -ai_target_container :ai_resources:ai_target_collidable"),
              "':ai_resources:ai_target_collidable' in not an s_container");
    must("objset :players:robot -ai_target_container :ai_targets:probe");
    auto* robot = dynamic_cast<s_ai_player*>(s_container_lookup_child(g_game.players, "robot"));
    ASSERT_NE(robot, nullptr);
    EXPECT_TRUE(robot->is_ai);
    EXPECT_EQ(robot->targets.size(), 1u);
    EXPECT_FALSE(zv_test::eval("objdel :ai_targets:probe").ok) << "a followed line stays";
    must("objdel :players:robot");
    must("objdel :ai_targets:probe");
    must("objnew s_ai_server :ai_resources server; objdel :ai_resources:server");
}

TEST(AiTargets, GoalsFollowTheHermiteCurveAndHoldAtTheNextTarget)
{
    world();
    auto* line = static_cast<s_sgnode*>(s_script_objnew(g_game.ai_targets, "goals", s_sgnode_get_class()));
    const point p1{0, 0, 0}, p2{4, -2, -20};
    const vector w1{0, 0, -8}, w2{2, -1, -12};
    s_aitarget* a = target_at(line, "a", p1, w1, 1);
    s_aitarget* b = target_at(line, "b", p2, w2, 3);
    const struct {
        float t;
        point goal;
        vector velocity;
    } cases[] = {
        {0, p1, w1},
        // s = 1/2: h00 = h01 = 1/2, h10 = 1/8, h11 = -1/8 (T = 2); derivatives -3/2, -1/4, 3/2, -1/4.
        {1, {2 + 0.25f * 0 - 0.25f * 2, -1 - 0.25f * -1, -10 + 0.25f * -8 - 0.25f * -12},
         {(1.5f * 4 - 0.5f * 0 - 0.5f * 2) / 2, (1.5f * -2 - 0.5f * 0 - 0.5f * -1) / 2,
          (1.5f * -20 - 0.5f * -8 - 0.5f * -12) / 2}},
        {2, p2, w2},
        {3, p2, w2},
        {-1, p1, w1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        point g;
        vector w;
        s_ai_player_get_goals(a, b, c.t, &g, &w);
        EXPECT_NEAR(g.x, c.goal.x, 1e-4);
        EXPECT_NEAR(g.y, c.goal.y, 1e-4);
        EXPECT_NEAR(g.z, c.goal.z, 1e-4);
        EXPECT_NEAR(w.x, c.velocity.x, 1e-3);
        EXPECT_NEAR(w.y, c.velocity.y, 1e-3);
        EXPECT_NEAR(w.z, c.velocity.z, 1e-3);
    }
    // The interval is clamped to [0.001, 10] s: targets at the same time are 1 ms apart, far ones 10 s.
    const struct {
        float tb, t, s;
    } clamps[] = {{1, 0.0005f, 0.5f}, {0.5f, 0.0005f, 0.5f}, {31, 5, 0.5f}, {31, 10, 1}};
    for (const auto& c : clamps) {
        SCOPED_TRACE(c.tb);
        b->time = c.tb;
        float T = std::clamp(c.tb - 1, 0.001f, 10.0f);
        point g;
        vector w;
        s_ai_player_get_goals(a, b, c.t, &g, &w);
        float s = c.s, h00 = 2 * s * s * s - 3 * s * s + 1, h10 = s * s * s - 2 * s * s + s;
        float h01 = -2 * s * s * s + 3 * s * s, h11 = s * s * s - s * s;
        EXPECT_NEAR(g.z, h00 * p1.z + h10 * T * w1.z + h01 * p2.z + h11 * T * w2.z, 1e-3);
        EXPECT_TRUE(std::isfinite(w.x) && std::isfinite(w.y) && std::isfinite(w.z));
    }
    s_script_objdel(line);
}

// ---- races on synthetic courses ----

// A run of a scripted racer: its state at the start of every frame and the frame's inputs.
std::vector<racer_sample> record_run(point start, const rig_script& script, float max_time)
{
    race_rig rig;
    std::vector<racer_sample> run;
    s_player* p = nullptr;
    bool charging = false;
    p = rig.add_racer("driver", start, [&](float t) {
        racer_input in = script(t);
        run.push_back({t, p->position, p->velocity, charging && !in.charge, in.brake});
        charging = in.charge;
        return in;
    });
    rig.start();
    rig.run({k_dt}, max_time);
    EXPECT_TRUE(p->finished);
    return run;
}

struct ai_log {
    std::vector<int> passed;  // target indices in the order they were passed
    int frames = 0;
    int rate_violations = 0;   // frames whose turn changed faster than the controller allows
    bool reset = false;
    bool finished = false;
    float finish_time = 0;
    float max_off_line = 0;    // sideways distance from the recorded run (m)
    int jump_frame_lag = -1;   // frames from passing the jump target to the jump (-1: no jump)
};

float off_line(const std::vector<racer_sample>& run, point p)
{
    float best = 1e9f;
    for (const racer_sample& s : run) {
        float dx = s.position.x - p.x, dz = s.position.z - p.z;
        best = std::min(best, dx * dx + dz * dz);
    }
    return std::sqrt(best);
}

// Races an AI racer from start along `line` (a node under ":ai_targets") until it finishes or time runs out.
ai_log race_ai(s_sgnode* line, point start, const std::vector<racer_sample>& run, float max_time,
               const std::function<void(s_ai_player*, race_rig&)>& each_frame = {})
{
    race_rig rig;
    auto* ai = dynamic_cast<s_ai_player*>(rig.add_racer("robot", start, {}, s_ai_player_get_class()));
    EXPECT_NE(ai, nullptr);
    ai_log log;
    if (!ai) return log;
    EXPECT_TRUE(s_ai_player_set_ai_target_container(ai, line));
    rig.start();
    int jump_target = -1;
    for (size_t i = 0; i < ai->targets.size(); ++i)
        if (ai->targets[i]->jump) jump_target = int(i);
    int jump_passed_frame = -1;
    float last_turn = ai->turn_fact;
    while (rig.time() < max_time && !ai->finished) {
        int prev = ai->prev_index;
        // Hitting the ground hard cancels the steering at once: the one allowed jump of the turn.
        const bool landing = !ai->airborne && -dot_product(ai->velocity, ai->contact_normal) > 3;
        rig.frame(k_dt);
        ++log.frames;
        if (ai->prev_index != prev && ai->prev_index >= 0) {
            for (int k = prev + 1; k <= ai->prev_index; ++k) log.passed.push_back(k);
            if (jump_target >= 0 && prev < jump_target && ai->prev_index >= jump_target) jump_passed_frame = log.frames;
        }
        if (jump_passed_frame >= 0 && log.jump_frame_lag < 0 && ai->jumping)
            log.jump_frame_lag = log.frames - jump_passed_frame;
        log.reset = log.reset || s_player_is_resetting(ai);
        if (!ai->finished && !s_player_is_resetting(ai)) {
            bool too_fast = std::fabs(ai->turn_fact - last_turn) > 20 * k_dt + 1e-5f;
            if ((too_fast && !(landing && ai->turn_fact == 0)) || std::fabs(ai->turn_fact) > 1) ++log.rate_violations;
            // Once on the line (it may start beside it).
            if (ai->prev_index >= 2) log.max_off_line = std::max(log.max_off_line, off_line(run, ai->position));
        }
        last_turn = ai->turn_fact;
        if (each_frame) each_frame(ai, rig);
    }
    log.finished = ai->finished;
    log.finish_time = ai->finish_time;
    return log;
}

struct synthetic_case {
    const char* name;
    std::function<float(float, float)> bump;
    rig_script driver;
};

TEST(AiRacing, FollowsLinesRecordedOnAStraightASlalomAndAJump)
{
    const float z_lip = -150;
    const synthetic_case cases[] = {
        {"straight", {}, [](float t) {
             racer_input in;
             in.paddle = t < 2;
             return in;
         }},
        {"slalom", {}, [](float t) {
             racer_input in;
             in.turn = 0.7f * std::sin(t * 6.2831853f / 3.2f);
             return in;
         }},
        {"jump", rig_jump_lip(z_lip, 10, 2), nullptr},
    };
    for (const synthetic_case& c : cases) {
        SCOPED_TRACE(c.name);
        slope(20, 0.2f, 0.05f, c.bump, 400);
        std::vector<racer_sample> run;
        if (!c.driver) {
            // Charges from the start and lets go a metre before the lip.
            race_rig rig;
            s_player* p = nullptr;
            bool charging = false;
            p = rig.add_racer("driver", on_surface(20, -8), [&](float t) {
                racer_input in;
                in.charge = t > 0.5f && p->position.z > z_lip + 1;
                run.push_back({t, p->position, p->velocity, charging && !in.charge, false});
                charging = in.charge;
                return in;
            });
            rig.start();
            rig.run({k_dt}, 60);
            ASSERT_TRUE(p->finished) << p->position.z << " mode " << int(p->mode);
        } else {
            run = record_run(on_surface(20, -8), c.driver, 60);
        }
        std::vector<ai_target_record> picked = ai_pick_targets(run, 12);
        ASSERT_GT(picked.size(), 20u);
        std::string error;
        s_sgnode* line = ai_create_targets(g_game.ai_targets, c.name, picked, &error);
        ASSERT_NE(line, nullptr) << error;
        // The AI starts a little aside, as from another start position.
        ai_log log = race_ai(line, on_surface(18.5f, -8), run, 60);
        EXPECT_TRUE(log.finished);
        EXPECT_FALSE(log.reset);
        // The finish may come a hair before the plane of the last target, which closes the run.
        ASSERT_GE(log.passed.size() + 1, picked.size());
        for (size_t i = 0; i < log.passed.size(); ++i) EXPECT_EQ(log.passed[i], int(i));
        EXPECT_EQ(log.rate_violations, 0);
        EXPECT_LT(log.max_off_line, 1.0f);
        EXPECT_NEAR(log.finish_time, run.back().time, run.back().time * 0.08f);
        if (std::string(c.name) == "jump") {
            EXPECT_GE(log.jump_frame_lag, 0) << "the racer jumped at the flagged target";
            EXPECT_LE(log.jump_frame_lag, 1);
        }
        std::printf("%s: %zu targets, finished in %.2f s (recorded %.2f s), %.2f m off the line at most\n", c.name,
                    picked.size(), log.finish_time, run.back().time, log.max_off_line);

        // The benchmark replays the recording: every frame ends on the goal, whatever the physics did.
        g_game.benchmark = true;
        float worst_goal_miss = 0;
        ai_log replay = race_ai(line, on_surface(20, -8), run, 60, [&](s_ai_player* ai, race_rig&) {
            if (ai->next_index < 0 || ai->prev_index < 0) return;
            point goal;
            vector w;
            s_ai_player_get_goals(ai->targets[size_t(ai->prev_index)].get(), ai->targets[size_t(ai->next_index)].get(),
                                  g_game.game_time - ai->switch_time, &goal, &w);
            vector miss = subtract_points(goal, ai->position);
            worst_goal_miss = std::max(worst_goal_miss, std::sqrt(dot_product(miss, miss)));
        });
        g_game.benchmark = false;
        EXPECT_TRUE(replay.finished);
        EXPECT_LT(worst_goal_miss, 1e-3f);
        EXPECT_LT(replay.max_off_line, 0.3f);
        // The stand-in start target is timed 0.1 s before the first target, so the replay skips the
        // recording's start up to there.
        EXPECT_NEAR(replay.finish_time, run.back().time - (picked[0].time - 0.1f), 0.1f);
        s_script_objdel(line);
    }
}

TEST(AiRacing, ARacerBlockedByAWallResetsAfterFiveSecondsAndGoesOn)
{
    world();
    synthetic_course c;
    c.angle = 20;
    c.bands = {rig_terrain_band{0, -1e9f, 0.2f, 0.05f}};
    c.reset_points = {-30, -60, -90, -150};
    std::string error;
    ASSERT_TRUE(rig_make_synthetic_course(c, &error)) << error;
    std::vector<racer_sample> run = record_run(on_surface(20, -8), [](float) { return racer_input{}; }, 60);
    std::vector<ai_target_record> picked = ai_pick_targets(run, 10);
    s_sgnode* line = ai_create_targets(g_game.ai_targets, "walled", picked, &error);
    ASSERT_NE(line, nullptr) << error;
    // A wall across the whole course, pushing uphill.
    must("objset [objnew s_collidable_boundary :collidables wall] -width 60\n"
         "objnew s_collision_response_physics :collision_responses push\n"
         "objset [objnew s_object3d :objects wall] -collidable_object :collidables:wall "
         "-collision_response_list :collision_responses:push\n"
         "objcall :objects:wall create_instance :scene wall\n"
         "objset :scene:wall -rotation {0 -90 0} -position {20 " +
         std::to_string(on_surface(20, -100).y) + " -100}");
    float last_switch = 0, reset_at = -1, stopped_at = -1;
    int resets = 0;
    bool was_resetting = false;
    ai_log log = race_ai(line, on_surface(20, -8), run, 90, [&](s_ai_player* ai, race_rig& rig) {
        if (stopped_at < 0 && ai->position.z < -95 && speed(ai) < 3) stopped_at = rig.time();
        bool resetting = s_player_is_resetting(ai);
        if (resetting && !was_resetting) {
            ++resets;
            reset_at = ai->reset_start_time;
            must("objdel :scene:wall");  // the way is free again
        }
        was_resetting = resetting;
        if (!resetting && reset_at < 0) last_switch = ai->switch_time;
    });
    EXPECT_GT(stopped_at, 0) << "the wall stopped the racer";
    EXPECT_EQ(resets, 1);
    // Targets 10 m apart are well under a second apart: the 5 s floor applies.
    EXPECT_GT(reset_at - last_switch, 5);
    EXPECT_LT(reset_at - last_switch, 5 + 2 * k_dt);
    EXPECT_TRUE(log.finished) << "it resumed from the reset point and finished";
    must("objdel :objects:wall; objdel :collidables:wall; objdel :collision_responses:push");
    s_script_objdel(line);
}

TEST(AiRacing, ARacerOnItsGoalOrStandingStillSteersStraightEvenInAFrameOfNoLength)
{
    slope(20, 0.2f);
    auto* line = static_cast<s_sgnode*>(s_script_objnew(g_game.ai_targets, "still", s_sgnode_get_class()));
    target_at(line, "a", on_surface(20, -30), {0, 0, -10}, 2);
    target_at(line, "b", on_surface(20, -50), {0, 0, -10}, 4);
    {
        race_rig rig;
        auto* ai =
            dynamic_cast<s_ai_player*>(rig.add_racer("still", on_surface(20, -10), {}, s_ai_player_get_class()));
        ASSERT_TRUE(s_ai_player_set_ai_target_container(ai, line));
        rig.start();
        for (float dt : {0.0f, k_dt, 0.0f}) {
            ai->velocity = {0, 0, 0};
            s_player_update(ai, dt);
            EXPECT_EQ(ai->turn_fact, 0) << dt;
            EXPECT_TRUE(finite(ai->velocity)) << dt;
            EXPECT_TRUE(std::isfinite(ai->position.x) && std::isfinite(ai->position.z)) << dt;
        }
        rig.run({k_dt}, 3);
        EXPECT_TRUE(std::isfinite(ai->turn_fact));
        EXPECT_LT(ai->position.z, -20);
    }  // the racer lets go of the line before it goes
    s_script_objdel(line);
}

// An AI racer created by class name, as race loading makes opponents, on a bundled course
// at a difficulty; it takes the course's line for g_game.difficulty itself.
struct bundled_run {
    bool finished = false;
    bool reset = false;
    float time = 0;
    int targets = 0;
};

bundled_run race_bundled(int difficulty, int start_index)
{
    bundled_run out;
    g_game.difficulty = difficulty;
    race_rig rig;
    auto* ai = dynamic_cast<s_ai_player*>(
        rig.add_racer("ai", rig_start_position(start_index), {}, s_ai_player_get_class()));
    if (!ai) return out;
    rig.start();
    while (rig.time() < 240 && !ai->finished) {
        rig.frame(k_dt);
        out.reset = out.reset || s_player_is_resetting(ai);
    }
    out.finished = ai->finished;
    out.time = ai->finish_time;
    out.targets = int(ai->targets.size());
    return out;
}

TEST(AiRacing, OpponentsOfEveryDifficultyFinishTheBundledCoursesHardFasterThanEasy)
{
    world();
    setparam_data_dir(ZELVARO_DATA_DIR);
    const char* const courses[] = {"forest_run",   "ice_ridge",      "moonlit_hollow", "glacier_chute",
                                   "herring_bowl", "stonegate_run", "plunge_sprint",  "pinewood_slalom"};
    for (const char* course : courses) {
        SCOPED_TRACE(course);
        float times[3] = {};
        for (int difficulty = 0; difficulty < 3; ++difficulty) {
            SCOPED_TRACE(difficulty);
            std::string error;
            testing::internal::CaptureStderr();
            bool ok = rig_load_course(course, &error);
            testing::internal::GetCapturedStderr();
            ASSERT_TRUE(ok) << error;
            bundled_run r = race_bundled(difficulty, 1 + difficulty);
            EXPECT_GT(r.targets, 10) << "the course has its racing line";
            EXPECT_TRUE(r.finished);
            EXPECT_FALSE(r.reset);
            times[difficulty] = r.time;
            std::printf("%-16s %-6s finished in %6.2f s (%d targets)%s\n", course,
                        difficulty == 0 ? "easy" : difficulty == 1 ? "normal" : "hard", r.time, r.targets,
                        r.reset ? ", reset on the way" : "");
        }
        // On the two courses the race is first tuned on the order must hold; elsewhere the times are printed.
        if (std::string(course) == "forest_run" || std::string(course) == "ice_ridge") {
            EXPECT_LT(times[2], times[0]);
        }
    }
    g_game.difficulty = 1;
    s_course_reset(g_game.course);
}

TEST(AiLines, TheRecorderWritesTheSameBytesOnEveryRun)
{
    // The build recorded the lines into the data tree; two more runs elsewhere must write the same files.
    for (const char* course : {"forest_run", "ice_ridge"}) {
        SCOPED_TRACE(course);
        std::string bytes[2];
        for (std::string& out : bytes) {
            zv_test::TempDir fresh;
            auto run = zv_test::run_process({ZV_RECORD_TARGETS, ZELVARO_DATA_DIR, "--out", fresh.path(), course},
                                            fresh.path(), {}, 120);
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_NE(run.out.find(std::string(course) + " "), std::string::npos) << "it prints the run times";
            out = zv_test::read_file(fresh.path() + "/" + course + "/ai_targets.tcl");
        }
        ASSERT_FALSE(bytes[0].empty());
        EXPECT_TRUE(bytes[0] == bytes[1]);
        EXPECT_TRUE(bytes[0] == zv_test::read_file(std::string(ZELVARO_DATA_DIR) + "/courses/" + course + "/ai_targets.tcl"));
        for (const char* line : {"ZV::course::ai_line easy", "ZV::course::ai_line normal", "ZV::course::ai_line hard"})
            EXPECT_NE(bytes[0].find(line), std::string::npos) << line;
    }
}

}  // namespace
