// Replays: the bytes as a replay file, read as the viewer reads it; a replay it
// accepts must be playable (frame times in (0, 1] s, turns within full lock,
// at most eight racers) and write back to bytes that read the same.
#include "fuzz_common.h"

#include "race/replay.h"

#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    zv_fuzz_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    replay_data replay;
    std::string error;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (!replay_decode(bytes, &replay, &error)) {
        ZV_FUZZ_CHECK(!error.empty());
        return 0;
    }
    ZV_FUZZ_CHECK(replay.header.racers.size() <= 8);
    const std::size_t people = replay.people().size();
    for (const replay_frame& f : replay.frames) {
        ZV_FUZZ_CHECK(f.dt > 0 && f.dt <= 1);
        ZV_FUZZ_CHECK(f.inputs.size() == people);
        for (const auto& in : f.inputs) ZV_FUZZ_CHECK(!in || (in->turn >= -1 && in->turn <= 1));
    }
    replay_data again;
    ZV_FUZZ_CHECK(replay_decode(replay_encode(replay), &again, &error));
    ZV_FUZZ_CHECK(again == replay);
    return 0;
}
