// The audio device and the sound and music registry.
//
// init_audio opens the device from the options (frequency, sample format,
// stereo, buffer size) once at start-up; without a device (no_audio set, no
// driver, or a device that refuses to open) the game says so once and runs
// silent: every load and start below then does nothing.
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

#include <cstdint>
#include <string>
#include <vector>

#include <tcl.h>

struct audio_settings {
    std::uint16_t format = 0;  // mixer format number
    int channels = 2;
    int freq = 22050;
};

// Opens the device from the options; one level-1 warning when it cannot.
void init_audio();
// Closes the device if it is open.
void shutdown_audio();
// True when no_audio is off and the device opened.
bool is_audio_open();
// The settings the options ask for; normalises audio_freq_mode and audio_format_mode and writes them back.
audio_settings get_audio_settings();
// The format the device actually has (the asked one when it is closed).
audio_settings get_obtained_audio_settings();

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
