// The racer object: its script face (properties, setters, methods), and its
// controls and state machine (jumps, tricks, resets, places, finish) on a
// synthetic course with a scripted clock.
#include "physics_fixture.h"

#include "objsys/s_class.h"
#include "objsys/s_script.h"

namespace {

using namespace physics_test;

// Evaluates a script that must fail, records a test failure if it succeeds, and returns the error
// text so callers can search it for the expected message.
std::string fails(const std::string& script)
{
    zv_test::TclResult r = zv_test::eval(script);
    EXPECT_FALSE(r.ok) << script;
    return r.text;
}

// Each test starts on a 20-degree, 400 m synthetic slope with friction 0.2, both clocks and the
// finish count at zero, and one racer "zib" placed on the surface at x 20, z -20 with its
// simulation initialised.
class Racer : public ::testing::Test {
protected:
    void SetUp() override
    {
        slope(20, 0.2f);
        g_game.game_time = g_game.animation_time = 0;
        g_game.num_finished = 0;
        p = static_cast<s_player*>(s_script_objnew(g_game.players, "zib", s_player_get_class()));
        p->position = on_surface(20, -20);
        s_player_init_physical_simulation(p);
        s_player_update_physics(p, 0);
    }
    void TearDown() override
    {
        // Deletes every child of the players container, not only zib, because several tests add
        // more racers (q, r, ai, early, extra0 to extra7).
        for (s_object* o : s_container_get_children(g_game.players)) s_script_objdel(o);
    }
    // One frame with the inputs, the clock advanced afterwards.
    void frame(float dt, float turn = 0, bool brake = false, bool paddle = false, bool charge = false,
               bool roll_left = false, bool front_flip = false, bool reset = false)
    {
        // Inputs are set before the update so the update sees them, and the clocks move only
        // afterwards, so the update runs at the old game_time while the test sees the new one.
        racer_input in;
        in.turn = turn;
        in.brake = brake;
        in.paddle = paddle;
        in.charge = charge;
        in.roll_left = roll_left;
        in.front_flip = front_flip;
        in.reset = reset;
        s_player_set_inputs(p, in);
        s_player_update(p, dt);
        g_game.game_time += dt;
        g_game.animation_time += dt;
    }
    // Reads the pending start or stop request flag of a sound slot, which lets the tests observe
    // sound requests without anything playing.
    bool requested(player_sound s, bool start) const
    {
        const player_sound_slot& slot = p->sounds[size_t(s)];
        return start ? slot.start_request : slot.stop_request;
    }
    s_player* p = nullptr;
};

TEST_F(Racer, ScriptFaceDefaultsSettersAndMethods)
{
    // The expected property names in class order; a property added to the class must be inserted
    // here at the same index, since both count and order are checked.
    const char* names[] = {"position",
                           "velocity",
                           "plane_nml",
                           "direction",
                           "herring",
                           "score",
                           "max_speed",
                           "weighted_speed",
                           "braking",
                           "paddling",
                           "turn_fact",
                           "turn_animation",
                           "jump_charging",
                           "begin_jump",
                           "jumping",
                           "jump_charge_start_time",
                           "jump_amt",
                           "jump_start_time",
                           "jump_force",
                           "barrel_roll_left",
                           "barrel_roll_right",
                           "barrel_roll_factor",
                           "front_flip",
                           "back_flip",
                           "flip_factor",
                           "drawable",
                           "animations",
                           "mass",
                           "jump_force_duration",
                           "base_jump_g_force",
                           "max_jump_g_force",
                           "max_paddling_force",
                           "max_paddling_speed",
                           "spring_stage1_compressibility",
                           "spring_stage1_spring_coeff",
                           "spring_stage1_damping_coeff",
                           "spring_stage2_compressibility",
                           "spring_stage2_spring_coeff",
                           "spring_stage2_damping_coeff",
                           "spring_stage3_spring_coeff",
                           "spring_stage3_damping_coeff",
                           "brake_roll_angle",
                           "paddle_roll_angle",
                           "roll_on_turns",
                           "airborne_sound",
                           "flap_sound",
                           "paddle_sound",
                           "jump_charge_sound",
                           "jump_sound",
                           "crash_sound",
                           "trick_sound",
                           "trick_land_sound",
                           "character_width",
                           "character_wind_width",
                           "minimum_crash_gravities",
                           "crash_duration",
                           "sgnode_y_correction",
                           "collision_radius",
                           "track_width",
                           "turn_multiplier",
                           "character",
                           "character_container",
                           "collidable_node",
                           "preview_camera_pos",
                           "preview_camera_dir"};
    const std::vector<s_property_desc>& props = s_player_get_class()->properties;
    ASSERT_EQ(props.size(), std::size(names));
    for (size_t i = 0; i < props.size(); ++i) EXPECT_EQ(props[i].name, names[i]) << i;
    EXPECT_EQ(s_class_get_desc(s_player_get_class()), "Player data class");

    const struct {
        const char* property;
        float value;
    } defaults[] = {{"mass", 20},
                    {"max_paddling_speed", 16.666666f},
                    {"spring_stage2_compressibility", 0.12f},
                    {"minimum_crash_gravities", 14},
                    {"jump_force_duration", 0.2f},
                    {"collision_radius", 0.5f},
                    {"roll_on_turns", 1}};
    // Defaults are read back through objget and parsed with stof, so they also exercise the script
    // face's number formatting.
    for (auto d : defaults)
        EXPECT_FLOAT_EQ(std::stof(must(std::string("objget :players:zib ") + d.property)), d.value) << d.property;
    // Vector properties print as three space-separated numbers with one decimal.
    EXPECT_EQ(must("objget :players:zib preview_camera_dir"), "0.0 0.0 -1.0");
    EXPECT_EQ(must("objget :players:zib drawable"), "null");

    // Read-only state stays out of scripts' reach; a mass of 0 would divide by zero.
    fails("objset :players:zib -herring 99");
    // Both refused sets leave the values untouched: mass stays at its default of 20 and herring at
    // 0.
    EXPECT_NE(fails("objset :players:zib -mass 0").find("mass must be > 0"), std::string::npos);
    EXPECT_EQ(p->mass, 20);
    EXPECT_EQ(p->herring, 0);
    // Object properties take only their classes.
    must("objnew s_container :players zib_box");
    // Each message is matched as the exact substring its setter produces, so the wording differs
    // from row to row.
    const struct {
        const char* property;
        const char* value;
        const char* message;
    } refusals[] = {
        {"drawable", ":players:zib_box", "':players:zib_box' in not an s_sgnode"},
        {"collidable_node", ":players:zib_box", "':players:zib_box' in not an s_sgnode"},
        {"jump_sound", ":players:zib_box", ":players:zib_box is not an instance of s_action_sound3d"},
        {"airborne_sound", ":players:zib_box", "':players:zib_box' is not an instance of s_action_sound3d"},
        {"character_container", ":players:zib", "':players:zib' is not an s_container"},
    };
    for (auto r : refusals) {
        std::string text = fails(std::string("objset :players:zib -") + r.property + " " + r.value);
        EXPECT_NE(text.find(r.message), std::string::npos) << text;
    }
    // A container is accepted here, and the lookup compares pointer identity with the child the
    // script created.
    must("objset :players:zib -character_container :players:zib_box");
    EXPECT_EQ(p->character_container.get(),
              static_cast<s_object*>(s_container_lookup_child(g_game.players, "zib_box")));
    // The reference is cleared before objdel, so the racer no longer points at the box when the
    // box is deleted.
    must("objset :players:zib -character_container null");
    must("objdel :players:zib_box");
    // The node height follows its correction at once.
    must("objset :players:zib -sgnode_y_correction 0.5");
    EXPECT_FLOAT_EQ(p->y_offset, 0.5f);
    // Power-ups.
    g_game.game_time = 3;
    // Arguments are a duration of 2 and a vector; the start time is taken from game_time, here 3.
    must("objcall :players:zib accelerate 2 {0 0 -5}");
    EXPECT_TRUE(p->accelerating);
    EXPECT_FLOAT_EQ(p->accel_start_time, 3);
    EXPECT_FLOAT_EQ(p->accel_vector.z, -5);
    // Arguments are the duration 4 followed by the multiplier 2.5.
    must("objcall :players:zib set_turn_multiplier 4 2.5");
    EXPECT_FLOAT_EQ(p->turn_multiplier, 2.5f);
    EXPECT_FLOAT_EQ(p->turn_multiplier_duration, 4);
    // The acceleration ends in the force evaluation after its duration.
    g_game.game_time = 5.5f;
    s_player_calc_net_force(p, 0);
    EXPECT_FALSE(p->accelerating);
}

TEST_F(Racer, TrickBonusTable)
{
    const struct {
        int count, distinct, bonus;
    } cases[] = {{0, 0, 0}, {1, 1, 50}, {2, 1, 100}, {2, 2, 200}, {3, 2, 350}, {3, 3, 800}, {4, 4, 3200}, {5, 4, 5600}};
    for (auto c : cases) EXPECT_EQ(s_player_trick_bonus(c.count, c.distinct), c.bonus) << c.count << "," << c.distinct;
    EXPECT_GT(s_player_trick_bonus(1 << 30, 4), 0);  // no overflow into negative bonuses
}

TEST_F(Racer, TricksInTheAirScoreOnLandingAndNotAfterAReset)
{
    // Runs once with tricks enabled and once disabled; disabled tricks are still counted, but they
    // score 0 and request no trick sound.
    for (bool disabled : {false, true}) {
        SCOPED_TRACE(disabled);
        p->tricks_disabled = disabled;
        p->total_trick_bonus = 0;
        p->position = on_surface(20, -40);
        // At 30 m up the racer stays airborne through the frames below: a free fall of 1.5 s
        // covers only about 0.5 · 9.81 · 2.25 ≈ 11 m.
        p->position.y += 30;  // high in the air
        p->velocity = {0, 0, -5};
        frame(1.0f / 60);
        ASSERT_TRUE(p->airborne);
        frame(1.0f / 60, 0, false, false, false, true);  // roll left
        EXPECT_TRUE(p->barrel_roll_left);
        frame(1.0f / 60, 0, false, false, false, false, true);  // a flip waits for the roll
        EXPECT_FALSE(p->front_flip);
        // Up to 45 frames (0.75 s) for the roll to complete; the loop stops as soon as the flag
        // clears.
        for (int i = 0; i < 45 && p->barrel_roll_left; ++i) frame(1.0f / 60);
        EXPECT_EQ(p->trick_count, 1);
        EXPECT_EQ(requested(player_sound::trick, true), !disabled);
        frame(1.0f / 60, 0, false, false, false, false, true);  // front flip
        for (int i = 0; i < 45 && p->front_flip; ++i) frame(1.0f / 60);
        EXPECT_EQ(p->distinct_tricks, 2);
        // 200 is the bonus for two tricks of two distinct kinds.
        EXPECT_EQ(p->current_trick_bonus, disabled ? 0 : 200);
        // Down into the snow.
        p->position = on_surface(p->position.x, p->position.z);
        p->position.y -= 0.05f;
        p->velocity = {0, 0, -5};
        frame(1.0f / 60);
        EXPECT_FALSE(p->airborne);
        // Landing moves the current bonus into the total and clears the trick count, and finished
        // tricks do not crash the racer.
        EXPECT_EQ(p->total_trick_bonus, disabled ? 0 : 200);
        EXPECT_EQ(p->trick_count, 0);
        EXPECT_NE(p->mode, player_mode::crashing);
    }
}

TEST_F(Racer, ChargedJumpsOnTheGroundOnlyWithTheirSounds)
{
    const struct {
        float hold;
        float amount;
    } cases[] = {{1.0f / 60, 0.0f}, {0.5f, 0.5f}, {1.5f, 1.0f}};
    for (auto c : cases) {
        SCOPED_TRACE(c.hold);
        s_player_reset_state(p);
        p->position = on_surface(20, -30);
        // 9 cm below the surface, so the racer starts each case in contact with the ground.
        p->position.y -= 0.09f;
        frame(1.0f / 60);
        frame(1.0f / 60, 0, false, false, true);
        EXPECT_TRUE(requested(player_sound::jump_charge, true));
        float t0 = g_game.game_time;
        while (g_game.game_time - t0 < c.hold - 1e-4f) frame(1.0f / 60, 0, false, false, true);
        EXPECT_FALSE(requested(player_sound::jump_charge, true));  // the start is requested once
        ASSERT_FALSE(p->airborne);
        // Releasing the charge sets the stop request and begin_jump at once, before any update
        // runs.
        s_player_set_inputs(p, racer_input{});
        EXPECT_TRUE(requested(player_sound::jump_charge, false));
        EXPECT_TRUE(p->begin_jump);
        // The update takes the charge as it was: jump_amt from the held time.
        float amt = std::min(g_game.game_time - p->jump_charge_start_time, 1.0f);
        // The 0.035 tolerance allows for about two 1/60 s frames of quantisation in the held time.
        EXPECT_NEAR(amt, c.amount, 0.035f);
        p->jump_amt = amt;
        s_player_update(p, 1.0f / 60);
        EXPECT_TRUE(p->jumping);
        EXPECT_TRUE(requested(player_sound::jump, true));
        // For amt 0.5 the expected force is 20 · 9.81 · 2.25 ≈ 441 N upward.
        EXPECT_NEAR(p->jump_force.y, 20 * 9.81f * (1.5f + 1.5f * amt), 1.0f);
        // The force ends after jump_force_duration.
        for (int i = 0; i < 15; ++i) frame(1.0f / 60);
        EXPECT_FALSE(s_player_is_jumping(p));
    }
    // A charge released in the air is lost.
    p->position.y += 20;
    frame(1.0f / 60);
    frame(1.0f / 60, 0, false, false, true);
    frame(1.0f / 60, 0, false, false, true);
    ASSERT_TRUE(p->airborne);
    frame(1.0f / 60);
    EXPECT_FALSE(p->jumping);
}

TEST_F(Racer, ResetJumpsBackToTheNearestPointBehindAndBlinks)
{
    must("objnew s_sgnode :reset_points near; objset :reset_points:near -position {20 0 -30}");
    must("objnew s_sgnode :reset_points ahead; objset :reset_points:ahead -position {20 0 -80}");
    // The racer moves towards -z; from -31 the point at -30 is only 1 m behind and -80 lies ahead,
    // so no reset happens.
    p->position = on_surface(20, -31);
    frame(1.0f / 60, 0, false, false, false, false, false, true);
    EXPECT_EQ(p->mode, player_mode::racing);  // -30 is not more than 3 m behind
    must("objnew s_sgnode :reset_points far; objset :reset_points:far -position {20 0 -5}");
    // From -40, the point at -30 is 10 m behind and nearer than -5, so it becomes the target.
    p->position = on_surface(20, -40);
    frame(1.0f / 60, 0, false, false, false, false, false, true);
    ASSERT_EQ(p->mode, player_mode::reset_jump);
    std::vector<bool> seen;
    while (p->mode != player_mode::racing && seen.size() < 200) {
        frame(1.0f / 60);
        seen.push_back(p->visible);
        if (p->mode == player_mode::reset_blink) {
            EXPECT_NEAR(p->position.z, -30, 0.5f);
        }
    }
    // The whole reset sequence lasts about one second, 60 frames give or take 3.
    EXPECT_NEAR(float(seen.size()) / 60, 1.0f, 0.05f);
    EXPECT_TRUE(p->tricks_disabled);
    std::vector<size_t> flips;
    for (size_t i = 0; i + 1 < seen.size(); ++i)
        if (seen[i] != seen[i + 1]) flips.push_back(i);
    ASSERT_GT(flips.size(), 10u);
    // Visibility toggles every fourth frame during the blink.
    for (size_t i = 0; i + 1 < flips.size(); ++i) EXPECT_EQ(flips[i + 1] - flips[i], 4u);  // every fourth frame
    // The reset method frees a crashed racer too (one crashed inside a trunk could not leave otherwise).
    p->mode = player_mode::crashing;
    p->crash_start_time = g_game.game_time;
    must("objcall :players:zib reset");
    EXPECT_NE(p->mode, player_mode::crashing);
    // Reset points live outside the players container, so TearDown would not remove them.
    must("objdel :reset_points:far; objdel :reset_points:near; objdel :reset_points:ahead");
}

TEST_F(Racer, PlacesByZThenVelocityThenListOrder)
{
    s_player* q = static_cast<s_player*>(s_script_objnew(g_game.players, "q", s_player_get_class()));
    s_player* r = static_cast<s_player*>(s_script_objnew(g_game.players, "r", s_player_get_class()));
    const struct {
        float z[3], vz[3];
        int place[3];
    } cases[] = {
        {{-10, -20, -30}, {0, 0, 0}, {3, 2, 1}},
        {{-10, -10, -5}, {-3, -4, 0}, {2, 1, 3}},
        {{-10, -10, -10}, {-3, -3, -3}, {1, 2, 3}},
    };
    s_player* all[] = {p, q, r};
    for (auto c : cases) {
        for (int i = 0; i < 3; ++i) {
            all[i]->position.z = c.z[i];
            all[i]->velocity.z = c.vz[i];
        }
        std::vector<s_player*> players = s_player_get_players();
        for (int i = 0; i < 3; ++i) {
            s_player_update_place(all[i], players);
            EXPECT_EQ(all[i]->place, c.place[i]) << i;
        }
    }
    // Watching the computer racers leaves the local player out.
    g_game.spectator = true;
    g_game.local_player_number = 0;
    p->position.z = -100;
    s_player_update_place(q, s_player_get_players());
    EXPECT_EQ(q->place, 1);
    g_game.spectator = false;
}

TEST_F(Racer, FinishOnceWithKmhStatisticsThenGameOverAfterTwoSeconds)
{
    s_player* q = static_cast<s_player*>(s_script_objnew(g_game.players, "ai", s_player_get_class()));
    q->is_ai = true;
    // Ten one-second statistics steps at 10 m/s: 100 m in 10 s is 10 m/s, or 36 km/h.
    for (int i = 0; i < 10; ++i) {
        p->velocity = {0, 0, -10};
        s_player_update_statistics(p, 1);
    }
    g_game.game_time = 10;
    // -401 is past the 400 m course length.
    p->position.z = -401;  // past the play length
    q->position.z = -401;
    // q is checked first, so it takes place 1 and the win and p finishes second.
    s_player_check_finish(q);
    s_player_check_finish(p);
    EXPECT_TRUE(p->finished);
    EXPECT_EQ(q->place, 1);
    EXPECT_TRUE(q->race_won);
    EXPECT_EQ(p->place, 2);
    EXPECT_NEAR(p->weighted_speed, 36, 1e-3f);  // 100 m in 10 s
    EXPECT_NEAR(p->max_speed, 36, 1e-3f);
    EXPECT_NEAR(speed(p), 10, 1e-4f);
    // Frames after the finish change neither the statistics nor the place.
    g_game.game_time = 11;
    s_player_check_finish(p);
    s_player_update_statistics(p, 1);
    EXPECT_NEAR(p->weighted_speed, 36, 1e-3f);
    // The repeated check of p adds no second finish; the count holds p and q.
    EXPECT_EQ(g_game.num_finished, 2);
    // Game over once, after two seconds of animation time.
    g_game.animation_time = p->finish_real_time + 1.9f;
    EXPECT_FALSE(s_player_check_game_over(p));
    g_game.animation_time = p->finish_real_time + 2.1f;
    EXPECT_TRUE(s_player_check_game_over(p));
    EXPECT_EQ(p->mode, player_mode::standing);
    EXPECT_TRUE(p->game_over);
    // A finish at the very start has no time to average over.
    s_player* s = static_cast<s_player*>(s_script_objnew(g_game.players, "early", s_player_get_class()));
    g_game.game_time = 0;
    s->weighted_speed = 5;
    s->position.z = -401;
    s_player_check_finish(s);
    // Finishing at game_time 0 leaves the weighted speed at 0 rather than an average over zero
    // seconds.
    EXPECT_EQ(s->weighted_speed, 0);
}

TEST_F(Racer, BlendsSnapAtTheirFrameTimeLimits)
{
    p->position = on_surface(20, -30);
    p->position.y -= 0.09f;
    p->velocity = scale_vector(8.0f / 3, p->velocity);  // along the surface, downhill
    // Turning: k = 3.33·dt below 0.3 s, the target itself from 0.3 s.
    frame(0.1f, 1);
    // With k = 3.33 · 0.1 ≈ 0.333 the blend moves a third of the way from 0 towards 1.
    EXPECT_NEAR(p->turn_blend, 1.0f / 3, 1e-3f);
    // k = 3.33 · 0.3 reaches 1, so the blend takes the target value itself.
    frame(0.3f, 1);
    EXPECT_FLOAT_EQ(p->turn_blend, 1);
    frame(0.2f, 0, true);
    EXPECT_FLOAT_EQ(p->brake_blend, 1);
    EXPECT_FLOAT_EQ(p->velocity_blend, 0);
    EXPECT_GE(p->force_blend, 0);
    EXPECT_LE(p->force_blend, 1);
}

TEST_F(Racer, PaddleStrokesRequestTheirSounds)
{
    p->position = on_surface(20, -30);
    p->position.y -= 0.09f;
    // 0.9 s is one stroke exactly (rate 1/0.9): start, then stop at exactly 1.
    frame(0.45f, 0, false, true);
    EXPECT_TRUE(requested(player_sound::paddle, true));
    EXPECT_NEAR(p->paddle_phase, 0.5f, 1e-5f);
    // Setting the phase to exactly 0.5 makes the next 0.45 s step land on exactly 1 without float
    // drift.
    p->paddle_phase = 0.5f;
    frame(0.45f, 0, false, true);
    EXPECT_TRUE(requested(player_sound::paddle, false));
    EXPECT_EQ(p->paddle_phase, 0);
    // Past 1: a new stroke starts with the remainder.
    p->paddle_phase = 0.8f;
    frame(0.27f, 0, false, true);
    EXPECT_TRUE(requested(player_sound::paddle, true));
    EXPECT_NEAR(p->paddle_phase, 0.1f, 1e-4f);
    // Letting go finishes the stroke, then stops its sound.
    frame(0.27f);
    EXPECT_NEAR(p->paddle_phase, 0.4f, 1e-4f);
    // Without paddling, 0.4 + 0.6 / 0.9 ≈ 1.07 passes 1, so the stroke ends and its sound is asked
    // to stop.
    frame(0.6f);
    EXPECT_TRUE(requested(player_sound::paddle, false));
    EXPECT_EQ(p->paddle_phase, 0);
}

TEST_F(Racer, NinePlayersAreEightWithOneWarning)
{
    // Adds 8 racers to zib, nine in all; the list is cut to the first 8 in container order.
    for (int i = 0; i < 8; ++i)
        s_script_objnew(g_game.players, ("extra" + std::to_string(i)).c_str(), s_player_get_class());
    s_player_reset_player_warning();
    testing::internal::CaptureStderr();
    std::vector<s_player*> first = s_player_get_players(), second = s_player_get_players();
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(first.size(), 8u);
    EXPECT_EQ(first[0], p);
    EXPECT_EQ(s_player_get_number(first[7]), 7);
    // find equal to rfind means the warning was printed once across both calls after the warning
    // reset.
    EXPECT_EQ(err.find("Too many players; maximum is 8.  Extra players will be dropped."),
              err.rfind("Too many players"));
    EXPECT_NE(err.find("Too many players"), std::string::npos);
}

TEST_F(Racer, ACrashOfNoDurationIsOverAtOnce)
{
    p->crash_duration = 0;
    p->mode = player_mode::crashing;
    p->crash_start_time = g_game.game_time;
    frame(1.0f / 60);
    // With no duration the crash is fully blended in on the first frame, and the next frame
    // returns the racer to racing.
    EXPECT_EQ(p->crash_blend, 1);
    frame(1.0f / 60);
    EXPECT_EQ(p->mode, player_mode::racing);
}

}  // namespace
