// Sound emitters on a course: when they start, wait, follow their node, and
// fall silent when disabled, muted or with sound switched off.
#include "audio_world.h"

#include "audio/s_action_sound.h"
#include "audio/s_sound3dinst.h"
#include "config/game_config.h"
#include "objsys/s_script.h"
#include "scene/s_sgnode.h"
#include "support/tcl_harness.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using zv_test::eval;

// Builds a sound, a 3D sound action bound to it and an object template marked as an emitter of
// that action, then instantiates the template under :scene and keeps the node; the fake_audio
// member records what the mixer is asked to do.
struct emitter_fixture {
    zv_test::fake_audio audio;
    s_sound3dinst* node = nullptr;

    // An emitter node under :scene whose template waits `delay` ± `variance` seconds.
    emitter_fixture(const char* name, float delay, float variance)
    {
        // A fixed seed makes any random draw of delay or position repeat from run to run.
        std::srand(11);
        const std::string n = name;
        eval("objnew s_sound3d :sounds " + n + "_s; objset :sounds:" + n + "_s -filename /d/e.wav");
        eval("objnew s_action_sound3d :actions:sounds " + n + "_a; zib_bind_sounds " + n + "_a " + n + "_s");
        eval("objnew s_object3d :objects " + n + "_t");
        // Zero position variance keeps the sound exactly on the node, which the position check in
        // the delay test relies on.
        auto r = eval("objset :objects:" + n + "_t -sound_emitter 1 -sound_action :actions:sounds:" + n +
                      "_a -sound_delay " + std::to_string(delay) + " -sound_delay_variance " +
                      std::to_string(variance) + " -sound_pos_variance {0 0 0}");
        EXPECT_TRUE(r.ok) << r.text;
        r = eval("objcall :objects:" + n + "_t create_instance :scene " + n);
        EXPECT_TRUE(r.ok) << r.text;
        s_object* obj = nullptr;
        s_script_lookup_object((":scene:" + n).c_str(), &obj);
        node = dynamic_cast<s_sound3dinst*>(obj);
        EXPECT_NE(node, nullptr);
    }
    ~emitter_fixture()
    {
        // The node's basename is the name given to the constructor; the instance goes before its
        // template, and the action is unbound before it is deleted.
        const std::string n = s_object_get_basename(node);
        eval("objdel :scene:" + n + "; objdel :objects:" + n + "_t");
        eval("zib_bind_sounds " + n + "_a; objdel :actions:sounds:" + n + "_a");
    }
    int playing() const
    {
        int k = 0;
        for (const auto& c : audio.mixer.channels) k += c.playing ? 1 : 0;
        return k;
    }
    void frame(double seconds = 0.02)
    {
        // Events run before the node update, so a sound whose end event fires in this frame is
        // replaced in the same frame.
        zv_test::advance_time(seconds);
        zv_test::run_events();
        s_sgnode_update(node);
    }
};

TEST(SoundEmitters, WithoutDelayTheNextSoundStartsOnTheFirstUpdateAfterTheLastIsOver)
{
    emitter_fixture e("em_now", 0, 0);
    e.frame();
    ASSERT_NE(e.node->playing, nullptr);
    EXPECT_EQ(e.playing(), 1);
    const std::string first = s_object_get_name(e.node->playing);
    e.frame(0.5);
    EXPECT_EQ(s_object_get_name(e.node->playing), first);
    e.frame(0.6);  // the one-second sound's end event fired in this frame's events
    ASSERT_NE(e.node->playing, nullptr);
    EXPECT_NE(s_object_get_name(e.node->playing), first);
    EXPECT_EQ(zv_test::children(":actions:sounds:em_now_a"), 1);  // the old instance is gone
}

TEST(SoundEmitters, APositiveDelayWaitsAndDisableMuteAndSoundOffEndTheSound)
{
    emitter_fixture e("em_wait", 2, 0);
    e.frame();
    EXPECT_EQ(e.node->playing, nullptr);
    e.frame(1.0);
    EXPECT_EQ(e.node->playing, nullptr);
    // The clock now stands at 0.02 + 1.0 + 1.1 = 2.12 s, past the 2 s delay.
    e.frame(1.1);
    ASSERT_NE(e.node->playing, nullptr);

    // The sound follows the node.
    s_sgnode_set_position(e.node, {3, 4, 5});
    // Fetched before the read, so the read follows the updated world transform.
    s_sgnode_get_world_matrix(e.node);
    const point p = s_action_sound3d_inst_get_position(e.node->playing);
    EXPECT_FLOAT_EQ(p.x, 3);
    EXPECT_FLOAT_EQ(p.z, 5);

    // Disabling ends the sound at once, with no frame needed; after re-enabling, the full 2 s
    // delay has to pass again.
    EXPECT_TRUE(eval("objset :scene:em_wait -enabled 0").ok);
    EXPECT_EQ(e.node->playing, nullptr);
    EXPECT_EQ(e.playing(), 0);
    eval("objset :scene:em_wait -enabled 1");
    e.frame(2.1);
    ASSERT_NE(e.node->playing, nullptr);

    s_sgnode_mute(e.node, true);
    EXPECT_EQ(e.node->playing, nullptr);
    // Five seconds, well over the delay, start nothing while muted.
    e.frame(5);
    EXPECT_EQ(e.node->playing, nullptr);
    s_sgnode_mute(e.node, false);
    e.frame(2.1);
    ASSERT_NE(e.node->playing, nullptr);

    setparam_sound_enabled(false);
    // With sound switched off the next frame ends the sound and frees its channel.
    e.frame();
    EXPECT_EQ(e.node->playing, nullptr);
    EXPECT_EQ(e.playing(), 0);
    setparam_sound_enabled(true);
    EXPECT_EQ(zv_test::children(":actions:sounds:em_wait_a"), 0);
}

}  // namespace
