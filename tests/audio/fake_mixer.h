// A recording stand-in for the mixer: eight channels handed out like
// SDL_mixer does (the first free one), samples of a size the test chooses,
// one music slot, files that fail on request, and a log of every call that changes sound.
#pragma once

#include "audio/mixer.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace zv_test {

// Every handle it returns is a pointer to its own chunk or music struct, cast to the mixer's
// opaque type, and the other methods cast it back. The live counters rise on each load and fall on
// each free, so a test can see whether anything loaded was left unfreed.
class fake_mixer : public audio_mixer {
public:
    struct chunk {
        std::string file;
        std::uint32_t bytes = 0;
    };
    struct music {
        std::string file;
    };
    struct channel_state {
        chunk* sample = nullptr;
        int loops = 0;
        int volume = 128;
        bool playing = false;
        // Panning is kept across plays on the same channel, because play_channel copies it into
        // the new state.
        int left = 255, right = 255;
    };

    const char* name() const override { return "fake"; }
    bool init_subsystem() override { return device_ok; }
    bool open(int f, std::uint16_t fmt, int ch, int size) override
    {
        // The attempt is logged before the device_ok check, so a failing open still shows in the
        // log.
        log.push_back("open " + std::to_string(f) + " " + std::to_string(ch) + " " + std::to_string(size));
        if (!device_ok) return false;
        freq = f, format = fmt, channels_out = ch;
        return true;
    }
    void close() override { log.push_back("close"); }
    bool query_spec(int* f, std::uint16_t* fmt, int* ch) override
    {
        *f = freq, *fmt = format, *ch = channels_out;
        return true;
    }
    std::string error() override { return "fake mixer error"; }

    mixer_chunk* load_chunk(const std::string& file) override
    {
        if (refused.count(file)) return nullptr;
        // A file listed in chunk_bytes_for gets that size, and any other file gets
        // default_chunk_bytes.
        auto* c = new chunk{file, chunk_bytes_for.count(file) ? chunk_bytes_for[file] : default_chunk_bytes};
        ++live_chunks;
        return reinterpret_cast<mixer_chunk*>(c);
    }
    void free_chunk(mixer_chunk* c) override
    {
        chunk* mine = reinterpret_cast<chunk*>(c);
        // A channel still holding the freed sample stops and drops it, so channel_playing never
        // reports a sample that is gone.
        for (channel_state& ch : channels)
            if (ch.sample == mine) ch.playing = false, ch.sample = nullptr;
        delete mine;
        --live_chunks;
    }
    std::uint32_t chunk_bytes(mixer_chunk* c) override { return reinterpret_cast<chunk*>(c)->bytes; }
    int play_channel(mixer_chunk* c, int loops) override
    {
        for (int i = 0; i < static_cast<int>(channels.size()); ++i) {
            if (channels[i].playing) continue;
            // The first channel not playing is reused. Its volume goes back to 128 while its left
            // and right panning stay as set, and with all eight channels busy the call returns -1.
            channels[i] = {reinterpret_cast<chunk*>(c), loops, 128, true, channels[i].left, channels[i].right};
            log.push_back("play " + std::to_string(i) + " " + reinterpret_cast<chunk*>(c)->file + " " +
                          std::to_string(loops));
            return i;
        }
        return -1;
    }
    void halt_channel(int c) override
    {
        log.push_back("halt " + std::to_string(c));
        // The sample pointer stays on the channel, so a later free_chunk of it still clears it.
        channels[c].playing = false;
    }
    void channel_volume(int c, int v) override { channels[c].volume = v; }
    bool channel_playing(int c) override { return channels[c].playing; }
    void channel_panning(int c, int l, int r) override { channels[c].left = l, channels[c].right = r; }

    mixer_music* load_music(const std::string& file) override
    {
        if (refused.count(file)) return nullptr;
        ++live_music;
        return reinterpret_cast<mixer_music*>(new music{file});
    }
    void free_music(mixer_music* m) override
    {
        delete reinterpret_cast<music*>(m);
        --live_music;
    }
    bool play_music(mixer_music* m, int loops) override
    {
        // Always succeeds and sets the single music flag, while loops is only logged.
        log.push_back("play_music " + reinterpret_cast<music*>(m)->file + " " + std::to_string(loops));
        music_on = true;
        return true;
    }
    void halt_music() override
    {
        log.push_back("halt_music");
        music_on = false;
    }
    void rewind_music() override {}
    bool music_playing() override { return music_on; }
    void music_volume(int v) override { music_vol = v; }

    // The mixer finishes a once-played sample on channel c by itself.
    void finish(int c) { channels[c].playing = false; }
    // The calls logged since the last take, then forgets them.
    std::vector<std::string> take_log() { return std::exchange(log, {}); }

    bool device_ok = true;
    int freq = 0;
    std::uint16_t format = 0;
    int channels_out = 0;
    // 22050 samples times 2 bytes times 2 channels gives 88200 bytes.
    std::uint32_t default_chunk_bytes = 22050 * 4;  // one second at 22050 Hz, 16-bit stereo
    std::map<std::string, std::uint32_t> chunk_bytes_for;
    std::set<std::string> refused;  // files that fail to load
    std::vector<channel_state> channels = std::vector<channel_state>(8);
    std::vector<std::string> log;
    bool music_on = false;
    // Stays -1 until music_volume is first called, so a test can tell whether a volume was ever
    // set.
    int music_vol = -1;
    int live_chunks = 0;
    int live_music = 0;
};

}  // namespace zv_test
