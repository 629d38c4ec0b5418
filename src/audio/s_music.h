// Music objects: one piece of music (in ":music"), opened for streaming
// through the mixer, and whether it is the piece playing now. Music is
// started and stopped by music actions (s_action_music.h); this module only
// loads and frees it.
#pragma once

#include "objsys/s_class.h"

#include <string>

struct mixer_music;

class s_music : public s_object {
public:
    void on_destroy() override;

    std::string filename;          // empty when nothing is loaded
    bool playing = false;
    mixer_music* data = nullptr;
};

// Loads file (nothing when the device is closed, or that file is loaded); warns when playing or failing.
void s_music_load(s_music* music, const std::string& file);
// Frees the music and forgets the name.
void s_music_unload(s_music* music);
mixer_music* s_music_get_data(const s_music* music);
void s_music_set_playing_status(s_music* music, bool playing);

s_class* s_music_get_class();
void s_music_register_class();
