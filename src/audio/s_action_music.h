// Music actions (music contexts) and their instances.
//
// An s_action_music holds one s_music and a loop count (handed to the mixer
// unchanged; -1 for ever). Starting it makes an s_action_music_inst that
// becomes the one current music: if the current one plays the same piece, it
// hands over without a break (the old instance is marked transferred and
// ended, the music keeps going); otherwise the old one ends, which stops its
// music, and the new piece starts. The current instance is held by this
// module until it ends. update_status, run every frame, follows the options
// (music switched off, music volume) and the mixer (music that stopped).
#pragma once

#include "anim/s_action.h"
#include "audio/s_music.h"

class s_action_music : public s_action {
public:
    void on_destroy() override;
    s_action_inst* create_instance(const std::string& name) override;

    s_ref<s_music> music;
    int loop_count = 0;
};

class s_action_music_inst : public s_action_inst {
public:
    void on_destroy() override;
    void begin_hook() override;
    void end_hook() override;

    s_ref<s_music> music;
    int loop_count = 0;
    bool transferred = false;
};

void s_action_music_set_music(s_action_music* action, s_music* music);
s_music* s_action_music_get_music(const s_action_music* action);
// Negative values store -1.
void s_action_music_set_loop_count(s_action_music* action, int loops);
int s_action_music_get_loop_count(const s_action_music* action);
void s_action_music_inst_set_music(s_action_music_inst* inst, s_music* music);
s_music* s_action_music_inst_get_music(const s_action_music_inst* inst);
void s_action_music_inst_set_loop_count(s_action_music_inst* inst, int loops);
int s_action_music_inst_get_loop_count(const s_action_music_inst* inst);
// The current music instance, or null.
s_action_music_inst* s_action_music_inst_get_current_music();
// Marks the instance as handing its music over to a successor (its end then leaves the music playing).
void s_action_music_inst_notify_transfer(s_action_music_inst* inst);
// Per-frame upkeep: music switched off ends the current instance; the music volume is clamped to
// 0..128, stored back and applied; music the mixer finished restarts (-1) or ends its instance.
void s_action_music_inst_update_status();

s_class* s_action_music_get_class();
s_class* s_action_music_inst_get_class();
void s_action_music_register_class();
void s_action_music_inst_register_class();
