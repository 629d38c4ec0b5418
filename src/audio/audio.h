// The sound and music registry.
//
// Without an open audio device (audio_device.h) every load and start below
// does nothing.
//
// Content scripts load sounds into ":sounds" and music into ":music" by name
// and bind them to named contexts: sound contexts are actions in
// ":actions:sounds" (s_action_sound, or s_action_sound3d when a script made
// one), music contexts are s_action_music objects in ":music_actions". The
// game names only contexts ("start_screen", "snow_sound"); the scripts decide
// what they play. A context the registry created holds one reference of the
// registry's, given back once when the context is emptied.
//
// update_audio runs once per frame in every mode and keeps the current music
// going (see s_action_music.h).
#pragma once

#include "audio/audio_device.h"

#include <string>
#include <vector>

#include <tcl.h>

// Loads file as sound `name` in ":sounds" (creating it); true iff the device is open.
bool load_sound(const std::string& name, const std::string& file);
// Loads file as music `name` in ":music" (creating it); true iff the device is open.
bool load_music(const std::string& name, const std::string& file);
// Makes the context play the named sounds; no names empties it.
void bind_sounds_to_context(const std::string& context, const std::vector<std::string>& sound_names);
// Makes the music context play the named music with the loop count; an empty name empties it.
void bind_music_to_context(const std::string& context, const std::string& music_name, int loops);
// Deletes the context's instances that nothing else holds; false when there is no such context.
bool halt_sound(const std::string& context);
// Starts the music context (null: ends the current music and returns false).
bool play_music(const char* context);
// Per-frame upkeep of the music.
void update_audio();

// zib_bind_sounds and zib_bind_music.
void register_sound_tcl_callbacks(Tcl_Interp* interp);
// zib_load_sound and zib_load_music.
void register_sound_data_tcl_callbacks(Tcl_Interp* interp);
