// The sound and music registry as content scripts use it: the four commands,
// contexts and their references, and the game without an audio device.
#include "audio_world.h"

#include "audio/audio.h"
#include "audio/s_action_music.h"
#include "audio/s_action_sound.h"
#include "config/game_config.h"
#include "config/game_state.h"
#include "objsys/s_script.h"
#include "support/tcl_harness.h"

#include <gtest/gtest.h>

namespace {

using zv_test::eval;

// Returns null whenever the lookup fails, so callers never read an out-parameter that the failed
// call may have left unset. The tests below read reference counts straight from the result.
s_object* lookup(const std::string& path)
{
    s_object* obj = nullptr;
    return s_script_lookup_object(path.c_str(), &obj) ? obj : nullptr;
}

// A wrong argument count gives the command name, the count message and the usage line. A
// bind_music call with the right count but a loops value that is not a whole number (a word, or
// 1.5) gives only the loops message.
TEST(SoundCommands, ArgumentErrorsGiveTheUsageText)
{
    // Stays alive for the whole test, so every command below runs against the fake mixer.
    zv_test::fake_audio audio;
    struct error_case {
        const char* script;
        const char* message;
    };
    const error_case cases[] = {
        {"zib_load_sound a", "zib_load_sound: invalid number of arguments\nUsage: zib_load_sound <name> <sound file>"},
        {"zib_load_sound a b c",
         "zib_load_sound: invalid number of arguments\nUsage: zib_load_sound <name> <sound file>"},
        {"zib_load_music a", "zib_load_music: invalid number of arguments\nUsage: zib_load_music <name> <sound file>"},
        {"zib_bind_sounds",
         "zib_bind_sounds: invalid number of arguments\nUsage: zib_bind_sounds <sound context> <sound name> [<sound "
         "name> ...]"},
        {"zib_bind_music a b",
         "zib_bind_music: invalid number of arguments\nUsage: zib_bind_music <music context> <music name> <loops>"},
        {"zib_bind_music a b c", "invalid value for loops parameter"},
        {"zib_bind_music a b 1.5", "invalid value for loops parameter"},
    };
    // Each row is checked on both the failure flag and the exact text. The script is streamed into
    // the failure message so a failing row can be told apart from the others.
    for (const error_case& c : cases) {
        auto r = eval(c.script);
        EXPECT_FALSE(r.ok) << c.script;
        EXPECT_EQ(r.text, c.message) << c.script;
    }
}

TEST(SoundCommands, LoadAndBindFillContextsAndRebindingReplaces)
{
    zv_test::fake_audio audio;
    // A successful load returns "1". The no-device test below expects "0" for the same call.
    EXPECT_EQ(eval("zib_load_sound reg_a /data/a.wav").text, "1");
    EXPECT_EQ(eval("zib_load_sound reg_b /data/b.wav").text, "1");
    EXPECT_EQ(eval("objget :sounds:reg_a filename").text, "/data/a.wav");
    EXPECT_TRUE(eval("zib_bind_sounds reg_ctx reg_a reg_b").ok);
    // The first bind creates the context under :actions:sounds as an s_action_sound. Its list
    // keeps the loaded sounds in the order they were named.
    EXPECT_EQ(eval("objget :actions:sounds:reg_ctx class").text, ":classes:s_action_sound");
    EXPECT_EQ(eval("objget :actions:sounds:reg_ctx sounds").text, ":sounds:reg_a :sounds:reg_b");
    // An unloaded name is skipped; binding again replaces the list.
    EXPECT_TRUE(eval("zib_bind_sounds reg_ctx nothing_here reg_b").ok);
    // The unloaded name is dropped and reg_a is gone, so a bind replaces the list rather than
    // appending to it.
    EXPECT_EQ(eval("objget :actions:sounds:reg_ctx sounds").text, ":sounds:reg_b");

    EXPECT_EQ(eval("zib_load_music reg_m /data/m.ogg").text, "1");
    EXPECT_TRUE(eval("zib_bind_music reg_mctx reg_m 3").ok);
    EXPECT_EQ(eval("objget :music_actions:reg_mctx music").text, ":music:reg_m");
    EXPECT_EQ(eval("objget :music_actions:reg_mctx loop_count").text, "3");
    // An unknown music name is not an error: the context's music becomes null. Any negative loop
    // count reads back as -1, here -4 (and -7 for a sound context below).
    EXPECT_TRUE(eval("zib_bind_music reg_mctx unknown_piece -4").ok);
    EXPECT_EQ(eval("objget :music_actions:reg_mctx music").text, "null");
    EXPECT_EQ(eval("objget :music_actions:reg_mctx loop_count").text, "-1");

    // A bind with only the context name empties the list, which then reads back as an empty
    // string.
    EXPECT_TRUE(eval("zib_bind_sounds reg_ctx").ok);
    EXPECT_EQ(eval("objget :actions:sounds:reg_ctx sounds").text, "");
    // An empty name with zero loops clears the music context. The next test uses this same call as
    // the release step.
    EXPECT_TRUE(eval("zib_bind_music reg_mctx {} 0").ok);
}

TEST(SoundContexts, EmptyingTwiceOrEmptyingAScriptMadeContextReleasesNothingTwice)
{
    zv_test::fake_audio audio;
    eval("zib_load_sound rc_a /data/a.wav");
    eval("zib_bind_sounds rc_ctx rc_a");
    s_object* ctx = lookup(":actions:sounds:rc_ctx");
    ASSERT_NE(ctx, nullptr);
    // Once the bind has created the context, the registry's single reference is the only one held.
    EXPECT_EQ(ctx->ref_count(), 1);  // the registry's
    eval("zib_bind_sounds rc_ctx");
    // Emptying a second time must not decrement again: the count stays at 0 instead of going
    // negative.
    eval("zib_bind_sounds rc_ctx");
    EXPECT_EQ(ctx->ref_count(), 0);

    // A context the script made and holds: the registry never took a reference, so gives none back.
    EXPECT_TRUE(
        eval("objnew s_action_sound :actions:sounds rc_script; objcall :actions:sounds:rc_script incr_ref_count").ok);
    // The script's incr_ref_count gives this context a count of 1 before the registry ever sees
    // it.
    s_object* mine = lookup(":actions:sounds:rc_script");
    eval("zib_bind_sounds rc_script rc_a");
    eval("zib_bind_sounds rc_script");
    eval("zib_bind_sounds rc_script");
    // Binding and emptying twice leave the script's reference untouched, because the registry took
    // none for a context it did not create.
    EXPECT_EQ(mine->ref_count(), 1);

    eval("zib_load_music rc_m /data/m.ogg");
    eval("zib_bind_music rc_mctx rc_m -1");
    s_object* mctx = lookup(":music_actions:rc_mctx");
    // The music registry follows the same rule: one reference after the first bind, released once
    // however often the context is cleared.
    EXPECT_EQ(mctx->ref_count(), 1);
    eval("zib_bind_music rc_mctx {} 0");
    eval("zib_bind_music rc_mctx {} 0");
    EXPECT_EQ(mctx->ref_count(), 0);
    // The script gives back its own reference before deleting its context. The other two contexts
    // are already at zero.
    EXPECT_TRUE(eval("objcall :actions:sounds:rc_script decr_ref_count; objdel :actions:sounds:rc_script").ok);
    EXPECT_TRUE(eval("objdel :actions:sounds:rc_ctx; objdel :music_actions:rc_mctx").ok);
}

TEST(SoundContexts, ThreeDContextsTakeThreeDSoundsAndOtherClassesAreLeftAlone)
{
    zv_test::fake_audio audio;
    // The 3D sound is made directly with objnew because zib_load_sound makes a plain sound, and
    // the 3D context refuses plain sounds (td_flat below).
    eval("objnew s_sound3d :sounds td_a; objset :sounds:td_a -filename /data/a.wav");
    eval("zib_load_sound td_flat /data/b.wav");
    // The context exists before the bind, so zib_bind_sounds fills this 3D one instead of creating
    // a plain context.
    eval("objnew s_action_sound3d :actions:sounds td_ctx");
    EXPECT_TRUE(eval("zib_bind_sounds td_ctx td_a").ok);
    EXPECT_EQ(eval("objget :actions:sounds:td_ctx sounds").text, ":sounds:td_a");
    // A plain sound cannot go into a 3D context: the list stays as it was.
    EXPECT_TRUE(eval("zib_bind_sounds td_ctx td_flat").ok);
    EXPECT_EQ(eval("objget :actions:sounds:td_ctx sounds").text, ":sounds:td_a");
    // A context name taken by something else is not touched.
    eval("objnew s_container :actions:sounds td_box");
    // The command still reports success, but the container keeps its class, so the registry left
    // it alone.
    EXPECT_TRUE(eval("zib_bind_sounds td_box td_a").ok);
    EXPECT_EQ(eval("objget :actions:sounds:td_box class").text, ":classes:s_container");
    // Neither name gives a usable context (no context exists, or the name belongs to a container),
    // so both calls report false without failing.
    EXPECT_FALSE(halt_sound("td_nothing"));
    EXPECT_FALSE(play_music("td_box"));
    eval("objdel :actions:sounds:td_ctx; objdel :actions:sounds:td_box");
}

TEST(SoundValidation, BadValuesAreRefusedWithTheirMessageAndLeaveTheProperty)
{
    zv_test::fake_audio audio;
    eval("zib_load_sound sv_a /data/a.wav; zib_load_music sv_m /data/m.ogg");
    eval("objnew s_action_sound :actions:sounds sv_2d; objnew s_action_sound3d :actions:sounds sv_3d");
    // sv_2d starts out holding sv_a, so every refused set below can be shown to keep that value.
    eval("objnew s_action_music :music_actions sv_mu; objset :actions:sounds:sv_2d -sounds :sounds:sv_a");
    struct bad {
        const char* script;
        const char* message;
        const char* read;
        const char* stays;
    };
    // Each row holds the failing set, a substring of its error, the getter to run and the value
    // that must survive. Volume defaults to 128 and a fresh 3D context has an empty list, so both
    // out-of-range volumes (129 and -1) are refused.
    const bad cases[] = {
        {"objset :actions:sounds:sv_2d -sounds :music:sv_m", ":music:sv_m is not an s_sound",
         "objget :actions:sounds:sv_2d sounds", ":sounds:sv_a"},
        {"objset :actions:sounds:sv_2d -sounds {:sounds:sv_a null}", "no sounds in list may be null",
         "objget :actions:sounds:sv_2d sounds", ":sounds:sv_a"},
        {"objset :actions:sounds:sv_3d -sounds :sounds:sv_a", ":sounds:sv_a is not an s_sound3d",
         "objget :actions:sounds:sv_3d sounds", ""},
        {"objset :actions:sounds:sv_2d -volume 129", "volume must be between 0 and 128 inclusive",
         "objget :actions:sounds:sv_2d volume", "128"},
        {"objset :actions:sounds:sv_3d -volume -1", "volume must be between 0 and 128 inclusive",
         "objget :actions:sounds:sv_3d volume", "128"},
        {"objset :music_actions:sv_mu -music :sounds:sv_a", ":sounds:sv_a is not an s_music",
         "objget :music_actions:sv_mu music", "null"},
    };
    for (const bad& c : cases) {
        auto r = eval(c.script);
        EXPECT_FALSE(r.ok) << c.script;
        // Matched as a substring, since the error text may carry more than the message itself.
        EXPECT_NE(r.text.find(c.message), std::string::npos) << c.script << " -> " << r.text;
        EXPECT_EQ(eval(c.read).text, c.stays) << c.script;
    }
    EXPECT_TRUE(eval("objset :actions:sounds:sv_2d -loop_count -7").ok);
    EXPECT_EQ(eval("objget :actions:sounds:sv_2d loop_count").text, "-1");
    // The 3D defaults read back with one decimal place: 1.0 and 100.0.
    EXPECT_EQ(eval("objget :actions:sounds:sv_3d min_distance").text, "1.0");
    EXPECT_EQ(eval("objget :actions:sounds:sv_3d max_distance").text, "100.0");
    eval("objdel :actions:sounds:sv_2d; objdel :actions:sounds:sv_3d; objdel :music_actions:sv_mu");
}

TEST(NoAudioDevice, OneWarningThenEverythingIsSilentAndNothingIsCreatedOrWarnedAbout)
{
    // Stderr is captured across both halves so the device warning can be counted once over the
    // whole test.
    testing::internal::CaptureStderr();
    {
        // Passing false makes the fake mixer refuse to open, which produces the single warning
        // checked at the end.
        zv_test::fake_audio audio(false);
        EXPECT_FALSE(is_audio_open());
        // With no device, a load returns "0" and creates no sound object.
        EXPECT_EQ(eval("zib_load_sound nd_a /data/a.wav").text, "0");
        EXPECT_EQ(eval("objexists :sounds:nd_a").text, "0");
        EXPECT_EQ(eval("zib_load_music nd_m /data/m.ogg").text, "0");
        // Binding still succeeds and creates the context, but with nothing in it to play.
        EXPECT_TRUE(eval("zib_bind_sounds nd_ctx nd_a").ok);
        // The first element of start's result is 0, so nothing was started.
        EXPECT_EQ(eval("lindex [objcall :actions:sounds:nd_ctx start] 0").text, "0");
        EXPECT_TRUE(eval("zib_bind_music nd_mctx nd_m -1").ok);
        EXPECT_FALSE(play_music("nd_mctx"));
        update_audio();
        // The mixer log holds at most the refused open, so nothing later in the test reached the
        // mixer.
        EXPECT_TRUE(audio.mixer.take_log().size() <= 1);  // only the refused open
        // Both contexts are released through empty binds before they are deleted, as in the
        // reference-count test.
        eval("zib_bind_sounds nd_ctx; zib_bind_music nd_mctx {} 0");
        eval("objdel :actions:sounds:nd_ctx; objdel :music_actions:nd_mctx");
    }
    // no_audio set: the device is not even tried.
    setparam_no_audio(true);
    init_audio();
    EXPECT_FALSE(is_audio_open());
    // Restored so later tests open audio normally.
    setparam_no_audio(false);
    std::string err = testing::internal::GetCapturedStderr();
    const std::string warning = "Couldn't set 22050 Hz 16-bit audio\n  Reason: fake mixer error";
    EXPECT_NE(err.find(warning), std::string::npos) << err;
    // The first and last matches fall at the same position only when the warning appears exactly
    // once.
    EXPECT_EQ(err.find(warning), err.rfind(warning)) << err;
    EXPECT_EQ(err.find("Attempt to bind unloaded sound"), std::string::npos)
        << "a sound skipped only because audio is off is no binding mistake\n" << err;
}

}  // namespace
