// Writes the replay fuzz target's seed: a short race of one person and two
// computer racers, encoded as the game writes its replays (replay_seed FILE).
#include "core/version.h"
#include "race/replay.h"

#include <cstdio>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: replay_seed FILE\n");
        return 2;
    }
    replay_data r;
    r.header.game_version = game_version_text();
    r.header.course = "forest_run";
    r.header.race_name = "Forest Run";
    r.header.player = "Zib";
    r.header.windy = true;
    r.header.ode_solver = 1;
    r.header.wind_seed = 7;
    r.header.racers = {{"Zib", "", false, false}, {"ai1", "", true, false}, {"ai2", "", true, false}};
    for (int i = 0; i < 24; ++i) {
        racer_input in;
        in.turn = (i % 5 - 2) * 0.5f;
        in.paddle = i < 12;
        in.charge = i % 7 == 3;
        in.brake = i == 20;
        r.frames.push_back({1.0f / 60, {in}});
        r.path.push_back({float(i) * 0.1f, 0.5f, -float(i) * 0.4f});
    }
    r.frames[5].inputs[0].reset();  // a frame whose controls were not read
    r.header.finished = true;
    r.header.finish_time = float(r.duration());
    std::ofstream out(argv[1], std::ios::binary);
    out << replay_encode(r);
    return out ? 0 : 1;
}
