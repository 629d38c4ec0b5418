#include "audio/audio_device.h"

#include "audio/mixer.h"
#include "config/game_config.h"
#include "core/debug.h"
#include "core/error_util.h"

namespace {

bool g_open = false;
audio_settings g_obtained;

} // namespace

audio_settings get_audio_settings()
{
    audio_settings s;
    switch (getparam_audio_freq_mode()) {
    case 0: s.freq = 11025; break;
    case 1: s.freq = 22050; break;
    case 2: s.freq = 44100; break;
    default:
        s.freq = 22050;
        setparam_audio_freq_mode(1);
        break;
    }
    if (getparam_audio_format_mode() == 0) {
        s.format = MIXER_FORMAT_U8;
    } else {
        s.format = mixer_format_s16_native();
        if (getparam_audio_format_mode() != 1) setparam_audio_format_mode(1);
    }
    s.channels = getparam_audio_stereo() ? 2 : 1;
    return s;
}

audio_settings get_obtained_audio_settings() { return g_open ? g_obtained : get_audio_settings(); }

void init_audio()
{
    if (g_open || getparam_no_audio()) return;
    audio_mixer& mixer = get_audio_mixer();
    const audio_settings want = get_audio_settings();
    const int bits = want.format == MIXER_FORMAT_U8 ? 8 : 16;
    // Any failure here only costs sound: one warning, and the game runs silent.
    if (!mixer.init_subsystem() ||
        !mixer.open(want.freq, want.format, want.channels, getparam_audio_buffer_size())) {
        print_warning(1, "Warning: Couldn't set %d Hz %d-bit audio\n  Reason: %s\n", want.freq, bits,
                      mixer.error().c_str());
        return;
    }
    g_obtained = want;
    mixer.query_spec(&g_obtained.freq, &g_obtained.format, &g_obtained.channels);
    g_open = true;
    print_debug(DEBUG_SOUND, "Opened audio device at %d Hz %d-bit audio", g_obtained.freq, bits);
}

void shutdown_audio()
{
    if (!g_open) return;
    print_debug(DEBUG_SOUND, "Shutting down audio");
    get_audio_mixer().close();
    g_open = false;
}

bool is_audio_open() { return g_open && !getparam_no_audio(); }
