/*
 * Loads samples, hands out playback buffers and tracks which buffer owns each mixer channel. A
 * sound makes one primary buffer at load time and lends it through s_sound_get_buffer, giving
 * duplicates while it is lent. Buffers start the sample on mixer channels and record themselves in
 * the channel-owner table, so stop, volume and is-playing act only on channels the buffer still
 * owns. Unloading stops and releases the primary and frees the sample; the filename property's
 * setter loads or unloads.
 */
#include "audio/s_sound.h"

#include "audio/audio_device.h"
#include "audio/mixer.h"
#include "core/debug.h"
#include "core/error_util.h"

#include <vector>

namespace {

s_class* g_sound_class = nullptr;
s_class* g_sound3d_class = nullptr;
s_class* g_buffer_class = nullptr;

// channel → the buffer that last started a sound on it (main thread only).
std::vector<s_sound_buffer*> g_channel_owner;

// A channel outside the table, or -1, is never owned, so a buffer whose channel went to another
// buffer reads as stopped.
bool owns(const s_sound_buffer* b, int c)
{
    return c >= 0 && c < static_cast<int>(g_channel_owner.size()) && g_channel_owner[c] == b;
}

// Records that b now plays on c; a previous owner loses the channel.
void take_channel(s_sound_buffer* b, int c)
{
    // Grows the table on demand: channel 5 with a 3-entry table resizes it to 6, the new entries
    // null.
    if (c >= static_cast<int>(g_channel_owner.size())) g_channel_owner.resize(c + 1, nullptr);
    // The old owner's slots for c are set to -1, so it no longer treats the channel as its own.
    if (s_sound_buffer* old = g_channel_owner[c]; old && old != b)
        for (int& oc : old->channel)
            if (oc == c) oc = -1;
    g_channel_owner[c] = b;
}

// The mixer channel is halted and the table entry cleared only while b owns c; the caller's slot
// becomes -1 in every case.
void release_channel(s_sound_buffer* b, int& c)
{
    if (owns(b, c)) {
        get_audio_mixer().halt_channel(c);
        g_channel_owner[c] = nullptr;
    }
    c = -1;
}

void apply_volume(s_sound_buffer* b, int which)
{
    if (owns(b, b->channel[which])) get_audio_mixer().channel_volume(b->channel[which], b->volume[which]);
}

} // namespace

// ---- s_sound ----

s_class* s_sound::buffer_class() const { return g_buffer_class; }
s_class* s_sound3d::buffer_class() const { return s_sound3d_buffer_get_class(); }

bool s_sound::can_delete()
{
    // The primary buffer's reference on its sound does not keep the sound alive.
    const int own = primary && primary->sound.get() == this ? 1 : 0;
    // A loaded sound held only by its primary has ref_count 1 and own 1, so it may go once nothing
    // plays it and the primary isn't lent out.
    return ref_count() - own == 0 && play_count == 0 && !primary_in_use;
}

void s_sound::on_destroy()
{
    s_sound_unload(this);
    s_object::on_destroy();
}

void s_sound_unload(s_sound* sound)
{
    sound->filename.clear();
    // The primary is detached and stopped before its reference is given back; it is deleted only
    // if s_object_can_delete allows.
    if (s_sound_buffer* p = sound->primary) {
        sound->primary = nullptr;
        sound->primary_in_use = false;
        s_sound_buffer_stop(p);
        s_object_decr_ref_count(p);
        if (s_object_can_delete(p)) s_script_objdel(p);
    }
    if (sound->sample) {
        get_audio_mixer().free_chunk(sound->sample);
        sound->sample = nullptr;
    }
}

void s_sound_load(s_sound* sound, const std::string& file)
{
    // A failed load keeps the name but no sample; asking again must retry.
    if (!is_audio_open() || (sound->sample && file == sound->filename)) return;
    // Unloading frees the sample, so a new load is refused while any instance counts as playing
    // the sound.
    if (sound->play_count > 0) {
        print_warning(10, "attempted to load sound while playing");
        return;
    }
    s_sound_unload(sound);
    sound->filename = file;
    sound->sample = get_audio_mixer().load_chunk(file);
    if (!sound->sample) {
        print_warning(10, "Failed to load sound");
        return;
    }
    print_debug(DEBUG_SOUND, "Successfully loaded %s", file.c_str());
    // The primary's class comes from buffer_class(), so an s_sound3d gets a 3D buffer; the sound's
    // reference on it is given back in s_sound_unload.
    s_object* obj = s_script_objnew(nullptr, nullptr, sound->buffer_class());
    auto* buffer = dynamic_cast<s_sound_buffer*>(obj);
    // If the new object isn't a sound buffer, the sound stays loaded with no primary and
    // s_sound_get_buffer returns null.
    if (!buffer) return;
    s_object_incr_ref_count(buffer);
    sound->primary = buffer;
    sound->primary_in_use = false;
    s_sound_buffer_set_sound(buffer, sound);
    s_sound_buffer_initialize(buffer);
}

bool s_sound_is_loaded(const s_sound* sound) { return sound->sample != nullptr; }

mixer_chunk* s_sound_get_chunk(const s_sound* sound) { return sound->sample; }

double s_sound_get_duration(const s_sound* sound)
{
    if (!sound->sample) return 0;
    const audio_settings s = get_obtained_audio_settings();
    // A low format byte of 8 means one byte per sample, anything else two; e.g. 16-bit stereo at
    // 44100 Hz: 176400 bytes / (2·2) = 44100 frames = 1 s.
    const int bytes_per_sample = (s.format & 0xff) == 8 ? 1 : 2;
    const double frames = static_cast<double>(get_audio_mixer().chunk_bytes(sound->sample)) /
                          (bytes_per_sample * s.channels);
    return frames / s.freq;
}

s_sound_buffer* s_sound_get_buffer(s_sound* sound)
{
    if (!sound->primary) return nullptr;
    // The first caller gets the primary itself; while it is lent out, each further caller gets a
    // new unnamed duplicate.
    if (!sound->primary_in_use) {
        sound->primary_in_use = true;
        return sound->primary;
    }
    return s_sound_buffer_duplicate(sound->primary, nullptr, nullptr);
}

void s_sound_release_buffer(s_sound* sound, s_sound_buffer* buffer)
{
    if (!buffer) return;
    // The primary is only marked free here, not stopped.
    if (buffer == sound->primary) {
        sound->primary_in_use = false;
        return;
    }
    s_sound_buffer_stop(buffer);
    // A duplicate is stopped and then deleted only when nothing else holds it.
    if (s_object_can_delete(buffer)) s_script_objdel(buffer);
}

void s_sound_incr_play_count(s_sound* sound) { ++sound->play_count; }

void s_sound_decr_play_count(s_sound* sound)
{
    if (sound->play_count > 0) --sound->play_count;
}

// ---- s_sound_buffer ----

void s_sound_buffer::on_destroy()
{
    stop();
    sound.reset();
    s_object::on_destroy();
}

void s_sound_buffer::play(bool loop)
{
    audio_mixer& mixer = get_audio_mixer();
    // One slot normally, two with second_channel; a slot restarts only when empty or when its
    // channel was given to another buffer, so a second play call doesn't start the sample twice.
    for (int i = 0; i < (second_channel ? 2 : 1); ++i) {
        if (channel[i] != -1 && owns(this, channel[i])) continue;
        channel[i] = -1;
        const int c = sample ? mixer.play_channel(sample, loop ? -1 : 0) : -1;
        // A missing sample or a refused channel leaves the slot at -1 with a warning; the other
        // slot is still tried.
        if (c < 0) {
            print_warning(10, "Couldn't allocate channel for sound '%s'", s_object_get_name(sound.get()));
            continue;
        }
        // Taking the channel evicts any earlier owner before this buffer records it.
        take_channel(this, c);
        channel[i] = c;
        // A volume set before play takes effect on the new channel.
        mixer.channel_volume(c, volume[i]);
        // A 3D sound may have panned this channel before; start centred.
        mixer.channel_panning(c, 255, 255);
    }
}

void s_sound_buffer::set_sound(s_sound* s) { sound = s_ref<s_sound>(s); }

void s_sound_buffer::initialize() { sample = sound ? sound->sample : nullptr; }

s_sound_buffer* s_sound_buffer::duplicate(s_container* parent, const char* name)
{
    // The copy has this buffer's own class, so duplicating a 3D buffer yields a 3D buffer.
    auto* copy = dynamic_cast<s_sound_buffer*>(s_script_objnew(parent, name, s_object_get_my_class(this)));
    if (!copy) return nullptr;
    copy->set_sound(sound.get());
    copy->initialize();
    return copy;
}

void s_sound_buffer::set_volume(int v)
{
    volume[0] = v;
    apply_volume(this, 0);
}

// Only the first channel's volume is reported.
int s_sound_buffer::get_volume() { return volume[0]; }

void s_sound_buffer::stop()
{
    release_channel(this, channel[0]);
    release_channel(this, channel[1]);
}

void s_sound_buffer_play(s_sound_buffer* buffer, bool loop) { buffer->play(loop); }
void s_sound_buffer_stop(s_sound_buffer* buffer) { buffer->stop(); }
void s_sound_buffer_set_volume(s_sound_buffer* buffer, int volume) { buffer->set_volume(volume); }

void s_sound_buffer_set_volume_2(s_sound_buffer* buffer, int volume)
{
    buffer->volume[1] = volume;
    apply_volume(buffer, 1);
}

int s_sound_buffer_get_volume(s_sound_buffer* buffer) { return buffer->get_volume(); }

// Only the first channel counts, so a two-channel buffer still reads as playing after its second
// channel is taken.
bool s_sound_buffer_is_playing(const s_sound_buffer* buffer) { return owns(buffer, buffer->channel[0]); }

s_sound_buffer* s_sound_buffer_duplicate(s_sound_buffer* buffer, s_container* parent, const char* name)
{
    return buffer->duplicate(parent, name);
}

void s_sound_buffer_set_sound(s_sound_buffer* buffer, s_sound* sound) { buffer->set_sound(sound); }
void s_sound_buffer_initialize(s_sound_buffer* buffer) { buffer->initialize(); }

s_sound_buffer* s_sound_channel_owner(int channel)
{
    return channel >= 0 && channel < static_cast<int>(g_channel_owner.size()) ? g_channel_owner[channel] : nullptr;
}

// ---- classes ----

s_class* s_sound_get_class() { return g_sound_class; }
s_class* s_sound3d_get_class() { return g_sound3d_class; }
s_class* s_sound_buffer_get_class() { return g_buffer_class; }

namespace {

template <class T>
s_class_def<T>& define_filename(s_class_def<T>& def)
{
    // A non-empty name goes through s_sound_load; an empty one unloads, but not while the sound
    // plays. The setter returns true even when the load is refused or fails, only warning.
    return def.template property<s_type::filename>(
        "filename", "Sound file name", s_access::rw, [](T& s) { return s.filename; },
        [](T& s, const std::string& file) {
            if (!file.empty()) s_sound_load(&s, file);
            else if (s.play_count > 0) print_warning(10, "attempted to load sound while playing");
            else s_sound_unload(&s);
            return true;
        });
}

} // namespace

void s_sound_register_class()
{
    s_class_def<s_sound> def("s_sound", "Sound class", s_object_get_class());
    g_sound_class = define_filename(def).register_class();
}

void s_sound3d_register_class()
{
    // The filename property is inherited from s_sound.
    g_sound3d_class = s_class_def<s_sound3d>("s_sound3d", "3D sound class", g_sound_class).register_class();
}

void s_sound_buffer_register_class()
{
    // Buffers come only from s_sound_load and duplication, not from scripts.
    g_buffer_class = s_class_def<s_sound_buffer>("s_sound_buffer", "sound buffer", s_object_get_class())
                         .not_script_creatable()
                         .register_class();
}
