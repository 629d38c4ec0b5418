// Sound actions (sound contexts) and their instances.
//
// An s_action_sound holds alternative sounds, a loop count and a volume; each
// start picks one of its sounds at random (never the same one twice in a row
// when it has two or more) and creates an s_action_sound_inst, which plays it
// on a buffer of the sound and ends itself through an end-action event on the
// real-time clock once the sound has played loop count + 1 times (-1: until
// someone ends it). s_action_sound3d does the same with s_sound3d sounds and a
// 3D settings record; its instances (s_action_sound3d_inst) can be moved while
// they play, and their loudness follows the listener.
//
// The instance and its end event hold each other; the event's hold does not
// keep the instance from being deleted (so flushing a context stops sounds
// held only by their events), and ending the instance disables the event and
// gives back the instance's hold on it. Volumes are 0..128 and scaled by the
// master sound_volume whenever they reach a buffer.
#pragma once

#include "anim/s_action.h"
#include "audio/s_sound.h"

#include <vector>

class s_event_end_action;

class s_action_sound : public s_action {
public:
    void on_destroy() override;
    s_action_inst* create_instance(const std::string& name) override;

    std::vector<s_ref<s_sound>> sounds;
    int loop_count = 0;
    int volume = 128;
    int last_index = -1;
};

class s_action_sound_inst : public s_action_inst {
public:
    bool can_delete() override;
    void on_destroy() override;
    void begin_hook() override;
    void end_hook() override;

    s_ref<s_sound> sound;
    int volume = 128;
    int loop_count = 0;
    s_sound_buffer* buffer = nullptr;           // reference held
    s_event_end_action* end_event = nullptr;    // reference held
};

class s_action_sound3d : public s_action {
public:
    void on_destroy() override;
    s_action_inst* create_instance(const std::string& name) override;

    std::vector<s_ref<s_sound3d>> sounds;
    int loop_count = 0;
    int volume = 128;
    sound3d_settings settings = s_sound3d_buffer_get_default_settings();
    int last_index = -1;
};

class s_action_sound3d_inst : public s_action_sound_inst {
public:
    void begin_hook() override;

    sound3d_settings settings;
};

// The volume a buffer gets for an instance volume: scaled by the master sound_volume (0..128).
int sound_master_scaled_volume(int volume);
// The index a start picks among count sounds for a random r in [0, 1), never last again when count > 1.
int sound_pick_index(double r, int count, int last);

// Replaces the sounds (each must be an s_sound); false with the error message set, leaving them unchanged.
bool s_action_sound_set_sounds(s_action_sound* action, const std::vector<s_object*>& sounds);
std::vector<s_object*> s_action_sound_get_sounds(const s_action_sound* action);
// False (message set) outside 0..128.
bool s_action_sound_set_volume(s_action_sound* action, int volume);
int s_action_sound_get_volume(const s_action_sound* action);
// Negative values store -1 (for ever).
void s_action_sound_set_loop_count(s_action_sound* action, int loops);
int s_action_sound_get_loop_count(const s_action_sound* action);

// As for s_action_sound, each sound an s_sound3d.
bool s_action_sound3d_set_sounds(s_action_sound3d* action, const std::vector<s_object*>& sounds);
std::vector<s_object*> s_action_sound3d_get_sounds(const s_action_sound3d* action);
bool s_action_sound3d_set_volume(s_action_sound3d* action, int volume);
int s_action_sound3d_get_volume(const s_action_sound3d* action);
void s_action_sound3d_set_loop_count(s_action_sound3d* action, int loops);
int s_action_sound3d_get_loop_count(const s_action_sound3d* action);
void s_action_sound3d_set_position(s_action_sound3d* action, point position);
void s_action_sound3d_set_all_settings(s_action_sound3d* action, const sound3d_settings& settings);
sound3d_settings s_action_sound3d_get_all_settings(const s_action_sound3d* action);

void s_action_sound_inst_set_sound(s_action_sound_inst* inst, s_sound* sound);
s_sound* s_action_sound_inst_get_sound(const s_action_sound_inst* inst);
// Stores the volume and, while running, applies it (master-scaled) to the buffer; false (message set) outside 0..128.
bool s_action_sound_inst_set_volume(s_action_sound_inst* inst, int volume);
int s_action_sound_inst_get_volume(const s_action_sound_inst* inst);
void s_action_sound_inst_set_loop_count(s_action_sound_inst* inst, int loops);
int s_action_sound_inst_get_loop_count(const s_action_sound_inst* inst);
// Moves the sound (and its playing buffer).
void s_action_sound3d_inst_set_position(s_action_sound3d_inst* inst, point position);
point s_action_sound3d_inst_get_position(const s_action_sound3d_inst* inst);
void s_action_sound3d_inst_set_velocity(s_action_sound3d_inst* inst, vector velocity);
vector s_action_sound3d_inst_get_velocity(const s_action_sound3d_inst* inst);
void s_action_sound3d_inst_set_all_settings(s_action_sound3d_inst* inst, const sound3d_settings& settings);
sound3d_settings s_action_sound3d_inst_get_all_settings(const s_action_sound3d_inst* inst);

s_class* s_action_sound_get_class();
s_class* s_action_sound_inst_get_class();
s_class* s_action_sound3d_get_class();
s_class* s_action_sound3d_inst_get_class();
void s_action_sound_register_class();
void s_action_sound_inst_register_class();
void s_action_sound3d_register_class();
void s_action_sound3d_inst_register_class();
