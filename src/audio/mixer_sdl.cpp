// The SDL_mixer back-end of the mixer interface.
#include "audio/mixer.h"

#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int k_mixing_channels = 64;

// SDL_mixer adds channels and music with saturation: loud sounds at once (a
// jump or a crash over the sliding loops and the music) would flatten at full
// scale. Every volume is halved to leave 6 dB of headroom, and a peak limiter
// on the finished mix keeps what is left below full scale: it cuts the gain at
// once when a sample would pass the ceiling and lets it recover over ~50 ms.
constexpr int k_headroom_divisor = 2;
constexpr float k_limit_ceiling = 0.9f * 32767.0f;
constexpr float k_limit_release_per_frame = 1.0f / 1100.0f;  // 50 ms at 22050 Hz

int with_headroom(int volume) { return (volume + k_headroom_divisor - 1) / k_headroom_divisor; }

struct peak_limiter {
    float gain = 1;
    int channels = 2;
};
peak_limiter g_limiter;  // touched only by the audio thread once the device is open

void limit_mix(void* arg, Uint8* stream, int len)
{
    auto* lim = static_cast<peak_limiter*>(arg);
    auto* samples = reinterpret_cast<Sint16*>(stream);
    const int count = len / int(sizeof(Sint16));
    const int step = lim->channels > 0 ? lim->channels : 1;
    for (int i = 0; i + step <= count; i += step) {
        float peak = 0;
        for (int c = 0; c < step; ++c) peak = std::max(peak, std::fabs(float(samples[i + c])));
        lim->gain += (1.0f - lim->gain) * k_limit_release_per_frame;
        if (peak * lim->gain > k_limit_ceiling) lim->gain = k_limit_ceiling / peak;
        for (int c = 0; c < step; ++c) samples[i + c] = Sint16(std::lround(float(samples[i + c]) * lim->gain));
    }
}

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
        int obtained_freq = 0, obtained_channels = 0;
        Uint16 obtained_format = 0;
        if (Mix_QuerySpec(&obtained_freq, &obtained_format, &obtained_channels) && obtained_format == AUDIO_S16SYS) {
            g_limiter = {1.0f, obtained_channels};
            Mix_SetPostMix(limit_mix, &g_limiter);
        }
        return true;
    }
    void close() override
    {
        Mix_SetPostMix(nullptr, nullptr);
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
    void channel_volume(int channel, int volume) override { Mix_Volume(channel, with_headroom(volume)); }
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
    void music_volume(int volume) override { Mix_VolumeMusic(with_headroom(volume)); }
};

} // namespace

std::uint16_t mixer_format_s16_native() { return AUDIO_S16SYS; }

std::unique_ptr<audio_mixer> make_sdl_audio_mixer() { return std::make_unique<sdl_audio_mixer>(); }
