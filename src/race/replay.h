// Replays: what a race is made of, kept so that the race can be run again exactly.
//
// A race's outcome follows from its set-up and, frame by frame, the frame time
// and the controls of the people in it: the course and its conditions, the
// mirroring, the options physics reads (speed mode, ODE solver), the wind's
// seed, the difficulty, every racer's name, character and kind, and the
// animation clock at the start (moving course objects follow it). Computer
// racers steer themselves from the same state, so they need no inputs.
// A replay_recorder collects this while a race runs; a replay_playback feeds
// it back through the one race step (physics/race_step.h), which gives the
// same racers bit for bit as long as nothing physics reads draws from the
// cosmetic random generator or the wall clock.
//
// Files ("*.zvr") start with "ZVREPLAY", a format number and the game's
// version; the set-up follows in plain little-endian fields, then the frames
// and the first person's path (millimetre steps), each zlib-compressed. A file of another format or game version, a damaged one and
// one whose course is missing are refused with a message naming the file.
// The game keeps the latest races in "replays" of the per-user directory
// (replays_kept of them) and the best finished run of each player on each
// course in "ghosts"; both are written through replace_file, so a crash
// leaves the old file or the new one.
#pragma once

#include "physics/race_step.h"
#include "physics/s_player.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::uint32_t k_replay_format = 1;
inline constexpr const char* k_replay_suffix = ".zvr";

// One racer of a recorded race, in ":players" order.
struct replay_racer {
    std::string name;       // the racer's object name
    std::string character;  // the character it raced as (empty: none)
    bool computer = false;  // steers itself: no inputs are recorded for it
    bool bystander = false; // takes no part (a spectator's own racer)
    bool operator==(const replay_racer&) const = default;
};

struct replay_header {
    std::string game_version;
    std::string course;     // the course directory
    std::string race_name;  // as the race was announced (the course name for a practice race)
    std::string player;     // whose run it is (the first person's name; empty when only computers raced)
    int conditions = 0;
    bool mirrored = false, snowing = false, windy = false;
    bool speed_mode = false;
    int ode_solver = 0;
    int difficulty = 1;
    bool benchmark = false;
    std::uint32_t wind_seed = 1;
    float start_animation_time = 0;
    std::vector<replay_racer> racers;
    // The outcome of the first person's race, for choosing the best run (set at the end).
    bool finished = false;
    float finish_time = 0;
    int herring = 0, score = 0;
    bool operator==(const replay_header&) const = default;
};

// One frame: its length and the inputs read for every person racer (racers
// neither computer nor bystander, in racer order; none: no controls were read).
struct replay_frame {
    float dt = 0;
    std::vector<std::optional<racer_input>> inputs;
    bool operator==(const replay_frame&) const = default;
};

struct replay_data {
    replay_header header;
    std::vector<replay_frame> frames;
    // Where the first person was after each frame (empty without one): the course a ghost
    // follows. Kept to the millimetre.
    std::vector<point> path;
    // Seconds of race the frames cover.
    double duration() const;
    // The indices into header.racers of the person racers, in input order.
    std::vector<int> people() const;
    bool operator==(const replay_data& other) const;
};

// The bytes of a replay file.
std::string replay_encode(const replay_data& replay);
// Reads a replay file's bytes; false with what is wrong in *error (without the file name).
bool replay_decode(std::string_view bytes, replay_data* replay, std::string* error);
// Reads and checks the file: its format, the game's version, its frames and
// that its course exists; false with a message naming the file in *error.
bool replay_read_file(const std::string& path, replay_data* replay, std::string* error);
// Writes the replay to path through replace_file; warns and answers false on failure.
bool replay_write_file(const std::string& path, const replay_data& replay);

// ---- the per-user files ----
// "<per-user directory>/replays" (created when missing); empty when there is none.
std::string replay_directory();
// The ghost file of player's best run on course: "<per-user directory>/ghosts/<course>-<player>.zvr",
// the player's name with every byte but letters, digits, '-' and '_' as "%XX". Empty when there is no directory.
std::string replay_ghost_path(const std::string& course, const std::string& player, bool create_directory);
// Keeps a race: the first time (*path empty) as the newest of the kept
// replays, dropping the oldest beyond replays_kept, and sets *path; later
// calls rewrite that file (a race is kept whenever the racing mode is left, so
// a race quit from the pause screen keeps what was raced). When its player
// finished faster than the ghost on file, it also becomes that course's ghost.
// False when the replay could not be written.
bool replay_keep(const replay_data& replay, std::string* path);

// ---- recording and playback ----

// Collects a race while it runs.
class replay_recorder {
public:
    // Starts a recording with the set-up of a race (the frames are cleared).
    void start(replay_header header);
    // Adds a frame: dt and the inputs given to race_step for field's racers (all of them, in order).
    void add_frame(float dt, const std::vector<std::optional<racer_input>>& inputs);
    // Notes where the first person is after the frame just run (for the ghost's path).
    void add_path_point(point at);
    // Ends the recording (later frames are not added).
    void stop() { active_ = false; }
    bool active() const { return active_; }
    // Sets the outcome of the first person racer (null: none) in the header.
    void note_outcome(const s_player* person);
    const replay_data& data() const { return data_; }

private:
    replay_data data_;
    std::vector<int> people_;
    bool active_ = false;
};

// Starts a race's simulation from the set-up: the racers' physics afresh, the
// wind of the race with its seed, the clocks at 0 and the animation clock at its start.
void replay_start_race(const replay_header& header, const std::vector<s_player*>& racers);

// Runs a recorded race again on racers made for it (header.racers, in order).
class replay_playback {
public:
    // racers[i] is the racer of replay.header.racers[i]; the replay must outlive the playback.
    replay_playback(const replay_data& replay, std::vector<s_player*> racers);
    // Starts the race's simulation (replay_start_race); frame 0.
    void start();
    // Runs the next recorded frame through race_step; false when none is left.
    bool step(const race_frame_calls& calls = {});
    // Frames run since start.
    int frame() const { return frame_; }
    // Race time after the frames run.
    double time() const { return time_; }
    const race_field& field() const { return field_; }

private:
    const replay_data& replay_;
    race_field field_;
    std::vector<int> people_;
    int watched_ = 0;  // a spectator's race: the racer whose end decides it
    int frame_ = 0;
    double time_ = 0;
};

// The index of the last frame that ends at or before time t (0 for t before the first frame's end).
int replay_frame_at(const replay_data& replay, double t);
