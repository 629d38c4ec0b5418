// The SDL_mixer back-end of the mixer interface.
#include "audio/mixer.h"

#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>

namespace {

constexpr int k_mixing_channels = 64;

Mix_Chunk* as_sdl(mixer_chunk* c) { return reinterpret_cast<Mix_Chunk*>(c); }
Mix_Music* as_sdl(mixer_music* m) { return reinterpret_cast<Mix_Music*>(m); }

class sdl_audio_mixer final : public audio_mixer {
public:
    const char* name() const override { return "SDL_mixer"; }
    bool init_subsystem() override { return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0; }
    bool open(int freq, std::uint16_t format, int channels, int chunk_size) override
    {
        if (Mix_OpenAudio(freq, format, channels, chunk_size) < 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        // SDL_mixer's default of 8 channels is not enough for a full race:
        // every racer slides on up to three terrains at once and adds wind,
        // paddling and tricks on top.
        Mix_AllocateChannels(k_mixing_channels);
        return true;
    }
    void close() override
    {
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    bool query_spec(int* freq, std::uint16_t* format, int* channels) override
    {
        return Mix_QuerySpec(freq, format, channels) != 0;
    }
    std::string error() override { return Mix_GetError(); }

    mixer_chunk* load_chunk(const std::string& file) override
    {
        return reinterpret_cast<mixer_chunk*>(Mix_LoadWAV(file.c_str()));
    }
    void free_chunk(mixer_chunk* chunk) override { Mix_FreeChunk(as_sdl(chunk)); }
    std::uint32_t chunk_bytes(mixer_chunk* chunk) override { return as_sdl(chunk)->alen; }
    int play_channel(mixer_chunk* chunk, int loops) override { return Mix_PlayChannel(-1, as_sdl(chunk), loops); }
    void halt_channel(int channel) override { Mix_HaltChannel(channel); }
    void channel_volume(int channel, int volume) override { Mix_Volume(channel, volume); }
    bool channel_playing(int channel) override { return Mix_Playing(channel) != 0; }
    void channel_panning(int channel, int left, int right) override
    {
        Mix_SetPanning(channel, static_cast<Uint8>(left), static_cast<Uint8>(right));
    }

    mixer_music* load_music(const std::string& file) override
    {
        return reinterpret_cast<mixer_music*>(Mix_LoadMUS(file.c_str()));
    }
    void free_music(mixer_music* music) override { Mix_FreeMusic(as_sdl(music)); }
    bool play_music(mixer_music* music, int loops) override { return Mix_PlayMusic(as_sdl(music), loops) == 0; }
    void halt_music() override { Mix_HaltMusic(); }
    void rewind_music() override { Mix_RewindMusic(); }
    bool music_playing() override { return Mix_PlayingMusic() != 0; }
    void music_volume(int volume) override { Mix_VolumeMusic(volume); }
};

} // namespace

std::uint16_t mixer_format_s16_native() { return AUDIO_S16SYS; }

std::unique_ptr<audio_mixer> make_sdl_audio_mixer() { return std::make_unique<sdl_audio_mixer>(); }
