// Snow spray: small textured billboards thrown up at a racer's sides while it
// brakes or carves in soft snow; they wait a moment, fly, fall under gravity,
// grow and fade.
//
// A particle_system owns its records in pools (at least 500 records each, at
// most 100 pools and 50000 records in all); dead records go to a free list and
// are reused, so a race allocates only while the spray grows. The game has one
// system shared by every racer (particles()), advanced once per racing frame
// and drawn by the scene pass; the course reset and the end of the results
// screen clear it. The system itself needs no GL and takes its random numbers
// and the ground height from the caller, so its rules can be checked in tests.
//
// The particle colour (white until a course sets it with zib_particle_colour)
// tints every particle.
#pragma once

#include "math/alglib.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <tcl.h>

class s_player;

struct particle {
    point pt{0, 0, 0};
    std::int16_t type = 0;  // which quarter of the texture: 0..3
    unsigned tex_id = 0;    // GL texture name
    float cur_size = 0.06f;
    float age = 0;    // negative while the particle waits to appear
    float death = 0;  // the age at which it dies
    float alpha = 1;
    vector vel{0, 0, 0};
    particle* next = nullptr;
};

class particle_system {
public:
    static constexpr int k_min_pool = 500;
    static constexpr int k_max_pools = 100;
    static constexpr int k_max_particles = 50000;

    using random_source = std::function<float()>;           // uniform in [0, 1)
    using ground_source = std::function<float(float x, float z)>;  // terrain height

    particle_system() = default;
    particle_system(const particle_system&) = delete;
    particle_system& operator=(const particle_system&) = delete;

    // Adds count particles around pos moving about vel (nothing when count <= 0 or the limits forbid).
    void create(point pos, vector vel, int count, unsigned tex_id, const random_source& random);
    // Ages, moves and fades every particle by dt; those more than 3 m below the ground die.
    void update(float dt, const ground_source& ground);
    // Returns every live particle to the free list.
    void clear();
    // Frees every pool (nothing is live afterwards).
    void release();

    int live_count() const { return live_; }
    int allocated_count() const { return allocated_; }
    int free_count() const { return free_count_; }
    int pool_count() const { return int(pools_.size()); }
    long long generated_count() const { return generated_; }
    // The live particles, newest first.
    const particle* first() const { return live_head_; }

private:
    bool grow(int n);

    std::vector<std::unique_ptr<particle[]>> pools_;
    particle* free_head_ = nullptr;
    particle* live_head_ = nullptr;
    int allocated_ = 0, free_count_ = 0, live_ = 0;
    long long generated_ = 0;
};

// ---- spray rules (no GL) ----

// The spray one side of a racer emits in a step of h seconds: h·R·(2000·braking + 2250·turn),
// R = min(0.025·speed, 1); turn is the racer's turn blend towards that side (0 when away).
float spray_amount(float h, float speed, bool braking, float turn_towards_side);
// Whole particles for an amount: below 1 it is 1 with that probability (random01 < n), else truncated.
int spray_count(float amount, float random01);
// The texture quarter (s0, t0, s1, t1) shown by a particle of type 0..3.
std::array<float, 4> particle_texture_quarter(int type);

// ---- the game's particles ----

particle_system& particles();
// The particles all racers share, advanced by dt over the loaded course's ground.
void update_particles(float dt);
// Draws the visible particles as camera-facing billboards (current view; state set of the caller).
void draw_particles();
void clear_particles();
// The colour back to white (course reset).
void reset_particles();
// The colour zib_particle_colour set.
std::array<float, 4> get_particle_colour();
// Spray for an accepted physics step of length h at speed (the racer must be in snow with spray).
void s_player_generate_particles(s_player* player, float h, float speed);
// Creates zib_particle_colour and zib_particle_color.
void register_particle_callbacks(Tcl_Interp* interp);
