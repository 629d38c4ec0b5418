/*
 * Rebuilds a recorded race on a freshly loaded course and runs a replay_playback over it.
 * replay_stage_race copies the header into g_game's current race, loads the course while the
 * player name is emptied, makes each recorded racer in ":players" in header order and places them
 * at the start. replay_session::open stages the race and starts a new playback on those racers.
 * seek restages whenever it must go backwards, because a playback only runs forwards.
 */
#include "race/replay_stage.h"

#include "ai/s_ai_player.h"
#include "config/game_state.h"
#include "course/s_course.h"
#include "objsys/s_script.h"
#include "race/racing.h"

#include <algorithm>
#include <utility>

bool replay_stage_race(const replay_data& replay, bool build, std::vector<s_player*>* racers, std::string* error)
{
    const replay_header& h = replay.header;
    racers->clear();
    race_data_t& race = g_game.current_race;
    race.course = h.course;
    race.name = h.race_name;
    race.conditions = race_conditions(h.conditions);
    race.mirrored = h.mirrored;
    race.snowing = h.snowing;
    race.windy = h.windy;
    g_game.difficulty = h.difficulty;
    g_game.benchmark = h.benchmark;
    g_game.spectator = false;
    // Any one bystander among the racers makes the whole race a spectator's.
    for (const replay_racer& r : h.racers) g_game.spectator = g_game.spectator || r.bystander;

    // The course load makes no racers of its own: every racer comes from the recording.
    std::string player = std::exchange(g_game.player_name, std::string());
    bool loaded = s_course_try_load(g_game.course, h.course.c_str(), build, error);
    g_game.player_name = std::move(player);
    if (!loaded) return false;
    s_course_set_mirroring(g_game.course, h.mirrored);

    s_class* computer = s_ai_player_get_class();
    const s_player* bystander = nullptr;
    for (const replay_racer& r : h.racers) {
        // Computer racers are made from the AI class and all others from the plain player class. A
        // result that is not an s_player is deleted, and the staging fails with the script's error
        // message.
        s_object* obj = s_script_objnew(g_game.players, r.name.c_str(), r.computer ? computer : s_player_get_class());
        auto* p = dynamic_cast<s_player*>(obj);
        if (!p) {
            *error = "cannot make the racer '" + r.name + "': " + s_script_get_error_msg();
            if (obj) s_script_objdel(obj);
            return false;
        }
        if (!r.character.empty()) p->load_character(r.character);
        if (!r.computer) {
            // The first person racer, bystander or not, becomes local_player. The next
            // non-bystander person becomes second_player, and any later people are held by
            // neither. Each hold adds a reference.
            s_player** held = !g_game.local_player ? &g_game.local_player
                              : !g_game.second_player && !r.bystander ? &g_game.second_player
                                                                       : nullptr;
            if (held) {
                *held = p;
                s_object_incr_ref_count(p);
            }
        }
        // With several bystanders, the last one is passed to place_racers_at_start and is the only
        // one skipped below.
        if (r.bystander) bystander = p;
        racers->push_back(p);
    }
    place_racers_at_start(*racers, bystander);
    for (s_player* p : *racers) {
        if (p == bystander) continue;
        s_player_set_racing(p);
        // The intro leaves every body at its racer: the first frame's racer contacts see them there.
        s_player_update_sgnode(p);
        s_player_update_anim(p);
    }
    return true;
}

bool replay_session::open(bool build, std::string* error)
{
    build_ = build;
    // The old playback is dropped before restaging, so after a failed staging step answers false.
    playback_.reset();
    ++stagings_;
    if (!replay_stage_race(replay_, build, &racers_, error)) return false;
    playback_ = std::make_unique<replay_playback>(replay_, racers_);
    playback_->start();
    return true;
}

bool replay_session::step(const race_frame_calls& calls) { return playback_ && playback_->step(calls); }

bool replay_session::seek(int frame, std::string* error)
{
    // Example: with 100 frames, seek(250) goes to 100. A target behind the current frame restages
    // from frame 0, and the loop stops early if the playback runs out.
    frame = std::clamp(frame, 0, frames());
    if (!playback_ || frame < playback_->frame())
        if (!open(build_, error)) return false;
    while (playback_->frame() < frame && playback_->step()) {
    }
    return true;
}
