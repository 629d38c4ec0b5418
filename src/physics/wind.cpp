/*
 * Supplies the wind velocity and the air drag on a racer. get_wind_vel advances a random walk on a
 * file-wide scale at most once per game_time. calc_wind_force subtracts the racer's velocity from
 * that wind and turns the relative speed into a force through a Reynolds-number drag table.
 */
#include "physics/wind.h"

#include "config/game_state.h"
#include "physics/nmrcl.h"
#include "math/sim_random.h"
#include "physics/s_player.h"

#include <algorithm>
#include <cmath>

namespace {

const vector k_wind_vel{69.444443f, 0, 0};  // 250 km/h
constexpr float k_air_density = 1.308f;
constexpr float k_inverse_viscosity = 58823.529411764706f;  // 1 / 1.7e-5

// log10 Reynolds number → log10 drag coefficient.
const float k_log_re[] = {-1, 0, 1, 2, 3, 4, 5, 6};
const float k_log_cd[] = {2.25f, 1.35f, 0.6f, 0, -0.35f, -0.45f, -0.33f, -0.9f};

bool g_windy = false;
float g_wind_scale = 0.5f;
float g_last_time = -1;
bool g_have_last_time = false;
sim_random g_wind_random;

} // namespace

void wind_set_race_windy(bool windy)
{
    g_windy = windy;
    // Clearing this makes the next get_wind_vel step the walk even when game_time has not changed.
    g_have_last_time = false;
}

bool wind_is_race_windy() { return g_windy; }
void wind_seed(std::uint32_t seed) { g_wind_random.reseed(seed); }
float wind_get_scale() { return g_wind_scale; }
void wind_set_scale(float scale) { g_wind_scale = std::clamp(scale, 0.0f, 1.0f); }

vector get_wind_vel()
{
    if (!g_windy) {
        // The scale stays 0 for a later windy race unless wind_set_scale sets it first.
        g_wind_scale = 0;
    } else if (!g_have_last_time || g_game.game_time != g_last_time) {
        g_have_last_time = true;
        g_last_time = g_game.game_time;
        g_wind_scale = std::clamp(g_wind_scale + (g_wind_random.uniform() - 0.5f) * 0.15f, 0.0f, 1.0f);
    }
    return scale_vector(g_wind_scale, k_wind_vel);
}

float wind_drag_coefficient(float re)
{
    return std::pow(10.0f, lin_interp(k_log_re, k_log_cd, std::log10(re), 8));
}

vector calc_wind_force(const s_player* player)
{
    vector r = subtract_vectors(get_wind_vel(), player->velocity);
    float w = player->character_wind_width;
    float s = normalize_vector(&r);
    // No relative air speed (or no width) means no drag; the table's logarithm is undefined there.
    if (!(s * w > 1e-6f)) return {0, 0, 0};
    float re = s * k_air_density * w * k_inverse_viscosity;
    float cd = wind_drag_coefficient(re);
    // Disc of diameter w; the default width 0.45 gives about 0.159 square metres.
    float area = float(M_PI) * w * w * 0.25f;
    return scale_vector(0.5f * k_air_density * s * s * area * cd, r);
}
