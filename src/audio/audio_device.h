// The audio device.
//
// init_audio opens the device from the options (frequency, sample format,
// stereo, buffer size) once at start-up; without a device (no_audio set, no
// driver, or a device that refuses to open) the game says so once and runs
// silent. Sounds, music and their actions ask is_audio_open before they play;
// the registry of audio.h builds on them.
#pragma once

#include <cstdint>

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
