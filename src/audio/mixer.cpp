/*
 * Holds the process-wide audio_mixer behind get_audio_mixer and set_audio_mixer. It starts with a
 * silent back-end whose every call fails or does nothing, so init_audio reports that back-end's
 * error text and the game runs without sound until a real one is installed. set_audio_mixer swaps
 * a new back-end in and hands the previous one back to the caller, who then owns it.
 */
#include "audio/mixer.h"

namespace {

// The back-end before one is installed: no device, every load fails.
class silent_audio_mixer final : public audio_mixer {
public:
    const char* name() const override { return "none"; }
    bool init_subsystem() override { return false; }
    bool open(int, std::uint16_t, int, int) override { return false; }
    void close() override {}
    bool query_spec(int*, std::uint16_t*, int*) override { return false; }
    std::string error() override { return "no audio back-end installed"; }
    mixer_chunk* load_chunk(const std::string&) override { return nullptr; }
    void free_chunk(mixer_chunk*) override {}
    std::uint32_t chunk_bytes(mixer_chunk*) override { return 0; }
    // -1 is the no-channel value, so every play reports that no channel was free.
    int play_channel(mixer_chunk*, int) override { return -1; }
    void halt_channel(int) override {}
    void channel_volume(int, int) override {}
    bool channel_playing(int) override { return false; }
    void channel_panning(int, int, int) override {}
    mixer_music* load_music(const std::string&) override { return nullptr; }
    void free_music(mixer_music*) override {}
    bool play_music(mixer_music*, int) override { return false; }
    void halt_music() override {}
    void rewind_music() override {}
    bool music_playing() override { return false; }
    void music_volume(int) override {}
};

std::unique_ptr<audio_mixer>& current()
{
    // The function-local static is built on first use, so the silent default exists before any
    // caller asks.
    static std::unique_ptr<audio_mixer> mixer = std::make_unique<silent_audio_mixer>();
    return mixer;
}

} // namespace

audio_mixer& get_audio_mixer() { return *current(); }

std::unique_ptr<audio_mixer> set_audio_mixer(std::unique_ptr<audio_mixer> mixer)
{
    // Passing null reinstalls a fresh silent back-end, so the current mixer is never null.
    if (!mixer) mixer = std::make_unique<silent_audio_mixer>();
    std::swap(current(), mixer);
    return mixer;
}
