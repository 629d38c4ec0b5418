/*
 * Implements plain and 3D sound actions and their instances. An action holds a list of candidate
 * sounds, a volume and a loop count. Each start picks one sound at random, avoiding an immediate
 * repeat when there are two or more, and copies these values into a new instance. The instance's
 * begin_hook borrows a playback buffer from its sound, sets the master-scaled volume and plays it.
 * For finite loop counts it also enqueues an end event timed to the duration times (loop_count +
 * 1). end_hook and on_destroy hand the buffer back and release the event. The setters validate
 * script input, and the register functions expose the fields as script properties.
 */
#include "audio/s_action_sound.h"

#include "anim/s_event.h"
#include "audio/audio_device.h"
#include "config/game_config.h"
#include "objsys/s_script.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Class handles filled by the register functions; each stays null until its function runs.
s_class* g_action_class = nullptr;
s_class* g_inst_class = nullptr;
s_class* g_action3d_class = nullptr;
s_class* g_inst3d_class = nullptr;

const int k_min_volume = 0;
const int k_max_volume = 128;

// Shared range check for every volume setter. For example, 129 fails with a script error, and
// callers then leave the stored volume unchanged.
bool check_volume(int volume)
{
    if (volume < k_min_volume || volume > k_max_volume) {
        s_script_set_error_msg("volume must be between %d and %d inclusive", k_min_volume, k_max_volume);
        return false;
    }
    return true;
}

// Builds the list in a temporary and assigns only when every entry passes, so one bad entry leaves
// the old list untouched. An empty input is accepted and clears the list.
template <class S>
bool set_sound_list(std::vector<s_ref<S>>& out, const std::vector<s_object*>& in, s_class* cls, const char* what)
{
    std::vector<s_ref<S>> list;
    for (s_object* obj : in) {
        if (!obj) {
            s_script_set_error_msg("no sounds in list may be null");
            return false;
        }
        auto* sound = dynamic_cast<S*>(obj);
        // Each object must pass both the C++ cast and the script class check.
        if (!sound || !s_object_is_a(obj, cls)) {
            s_script_set_error_msg("%s is not an %s", s_object_get_name(obj), what);
            return false;
        }
        list.emplace_back(sound);
    }
    out = std::move(list);
    return true;
}

// Returns raw pointers and takes no references on them.
template <class S>
std::vector<s_object*> sound_list(const std::vector<s_ref<S>>& in)
{
    std::vector<s_object*> out;
    for (const auto& s : in) out.push_back(s.get());
    return out;
}

// The sound a start plays, or null when the action cannot play now.
template <class S>
S* choose_sound(const std::vector<s_ref<S>>& sounds, int& last_index)
{
    if (!getparam_sound_enabled() || !is_audio_open() || sounds.empty()) return nullptr;
    // Dividing by RAND_MAX + 1.0 keeps r in [0, 1), so r * count never reaches count.
    const double r = std::rand() / (RAND_MAX + 1.0);
    // last_index is updated even when the pick turns out not to be loaded, so the next start
    // avoids it as well.
    last_index = sound_pick_index(r, static_cast<int>(sounds.size()), last_index);
    S* sound = sounds[last_index].get();
    // An unloaded pick yields null; no other sound is tried.
    return s_sound_is_loaded(sound) ? sound : nullptr;
}

// Volume and loop count are stored alike in both kinds of sound action.
template <class A>
bool store_volume(A& action, int volume)
{
    if (!check_volume(volume)) return false;
    action.volume = volume;
    return true;
}

template <class A>
void store_loop_count(A& action, int loops)
{
    // Any negative count becomes -1 (infinite), e.g. -3 becomes -1.
    action.loop_count = std::max(-1, loops);
}

// A new instance of class I playing the chosen sound, or null when the action cannot play now.
template <class I, class A>
I* new_instance(A& action, const std::string& name, s_class* cls)
{
    // This may move action.last_index even when no instance results.
    auto* sound = choose_sound(action.sounds, action.last_index);
    if (!sound) return nullptr;
    auto* inst = s_script_objnew_as<I>(&action, name.c_str(), cls);
    if (!inst) return nullptr;
    // The instance copies volume and loop count, so later changes to the action do not reach a
    // running instance.
    inst->sound = s_ref<s_sound>(sound);
    inst->volume = action.volume;
    inst->loop_count = action.loop_count;
    return inst;
}

void take_buffer(s_action_sound_inst* inst)
{
    // Nothing is taken when a buffer is already held or there is no sound. The extra reference
    // keeps the buffer alive while this instance uses it.
    if (inst->buffer || !inst->sound) return;
    inst->buffer = s_sound_get_buffer(inst->sound.get());
    s_object_incr_ref_count(inst->buffer);
}

void give_back_buffer(s_action_sound_inst* inst)
{
    if (!inst->buffer) return;
    // The field is cleared before the buffer is stopped and released, so nothing reached during
    // the release sees a buffer that is being given back.
    s_sound_buffer* b = inst->buffer;
    inst->buffer = nullptr;
    s_sound_buffer_stop(b);
    s_object_decr_ref_count(b);
    // Without a sound, the buffer is only released by dropping the reference.
    if (inst->sound) s_sound_release_buffer(inst->sound.get(), b);
}

// Lets go of the end event; disables it first while it still refers to inst.
void drop_end_event(s_action_sound_inst* inst)
{
    s_event_end_action* ev = inst->end_event;
    if (!ev) return;
    inst->end_event = nullptr;
    // The event may have been pointed at another instance, so it is disabled only while it still
    // targets this one.
    if (s_event_end_action_get_action_inst(ev) == inst) s_event_disable(ev);
    s_object_decr_ref_count(ev);
    // The event is deleted only when nothing else still holds it.
    if (s_object_can_delete(ev)) s_script_objdel(ev);
}

} // namespace

// Scales by master/128, capped at 1, and truncates. Volume 100 with master 64 gives 50; a master
// above 128 leaves 100; a negative master mutes.
int sound_master_scaled_volume(int volume)
{
    const int master = getparam_sound_volume();
    if (master < 0) return 0;
    return static_cast<int>(volume * std::min(1.0, master / 128.0));
}

// Maps r to a slot, then steps past a repeat. With count 3 and r 0.5 the pick is 1; if last was 1
// it becomes 2, and a repeated 2 wraps to 0. With one sound the repeat is kept.
int sound_pick_index(double r, int count, int last)
{
    int i = std::clamp(static_cast<int>(r * count), 0, count - 1);
    if (count >= 2 && i == last) i = (i + 1) % count;
    return i;
}

// ---- s_action_sound ----

void s_action_sound::on_destroy()
{
    // Drops the references to the candidate sounds before the base teardown.
    sounds.clear();
    s_action::on_destroy();
}

s_action_inst* s_action_sound::create_instance(const std::string& name)
{
    return new_instance<s_action_sound_inst>(*this, name, g_inst_class);
}

void s_action_sound3d::on_destroy()
{
    sounds.clear();
    s_action::on_destroy();
}

s_action_inst* s_action_sound3d::create_instance(const std::string& name)
{
    auto* inst = new_instance<s_action_sound3d_inst>(*this, name, g_inst3d_class);
    // 3D instances also copy the action's 3D settings at creation.
    if (inst) inst->settings = settings;
    return inst;
}

// ---- instances ----

bool s_action_sound_inst::can_delete()
{
    // The pending end event's hold does not count.
    const int event_hold = end_event && s_event_end_action_get_action_inst(end_event) == this ? 1 : 0;
    // For example, an instance whose only reference is its own pending end event counts as
    // deletable.
    return ref_count() - event_hold == 0;
}

void s_action_sound_inst::on_destroy()
{
    // Finish first, then disable and release the event while it still points here, then return the
    // buffer, and drop the sound last.
    s_action_inst_finish(this);
    drop_end_event(this);
    give_back_buffer(this);
    sound.reset();
    s_action_inst::on_destroy();
}

void s_action_sound_inst::begin_hook()
{
    // An instance without a sound starts with no event, no buffer and no play count.
    if (!sound) return;
    const int play_volume = sound_master_scaled_volume(volume);
    // Infinite loops get no end event. With loop_count 2 and a duration of 1.5, the event is due
    // 4.5 after the start.
    if (loop_count != -1) {
        auto* ev = s_script_objnew_as<s_event_end_action>(nullptr, nullptr, s_event_end_action_get_class());
        if (ev) {
            // This is the instance's own hold on the event, released in drop_end_event; the event
            // points back here, which is why can_delete discounts it.
            s_object_incr_ref_count(ev);
            end_event = ev;
            s_event_end_action_set_action_inst(ev, this);
            s_event_set_clock(ev, 0);
            s_event_set_time_relative(ev, s_sound_get_duration(sound.get()) * (loop_count + 1));
            s_event_enqueue(ev);
        }
    }
    // For the 3D subclass this does nothing, because its begin_hook has already taken a fresh
    // buffer.
    take_buffer(this);
    if (buffer) {
        s_sound_buffer_set_volume(buffer, play_volume);
        // Any count other than 0, including -1, plays looping; for finite counts the end event
        // bounds the playback.
        s_sound_buffer_play(buffer, loop_count != 0);
    }
    // The play count rises even when no buffer was available; end_hook lowers it only while sound
    // is still set.
    s_sound_incr_play_count(sound.get());
}

void s_action_sound_inst::end_hook()
{
    // The buffer is stopped and returned first, then the play count from begin_hook is balanced,
    // then the event is released.
    give_back_buffer(this);
    if (sound) {
        s_sound_decr_play_count(sound.get());
        sound.reset();
    }
    drop_end_event(this);
}

void s_action_sound3d_inst::begin_hook()
{
    // A fresh buffer each time, carrying this instance's settings.
    give_back_buffer(this);
    take_buffer(this);
    // Settings are applied only when the buffer is a 3D one; otherwise they are kept on the
    // instance unused.
    if (auto* b3 = dynamic_cast<s_sound3d_buffer*>(buffer)) s_sound3d_buffer_set_all_settings(b3, settings);
    s_action_sound_inst::begin_hook();
}

// ---- functions ----

bool s_action_sound_set_sounds(s_action_sound* action, const std::vector<s_object*>& sounds)
{
    // Only objects of the s_sound script class are accepted.
    return set_sound_list(action->sounds, sounds, s_sound_get_class(), "s_sound");
}
std::vector<s_object*> s_action_sound_get_sounds(const s_action_sound* action) { return sound_list(action->sounds); }
bool s_action_sound_set_volume(s_action_sound* action, int volume) { return store_volume(*action, volume); }
int s_action_sound_get_volume(const s_action_sound* action) { return action->volume; }
void s_action_sound_set_loop_count(s_action_sound* action, int loops) { store_loop_count(*action, loops); }
int s_action_sound_get_loop_count(const s_action_sound* action) { return action->loop_count; }

bool s_action_sound3d_set_sounds(s_action_sound3d* action, const std::vector<s_object*>& sounds)
{
    // Only objects of the s_sound3d script class are accepted.
    return set_sound_list(action->sounds, sounds, s_sound3d_get_class(), "s_sound3d");
}
std::vector<s_object*> s_action_sound3d_get_sounds(const s_action_sound3d* action) { return sound_list(action->sounds); }
bool s_action_sound3d_set_volume(s_action_sound3d* action, int volume) { return store_volume(*action, volume); }
int s_action_sound3d_get_volume(const s_action_sound3d* action) { return action->volume; }
void s_action_sound3d_set_loop_count(s_action_sound3d* action, int loops) { store_loop_count(*action, loops); }
int s_action_sound3d_get_loop_count(const s_action_sound3d* action) { return action->loop_count; }
// Changes only the action's stored settings; running instances keep their own copy.
void s_action_sound3d_set_position(s_action_sound3d* action, point position) { action->settings.position = position; }
void s_action_sound3d_set_all_settings(s_action_sound3d* action, const sound3d_settings& settings)
{
    action->settings = settings;
}
sound3d_settings s_action_sound3d_get_all_settings(const s_action_sound3d* action) { return action->settings; }

void s_action_sound_inst_set_sound(s_action_sound_inst* inst, s_sound* sound) { inst->sound = s_ref<s_sound>(sound); }
s_sound* s_action_sound_inst_get_sound(const s_action_sound_inst* inst) { return inst->sound.get(); }

bool s_action_sound_inst_set_volume(s_action_sound_inst* inst, int volume)
{
    // The range check runs first, so an invalid value changes neither the field nor the buffer.
    if (!check_volume(volume)) return false;
    inst->volume = volume;
    // Per-frame volume changes obey the master volume like the start does.
    if (inst->running && inst->buffer) s_sound_buffer_set_volume(inst->buffer, sound_master_scaled_volume(volume));
    return true;
}
int s_action_sound_inst_get_volume(const s_action_sound_inst* inst) { return inst->volume; }
void s_action_sound_inst_set_loop_count(s_action_sound_inst* inst, int loops) { store_loop_count(*inst, loops); }
int s_action_sound_inst_get_loop_count(const s_action_sound_inst* inst) { return inst->loop_count; }

void s_action_sound3d_inst_set_position(s_action_sound3d_inst* inst, point position)
{
    inst->settings.position = position;
    // Also moves a live 3D buffer; without one, the position takes effect at the next begin_hook.
    if (auto* b3 = dynamic_cast<s_sound3d_buffer*>(inst->buffer)) s_sound3d_buffer_set_position(b3, position);
}
point s_action_sound3d_inst_get_position(const s_action_sound3d_inst* inst) { return inst->settings.position; }
void s_action_sound3d_inst_set_velocity(s_action_sound3d_inst* inst, vector velocity)
{
    inst->settings.velocity = velocity;
    // Updated like the position: stored, then applied to a live 3D buffer if there is one.
    if (auto* b3 = dynamic_cast<s_sound3d_buffer*>(inst->buffer)) s_sound3d_buffer_set_velocity(b3, velocity);
}
vector s_action_sound3d_inst_get_velocity(const s_action_sound3d_inst* inst) { return inst->settings.velocity; }
void s_action_sound3d_inst_set_all_settings(s_action_sound3d_inst* inst, const sound3d_settings& settings)
{
    inst->settings = settings;
    // Replaces all of the settings and pushes them to a live 3D buffer if there is one.
    if (auto* b3 = dynamic_cast<s_sound3d_buffer*>(inst->buffer)) s_sound3d_buffer_set_all_settings(b3, settings);
}
sound3d_settings s_action_sound3d_inst_get_all_settings(const s_action_sound3d_inst* inst) { return inst->settings; }

// ---- classes ----

s_class* s_action_sound_get_class() { return g_action_class; }
s_class* s_action_sound_inst_get_class() { return g_inst_class; }
s_class* s_action_sound3d_get_class() { return g_action3d_class; }
s_class* s_action_sound3d_inst_get_class() { return g_inst3d_class; }

namespace {

const char* const k_sounds_desc = "List of sounds that could be played as a result of this action";
const char* const k_loops_desc = "Number of times to play sound (-1 for infinite)";
const char* const k_volume_desc = "volume at which to play sounds (0-128)";

// The sounds, loop_count and volume properties both sound actions have.
template <class A>
s_class_def<A>& define_choice(s_class_def<A>& def, bool (*set_sounds)(A*, const std::vector<s_object*>&),
                              std::vector<s_object*> (*get_sounds)(const A*))
{
    // Wraps the given setter and getter, so the sounds property uses the same validation as the C
    // function.
    return def
        .template property<s_type::object_list>(
            "sounds", k_sounds_desc, s_access::rw, [get_sounds](A& a) { return get_sounds(&a); },
            [set_sounds](A& a, const std::vector<s_object*>& v) { return set_sounds(&a, v); })
        .template property<s_type::integer>(
            "loop_count", k_loops_desc, s_access::rw, [](A& a) { return a.loop_count; },
            [](A& a, const int& v) { return store_loop_count(a, v), true; })
        .template property<s_type::integer>(
            "volume", k_volume_desc, s_access::rw, [](A& a) { return a.volume; },
            [](A& a, const int& v) { return store_volume(a, v); });
}

// Spreads a point or vector into the three-float list that scalar_list properties exchange.
std::vector<float> vec3(point p) { return {p.x, p.y, p.z}; }
std::vector<float> vec3(vector v) { return {v.x, v.y, v.z}; }

} // namespace

void s_action_sound_register_class()
{
    s_class_def<s_action_sound> def("s_action_sound", "Action for playing a sound", s_action_get_class());
    g_action_class = define_choice(def, s_action_sound_set_sounds, s_action_sound_get_sounds).register_class();
}

void s_action_sound_inst_register_class()
{
    g_inst_class =
        s_class_def<s_action_sound_inst>("s_action_sound_inst", "instance of play_sound action",
                                         s_action_inst_get_class())
            .property<s_type::object>("sound", "sound that will be played as a result of this action", s_access::r,
                                      [](s_action_sound_inst& i) -> s_object* { return i.sound.get(); }, nullptr)
            .property<s_type::integer>("loop_count", k_loops_desc, s_access::r,
                                       [](s_action_sound_inst& i) { return i.loop_count; }, nullptr)
            .property<s_type::integer>(
                "volume", k_volume_desc, s_access::rw, [](s_action_sound_inst& i) { return i.volume; },
                [](s_action_sound_inst& i, const int& v) { return s_action_sound_inst_set_volume(&i, v); })
            .not_script_creatable()
            .register_class();
}

void s_action_sound3d_register_class()
{
    using A = s_action_sound3d;
    s_class_def<A> def("s_action_sound3d", "Action for playing a 3D sound", s_action_get_class());
    // The position, velocity and cone_dir setters read v[0] to v[2], and each of these properties
    // is declared with the trailing 3.
    g_action3d_class =
        define_choice(def, s_action_sound3d_set_sounds, s_action_sound3d_get_sounds)
            .property<s_type::scalar_list>(
                "position", "Position of sound", s_access::rw, [](A& a) { return vec3(a.settings.position); },
                [](A& a, const std::vector<float>& v) { return a.settings.position = {v[0], v[1], v[2]}, true; }, 3)
            .property<s_type::scalar_list>(
                "velocity", "Velocity of sound", s_access::rw, [](A& a) { return vec3(a.settings.velocity); },
                [](A& a, const std::vector<float>& v) { return a.settings.velocity = {v[0], v[1], v[2]}, true; }, 3)
            .property<s_type::scalar>(
                "in_cone_angle", "Interior cone angle of sound", s_access::rw,
                [](A& a) { return a.settings.in_cone_angle; },
                [](A& a, const float& v) { return a.settings.in_cone_angle = v, true; })
            .property<s_type::scalar>(
                "out_cone_angle", "Exterior cone angle of sound", s_access::rw,
                [](A& a) { return a.settings.out_cone_angle; },
                [](A& a, const float& v) { return a.settings.out_cone_angle = v, true; })
            .property<s_type::scalar_list>(
                "cone_dir", "Direction of sound cone", s_access::rw, [](A& a) { return vec3(a.settings.cone_dir); },
                [](A& a, const std::vector<float>& v) { return a.settings.cone_dir = {v[0], v[1], v[2]}, true; }, 3)
            .property<s_type::scalar>(
                "min_distance", "Distance at which sound volume stops increasing", s_access::rw,
                [](A& a) { return a.settings.min_distance; },
                [](A& a, const float& v) { return a.settings.min_distance = v, true; })
            .property<s_type::scalar>(
                "max_distance", "Distance at which sound is muted", s_access::rw,
                [](A& a) { return a.settings.max_distance; },
                [](A& a, const float& v) { return a.settings.max_distance = v, true; })
            .property<s_type::boolean>(
                "is_relative_to_head",
                "If true then position, velocity, and orientation will be relative to the listener", s_access::rw,
                [](A& a) { return a.settings.relative_to_head; },
                [](A& a, const bool& v) { return a.settings.relative_to_head = v, true; })
            .register_class();
}

void s_action_sound3d_inst_register_class()
{
    using I = s_action_sound3d_inst;
    // The parent is read from g_inst_class at call time, so the plain instance class has to be
    // registered before this one.
    g_inst3d_class =
        s_class_def<I>("s_action_sound3d_inst", "instance of play_sound3d action", g_inst_class)
            .property<s_type::scalar_list>(
                "position", "Position of sound", s_access::rw, [](I& i) { return vec3(i.settings.position); },
                [](I& i, const std::vector<float>& v) {
                    // This goes through the setter, so a running 3D buffer moves too, unlike the
                    // action's position, which is only stored.
                    s_action_sound3d_inst_set_position(&i, {v[0], v[1], v[2]});
                    return true;
                },
                3)
            .property<s_type::scalar_list>(
                "velocity", "Velocity of sound", s_access::rw, [](I& i) { return vec3(i.settings.velocity); },
                [](I& i, const std::vector<float>& v) {
                    // Like position: the setter also updates a live 3D buffer.
                    s_action_sound3d_inst_set_velocity(&i, {v[0], v[1], v[2]});
                    return true;
                },
                3)
            .not_script_creatable()
            .register_class();
}
