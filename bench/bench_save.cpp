// Saved games: writing every player's file and the high scores as race
// selection does on each entry (every file synced to disk), and reading one
// player's file back.
#include <benchmark/benchmark.h>

#include "config/save.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// A private per-user directory for the run, removed at the end.
struct bench_home {
    std::string path;
    bench_home()
    {
        std::string templ = (std::filesystem::temp_directory_path() / "zelvaro-bench-XXXXXX").string();
        if (!mkdtemp(templ.data())) std::abort();
        path = templ;
        setenv("ZELVARO_HOME", path.c_str(), 1);
    }
    ~bench_home()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
        unsetenv("ZELVARO_HOME");
    }
};

// players players, each with a character, a cup per event and level, and a result per race.
void fill_tables(int players, int races)
{
    clear_saved_games();
    for (int p = 0; p < players; ++p) {
        std::string name = "player" + std::to_string(p);
        set_player_info(name, "Zib", 1);
        for (int e = 0; e < 3; ++e)
            for (int level = 0; level < 3; ++level)
                set_last_completed_cup(name, "Event " + std::to_string(e), level, "Cup " + std::to_string(level));
        for (int r = 0; r < races; ++r) {
            std::string race = "Race " + std::to_string(r);
            set_saved_race_results(name, race, 60.0f + r, r, 1000 + r);
            set_high_score(name, "Event 0", "Cup 0", race, r, 60.0 + r, 1, 1000 + p);
        }
    }
}

void BM_WriteSavedGamesAndScores(benchmark::State& state)
{
    bench_home home;
    fill_tables(static_cast<int>(state.range(0)), 40);
    for (auto _ : state) {
        write_saved_games();
        write_high_scores();
    }
    state.SetLabel(std::to_string(state.range(0)) + " players, 40 races each");
    clear_saved_games();
}
BENCHMARK(BM_WriteSavedGamesAndScores)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

void BM_LoadSavedGame(benchmark::State& state)
{
    fill_tables(1, 40);
    std::string bytes = saved_game_bytes("player0");
    for (auto _ : state) {
        clear_saved_games();
        benchmark::DoNotOptimize(load_saved_game("player0", bytes, "player0.sav"));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
    clear_saved_games();
}
BENCHMARK(BM_LoadSavedGame)->Unit(benchmark::kMicrosecond);

}  // namespace
