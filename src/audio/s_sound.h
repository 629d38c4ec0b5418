// Sounds and their playback buffers.
//
// An s_sound (in ":sounds") owns one sample loaded through the mixer and hands
// out playback buffers: its primary buffer while that is free, otherwise a
// duplicate sharing the sample, deleted again when given back. A buffer plays
// the sample on one mixer channel (two in head-to-head play, where every 3D
// sound is heard once per player). An s_sound3d hands out 3D buffers, whose
// volume falls with the distance between their position and the listener's
// and is re-applied ten times a second while they play; with one player the
// sound also leans towards the side of the listener it comes from.
//
// Channel ownership: the mixer hands a finished channel to the next sound at
// once, so a buffer's channel number may go stale. A table kept on the main
// thread records which buffer a channel was last given to; a buffer halts or
// re-volumes a channel only while it owns it, and a buffer whose channel was
// given away counts as stopped.
//
// Buffers hold a reference on their sound and are unnamed objects; sounds
// hold a reference on their primary buffer. Instances that play sounds
// (sound actions) count themselves in the sound's play count, and a sound
// refuses to load another file while that count is positive.
#pragma once

#include "math/alglib.h"
#include "objsys/s_class.h"

#include <string>

struct mixer_chunk;
class s_sound_buffer;
class s_event_callback;

class s_sound : public s_object {
public:
    bool can_delete() override;
    void on_destroy() override;
    // The class of this sound's buffers.
    virtual s_class* buffer_class() const;

    std::string filename;             // the file asked for, empty when none
    int play_count = 0;
    s_sound_buffer* primary = nullptr;  // reference held
    bool primary_in_use = false;
    mixer_chunk* sample = nullptr;      // null when nothing is loaded
};

class s_sound3d : public s_sound {
public:
    s_class* buffer_class() const override;
};

// Where a 3D sound is and how it carries. Only the position and the two
// distances change what is heard; the rest is kept for scripts.
struct sound3d_settings {
    point position{0, 0, 0};
    vector velocity{0, 0, 0};
    float in_cone_angle = 0;
    float out_cone_angle = 0;
    vector cone_dir{0, 0, 0};
    int out_cone_volume = 0;
    float min_distance = 0;
    float max_distance = 0;
    bool relative_to_head = false;
};

// The settings every new 3D sound action starts with (min 1, max 100, full cones).
sound3d_settings s_sound3d_buffer_get_default_settings();

class s_sound_buffer : public s_object {
public:
    void on_destroy() override;

    // Starts the sample on a free channel (two in head-to-head play); a channel already playing is left alone.
    virtual void play(bool loop);
    virtual void set_sound(s_sound* sound);
    // Takes the sound's sample.
    virtual void initialize();
    // A new buffer of the same class playing the same sound, under parent/name (both may be null).
    virtual s_sound_buffer* duplicate(s_container* parent, const char* name);
    virtual void set_volume(int volume);
    virtual int get_volume();
    // Halts the channels this buffer still owns.
    virtual void stop();

    s_ref<s_sound> sound;
    bool second_channel = false;
    mixer_chunk* sample = nullptr;
    int channel[2] = {-1, -1};
    int volume[2] = {128, 128};
};

class s_sound3d_buffer : public s_sound_buffer {
public:
    void on_create() override;
    void on_destroy() override;
    void play(bool loop) override;
    void set_volume(int volume) override;
    void stop() override;

    int requested_volume = 128;
    s_event_callback* update_event = nullptr;  // reference held
    sound3d_settings settings;                // all zero until an instance sets it
};

// ---- sounds ----
// Loads file into the sound (nothing when the device is closed or that file is already loaded).
void s_sound_load(s_sound* sound, const std::string& file);
// Frees the sample and the primary buffer.
void s_sound_unload(s_sound* sound);
bool s_sound_is_loaded(const s_sound* sound);
mixer_chunk* s_sound_get_chunk(const s_sound* sound);
// The sample's length in seconds at the device's obtained format (0 when not loaded).
double s_sound_get_duration(const s_sound* sound);
// A buffer to play on: the primary when free, else a new duplicate; null when not loaded.
s_sound_buffer* s_sound_get_buffer(s_sound* sound);
// Gives a buffer back: the primary becomes free, a duplicate is deleted.
void s_sound_release_buffer(s_sound* sound, s_sound_buffer* buffer);
void s_sound_incr_play_count(s_sound* sound);
void s_sound_decr_play_count(s_sound* sound);

// ---- buffers ----
void s_sound_buffer_play(s_sound_buffer* buffer, bool loop);
void s_sound_buffer_stop(s_sound_buffer* buffer);
void s_sound_buffer_set_volume(s_sound_buffer* buffer, int volume);
// Sets the second channel's volume.
void s_sound_buffer_set_volume_2(s_sound_buffer* buffer, int volume);
int s_sound_buffer_get_volume(s_sound_buffer* buffer);
// True while the buffer still owns its first channel.
bool s_sound_buffer_is_playing(const s_sound_buffer* buffer);
s_sound_buffer* s_sound_buffer_duplicate(s_sound_buffer* buffer, s_container* parent, const char* name);
void s_sound_buffer_set_sound(s_sound_buffer* buffer, s_sound* sound);
void s_sound_buffer_initialize(s_sound_buffer* buffer);
// The buffer that last started a sound on channel c, or null.
s_sound_buffer* s_sound_channel_owner(int channel);

// ---- 3D buffers ----
// The volume heard at distance d: full within min, v·min/d beyond, 0 past max; halved for two players.
int sound3d_attenuate(int volume, float distance, float min_distance, float max_distance, bool two_players);
// Where a sound at `source` sits for a listener at `at` whose right is `right`:
// -1 left .. 1 right, fading to the middle within min_distance.
float sound3d_pan(point at, vector right, point source, float min_distance);
// The left and right channel gains (0..255) for a pan; the far side keeps some sound.
void sound3d_pan_gains(float pan, int* left, int* right);
// Moves the buffer and re-applies its volume.
void s_sound3d_buffer_set_position(s_sound3d_buffer* buffer, point position);
void s_sound3d_buffer_set_velocity(s_sound3d_buffer* buffer, vector velocity);
void s_sound3d_buffer_set_all_settings(s_sound3d_buffer* buffer, const sound3d_settings& settings);
sound3d_settings s_sound3d_buffer_get_all_settings(const s_sound3d_buffer* buffer);

s_class* s_sound_get_class();
s_class* s_sound3d_get_class();
s_class* s_sound_buffer_get_class();
s_class* s_sound3d_buffer_get_class();
void s_sound_register_class();
void s_sound3d_register_class();
void s_sound_buffer_register_class();
void s_sound3d_buffer_register_class();
