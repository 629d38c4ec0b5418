// Animation nodes: objects mapping a time in seconds to one number.
//
// s_anim is the abstract node; s_anim_curve is a Hermite keyframe curve given
// by scripts, s_anim_interp a straight ramp from 0 to a goal, and
// s_anim_alias one channel of a curve file, owned by the s_alias_container
// that loaded the file. Evaluation is a pure function of the node's settings
// and the time (the "current" argument is ignored), so one node can drive any
// number of channels at once. Looping nodes wrap times past their end, measured
// from time 0; a node whose end is at or before 0 never wraps.
//
// An alias keeps its file's channel list alive through a shared pointer, so a
// container that loads another file never leaves an alias pointing at freed
// memory: aliases still referenced when their container reloads are detached
// (value 0, length 0) and re-attached when the new file has their channel.
#pragma once

#include "anim/anim_curve_file.h"
#include "objsys/s_container.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

#include <tcl.h>

class s_anim : public s_object {
public:
    // Time of the end of the animation.
    virtual float get_length() { return 0; }
    // The value at time; current (the caller's last value) is ignored by every kind.
    virtual float get_value(float current, float time) { return 0; }
    virtual void set_loop(bool on) { loop = on; }

    bool loop = false;
};

class s_anim_curve : public s_anim {
public:
    float get_length() override;
    float get_value(float current, float time) override;

    // time, value, in_deriv, out_deriv (slopes in value per second); ascending times.
    std::vector<std::array<float, 4>> keyframes;
};

class s_anim_interp : public s_anim {
public:
    float get_length() override { return length; }
    float get_value(float current, float time) override;

    float goal = 0;
    float length = 0;
};

class s_anim_alias : public s_anim {
public:
    float get_length() override { return length; }
    float get_value(float current, float time) override;

    std::shared_ptr<anim_channel_list> list;  // keeps curve alive
    anim_curve* curve = nullptr;
    float length = 0;
};

class s_alias_container : public s_container {
public:
    std::string filename;                       // set only after a successful load
    std::shared_ptr<anim_channel_list> channels;
};

float s_anim_get_length(s_anim* anim);
// The value at time (current is passed on and ignored).
float s_anim_get_value(s_anim* anim, float current, float time);
void s_anim_set_loop(s_anim* anim, bool on);
bool s_anim_get_loop(const s_anim* anim);
void s_anim_curve_clear_keyframes(s_anim_curve* curve);
void s_anim_interp_set_goal(s_anim_interp* anim, float goal);
void s_anim_interp_set_length(s_anim_interp* anim, float length);
// Attaches a channel of list (null channel: detached) and captures its length.
void s_anim_alias_set_channel(s_anim_alias* anim, std::shared_ptr<anim_channel_list> list, anim_channel* channel);
// Loads a curve file; the same path as last loaded succeeds at once. On failure
// nothing changes and the reason has been printed as a warning.
bool s_alias_container_load(s_alias_container* container, const std::string& path);

// Registers zib_load_model and zib_unload_model.
void register_model_callbacks(Tcl_Interp* interp);

s_class* s_anim_get_class();
s_class* s_anim_curve_get_class();
s_class* s_anim_interp_get_class();
s_class* s_anim_alias_get_class();
s_class* s_alias_container_get_class();
void s_anim_register_class();
void s_anim_curve_register_class();
void s_anim_interp_register_class();
void s_anim_alias_register_class();
void s_alias_container_register_class();
