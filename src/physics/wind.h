// Wind and air drag on racers.
//
// The wind blows along +x at up to 250 km/h, scaled by one process-wide
// wind_scale in [0, 1] that takes a random-walk step once per distinct
// game_time in a windy race and is 0 otherwise. The racing mode says at the
// start of each race whether it is windy (wind_set_race_windy) and seeds the
// walk's own generator (wind_seed), so a replayed race has the same gusts. Drag follows
// the racer's speed relative to the air through a Reynolds-number table.
#pragma once

#include "math/alglib.h"

#include <cstdint>

class s_player;

// Whether the current race is windy (set at the start of a race; false by default).
void wind_set_race_windy(bool windy);
bool wind_is_race_windy();
// Starts the random walk's generator afresh from seed (at the start of a race).
void wind_seed(std::uint32_t seed);
// The current wind scale in [0, 1].
float wind_get_scale();
// Sets the wind scale (clamped to [0, 1]); a new race starts from 0.5.
void wind_set_scale(float scale);
// The wind velocity now (steps the random walk once per game_time in a windy race).
vector get_wind_vel();
// The drag coefficient at Reynolds number re (log-log table, extended beyond its ends).
float wind_drag_coefficient(float re);
// Air drag on the racer; zero when the relative air speed or the racer's width vanishes.
vector calc_wind_force(const s_player* player);
