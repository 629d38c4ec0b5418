#include "audio/audio_device.h"

#include "audio/mixer.h"
#include "config/game_config.h"
#include "core/debug.h"
#include "core/error_util.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

// Takes over standard error while the audio libraries probe for a device:
// ALSA writes a line for every card it cannot open, which is no news to a
// player told once that the game runs without sound. What they wrote goes to
// the sound debug output; our own messages are printed only after it ends.
class library_noise_capture {
public:
    library_noise_capture()
    {
        std::fflush(stderr);
        file_ = std::tmpfile();
        saved_ = file_ ? dup(STDERR_FILENO) : -1;
        if (saved_ >= 0 && dup2(fileno(file_), STDERR_FILENO) < 0) {
            close(saved_);
            saved_ = -1;
        }
    }
    ~library_noise_capture()
    {
        end();
        if (file_) std::fclose(file_);
    }
    library_noise_capture(const library_noise_capture&) = delete;
    library_noise_capture& operator=(const library_noise_capture&) = delete;

    // Gives standard error back; what the libraries wrote meanwhile.
    std::string end()
    {
        if (saved_ < 0) return text_;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        saved_ = -1;
        std::rewind(file_);
        char buf[1024];
        size_t n = 0;
        while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0) text_.append(buf, n);
        return text_;
    }

private:
    std::FILE* file_ = nullptr;
    int saved_ = -1;
    std::string text_;
};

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
    library_noise_capture noise;
    const bool opened =
        mixer.init_subsystem() && mixer.open(want.freq, want.format, want.channels, getparam_audio_buffer_size());
    const std::string said = noise.end();
    if (!said.empty()) print_debug(DEBUG_SOUND, "the audio libraries said while opening the device:\n%s", said.c_str());
    if (!opened) {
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
