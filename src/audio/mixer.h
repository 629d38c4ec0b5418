// The mixer: the one doorway from the game's audio code to the sound card.
//
// Everything the audio module asks of SDL and SDL_mixer goes through the
// audio_mixer interface, so the logic above it (sounds, buffers, contexts,
// music) can be driven by a recording stand-in in tests. The program installs the
// SDL_mixer back-end at start-up; tests install their own. Swap back-ends only
// while the device is closed. All calls come from the main thread; the back-end's own audio
// thread mixes channels and music behind it.
//
// Chunks (sound samples, decoded fully into memory) and music (streamed) are
// opaque handles owned by whoever loaded them and given back with the free
// calls. Channels are small integers; -1 means "none".
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct mixer_chunk;
struct mixer_music;

// The device's sample format, as SDL numbers it.
inline constexpr std::uint16_t MIXER_FORMAT_U8 = 0x0008;
// Signed 16-bit in the machine's byte order.
std::uint16_t mixer_format_s16_native();

class audio_mixer {
public:
    virtual ~audio_mixer() = default;
    // The back-end's name, for diagnostics.
    virtual const char* name() const = 0;

    // Starts the audio subsystem; false (error() says why) when it cannot.
    virtual bool init_subsystem() = 0;
    // Opens the device; false (error() says why) when it cannot.
    virtual bool open(int freq, std::uint16_t format, int channels, int chunk_size) = 0;
    // Closes the device and stops the audio subsystem.
    virtual void close() = 0;
    // The format actually obtained; false when the device is not open.
    virtual bool query_spec(int* freq, std::uint16_t* format, int* channels) = 0;
    // The last error text.
    virtual std::string error() = 0;

    // A sample decoded from the file, or null (error() says why).
    virtual mixer_chunk* load_chunk(const std::string& file) = 0;
    virtual void free_chunk(mixer_chunk* chunk) = 0;
    // The sample's length in bytes of the device format.
    virtual std::uint32_t chunk_bytes(mixer_chunk* chunk) = 0;
    // Plays the chunk on any free channel (loops -1: for ever); the channel or -1 when none is free.
    virtual int play_channel(mixer_chunk* chunk, int loops) = 0;
    virtual void halt_channel(int channel) = 0;
    // Sets a channel's volume, 0..128.
    virtual void channel_volume(int channel, int volume) = 0;
    virtual bool channel_playing(int channel) = 0;
    // Sets a channel's left and right gains, 0..255 each (255, 255: centred).
    virtual void channel_panning(int channel, int left, int right) = 0;

    // Music opened for streaming, or null (error() says why).
    virtual mixer_music* load_music(const std::string& file) = 0;
    virtual void free_music(mixer_music* music) = 0;
    // Starts the music with the mixer's own loop count convention; false on failure.
    virtual bool play_music(mixer_music* music, int loops) = 0;
    virtual void halt_music() = 0;
    virtual void rewind_music() = 0;
    virtual bool music_playing() = 0;
    // Sets the music volume, 0..128.
    virtual void music_volume(int volume) = 0;
};

// The current back-end: a silent one that never opens a device, until the
// program installs SDL_mixer's.
audio_mixer& get_audio_mixer();
// Replaces the back-end and returns the previous one.
std::unique_ptr<audio_mixer> set_audio_mixer(std::unique_ptr<audio_mixer> mixer);
// A new SDL_mixer back-end.
std::unique_ptr<audio_mixer> make_sdl_audio_mixer();
