/*
 * Loads and frees one streamed piece of music through the mixer, keeping its file name and playing
 * flag beside the mixer handle. s_music_load does nothing when the device is closed or the same
 * file is loaded, refuses while playing, and otherwise unloads before loading. The playing flag is
 * only set from outside, through s_music_set_playing_status.
 */
#include "audio/s_music.h"

#include "audio/audio_device.h"
#include "audio/mixer.h"
#include "core/error_util.h"

namespace {
s_class* g_class = nullptr;
}

void s_music::on_destroy()
{
    s_music_unload(this);
    s_object::on_destroy();
}

void s_music_load(s_music* music, const std::string& file)
{
    if (!is_audio_open() || (music->data && file == music->filename)) return;
    if (music->playing) {
        print_warning(10, "Attempt to load music while playing");
        return;
    }
    s_music_unload(music);
    // Unloading came first, so a failure leaves no data and an empty filename, and the next call
    // with the same file tries again.
    music->data = get_audio_mixer().load_music(file);
    if (!music->data) {
        print_warning(10, "Failed to load music \"%s\": %s", file.c_str(), get_audio_mixer().error().c_str());
        return;
    }
    music->filename = file;
    music->playing = false;
}

void s_music_unload(s_music* music)
{
    if (music->data) {
        // halt_music takes no handle, so it is called only when this piece is marked playing.
        if (music->playing) get_audio_mixer().halt_music();
        get_audio_mixer().free_music(music->data);
        music->data = nullptr;
    }
    music->playing = false;
    music->filename.clear();
}

mixer_music* s_music_get_data(const s_music* music) { return music->data; }

void s_music_set_playing_status(s_music* music, bool playing) { music->playing = playing; }

s_class* s_music_get_class() { return g_class; }

void s_music_register_class()
{
    g_class = s_class_def<s_music>("s_music", "Music class", s_object_get_class()).register_class();
}
