// Replays: a race on a bundled course with three computer opponents, a windy
// sky and scripted inputs, recorded as the racing mode records it and played
// back headless; every racer's state is compared bit for bit at every frame,
// also with the cosmetic options changed and after jumping backwards. The
// file reader refuses bad files with messages that name the file.
#include "physics/physics_fixture.h"

#include "config/game_config.h"
#include "core/version.h"
#include "course/s_course.h"
#include "race/replay.h"
#include "race/replay_stage.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Everything of a racer that the race decides, as bytes: two equal strings are the same state bit for bit.
std::string racer_bits(const s_player* p)
{
    // Each listed field is appended as its sizeof bytes, in the fixed order of the put calls, so
    // every racer yields a string of the same length. A change to any bit of a listed field
    // changes the string. Fields not listed here, such as inputs.roll_left, are not compared.
    std::string out;
    auto put = [&out](const auto& v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); };
    put(p->position), put(p->velocity), put(p->orientation), put(p->net_force), put(p->plane_nml);
    put(p->herring), put(p->score), put(p->finished), put(p->finish_time), put(p->place), put(p->mode);
    put(p->airborne), put(p->jumping), put(p->jump_amt), put(p->turn_fact), put(p->trick_count);
    put(p->total_trick_bonus), put(p->max_speed), put(p->weighted_speed), put(p->progress_resets);
    put(p->inputs.turn), put(p->inputs.paddle), put(p->inputs.brake), put(p->inputs.charge);
    return out;
}

// Racers are concatenated in the order given. Since each racer's part has a fixed length, a swap
// of two racers or a change in one racer both make the strings unequal.
std::string field_bits(const std::vector<s_player*>& racers)
{
    std::string out;
    for (const s_player* p : racers) out += racer_bits(p);
    return out;
}

// A person who weaves, paddles, brakes, charges and releases jumps and tries tricks in the air.
racer_input scripted(float t)
{
    racer_input in;
    // For t = 1, sin(0.9) ≈ 0.78 gives +1. Within ±0.3 of zero the turn is 0, so the scripted
    // player also spends stretches going straight.
    in.turn = std::sin(t * 0.9f) > 0.3f ? 1.0f : std::sin(t * 0.9f) < -0.3f ? -1.0f : 0.0f;
    // Paddles for the first 1.5 s of every 4 s. At t = 5, fmod gives 1, so the player is paddling.
    in.paddle = std::fmod(t, 4.0f) < 1.5f;
    // Brakes in the last 0.8 s of every 7 s, from 6.2 up to 7.
    in.brake = std::fmod(t, 7.0f) > 6.2f;
    in.charge = std::fmod(t, 5.0f) > 3.8f && std::fmod(t, 5.0f) < 4.6f;
    in.roll_left = std::fmod(t, 5.0f) > 4.7f;
    return in;
}

// Frame times of an uneven frame rate, as a window gives them.
float frame_time(int frame) { return 1.0f / 60 + 0.004f * float((frame * 7) % 5) - 0.008f; }

// Each test stages a recorded race on the course loaded in SetUp. Tests change global options,
// which TearDown puts back.
class Replay : public ::testing::Test {
protected:
    void SetUp() override
    {
        physics_test::world();
        setparam_data_dir(ZELVARO_DATA_DIR);
        std::string error;
        testing::internal::CaptureStderr();
        bool ok = rig_load_course("forest_run", &error);
        testing::internal::GetCapturedStderr();
        // A fatal failure in SetUp keeps gtest from running the test body.
        ASSERT_TRUE(ok) << error;
    }
    // Resets the globals that these tests or the staged race can change, so the next test starts
    // from the course's initial state.
    void TearDown() override
    {
        setparam_draw_particles(false);
        g_game.spectator = g_game.benchmark = false;
        g_game.difficulty = 1;
        s_course_reset(g_game.course);
    }

    // All fields are constants, so every call returns equal headers. game_version_text() matches
    // what the reader checks; another version is refused as "recorded by …".
    static replay_header setup()
    {
        replay_header h;
        h.game_version = game_version_text();
        h.course = "forest_run";
        h.race_name = "Forest Run";
        h.player = "Zib";
        h.windy = true;
        h.ode_solver = 1;
        h.difficulty = 2;
        h.wind_seed = 4242;
        h.start_animation_time = 3.0125f;
        h.racers = {{"Zib", "", false, false}, {"ai1", "", true, false}, {"ai2", "", true, false},
                    {"ai3", "", true, false}};
        return h;
    }

    // Races for seconds as the racing mode does, recording; states[f] is the field after frame f.
    replay_data record(float seconds, std::vector<std::string>* states)
    {
        replay_data staged;
        staged.header = setup();
        std::vector<s_player*> racers;
        std::string error;
        testing::internal::CaptureStderr();
        bool ok = replay_stage_race(staged, false, &racers, &error);
        testing::internal::GetCapturedStderr();
        // EXPECT rather than ASSERT, because gtest's fatal assertions only work in functions
        // returning void. On failure the caller gets empty data, and its
        // ASSERT_FALSE(recorded.empty()) stops the test.
        EXPECT_TRUE(ok) << error;
        if (!ok) return {};
        replay_recorder recorder;
        recorder.start(staged.header);
        replay_start_race(staged.header, racers);
        race_field field{racers, nullptr};
        race_frame_calls calls;
        // Only the player racer, index 0, is returned by this callback.
        calls.judged = [&] { return std::vector<s_player*>{racers[0]}; };
        float t = 0;
        // The loop runs until simulated time reaches seconds. frame_time cycles through offsets 0,
        // 8, 16, 4, 12 ms from 1/60 − 8 ms, for example 8.67 ms at f = 0 and 24.67 ms at f = 2.
        // The cycle averages 1/60 s, so 40 s is about 2400 frames.
        for (int f = 0; t < seconds; ++f) {
            // One slot per racer, of which only the player's is ever filled. An empty slot is
            // recorded as such.
            std::vector<std::optional<racer_input>> inputs(racers.size());
            // A paused frame reads no controls: the racer keeps the last ones.
            if (f % 97 != 50) inputs[0] = scripted(t);
            const float dt = frame_time(f);
            // The frame is recorded with exactly the dt and inputs that race_step then receives,
            // so playback can feed identical values.
            recorder.add_frame(dt, inputs);
            race_step(field, inputs, dt, calls);
            recorder.add_path_point(racers[0]->position);
            t += dt;
            states->push_back(field_bits(racers));
        }
        recorder.note_outcome(racers[0]);
        return recorder.data();
    }
};

TEST_F(Replay, PlaybackReproducesEveryRacerBitForBitAtEveryFrameWhateverTheCosmeticOptions)
{
    std::vector<std::string> recorded;
    replay_data original = record(40, &recorded);
    ASSERT_FALSE(recorded.empty());
    // Through the file's bytes, as a replay is watched.
    replay_data replay;
    std::string error;
    ASSERT_TRUE(replay_decode(replay_encode(original), &replay, &error)) << error;
    // Decoding the encoded data must give back an equal replay before playback starts, so playback
    // below runs on data that went through the file format.
    ASSERT_EQ(replay, original);

    struct {
        const char* name;
        bool particles;
        unsigned cosmetic_seed;
    } cases[] = {{"as recorded", false, 1}, {"particles and another cosmetic sequence", true, 977}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setparam_draw_particles(c.particles);
        std::srand(c.cosmetic_seed);
        // A fresh session is made for each case from the same decoded replay.
        replay_session session(replay);
        testing::internal::CaptureStderr();
        bool ok = session.open(false, &error);
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(ok) << error;
        int differing = -1;
        while (session.step()) {
            // After a step, frame() counts the frames played so far, so that frame's state is at
            // recorded[frame() − 1]. The loop stops at the first mismatch so the message names it.
            if (field_bits(session.racers()) != recorded[size_t(session.frame() - 1)]) {
                differing = session.frame() - 1;
                break;
            }
        }
        EXPECT_EQ(differing, -1) << "the racers first differ after frame " << differing;
        // Every recorded frame was played back: the session ends exactly where the recording
        // ended.
        EXPECT_EQ(session.frame(), int(recorded.size()));
        // The race was not idle: the AI raced and somebody collected herring.
        const s_player* ai = session.racers()[1];
        EXPECT_LT(ai->position.z, -150);
        int herring = 0;
        for (const s_player* p : session.racers()) herring += p->herring;
        EXPECT_GT(herring, 0);
    }
}

TEST_F(Replay, JumpingBackAndPlayingOnEqualsPlayingStraightFromTheStart)
{
    std::vector<std::string> recorded;
    replay_data replay = record(20, &recorded);
    ASSERT_FALSE(recorded.empty());
    replay_session session(replay);
    std::string error;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(session.open(false, &error)) << error;
    // Forwards past t + 5, back to t, then on to t + 5 frame by frame.
    ASSERT_TRUE(session.seek(replay_frame_at(replay, 15), &error)) << error;
    const int from = replay_frame_at(replay, 8), to = replay_frame_at(replay, 13);
    ASSERT_TRUE(session.seek(from, &error)) << error;
    testing::internal::GetCapturedStderr();
    // The count is checked exactly, so extra restaging during open and these two seeks fails the
    // test.
    EXPECT_EQ(session.stagings(), 2);
    ASSERT_EQ(session.frame(), from);
    // The same frame() − 1 indexing as in playback: after the seek the racers must already hold
    // the recorded state.
    EXPECT_EQ(field_bits(session.racers()), recorded[size_t(from - 1)]);
    while (session.frame() < to && session.step())
        ASSERT_EQ(field_bits(session.racers()), recorded[size_t(session.frame() - 1)]) << "frame " << session.frame();
    // A tolerance of 0.05 s is about three frames at the average 1/60 s.
    EXPECT_NEAR(session.time(), 13, 0.05);
}

TEST_F(Replay, TheReaderRefusesBadFilesNamingTheFileAndWhatIsWrong)
{
    std::vector<std::string> ignored;
    // Two seconds give about 120 frames, enough for the cases below that change frames[2] and
    // frames[3].
    replay_data good = record(2, &ignored);
    ASSERT_FALSE(good.frames.empty());
    const std::string bytes = replay_encode(good);
    // The changed replay is encoded normally. Each such file is well formed except for the one
    // field named by its case.
    auto with = [&](auto change) {
        replay_data r = good;
        change(r);
        return replay_encode(r);
    };
    std::string other_format = bytes;
    // The case below expects this file to be reported as "replay format 7".
    other_format[8] = 7;
    std::string flipped = bytes;
    // One byte near the end has some bits flipped but the length is unchanged. The reader must
    // detect the damage in the frames, not from the size.
    flipped[flipped.size() - 6] ^= 0x5a;
    const struct {
        const char* name;
        std::string bytes;
        const char* message;  // part of the message after "replay <path>: "
    } cases[] = {
        {"good", bytes, nullptr},
        {"empty", "", "it is no replay"},
        {"a picture", "\x89PNG\r\n\x1a\n....", "it is no replay"},
        {"another format", other_format, "replay format 7; this game reads format 1"},
        {"another game version", with([](replay_data& r) { r.header.game_version = "Zelvaro 0.1"; }),
         "recorded by Zelvaro 0.1"},
        {"a missing course", with([](replay_data& r) { r.header.course = "gone_course"; }),
         "its course 'gone_course' does not exist"},
        {"a course name leaving the courses", with([](replay_data& r) { r.header.course = "../x"; }),
         "bad course name"},
        {"truncated", bytes.substr(0, bytes.size() / 2), "truncated"},
        {"damaged frames", flipped, "damaged"},
        {"trailing bytes", bytes + "x", "bytes after the frames"},
        {"a frame of no time", with([](replay_data& r) { r.frames[3].dt = 0; }), "a frame lasts"},
        {"a turn beyond full lock", with([](replay_data& r) { r.frames[2].inputs[0]->turn = 9; }), "turns by"},
        {"a racer named by a path", with([](replay_data& r) { r.header.racers[1].name = ":players:ai1"; }),
         "no plain name"},
        {"nine racers", with([](replay_data& r) { r.header.racers.resize(9, {"x", "", true, false}); }),
         "9 racers"},
    };
    zv_test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case writes the same path. "wb" truncates the file, so no bytes from an earlier
        // case remain.
        std::string path = dir.path() + "/bad.zvr";
        {
            FILE* f = std::fopen(path.c_str(), "wb");
            ASSERT_TRUE(f);
            std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
            std::fclose(f);
        }
        replay_data read;
        std::string error;
        const bool ok = replay_read_file(path, &read, &error);
        if (!c.message) {
            EXPECT_TRUE(ok) << error;
            EXPECT_EQ(read, good);
            continue;
        }
        EXPECT_FALSE(ok);
        // rfind with position 0 returns 0 only when the error begins with "replay <path>: ".
        EXPECT_EQ(error.rfind("replay " + path + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    replay_data read;
    std::string error;
    // A path that does not exist must also be refused, naming the file.
    EXPECT_FALSE(replay_read_file(dir.path() + "/none.zvr", &read, &error));
    EXPECT_NE(error.find("none.zvr: no such file"), std::string::npos) << error;
}

TEST_F(Replay, FinishedRacesAreKeptUpToTheOptionAndTheFastestRunBecomesTheGhost)
{
    zv_test::TempDir home;
    const char* old_home = std::getenv("ZELVARO_HOME");
    const std::string saved_home = old_home ? old_home : "";
    setenv("ZELVARO_HOME", home.path().c_str(), 1);
    std::vector<std::string> ignored;
    replay_data run = record(1, &ignored);
    setparam_replays_kept(3);
    // Five finished runs are kept with a limit of 3. The expected survivors are kept[2..4], the
    // runs of 63, 57.5 and 70 s. So the oldest files go regardless of time: the 58 s run is
    // removed though it was faster than two that stay.
    const float times[] = {61, 58, 63, 57.5f, 70};
    std::vector<std::string> kept;
    for (float t : times) {
        run.header.finished = true;
        run.header.finish_time = t;
        std::string path;
        EXPECT_TRUE(replay_keep(run, &path));
        kept.push_back(path);
    }
    setparam_replays_kept(20);
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(home.path() + "/.zelvaro-v1/replays")) names.push_back(e.path().string());
    // Sorting the listing must reproduce the keep order, since the expectation lists kept[2],
    // kept[3], kept[4].
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{kept[2], kept[3], kept[4]}));
    // A race kept again (left for the pause screen, then finished) rewrites its own file.
    std::string again = kept[4];
    run.header.finish_time = 80;
    EXPECT_TRUE(replay_keep(run, &again));
    EXPECT_EQ(again, kept[4]);
    replay_data reread;
    std::string why;
    ASSERT_TRUE(replay_read_file(again, &reread, &why)) << why;
    EXPECT_EQ(reread.header.finish_time, 80);
    // A player name with a slash stays inside the ghosts folder.
    replay_data ghost;
    std::string error;
    const std::string path = replay_ghost_path("forest_run", "Zib", false);
    EXPECT_EQ(path, home.path() + "/.zelvaro-v1/ghosts/forest_run-Zib.zvr");
    ASSERT_TRUE(replay_read_file(path, &ghost, &error)) << error;
    // The ghost holds 57.5 s, the fastest of the five. The later rewrite to 80 s did not replace
    // it.
    EXPECT_EQ(ghost.header.finish_time, 57.5f);
    // '.', '/' and ' ' become %2E, %2F and %20. The resulting name has no separator, so it stays
    // inside ghosts.
    EXPECT_EQ(replay_ghost_path("forest_run", "../a b", false), home.path() + "/.zelvaro-v1/ghosts/forest_run-%2E%2E%2Fa%20b.zvr");
    if (old_home) setenv("ZELVARO_HOME", saved_home.c_str(), 1);
    else unsetenv("ZELVARO_HOME");
}

} // namespace
