// Saved games: the bytes as a player's ".sav" file, through the reader the
// game's start-up runs on every player file; what it accepts is written out
// and read back, which must give the same file (what the game writes at exit
// it must read at the next start).
#include "config/save.h"
#include "fuzz_common.h"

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
    clear_saved_games();
    load_saved_game("fuzz", std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.sav");
    std::string written = saved_game_bytes("fuzz");
    clear_saved_games();
    if (!written.empty()) {
        ZV_FUZZ_CHECK(load_saved_game("fuzz", written, "fuzz.sav"));
        ZV_FUZZ_CHECK(saved_game_bytes("fuzz") == written);
    }
    clear_saved_games();
    return 0;
}
