// The audio device through SDL_mixer with SDL's dummy driver (opens like a
// real card, mixes at real-time pace), and the game's own sound files
// decoded by the real decoders.
#include "audio_world.h"

#include "audio/audio.h"
#include "audio/mixer.h"
#include "audio/s_action_music.h"
#include "audio/s_action_sound.h"
#include "audio/s_music.h"
#include "audio/s_sound.h"
#include "config/game_config.h"
#include "config/game_state.h"
#include "objsys/s_script.h"
#include "support/tcl_harness.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

using zv_test::eval;

// Opens the real device (dummy driver) with the given options for the life of the object.
struct real_audio {
    // Every option is set before init_audio, which opens the device with them; the defaults 1, 1
    // and stereo open 22050 Hz signed 16-bit on two channels, as the first table checks.
    explicit real_audio(int freq_mode = 1, int format_mode = 1, bool stereo = true)
    {
        zv_test::ensure_audio_world();
        // The third argument 1 overwrites any earlier value, such as the unknown driver name the
        // no-driver test sets, so the dummy driver is the one used.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // The SDL-backed mixer replaces whatever mixer is installed; the destructor sets it back
        // to null.
        set_audio_mixer(make_sdl_audio_mixer());
        setparam_no_audio(false);
        setparam_sound_enabled(true);
        setparam_music_enabled(true);
        setparam_sound_volume(128);
        setparam_audio_freq_mode(freq_mode);
        setparam_audio_format_mode(format_mode);
        setparam_audio_stereo(stereo);
        init_audio();
    }
    // Undoes the constructor in reverse: music stops and both containers are flushed before the
    // device shuts and the mixer is detached, then the three modes return to 1, 1 and stereo for
    // later tests.
    ~real_audio()
    {
        play_music(nullptr);
        s_container_flush(g_game.sounds);
        s_container_flush(g_game.music);
        shutdown_audio();
        set_audio_mixer(nullptr);
        setparam_audio_freq_mode(1);
        setparam_audio_format_mode(1);
        setparam_audio_stereo(true);
    }
};

// A 16-bit mono PCM WAV of a square wave.
std::string square_wav(const zv_test::TempDir& dir, const std::string& name, int rate, int frames)
{
    // The header and data are built in memory: the RIFF size is 36 plus the data bytes, so 11025
    // frames give 22050 data bytes and a RIFF size of 22086.
    std::string s = "RIFF";
    auto put = [&s](unsigned v, int bytes) {
        for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    put(36 + frames * 2, 4);
    s += "WAVEfmt ";
    // The fmt chunk: size 16, PCM format 1, one channel, the sample rate, a byte rate of rate
    // times 2, block align 2 and 16 bits per sample.
    put(16, 4), put(1, 2), put(1, 2), put(rate, 4), put(rate * 2, 4), put(2, 2), put(16, 2);
    s += "data";
    put(frames * 2, 4);
    // Frames 0 to 24 are 0xd000 and 25 to 49 are 0x3000, a 50-frame period, so at 22050 Hz the
    // wave repeats 441 times a second.
    for (int i = 0; i < frames; ++i) put((i / 25) % 2 ? 0x3000u : 0xd000u, 2);
    return dir.write_file(name, s);
}

template <class T>
T* lookup(const std::string& path)
{
    s_object* obj = nullptr;
    return s_script_lookup_object(path.c_str(), &obj) ? dynamic_cast<T*>(obj) : nullptr;
}

TEST(AudioDevice, OptionsOpenTheDeviceAndOddModesAreStoredBackNormalised)
{
    struct row {
        int freq_mode, format_mode;
        bool stereo;
        int freq;
        std::uint16_t format;
        int channels, freq_mode_after, format_mode_after;
    };
    // Mode 7 opens at 22050 Hz and reads back as 1, format mode 5 reads back as 1 with 16-bit
    // output, format mode 0 gives unsigned 8-bit, and stereo false gives one channel.
    const row rows[] = {
        {0, 1, true, 11025, AUDIO_S16SYS, 2, 0, 1}, {1, 1, true, 22050, AUDIO_S16SYS, 2, 1, 1},
        {2, 1, true, 44100, AUDIO_S16SYS, 2, 2, 1}, {7, 1, true, 22050, AUDIO_S16SYS, 2, 1, 1},
        {1, 0, true, 22050, AUDIO_U8, 2, 1, 0},     {1, 5, false, 22050, AUDIO_S16SYS, 1, 1, 1},
    };
    for (const row& r : rows) {
        // Packs the three inputs into one number for failure messages: freq mode 7, format 1,
        // stereo gives 711.
        SCOPED_TRACE(r.freq_mode * 100 + r.format_mode * 10 + r.stereo);
        real_audio audio(r.freq_mode, r.format_mode, r.stereo);
        ASSERT_TRUE(is_audio_open());
        int freq = 0, channels = 0;
        std::uint16_t format = 0;
        // Mix_QuerySpec returns 0 when no device is open, so this asserts the open really
        // happened.
        ASSERT_NE(Mix_QuerySpec(&freq, &format, &channels), 0);
        EXPECT_EQ(freq, r.freq);
        EXPECT_EQ(format, r.format);
        EXPECT_EQ(channels, r.channels);
        EXPECT_EQ(getparam_audio_freq_mode(), r.freq_mode_after);
        EXPECT_EQ(getparam_audio_format_mode(), r.format_mode_after);
    }
}

TEST(AudioDevice, NoDriverMeansOneWarningAndASilentGame)
{
    zv_test::ensure_audio_world();
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    set_audio_mixer(make_sdl_audio_mixer());
    setparam_no_audio(false);
    testing::internal::CaptureStderr();
    init_audio();
    EXPECT_FALSE(is_audio_open());
    // With the device closed the load commands still answer, with 0, and the update and play calls
    // below run without a device.
    EXPECT_EQ(eval("zib_load_sound nodev /x.wav").text, "0");
    EXPECT_EQ(eval("zib_load_music nodev /x.ogg").text, "0");
    update_audio();
    EXPECT_FALSE(play_music("splash_screen"));
    shutdown_audio();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("zelvaro warning: Warning: Couldn't set 22050 Hz 16-bit audio"), std::string::npos) << err;
    set_audio_mixer(nullptr);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

TEST(AudioDevice, ASoundLastsItsLengthPlaysAndEnds)
{
    zv_test::TempDir dir;
    real_audio audio(2);  // 44100 Hz: a quarter second is a whole number of frames
    // 11025 frames at 44100 Hz are exactly 0.25 s, which the duration check compares for equality.
    const std::string file = square_wav(dir, "quarter.wav", 44100, 11025);
    eval("zib_load_sound dev_q {" + file + "}; zib_bind_sounds dev_ctx dev_q");
    auto* q = lookup<s_sound>(":sounds:dev_q");
    ASSERT_TRUE(q && s_sound_is_loaded(q));
    EXPECT_DOUBLE_EQ(s_sound_get_duration(q), 0.25);

    s_action_inst* started = nullptr;
    ASSERT_TRUE(s_action_start(lookup<s_action>(":actions:sounds:dev_ctx"), &started));
    auto* inst = dynamic_cast<s_action_sound_inst*>(started);
    ASSERT_NE(inst, nullptr);
    // The first mixer channel of the started buffer, asserted to be 0 or more before it is
    // queried.
    const int channel = inst->buffer->channel[0];
    ASSERT_GE(channel, 0);
    EXPECT_NE(Mix_Playing(channel), 0);
    const std::string path = s_object_get_name(inst);
    // The dummy driver mixes in real time, so 600 ms of wall clock, over twice the 0.25 s length,
    // lets the channel finish.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(Mix_Playing(channel), 0);
    // The instance is ended by its end event on the test clock: moving 0.3 s, past the 0.25 s
    // length, and running events deletes it.
    zv_test::advance_time(0.3);
    zv_test::run_events();
    EXPECT_EQ(eval("objexists " + path).text, "0");
    eval("zib_bind_sounds dev_ctx; objdel :actions:sounds:dev_ctx");
}

TEST(AudioDevice, MusicLoopsAndSwitchesWithTheContext)
{
    zv_test::TempDir dir;
    real_audio audio;
    const std::string a = square_wav(dir, "a.wav", 22050, 2205);  // 0.1 s
    const std::string b = square_wav(dir, "b.wav", 22050, 22050);
    eval("zib_load_music dev_ma {" + a + "}; zib_load_music dev_mb {" + b + "}");
    eval("zib_bind_music dev_looping dev_ma -1; zib_bind_music dev_other dev_mb 0");
    ASSERT_TRUE(play_music("dev_looping"));
    // Ten 50 ms waits with an update each span about 0.5 s, about five lengths of the 0.1 s piece,
    // so music still playing afterwards shows the -1 binding looping.
    for (int i = 0; i < 10; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        update_audio();
    }
    EXPECT_NE(Mix_PlayingMusic(), 0);
    s_action_music_inst* current = s_action_music_inst_get_current_music();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(s_object_get_name(current->music.get()), std::string(":music:dev_ma"));
    // Switching contexts moves the current instance to dev_mb and clears the playing flag of
    // dev_ma.
    ASSERT_TRUE(play_music("dev_other"));
    EXPECT_EQ(s_object_get_name(s_action_music_inst_get_current_music()->music.get()), std::string(":music:dev_mb"));
    EXPECT_NE(Mix_PlayingMusic(), 0);
    EXPECT_TRUE(lookup<s_music>(":music:dev_mb")->playing);
    EXPECT_FALSE(lookup<s_music>(":music:dev_ma")->playing);
    for (const char* c : {"dev_looping", "dev_other"}) {
        eval(std::string("zib_bind_music ") + c + " {} 0");
        eval(std::string("objdel :music_actions:") + c);
    }
}

TEST(BundledSounds, EveryFileTheStartupScriptsBindDecodes)
{
    real_audio audio;
    const std::string data = ZELVARO_DATA_DIR;
    const auto old = std::filesystem::current_path();
    // The startup scripts are sourced from the data directory; the old directory is restored
    // before the assert so a failure does not leave the process elsewhere.
    std::filesystem::current_path(data);
    auto r = eval("source quorl_init.tcl; source tcl/util.tcl; source tcl/sounds.tcl");
    std::filesystem::current_path(old);
    ASSERT_TRUE(r.ok) << r.text;

    int sounds = 0;
    for (s_object* obj : s_container_get_children(g_game.sounds)) {
        auto* s = dynamic_cast<s_sound*>(obj);
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(s_sound_is_loaded(s)) << s_object_get_name(s);
        EXPECT_GT(s_sound_get_duration(s), 0.04) << s_object_get_name(s);
        ++sounds;
    }
    EXPECT_GE(sounds, 20);
    const char* contexts[] = {"splash_screen", "start_screen", "loading", "racing",
                              "paused",        "game_over",    "cup_won", "credits_screen"};
    // Each context must have a piece whose data decoded, and play_music switches to each in turn.
    for (const char* c : contexts) {
        auto* ctx = lookup<s_action_music>(std::string(":music_actions:") + c);
        ASSERT_NE(ctx, nullptr) << c;
        ASSERT_NE(ctx->music.get(), nullptr) << c;
        EXPECT_NE(s_music_get_data(ctx->music.get()), nullptr) << c;
        EXPECT_TRUE(play_music(c)) << c;
    }
    for (const char* c : {"snow_sound", "packed_snow_sound", "ice_sound", "rock_sound", "flying_sound"}) {
        auto* ctx = lookup<s_action_sound3d>(std::string(":actions:sounds:") + c);
        ASSERT_NE(ctx, nullptr) << c;
        EXPECT_EQ(ctx->loop_count, -1) << c;
    }
    play_music(nullptr);
}

}  // namespace
