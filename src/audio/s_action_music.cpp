/*
 * Implements music actions on top of the audio mixer. An action's create_instance copies its music
 * and loop count into a new instance. The instance's begin_hook makes it the single current music,
 * either taking over a piece that is already playing or ending the old instance and starting the
 * mixer. end_hook stops the mixer unless the instance was marked transferred, and drops the
 * module's reference if it was current. s_action_music_inst_update_status, run each frame, ends
 * the current instance when music is disabled, applies the clamped volume, and restarts or ends
 * music the mixer has finished.
 */
#include "audio/s_action_music.h"

#include "audio/audio_device.h"
#include "audio/mixer.h"
#include "config/game_config.h"
#include "objsys/s_script.h"

#include <algorithm>

namespace {

// Class handles set by the two register functions; they stay null until those run.
s_class* g_action_class = nullptr;
s_class* g_inst_class = nullptr;

// Changed through set_current, which takes a reference; end_hook clears it and drops that
// reference when the current instance ends.
s_action_music_inst* g_current = nullptr;  // reference held

// The new instance is incremented before the old one is decremented, so passing the instance that
// is already current cannot drop its count to zero in between.
void set_current(s_action_music_inst* inst)
{
    s_action_music_inst* old = std::exchange(g_current, inst);
    s_object_incr_ref_count(inst);
    s_object_decr_ref_count(old);
}

// The s_music is marked playing only when play_music reports success, so a failed start leaves its
// status unchanged.
void start_mixer_music(s_action_music_inst* inst)
{
    s_music* m = inst->music.get();
    if (get_audio_mixer().play_music(s_music_get_data(m), inst->loop_count)) s_music_set_playing_status(m, true);
}

} // namespace

void s_action_music::on_destroy()
{
    music.reset();
    s_action::on_destroy();
}

s_action_inst* s_action_music::create_instance(const std::string& name)
{
    // No instance is made while music is disabled, the device is closed, or the action has no
    // loaded music data. The instance copies the reference and loop count, so later edits to the
    // action do not reach it.
    if (!getparam_music_enabled() || !is_audio_open() || !music || !s_music_get_data(music.get())) return nullptr;
    auto* inst = s_script_objnew_as<s_action_music_inst>(this, name.c_str(), g_inst_class);
    if (!inst) return nullptr;
    inst->music = music;
    inst->loop_count = loop_count;
    return inst;
}

void s_action_music_inst::on_destroy()
{
    // Music is reset only after the finish, so anything the finish triggers still sees the piece.
    s_action_inst_finish(this);
    music.reset();
    s_action_inst::on_destroy();
}

void s_action_music_inst::begin_hook()
{
    // In these cases the instance starts silently and never becomes current.
    if (!is_audio_open() || !getparam_music_enabled() || !music) return;
    // Same piece means the same s_music object, compared by pointer.
    if (g_current && g_current->music.get() == music.get()) {
        // Same piece: the old instance ends first (clearing "current"), then this one takes over.
        s_action_music_inst_notify_transfer(g_current);
        s_action_inst_end(g_current);
        // The mixer is not restarted here, so the piece carries on from where it was.
        set_current(this);
        return;
    }
    // A different piece: ending the old instance halts and rewinds the mixer before the new piece
    // starts.
    if (g_current) s_action_inst_end(g_current);
    start_mixer_music(this);
    set_current(this);
}

void s_action_music_inst::end_hook()
{
    // A transferred instance leaves the mixer alone because its successor owns the same piece.
    if (!transferred && music) {
        get_audio_mixer().rewind_music();
        get_audio_mixer().halt_music();
        s_music_set_playing_status(music.get(), false);
    }
    // g_current is cleared before its reference is dropped, so nothing reached during that release
    // can see a pointer to an object that is being released.
    if (g_current == this) {
        g_current = nullptr;
        s_object_decr_ref_count(this);
    }
    music.reset();
}

void s_action_music_set_music(s_action_music* action, s_music* music) { action->music = s_ref<s_music>(music); }
s_music* s_action_music_get_music(const s_action_music* action) { return action->music.get(); }
void s_action_music_set_loop_count(s_action_music* action, int loops) { action->loop_count = std::max(-1, loops); }
int s_action_music_get_loop_count(const s_action_music* action) { return action->loop_count; }
void s_action_music_inst_set_music(s_action_music_inst* inst, s_music* music) { inst->music = s_ref<s_music>(music); }
s_music* s_action_music_inst_get_music(const s_action_music_inst* inst) { return inst->music.get(); }
// Same rule as the action: any negative count is stored as -1, e.g. -5 becomes -1.
void s_action_music_inst_set_loop_count(s_action_music_inst* inst, int loops) { inst->loop_count = std::max(-1, loops); }
int s_action_music_inst_get_loop_count(const s_action_music_inst* inst) { return inst->loop_count; }
s_action_music_inst* s_action_music_inst_get_current_music() { return g_current; }
void s_action_music_inst_notify_transfer(s_action_music_inst* inst) { inst->transferred = true; }

void s_action_music_inst_update_status()
{
    // While the device is closed, nothing is checked, so an out-of-range volume option is not
    // corrected either.
    if (!is_audio_open()) return;
    // Ending the instance runs its end_hook, which halts the mixer and clears g_current, so the
    // check below sees no current music.
    if (!getparam_music_enabled() && g_current) s_action_inst_end(g_current);
    // Out-of-range option values are written back clamped before reaching the mixer, e.g. 200
    // becomes 128 and -3 becomes 0.
    const int volume = std::clamp(getparam_music_volume(), 0, 128);
    if (volume != getparam_music_volume()) setparam_music_volume(volume);
    audio_mixer& mixer = get_audio_mixer();
    mixer.music_volume(volume);
    // -1 restarts the finished piece here; any finite count ends the instance.
    if (g_current && !mixer.music_playing()) {
        if (g_current->loop_count == -1) start_mixer_music(g_current);
        else s_action_inst_end(g_current);
    }
}

s_class* s_action_music_get_class() { return g_action_class; }
s_class* s_action_music_inst_get_class() { return g_inst_class; }

namespace {
const char* const k_music_desc = "music that will be played as a result of this action";
const char* const k_loops_desc = "Number of times to play music (-1 for infinite)";
}

void s_action_music_register_class()
{
    g_action_class =
        s_class_def<s_action_music>("s_action_music", "Plays music", s_action_get_class())
            .property<s_type::object>(
                "music", k_music_desc, s_access::rw, [](s_action_music& a) -> s_object* { return a.music.get(); },
                [](s_action_music& a, s_object* const& obj) {
                    // Null clears the music. A non-null object that is not an s_music fails with a
                    // script error and leaves the field unchanged.
                    auto* m = dynamic_cast<s_music*>(obj);
                    if (obj && !m) {
                        s_script_set_error_msg("%s is not an s_music", s_object_get_name(obj));
                        return false;
                    }
                    s_action_music_set_music(&a, m);
                    return true;
                })
            .property<s_type::integer>(
                "loop_count", k_loops_desc, s_access::rw, [](s_action_music& a) { return a.loop_count; },
                [](s_action_music& a, const int& v) { return s_action_music_set_loop_count(&a, v), true; })
            .register_class();
}

void s_action_music_inst_register_class()
{
    // Both fields are read-only, and not_script_creatable stops scripts from making instances;
    // they come only from create_instance.
    g_inst_class =
        s_class_def<s_action_music_inst>("s_action_music_inst", "Instance of play_music action",
                                         s_action_inst_get_class())
            .property<s_type::object>("music", k_music_desc, s_access::r,
                                      [](s_action_music_inst& i) -> s_object* { return i.music.get(); }, nullptr)
            .property<s_type::integer>("loop_count", k_loops_desc, s_access::r,
                                       [](s_action_music_inst& i) { return i.loop_count; }, nullptr)
            .not_script_creatable()
            .register_class();
}
