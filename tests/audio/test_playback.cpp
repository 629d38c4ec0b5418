// Sounds, buffers, sound and music actions against the recording mixer, with
// the real-time clock moved by hand.
#include "audio_world.h"

#include "anim/s_event.h"
#include "audio/audio.h"
#include "audio/s_action_music.h"
#include "audio/s_action_sound.h"
#include "audio/s_listener.h"
#include "audio/s_sound.h"
#include "config/game_config.h"
#include "config/game_state.h"
#include "objsys/s_script.h"
#include "support/tcl_harness.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using zv_test::eval;

// Null both when nothing lives at the path and when the object there is not a T.
template <class T>
T* lookup(const std::string& path)
{
    s_object* obj = nullptr;
    return s_script_lookup_object(path.c_str(), &obj) ? dynamic_cast<T*>(obj) : nullptr;
}

// Starts the action at path; the instance's path, or "" when nothing started.
std::string start(const std::string& path)
{
    // The start reply is read as a list: first element 1 for success, second the instance path.
    auto r = eval("objcall " + path + " start");
    if (!r.ok || eval("lindex {" + r.text + "} 0").text != "1") return "";
    return eval("lindex {" + r.text + "} 1").text;
}

int playing_channels(const zv_test::fake_mixer& m)
{
    int n = 0;
    for (const auto& c : m.channels) n += c.playing ? 1 : 0;
    return n;
}

TEST(SoundTables, AttenuationByDistance)
{
    struct row {
        float d;
        int one, two;
    };
    // With the third and fourth arguments 1 and 100, volume 128 stays whole up to distance 1 (0
    // and 0.5 give 128), then the rows fit 128 over the distance truncated (2 gives 64, 100 gives
    // 1), and beyond 100 it is 0; the true flag halves each result.
    const row rows[] = {{0, 128, 64}, {0.5f, 128, 64}, {2, 64, 32}, {100, 1, 0}, {100.5f, 0, 0}};
    for (const row& r : rows) {
        EXPECT_EQ(sound3d_attenuate(128, r.d, 1, 100, false), r.one) << r.d;
        EXPECT_EQ(sound3d_attenuate(128, r.d, 1, 100, true), r.two) << r.d;
    }
    // A zeroed record at the listener: full volume, not 0/0.
    EXPECT_EQ(sound3d_attenuate(100, 0, 0, 0, false), 100);
}

TEST(SoundTables, PanningBySideOfTheListener)
{
    struct row {
        point source;
        vector right;
        int left, right_gain;
    };
    // The far side is cut and the near side stays 255: a source 2 to the right gives left 77,
    // mirrored on the left or with the right vector flipped; 0.5 to the right gives left 166;
    // straight ahead or at the listener keeps both at 255.
    const row rows[] = {
        {{2, 0, 0}, {1, 0, 0}, 77, 255},     {{-2, 0, 0}, {1, 0, 0}, 255, 77}, {{0, 0, -2}, {1, 0, 0}, 255, 255},
        {{0.5f, 0, 0}, {1, 0, 0}, 166, 255}, {{2, 0, 0}, {-1, 0, 0}, 255, 77}, {{0, 0, 0}, {1, 0, 0}, 255, 255},
    };
    for (const row& r : rows) {
        int left = 0, right = 0;
        sound3d_pan_gains(sound3d_pan({0, 0, 0}, r.right, r.source, 1), &left, &right);
        EXPECT_EQ(left, r.left) << r.source.x << " " << r.right.x;
        EXPECT_EQ(right, r.right_gain) << r.source.x << " " << r.right.x;
    }
}

TEST(SoundTables, MasterVolumeScalesInFloatingPoint)
{
    zv_test::ensure_audio_world();
    struct row {
        int master, volume, played;
    };
    // The master volume scales out of 128: 64 gives 100 × 64 / 128 = 50, 200 is held to full
    // volume, -1 gives 0, and 127 with volume 128 gives 127.
    for (const row& r : {row{64, 100, 50}, row{200, 100, 100}, row{-1, 100, 0}, row{127, 128, 127}}) {
        setparam_sound_volume(r.master);
        EXPECT_EQ(sound_master_scaled_volume(r.volume), r.played) << r.master;
    }
    // Restores the default master volume for later tests.
    setparam_sound_volume(128);
}

TEST(SoundTables, RandomChoiceNeverRepeatsWithTwoOrMore)
{
    // A fixed seed makes the 3000 draws repeat from run to run.
    std::srand(7);
    for (int count : {1, 2, 3}) {
        int last = -1;
        for (int i = 0; i < 1000; ++i) {
            // rand over RAND_MAX + 1 is a fraction in [0, 1); with count 1 the only valid answer
            // is 0, so repeats are allowed there.
            const int next = sound_pick_index(std::rand() / (RAND_MAX + 1.0), count, last);
            ASSERT_GE(next, 0);
            ASSERT_LT(next, count);
            if (count > 1) {
                ASSERT_NE(next, last);
            }
            last = next;
        }
    }
}

TEST(Sounds, DurationFollowsTheObtainedFormatAndFailedLoadsCanBeRetried)
{
    zv_test::fake_audio audio;
    // 44100 bytes over 4 bytes a frame are 11025 frames, 0.5 s at 22050 Hz.
    audio.mixer.chunk_bytes_for["/d/quarter.wav"] = 22050 * 4 / 2;  // half a second, 16-bit stereo
    eval("zib_load_sound du_q /d/quarter.wav");
    auto* q = lookup<s_sound>(":sounds:du_q");
    ASSERT_NE(q, nullptr);
    EXPECT_DOUBLE_EQ(s_sound_get_duration(q), 0.5);

    // The fake mixer refuses this file: the sound stays unloaded with duration 0 but keeps its
    // filename.
    audio.mixer.refused.insert("/d/late.wav");
    eval("zib_load_sound du_m /d/late.wav");
    auto* m = lookup<s_sound>(":sounds:du_m");
    EXPECT_FALSE(s_sound_is_loaded(m));
    EXPECT_EQ(s_sound_get_duration(m), 0);
    EXPECT_EQ(eval("objget :sounds:du_m filename").text, "/d/late.wav");
    // Asking for the same file again tries again.
    audio.mixer.refused.clear();
    eval("objset :sounds:du_m -filename /d/late.wav");
    EXPECT_TRUE(s_sound_is_loaded(m));
    // An empty filename unloads the sound and clears the name.
    eval("objset :sounds:du_m -filename {}");
    EXPECT_FALSE(s_sound_is_loaded(m));
    EXPECT_EQ(eval("objget :sounds:du_m filename").text, "");
    eval("objdel :sounds:du_q; objdel :sounds:du_m");
    // Every chunk the fake mixer handed out has been freed once both sounds are deleted.
    EXPECT_EQ(audio.mixer.live_chunks, 0);
}

TEST(Sounds, OverlappingPlaysUseThePrimaryAndOneDuplicate)
{
    zv_test::fake_audio audio;
    eval("zib_load_sound ov_a /d/a.wav");
    auto* a = lookup<s_sound>(":sounds:ov_a");
    // The first request gets the primary buffer, the second a duplicate sharing the same sample.
    s_sound_buffer* first = s_sound_get_buffer(a);
    s_sound_buffer* second = s_sound_get_buffer(a);
    EXPECT_EQ(first, a->primary);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->sample, a->sample);
    s_sound_buffer_play(first, false);
    s_sound_buffer_play(second, false);
    EXPECT_EQ(playing_channels(audio.mixer), 2);
    s_sound_release_buffer(a, second);
    s_sound_release_buffer(a, first);
    EXPECT_FALSE(a->primary_in_use);
    EXPECT_EQ(playing_channels(audio.mixer), 1);  // the primary keeps its channel until stopped
    // Stopped before deletion so no channel is left playing.
    s_sound_buffer_stop(a->primary);
    eval("objdel :sounds:ov_a");
}

TEST(Sounds, AChannelGivenToAnotherSoundIsNeverTouchedByItsOldOwner)
{
    zv_test::fake_audio audio;
    eval("zib_load_sound cr_a /d/a.wav; zib_load_sound cr_b /d/b.wav");
    eval("zib_bind_sounds cr_ctx_a cr_a; zib_bind_sounds cr_ctx_b cr_b");
    const std::string a = start(":actions:sounds:cr_ctx_a");
    ASSERT_NE(a, "");
    const int channel = lookup<s_action_sound_inst>(a)->buffer->channel[0];
    audio.mixer.finish(channel);  // A ends on the mixer before its end event
    const std::string b = start(":actions:sounds:cr_ctx_b");
    auto* bi = lookup<s_action_sound_inst>(b);
    ASSERT_EQ(bi->buffer->channel[0], channel);  // the mixer reuses the channel at once
    // A's instance still accepts a volume change and an end; afterwards B's channel still plays at
    // volume 128, and the log, cleared before the end, shows no call from it.
    EXPECT_TRUE(eval("objset " + a + " -volume 10").ok);
    audio.mixer.take_log();
    eval("objcall " + a + " end");
    EXPECT_TRUE(audio.mixer.channels[channel].playing);
    EXPECT_EQ(audio.mixer.channels[channel].volume, 128);
    EXPECT_TRUE(audio.mixer.take_log().empty());
    eval("objcall " + b + " end");
    EXPECT_FALSE(audio.mixer.channels[channel].playing);
    eval("zib_bind_sounds cr_ctx_a; zib_bind_sounds cr_ctx_b");
    eval("objdel :actions:sounds:cr_ctx_a; objdel :actions:sounds:cr_ctx_b");
}

TEST(SoundActions, EndEventsEndInstancesAfterLengthTimesPlays)
{
    zv_test::fake_audio audio;
    audio.mixer.chunk_bytes_for["/d/one_half.wav"] = 22050 * 4 * 3 / 2;  // 1.5 s
    eval("zib_load_sound ee_a /d/one_half.wav; zib_bind_sounds ee_ctx ee_a");
    // Rows pair loop_count with when the instance ends and what the mixer is told: 2 ends after
    // 4.5 s, three 1.5 s lengths, with the mixer looping until the end event stops it; 0 ends
    // after one length with mixer loops 0; -1 never ends and loops on the mixer.
    struct row {
        int loops;
        double end_after;  // 0: never ends by itself
        int mixer_loops;
    };
    for (const row& r : {row{2, 4.5, -1}, row{0, 1.5, 0}, row{-1, 0, -1}}) {
        eval("objset :actions:sounds:ee_ctx -loop_count " + std::to_string(r.loops));
        audio.mixer.take_log();
        const std::string inst = start(":actions:sounds:ee_ctx");
        ASSERT_NE(inst, "");
        EXPECT_EQ(audio.mixer.take_log().at(0).substr(0, 5), "play ");
        EXPECT_EQ(audio.mixer.channels[0].loops, r.mixer_loops);
        if (r.end_after > 0) {
            // Checked 0.01 s before and 0.01 s after the expected end.
            zv_test::advance_time(r.end_after - 0.01);
            zv_test::run_events();
            EXPECT_EQ(eval("objexists " + inst).text, "1") << r.loops;
            zv_test::advance_time(0.02);
            zv_test::run_events();
            EXPECT_EQ(eval("objexists " + inst).text, "0") << r.loops;
            EXPECT_FALSE(audio.mixer.channels[0].playing);
        } else {
            // A looping instance outlives 1000 s of clock and has to be ended by hand.
            zv_test::advance_time(1000);
            zv_test::run_events();
            EXPECT_EQ(eval("objexists " + inst).text, "1");
            eval("objcall " + inst + " end");
        }
        EXPECT_EQ(zv_test::children(":actions:sounds:ee_ctx"), 0);
    }
    // Each row's start was matched by an end, so the sound's play count is back to 0.
    EXPECT_EQ(lookup<s_sound>(":sounds:ee_a")->play_count, 0);
    eval("zib_bind_sounds ee_ctx; objdel :actions:sounds:ee_ctx");
}

TEST(SoundActions, HaltDeletesInstancesHeldOnlyByTheirEventsButNotHeldOnes)
{
    zv_test::fake_audio audio;
    eval("zib_load_sound hs_a /d/a.wav; zib_bind_sounds hs_ctx hs_a");
    const std::string loose = start(":actions:sounds:hs_ctx");
    // Loading another file while the sound plays is refused.
    eval("objset :sounds:hs_a -filename /d/other.wav");
    EXPECT_EQ(eval("objget :sounds:hs_a filename").text, "/d/a.wav");
    const std::string held = start(":actions:sounds:hs_ctx");
    auto* kept = lookup<s_action_sound_inst>(held);
    s_object_incr_ref_count(kept);  // as a racer holds its sliding sound
    // Halting deletes the instance held only by its events; the held one survives and keeps its
    // channel playing.
    EXPECT_TRUE(halt_sound("hs_ctx"));
    EXPECT_EQ(eval("objexists " + loose).text, "0");
    EXPECT_EQ(eval("objexists " + held).text, "1");
    EXPECT_EQ(playing_channels(audio.mixer), 1);
    // The deleted instance's event fires later and does nothing; the held one ends and stays, over.
    zv_test::advance_time(2);
    zv_test::run_events();
    EXPECT_EQ(eval("objget " + held + " is_over").text, "1");
    EXPECT_EQ(playing_channels(audio.mixer), 0);
    // Once the extra reference is dropped, ending it removes the last instance.
    s_object_decr_ref_count(kept);
    eval("objcall " + held + " end");
    EXPECT_EQ(zv_test::children(":actions:sounds:hs_ctx"), 0);
    eval("zib_bind_sounds hs_ctx; objdel :actions:sounds:hs_ctx");
}

TEST(SoundActions, InstanceVolumeChangesKeepTheMasterVolume)
{
    zv_test::fake_audio audio;
    // Master 64 halves every volume: action volume 100 plays at 50, and an instance volume of 128
    // plays at 64 while reading back as 128.
    setparam_sound_volume(64);
    eval("zib_load_sound mv_a /d/a.wav; zib_bind_sounds mv_ctx mv_a");
    eval("objset :actions:sounds:mv_ctx -volume 100 -loop_count -1");
    const std::string inst = start(":actions:sounds:mv_ctx");
    EXPECT_EQ(audio.mixer.channels[0].volume, 50);
    eval("objset " + inst + " -volume 128");
    EXPECT_EQ(audio.mixer.channels[0].volume, 64);
    EXPECT_EQ(eval("objget " + inst + " volume").text, "128");
    // Volume 200 is rejected with an error.
    EXPECT_FALSE(eval("objset " + inst + " -volume 200").ok);
    eval("objcall " + inst + " end");
    eval("zib_bind_sounds mv_ctx; objdel :actions:sounds:mv_ctx");
}

TEST(SoundActions, ThreeDSoundsFollowTheListenerTenTimesASecond)
{
    zv_test::fake_audio audio;
    eval("objnew s_sound3d :sounds s3_a; objset :sounds:s3_a -filename /d/a.wav");
    eval("objnew s_action_sound3d :actions:sounds s3_ctx; zib_bind_sounds s3_ctx s3_a");
    // Straight ahead of the listener at distance 2, so volume 128 / 2 = 64 and both sides 255.
    eval("objset :actions:sounds:s3_ctx -loop_count -1 -position {0 0 -2}");
    matrix camera{};
    // An identity camera puts the listener at the origin with no rotation.
    for (int i = 0; i < 4; ++i) camera.m[i][i] = 1;
    s_listener_update(g_game.listener, 0, camera);
    const std::string inst = start(":actions:sounds:s3_ctx");
    ASSERT_NE(inst, "");
    EXPECT_EQ(audio.mixer.channels[0].volume, 64);
    EXPECT_EQ(audio.mixer.channels[0].left, 255);  // straight ahead
    EXPECT_EQ(audio.mixer.channels[0].right, 255);
    // The camera moves next to the sound: heard at full volume after the next 0.1 s update, not before.
    camera.m[3][2] = -1.5;
    s_listener_update(g_game.listener, 0, camera);
    EXPECT_EQ(audio.mixer.channels[0].volume, 64);
    zv_test::advance_time(0.11);
    zv_test::run_events();
    EXPECT_EQ(audio.mixer.channels[0].volume, 128);
    // Moving the instance re-attenuates (and pans) at once.
    eval("objset " + inst + " -position {0 0 48.5}");
    EXPECT_EQ(audio.mixer.channels[0].volume, 2);
    // 3 to the left of the listener, the right side is cut to 77.
    eval("objset " + inst + " -position {-3 0 -1.5}");
    EXPECT_EQ(audio.mixer.channels[0].left, 255);
    EXPECT_EQ(audio.mixer.channels[0].right, 77);
    // After the end no update renews itself, and the buffer's event is gone with it.
    eval("objcall " + inst + " end");
    // The camera moves far away and three update periods pass, yet nothing touches the ended
    // channel.
    camera.m[3][2] = 48.5;
    s_listener_update(g_game.listener, 0, camera);
    for (int i = 0; i < 3; ++i) {
        zv_test::advance_time(0.11);
        zv_test::run_events();
    }
    EXPECT_FALSE(audio.mixer.channels[0].playing);
    for (s_event_queue* q : g_game.event_queues) EXPECT_EQ(s_event_queue_num_elems(q), 0);

    // A duplicate buffer given back at once leaves its pending update behind, harmlessly.
    const std::string one = start(":actions:sounds:s3_ctx");
    const std::string two = start(":actions:sounds:s3_ctx");
    EXPECT_NE(lookup<s_action_sound_inst>(two)->buffer, lookup<s_sound>(":sounds:s3_a")->primary);
    eval("objcall " + two + " end");
    zv_test::advance_time(0.11);
    zv_test::run_events();
    eval("objcall " + one + " end");
    zv_test::advance_time(0.11);
    zv_test::run_events();
    for (s_event_queue* q : g_game.event_queues) EXPECT_EQ(s_event_queue_num_elems(q), 0);
    eval("zib_bind_sounds s3_ctx; objdel :actions:sounds:s3_ctx");
}

TEST(MusicActions, SameContextKeepsPlayingAnotherSwitchesAndOptionsApplyEachFrame)
{
    zv_test::fake_audio audio;
    eval("zib_load_music mu_a /d/a.ogg; zib_load_music mu_b /d/b.ogg");
    eval("zib_bind_music mu_ctx_a mu_a -1; zib_bind_music mu_ctx_a2 mu_a -1; zib_bind_music mu_ctx_b mu_b 2");
    audio.mixer.take_log();
    // Binding -1 loops a piece without end; mu_ctx_b's 2 appears as the mixer's loop count.
    EXPECT_TRUE(play_music("mu_ctx_a"));
    EXPECT_TRUE(play_music("mu_ctx_a2"));  // same piece: carried over
    // Only one play reaches the mixer for the two contexts of the same piece.
    EXPECT_EQ(audio.mixer.take_log(), (std::vector<std::string>{"play_music /d/a.ogg -1"}));
    // The carried-over instance is no longer under mu_ctx_a.
    EXPECT_EQ(zv_test::children(":music_actions:mu_ctx_a"), 0);
    EXPECT_TRUE(play_music("mu_ctx_b"));
    EXPECT_EQ(audio.mixer.take_log(), (std::vector<std::string>{"halt_music", "play_music /d/b.ogg 2"}));

    // The mixer stops a finite piece by itself: the instance ends.
    audio.mixer.music_on = false;
    update_audio();
    EXPECT_EQ(s_action_music_inst_get_current_music(), nullptr);
    // A looping piece that stops is started again.
    play_music("mu_ctx_a");
    audio.mixer.music_on = false;
    audio.mixer.take_log();
    update_audio();
    EXPECT_EQ(audio.mixer.take_log(), (std::vector<std::string>{"play_music /d/a.ogg -1"}));

    // 300 is held to 128 both in the mixer and in the stored option.
    setparam_music_volume(300);
    update_audio();
    EXPECT_EQ(audio.mixer.music_vol, 128);
    EXPECT_EQ(getparam_music_volume(), 128);
    // Switching music off ends the current piece at the next update and makes play_music refuse.
    setparam_music_enabled(false);
    update_audio();
    EXPECT_EQ(s_action_music_inst_get_current_music(), nullptr);
    EXPECT_FALSE(audio.mixer.music_on);
    EXPECT_FALSE(play_music("mu_ctx_a"));
    setparam_music_enabled(true);
    EXPECT_TRUE(play_music("mu_ctx_a"));
    // A null context stops the music and returns false.
    EXPECT_FALSE(play_music(nullptr));
    EXPECT_FALSE(audio.mixer.music_on);
    for (const char* c : {"mu_ctx_a", "mu_ctx_a2", "mu_ctx_b"}) {
        // Each binding is cleared with {} before its context is deleted.
        eval(std::string("zib_bind_music ") + c + " {} 0");
        eval(std::string("objdel :music_actions:") + c);
    }
}

}  // namespace
