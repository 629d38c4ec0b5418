/*
 * Gives the audio tests a shared world. The object system and sound commands are built once per
 * process, and the event queues read a clock the tests move by hand. Each fake_audio puts a fresh
 * fake mixer in place, sets the audio options, opens the device and undoes it all when destroyed.
 */
#include "anim/hooks.h"
#include "audio_world.h"

#include "anim/s_event.h"
#include "app/startup.h"
#include "audio/audio.h"
#include "config/game_config.h"
#include "config/game_state.h"
#include "objsys/s_container.h"
#include "objsys/s_script.h"
#include "support/tcl_harness.h"

namespace zv_test {

namespace {
// Starts at 1000 seconds and moves only through advance_time.
double g_now = 1000.0;
double read_fake_now() { return g_now; }
}  // namespace

void ensure_audio_world()
{
    static bool built = false;
    if (built) return;
    built = true;
    Tcl_Interp* interp = objsys_interp();
    g_game.tcl_interp = interp;
    initialize_object_hierarchy();
    register_sound_tcl_callbacks(interp);
    register_sound_data_tcl_callbacks(interp);
    anim_set_hooks({.real_time = read_fake_now});
}

double fake_now() { return g_now; }
void advance_time(double seconds) { g_now += seconds; }
void run_events() { s_event_handle_all_queues(); }

fake_mixer& fake_audio::install(bool device_ok)
{
    ensure_audio_world();
    auto fake = std::make_unique<fake_mixer>();
    fake->device_ok = device_ok;
    // The reference is taken before the move, because fake must not be read once set_audio_mixer
    // has taken it.
    fake_mixer& ref = *fake;
    set_audio_mixer(std::move(fake));
    return ref;
}

// install runs in the member initializer, so the fake is in place before init_audio opens the
// device in the body.
fake_audio::fake_audio(bool device_ok) : mixer(install(device_ok))
{
    setparam_no_audio(false);
    setparam_sound_enabled(true);
    setparam_music_enabled(true);
    setparam_sound_volume(128);
    setparam_music_volume(64);
    setparam_audio_freq_mode(1);
    setparam_audio_format_mode(1);
    setparam_audio_stereo(true);
    init_audio();
}

fake_audio::~fake_audio()
{
    play_music(nullptr);
    run_events();
    // Sounds and music still loaded through this mixer go with it.
    s_container_flush(g_game.sounds);
    s_container_flush(g_game.music);
    shutdown_audio();
    set_audio_mixer(nullptr);
}

int children(const char* path)
{
    s_object* obj = nullptr;
    if (!s_script_lookup_object(path, &obj) || !obj || !obj->as_container()) return -1;
    return s_container_num_children(obj->as_container());
}

}  // namespace zv_test
