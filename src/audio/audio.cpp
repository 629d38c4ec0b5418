#include "audio/audio.h"

#include "anim/s_action.h"
#include "audio/mixer.h"
#include "audio/s_action_music.h"
#include "audio/s_action_sound.h"
#include "audio/s_music.h"
#include "audio/s_sound.h"
#include "config/game_config.h"
#include "config/game_state.h"
#include "core/debug.h"
#include "core/error_util.h"
#include "objsys/s_script.h"

#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

// Takes over standard error while the audio libraries probe for a device:
// ALSA writes a line for every card it cannot open, which is no news to a
// player told once that the game runs without sound. What they wrote goes to
// the sound debug output; our own messages are printed only after it ends.
class library_noise_capture {
public:
    library_noise_capture()
    {
        std::fflush(stderr);
        file_ = std::tmpfile();
        saved_ = file_ ? dup(STDERR_FILENO) : -1;
        if (saved_ >= 0 && dup2(fileno(file_), STDERR_FILENO) < 0) {
            close(saved_);
            saved_ = -1;
        }
    }
    ~library_noise_capture()
    {
        end();
        if (file_) std::fclose(file_);
    }
    library_noise_capture(const library_noise_capture&) = delete;
    library_noise_capture& operator=(const library_noise_capture&) = delete;

    // Gives standard error back; what the libraries wrote meanwhile.
    std::string end()
    {
        if (saved_ < 0) return text_;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        saved_ = -1;
        std::rewind(file_);
        char buf[1024];
        size_t n = 0;
        while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0) text_.append(buf, n);
        return text_;
    }

private:
    std::FILE* file_ = nullptr;
    int saved_ = -1;
    std::string text_;
};

bool g_open = false;
audio_settings g_obtained;

// Contexts on which the registry holds its one reference.
std::set<s_object*> g_held_contexts;

void hold_context(s_object* ctx)
{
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
    if (s_object* found = s_container_lookup_child(parent, name)) return found;
    s_object* ctx = s_script_objnew(parent, name.c_str(), cls);
    if (ctx) hold_context(ctx);
    return ctx;
}

template <class T>
T* find_named(s_container* parent, const std::string& name)
{
    return parent ? dynamic_cast<T*>(s_container_lookup_child(parent, name)) : nullptr;
}

} // namespace

audio_settings get_audio_settings()
{
    audio_settings s;
    switch (getparam_audio_freq_mode()) {
    case 0: s.freq = 11025; break;
    case 1: s.freq = 22050; break;
    case 2: s.freq = 44100; break;
    default:
        s.freq = 22050;
        setparam_audio_freq_mode(1);
        break;
    }
    if (getparam_audio_format_mode() == 0) {
        s.format = MIXER_FORMAT_U8;
    } else {
        s.format = mixer_format_s16_native();
        if (getparam_audio_format_mode() != 1) setparam_audio_format_mode(1);
    }
    s.channels = getparam_audio_stereo() ? 2 : 1;
    return s;
}

audio_settings get_obtained_audio_settings() { return g_open ? g_obtained : get_audio_settings(); }

void init_audio()
{
    if (g_open || getparam_no_audio()) return;
    audio_mixer& mixer = get_audio_mixer();
    const audio_settings want = get_audio_settings();
    const int bits = want.format == MIXER_FORMAT_U8 ? 8 : 16;
    // Any failure here only costs sound: one warning, and the game runs silent.
    library_noise_capture noise;
    const bool opened =
        mixer.init_subsystem() && mixer.open(want.freq, want.format, want.channels, getparam_audio_buffer_size());
    const std::string said = noise.end();
    if (!said.empty()) print_debug(DEBUG_SOUND, "the audio libraries said while opening the device:\n%s", said.c_str());
    if (!opened) {
        print_warning(1, "Warning: Couldn't set %d Hz %d-bit audio\n  Reason: %s\n", want.freq, bits,
                      mixer.error().c_str());
        return;
    }
    g_obtained = want;
    mixer.query_spec(&g_obtained.freq, &g_obtained.format, &g_obtained.channels);
    g_open = true;
    print_debug(DEBUG_SOUND, "Opened audio device at %d Hz %d-bit audio", g_obtained.freq, bits);
}

void shutdown_audio()
{
    if (!g_open) return;
    print_debug(DEBUG_SOUND, "Shutting down audio");
    get_audio_mixer().close();
    g_open = false;
}

bool is_audio_open() { return g_open && !getparam_no_audio(); }

namespace {

// Finds or creates `name` of class T in the container and loads file into it.
template <class T>
bool load_into(s_container* container, const std::string& name, const std::string& file, s_class* cls,
               void (*load)(T*, const std::string&), const char* what)
{
    if (!is_audio_open() || !container) return false;
    auto* obj = find_named<T>(container, name);
    if (!obj && s_container_lookup_child(container, name)) {
        print_warning(10, "%s is not an %s", name.c_str(), what);
        return true;
    }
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
    s_object* ctx = find_or_create_context(g_game.action_sounds, context, s_action_sound_get_class());
    auto* plain = dynamic_cast<s_action_sound*>(ctx);
    auto* spatial = dynamic_cast<s_action_sound3d*>(ctx);
    if (!plain && !spatial) {
        print_warning(10, "Sound context %s is not an s_action_sound or s_action_sound3d", context.c_str());
        return;
    }
    if (names.empty()) {
        if (plain) s_action_sound_set_sounds(plain, {});
        else s_action_sound3d_set_sounds(spatial, {});
        release_context(ctx);
        return;
    }
    std::vector<s_object*> sounds;
    for (const std::string& name : names) {
        s_object* sound = g_game.sounds ? s_container_lookup_child(g_game.sounds, name) : nullptr;
        if (!sound) {
            // Without audio no sound is loaded: only a name missing with the device open is a mistake.
            if (is_audio_open()) print_warning(10, "Attempt to bind unloaded sound");
            continue;
        }
        sounds.push_back(sound);
    }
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
    if (music_name.empty()) {
        s_action_music_set_music(ctx, nullptr);
        release_context(ctx);
        return;
    }
    s_action_music_set_music(ctx, find_named<s_music>(g_game.music, music_name));
    s_action_music_set_loop_count(ctx, loops);
}

bool halt_sound(const std::string& context)
{
    auto* ctx = find_named<s_action>(g_game.action_sounds, context);
    if (!ctx) return false;
    s_container_flush(ctx);
    return true;
}

bool play_music(const char* context)
{
    if (!context) {
        if (s_action_music_inst* current = s_action_music_inst_get_current_music()) s_action_inst_end(current);
        return false;
    }
    auto* ctx = find_named<s_action_music>(g_game.music_actions, context);
    return ctx && s_action_start(ctx, nullptr);
}

void update_audio() { s_action_music_inst_update_status(); }

// ---- script commands ----

namespace {

int usage_error(Tcl_Interp* interp, const char* cmd, const char* usage)
{
    Tcl_Obj* msg = Tcl_ObjPrintf("%s: invalid number of arguments\nUsage: %s%s", cmd, cmd, usage);
    Tcl_SetObjResult(interp, msg);
    return TCL_ERROR;
}

int load_sound_cmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    if (objc != 3) return usage_error(interp, "zib_load_sound", " <name> <sound file>");
    Tcl_SetObjResult(interp, Tcl_NewBooleanObj(load_sound(Tcl_GetString(objv[1]), Tcl_GetString(objv[2]))));
    return TCL_OK;
}

int load_music_cmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    if (objc != 3) return usage_error(interp, "zib_load_music", " <name> <sound file>");
    Tcl_SetObjResult(interp, Tcl_NewBooleanObj(load_music(Tcl_GetString(objv[1]), Tcl_GetString(objv[2]))));
    return TCL_OK;
}

int bind_sounds_cmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    if (objc < 2) return usage_error(interp, "zib_bind_sounds", " <sound context> <sound name> [<sound name> ...]");
    std::vector<std::string> names;
    for (int i = 2; i < objc; ++i) names.emplace_back(Tcl_GetString(objv[i]));
    bind_sounds_to_context(Tcl_GetString(objv[1]), names);
    Tcl_ResetResult(interp);
    return TCL_OK;
}

int bind_music_cmd(ClientData, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    if (objc != 4) return usage_error(interp, "zib_bind_music", " <music context> <music name> <loops>");
    int loops = 0;
    if (Tcl_GetIntFromObj(nullptr, objv[3], &loops) != TCL_OK) {
        Tcl_SetObjResult(interp, Tcl_NewStringObj("invalid value for loops parameter", -1));
        return TCL_ERROR;
    }
    bind_music_to_context(Tcl_GetString(objv[1]), Tcl_GetString(objv[2]), loops);
    Tcl_ResetResult(interp);
    return TCL_OK;
}

} // namespace

void register_sound_tcl_callbacks(Tcl_Interp* interp)
{
    Tcl_CreateObjCommand(interp, "zib_bind_sounds", bind_sounds_cmd, nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "zib_bind_music", bind_music_cmd, nullptr, nullptr);
}

void register_sound_data_tcl_callbacks(Tcl_Interp* interp)
{
    Tcl_CreateObjCommand(interp, "zib_load_sound", load_sound_cmd, nullptr, nullptr);
    Tcl_CreateObjCommand(interp, "zib_load_music", load_music_cmd, nullptr, nullptr);
}
