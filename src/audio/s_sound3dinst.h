// Sound emitters: course objects that play positional sounds now and then.
//
// Instances of an s_object3d whose sound_emitter is true are s_sound3dinst
// nodes. Each update (real time) an enabled, unmuted emitter whose last sound
// is over waits sound_delay ± sound_delay_variance seconds, then starts the
// template's sound_action (an s_action_sound3d) at its world position plus a
// random offset within sound_pos_variance, and keeps the playing instance
// (with a reference) moving along with the node. Disabling, muting (the pause
// screen) or switching sound off ends the playing sound. The node draws its
// geometry only in the course editor.
#pragma once

#include "scene/s_object3dinst.h"

class s_action_sound3d_inst;

class s_sound3dinst : public s_object3dinst {
public:
    void on_destroy() override;
    unsigned provided_hooks() const override;
    void draw_drawable_hook(const vector& context) override;
    void update_hook() override;
    void update_world_matrix_hook(const matrix& world) override;
    void mute_hook(bool on) override;

    s_action_sound3d_inst* playing = nullptr;  // reference held
    vector offset{0, 0, 0};
    bool enabled = true;
    bool muted = false;
    double next_start = 0;  // real time
    bool first_start = true;
};

// Enables or disables the emitter (disabling ends its sound; enabling schedules the next).
void s_sound3dinst_set_enabled(s_sound3dinst* inst, bool enabled);

s_class* s_sound3dinst_get_class();
void s_sound3dinst_register_class();
