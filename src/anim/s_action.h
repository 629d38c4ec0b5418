// Actions and their running instances.
//
// An s_action is a reusable recipe (play a sound, play an animation on part of
// the scene graph); starting it creates a fresh s_action_inst as the action's
// own child, named "<action basename>-<counter>", and begins it. An instance
// goes created → running (begin) → over (end), at most once each; ending it
// deletes it unless someone still holds it, in which case the holder releases
// its reference and ends it again (or deletes it) when done. Instances are
// never saved with their action and cannot be moved.
//
// Subclasses supply create_instance on the action and begin_hook/end_hook on
// the instance. An instance subclass whose on_destroy releases what end_hook
// uses calls s_action_inst_finish first, so a running instance that is
// destroyed still ends cleanly.
#pragma once

#include "objsys/s_container.h"

#include <string>

class s_action_inst;

class s_action : public s_container {
public:
    void on_create() override;
    // A new instance under name as a child of this action, or null when the
    // action is not fully configured (start then fails without a message).
    virtual s_action_inst* create_instance(const std::string& name) { return nullptr; }

    int instance_counter = 0;
};

class s_action_inst : public s_object {
public:
    void on_destroy() override;
    bool is_serializable() override { return false; }
    bool is_moveable() override { return false; }

    virtual void begin_hook() {}
    virtual void end_hook() {}

    bool running = false;
    bool is_over = false;
    s_action* action = nullptr;  // referenced while set
};

class s_action_anim : public s_action {
public:
    void on_destroy() override;
    s_action_inst* create_instance(const std::string& name) override;

    s_object* root_anim = nullptr;    // an s_anim or a container of them; referenced
    s_object* root_object = nullptr;  // an s_sgnode; referenced
};

class s_action_anim_inst : public s_action_inst {
public:
    void on_destroy() override;
    void begin_hook() override;
    void end_hook() override;

    s_object* root_anim = nullptr;
    s_object* root_object = nullptr;
};

// Starts the action: a new instance is created and begun. out (optional)
// receives the instance, without a reference of the caller's; the instance may
// already be over. False, with *out null, when the action made no instance.
bool s_action_start(s_action* action, s_action_inst** out);
// Begins a created instance; false when it was begun before.
bool s_action_inst_begin(s_action_inst* inst);
// Ends a running instance and deletes it when nobody holds it; an instance
// never begun is left alone. The instance may be gone afterwards.
void s_action_inst_end(s_action_inst* inst);
// Runs end_hook if the instance is running (for on_destroy overrides).
void s_action_inst_finish(s_action_inst* inst);
bool s_action_inst_is_running(const s_action_inst* inst);
bool s_action_inst_is_over(const s_action_inst* inst);
// Sets the action (references move with it).
void s_action_inst_set_action(s_action_inst* inst, s_action* action);
s_action* s_action_inst_get_action(const s_action_inst* inst);

s_object* s_action_anim_get_root_anim(const s_action_anim* action);
s_object* s_action_anim_get_root_obj(const s_action_anim* action);
// Stores both roots in the instance, referencing them.
void s_action_anim_inst_bind_anim(s_action_anim_inst* inst, s_object* root_anim, s_object* root_object);
s_object* s_action_anim_inst_get_root_anim(const s_action_anim_inst* inst);
s_object* s_action_anim_inst_get_root_obj(const s_action_anim_inst* inst);

s_class* s_action_get_class();
s_class* s_action_inst_get_class();
s_class* s_action_anim_get_class();
s_class* s_action_anim_inst_get_class();
void s_action_register_class();
void s_action_anim_register_class();
void s_action_inst_register_class();
void s_action_anim_inst_register_class();
