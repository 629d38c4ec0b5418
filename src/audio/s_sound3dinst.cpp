/*
 * Runs a scene node that emits its object's 3D sound action: its update starts an instance, waits
 * a random delay after each play ends and starts another, and each world-matrix change moves the
 * running instance to the node's position plus a random offset. The node holds one reference on
 * the playing instance; disabling, muting, turning sound off in the settings or destroying the
 * node ends or deletes it through release_playing.
 */
#include "audio/s_sound3dinst.h"

#include "anim/s_event.h"
#include "audio/audio_device.h"
#include "audio/s_action_sound.h"
#include "config/game_config.h"
#include "math/alglib.h"

namespace {

s_class* g_class = nullptr;

double now() { return s_event_get_current_time(0); }

double random_delay(const s_sound3dinst* e)
{
    const s_object3d* obj = e->object3d.get();
    if (!obj) return 0;
    // Centred on sound_delay and spread by sound_delay_variance each way; for frand in 0..1, delay
    // 2 and variance 0.5 give 1.5..2.5 s.
    return obj->sound_delay + (frand() - 0.5) * 2 * obj->sound_delay_variance;
}

void release_playing(s_sound3dinst* e)
{
    s_action_sound3d_inst* inst = e->playing;
    if (!inst) return;
    e->playing = nullptr;
    s_object_decr_ref_count(inst);
    // Ends a running instance and deletes it when nobody else holds it; an over one is only deleted.
    if (s_action_inst_is_running(inst)) s_action_inst_end(inst);
    else if (s_object_can_delete(inst)) s_script_objdel(inst);
}

point world_position(s_sound3dinst* e)
{
    const matrix& m = s_sgnode_get_world_matrix(e);
    return {static_cast<float>(m.m[3][0]) + e->offset.x, static_cast<float>(m.m[3][1]) + e->offset.y,
            static_cast<float>(m.m[3][2]) + e->offset.z};
}

void start_sound(s_sound3dinst* e)
{
    const s_object3d* obj = e->object3d.get();
    auto* action = dynamic_cast<s_action_sound3d*>(obj ? obj->sound_action.get() : nullptr);
    if (!action) return;
    const vector v = obj->sound_pos_variance;
    // A fresh offset per start, within ±sound_pos_variance on each axis, kept for the whole play.
    e->offset = {(frand() - 0.5f) * 2 * v.x, (frand() - 0.5f) * 2 * v.y, (frand() - 0.5f) * 2 * v.z};
    s_action_inst* started = nullptr;
    if (!s_action_start(action, &started)) return;
    auto* inst = dynamic_cast<s_action_sound3d_inst*>(started);
    if (!inst) return;
    // The node's own reference keeps the instance until release_playing gives it back.
    s_object_incr_ref_count(inst);
    e->playing = inst;
    s_action_sound3d_inst_set_position(inst, world_position(e));
}

} // namespace

void s_sound3dinst::on_destroy()
{
    release_playing(this);
    s_object3dinst::on_destroy();
}

unsigned s_sound3dinst::provided_hooks() const
{
    return s_object3dinst::provided_hooks() | sgnode_hook_bit(sgnode_hook::update) |
           sgnode_hook_bit(sgnode_hook::update_world_matrix) | sgnode_hook_bit(sgnode_hook::mute);
}

void s_sound3dinst::draw_drawable_hook(const vector& context)
{
    const auto& editor_active = scene_get_hooks().editor_active;
    if (editor_active && editor_active()) s_object3dinst::draw_drawable_hook(context);
}

void s_sound3dinst::update_hook()
{
    if (!is_audio_open() || !enabled || !object3d || muted) return;
    if (!getparam_sound_enabled()) {
        release_playing(this);
        return;
    }
    // First update or a finished play begins a cycle: the old instance is released, then the next
    // start is scheduled after a positive random delay or made at once.
    if (first_start || (playing && s_action_inst_is_over(playing))) {
        first_start = false;
        release_playing(this);
        const s_object3d* obj = object3d.get();
        const double delay = random_delay(this);
        // An object with no delay settings, or a delay that comes out zero or negative, starts at
        // once.
        if ((obj->sound_delay != 0 || obj->sound_delay_variance != 0) && delay > 0) {
            next_start = now() + delay;
            return;
        }
        start_sound(this);
        return;
    }
    // Waiting: nothing plays and the scheduled time has come.
    if (!playing && now() >= next_start) start_sound(this);
}

void s_sound3dinst::update_world_matrix_hook(const matrix&)
{
    // Only a running instance is moved; one that is over keeps its last position until released.
    if (playing && s_action_inst_is_running(playing)) s_action_sound3d_inst_set_position(playing, world_position(this));
}

void s_sound3dinst::mute_hook(bool on)
{
    if (on == muted) return;
    muted = on;
    // Unmuting waits a fresh random delay instead of starting at once.
    if (on) release_playing(this);
    else next_start = now() + random_delay(this);
}

void s_sound3dinst_set_enabled(s_sound3dinst* inst, bool enabled)
{
    if (enabled == inst->enabled) return;
    inst->enabled = enabled;
    // Enabling likewise waits a fresh random delay before the first start.
    if (!enabled) release_playing(inst);
    else inst->next_start = now() + random_delay(inst);
}

s_class* s_sound3dinst_get_class() { return g_class; }

void s_sound3dinst_register_class()
{
    g_class = s_class_def<s_sound3dinst>("s_sound3dinst", "Sound emitter instance", s_object3dinst_get_class())
                  .property<s_type::boolean>(
                      "enabled", "If true then this node will generate sounds", s_access::rw,
                      [](s_sound3dinst& e) { return e.enabled; },
                      [](s_sound3dinst& e, const bool& v) { return s_sound3dinst_set_enabled(&e, v), true; })
                  .register_class();
}
