/*
 * Keeps the sound and music registry that content scripts fill through the zib_ commands. Loads
 * put s_sound and s_music objects into the game's containers by name, and binds hand lists of them
 * to action contexts. play_music, halt_sound and update_audio then drive those contexts at run
 * time. Contexts the registry creates itself are recorded in g_held_contexts with one extra
 * reference, which the empty-binding paths give back through release_context. Loads need the
 * device open, but binding runs even when it is closed.
 */
#include "audio/audio.h"

#include "anim/s_action.h"
#include "audio/s_action_music.h"
#include "audio/s_action_sound.h"
#include "audio/s_music.h"
#include "audio/s_sound.h"
#include "config/game_state.h"
#include "core/error_util.h"
#include "core/script_command.h"
#include "objsys/s_script.h"


#include <cstdio>
#include <set>
#include <string>

namespace {

// Contexts on which the registry holds its one reference.
std::set<s_object*> g_held_contexts;

void hold_context(s_object* ctx)
{
    // The count is raised only when insert adds a new entry, so the set and the extra references
    // stay one to one.
    if (g_held_contexts.insert(ctx).second) s_object_incr_ref_count(ctx);
}

// Gives the registry's reference back, once: emptying twice, or emptying a
// context a script made itself, must not release what others hold.
void release_context(s_object* ctx)
{
    if (g_held_contexts.erase(ctx)) s_object_decr_ref_count(ctx);
}

// The object of that name in the container, created as cls when missing (and held).
s_object* find_or_create_context(s_container* parent, const std::string& name, s_class* cls)
{
    if (!parent) return nullptr;
    // An existing child is returned whatever its class and is not held; the callers check its
    // class with dynamic_cast.
    if (s_object* found = s_container_lookup_child(parent, name)) return found;
    s_object* ctx = s_script_objnew(parent, name.c_str(), cls);
    // Only objects created here enter g_held_contexts; a failed creation returns null, which the
    // callers' casts then reject with a warning.
    if (ctx) hold_context(ctx);
    return ctx;
}

template <class T>
T* find_named(s_container* parent, const std::string& name)
{
    // A child of another class casts to null just like a missing one; load_into tells the two
    // apart with a second lookup.
    return parent ? dynamic_cast<T*>(s_container_lookup_child(parent, name)) : nullptr;
}

} // namespace

namespace {

// Finds or creates `name` of class T in the container and loads file into it.
template <class T>
bool load_into(s_container* container, const std::string& name, const std::string& file, s_class* cls,
               void (*load)(T*, const std::string&), const char* what)
{
    // Returns false only when the device is closed or the container is missing; a wrong class or a
    // null creation still returns true.
    if (!is_audio_open() || !container) return false;
    auto* obj = find_named<T>(container, name);
    // A name already taken by an object of another class is left untouched: the warning is printed
    // and nothing is loaded.
    if (!obj && s_container_lookup_child(container, name)) {
        print_warning(10, "%s is not an %s", name.c_str(), what);
        return true;
    }
    // A second load under the same name reuses the existing object and loads the new file into it
    // rather than making another.
    if (!obj) obj = s_script_objnew_as<T>(container, name.c_str(), cls);
    if (obj) load(obj, file);
    return true;
}

} // namespace

bool load_sound(const std::string& name, const std::string& file)
{
    return load_into<s_sound>(g_game.sounds, name, file, s_sound_get_class(), s_sound_load, "s_sound");
}

bool load_music(const std::string& name, const std::string& file)
{
    return load_into<s_music>(g_game.music, name, file, s_music_get_class(), s_music_load, "s_music");
}

void bind_sounds_to_context(const std::string& context, const std::vector<std::string>& names)
{
    // Absent contexts are created as s_action_sound; an s_action_sound3d a script made passes
    // through the second cast instead.
    s_object* ctx = find_or_create_context(g_game.action_sounds, context, s_action_sound_get_class());
    auto* plain = dynamic_cast<s_action_sound*>(ctx);
    auto* spatial = dynamic_cast<s_action_sound3d*>(ctx);
    if (!plain && !spatial) {
        print_warning(10, "Sound context %s is not an s_action_sound or s_action_sound3d", context.c_str());
        return;
    }
    // A context a script created is not in g_held_contexts, so clearing it leaves its references
    // alone.
    if (names.empty()) {
        if (plain) s_action_sound_set_sounds(plain, {});
        else s_action_sound3d_set_sounds(spatial, {});
        release_context(ctx);
        return;
    }
    std::vector<s_object*> sounds;
    // Unresolved names are skipped: binding three names of which one is unloaded sets a two-sound
    // list.
    for (const std::string& name : names) {
        s_object* sound = g_game.sounds ? s_container_lookup_child(g_game.sounds, name) : nullptr;
        if (!sound) {
            // Without audio no sound is loaded: only a name missing with the device open is a mistake.
            if (is_audio_open()) print_warning(10, "Attempt to bind unloaded sound");
            continue;
        }
        sounds.push_back(sound);
    }
    // The setter's result decides the warning; its text is the script layer's error message when
    // one is set.
    const bool ok = plain ? s_action_sound_set_sounds(plain, sounds) : s_action_sound3d_set_sounds(spatial, sounds);
    if (!ok) print_warning(10, "%s", s_script_get_error_msg() ? s_script_get_error_msg() : "bad sound list");
}

void bind_music_to_context(const std::string& context, const std::string& music_name, int loops)
{
    s_object* obj = find_or_create_context(g_game.music_actions, context, s_action_music_get_class());
    auto* ctx = dynamic_cast<s_action_music*>(obj);
    if (!ctx) {
        print_warning(10, "Music context %s is not an s_action_music", context.c_str());
        return;
    }
    // Clearing leaves the loop count as it was.
    if (music_name.empty()) {
        s_action_music_set_music(ctx, nullptr);
        release_context(ctx);
        return;
    }
    // A name that is not loaded, or is not an s_music, sets null music yet still updates the loop
    // count.
    s_action_music_set_music(ctx, find_named<s_music>(g_game.music, music_name));
    s_action_music_set_loop_count(ctx, loops);
}

bool halt_sound(const std::string& context)
{
    // Any s_action subclass qualifies; what flushing removes is left to s_container_flush.
    auto* ctx = find_named<s_action>(g_game.action_sounds, context);
    if (!ctx) return false;
    s_container_flush(ctx);
    return true;
}

bool play_music(const char* context)
{
    if (!context) {
        // Only the instance reported as current is ended; with no current music nothing happens.
        if (s_action_music_inst* current = s_action_music_inst_get_current_music()) s_action_inst_end(current);
        return false;
    }
    auto* ctx = find_named<s_action_music>(g_game.music_actions, context);
    // False for a missing context or one that is not an s_action_music, otherwise whatever
    // s_action_start reports.
    return ctx && s_action_start(ctx, nullptr);
}

void update_audio() { s_action_music_inst_update_status(); }

// ---- script commands ----

namespace {

int load_sound_cmd(const script_command&, Tcl_Interp* interp, int, Tcl_Obj* const objv[])
{
    // The table allows exactly three words, so objv[1] and objv[2] are present; the result is
    // load_sound's, false with no device.
    Tcl_SetObjResult(interp, Tcl_NewBooleanObj(load_sound(Tcl_GetString(objv[1]), Tcl_GetString(objv[2]))));
    return TCL_OK;
}

int load_music_cmd(const script_command&, Tcl_Interp* interp, int, Tcl_Obj* const objv[])
{
    Tcl_SetObjResult(interp, Tcl_NewBooleanObj(load_music(Tcl_GetString(objv[1]), Tcl_GetString(objv[2]))));
    return TCL_OK;
}

int bind_sounds_cmd(const script_command&, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    std::vector<std::string> names;
    // Words from the third onward are sound names; with only the context given the list is empty
    // and the context is cleared.
    for (int i = 2; i < objc; ++i) names.emplace_back(Tcl_GetString(objv[i]));
    bind_sounds_to_context(Tcl_GetString(objv[1]), names);
    Tcl_ResetResult(interp);
    return TCL_OK;
}

int bind_music_cmd(const script_command&, Tcl_Interp* interp, int, Tcl_Obj* const objv[])
{
    int loops = 0;
    // loops is parsed before anything is bound, so a bad number leaves the context untouched; the
    // null interpreter keeps Tcl's own message out and the fixed text is set instead.
    if (Tcl_GetIntFromObj(nullptr, objv[3], &loops) != TCL_OK) {
        Tcl_SetObjResult(interp, Tcl_NewStringObj("invalid value for loops parameter", -1));
        return TCL_ERROR;
    }
    bind_music_to_context(Tcl_GetString(objv[1]), Tcl_GetString(objv[2]), loops);
    Tcl_ResetResult(interp);
    return TCL_OK;
}

// These name themselves as registered, whatever word called them.
const script_command k_binding_commands[] = {
    {"zib_bind_sounds", 2, -1, word_parity::any,
     "zib_bind_sounds: invalid number of arguments\nUsage: zib_bind_sounds <sound context> <sound name> [<sound name> "
     "...]",
     bind_sounds_cmd},
    {"zib_bind_music", 4, 4, word_parity::any,
     "zib_bind_music: invalid number of arguments\nUsage: zib_bind_music <music context> <music name> <loops>",
     bind_music_cmd},
};

// Kept apart from k_binding_commands; each register function below installs exactly one of the two
// tables.
const script_command k_data_commands[] = {
    {"zib_load_sound", 3, 3, word_parity::any,
     "zib_load_sound: invalid number of arguments\nUsage: zib_load_sound <name> <sound file>", load_sound_cmd},
    {"zib_load_music", 3, 3, word_parity::any,
     "zib_load_music: invalid number of arguments\nUsage: zib_load_music <name> <sound file>", load_music_cmd},
};

} // namespace

void register_sound_tcl_callbacks(Tcl_Interp* interp)
{
    create_script_commands(interp, k_binding_commands);
}

void register_sound_data_tcl_callbacks(Tcl_Interp* interp)
{
    create_script_commands(interp, k_data_commands);
}
