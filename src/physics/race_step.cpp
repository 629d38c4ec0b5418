/*
 * Advances every racer by one frame in a fixed order, and the order matters. Inputs are applied
 * before anything moves. Positions settle before places and finish checks read them. The frame is
 * presented before the clocks advance, so drawing still sees the frame's start time. Only the
 * racers the caller judges can end the race.
 */
#include "physics/race_step.h"

#include "config/game_state.h"
#include "course/s_course.h"

namespace {

// What a finished person's controls become until the end of the race takes over.
racer_input finished_input()
{
    // A finished racer's controls are replaced by a full left turn with the brake held. Charge,
    // paddle and trick inputs all stay off.
    racer_input in;
    in.turn = -1;
    in.brake = true;
    return in;
}

} // namespace

bool race_step(const race_field& field, const std::vector<std::optional<racer_input>>& inputs, float dt,
               const race_frame_calls& calls)
{
    const std::vector<s_player*>& racers = field.racers;
    auto taking_part = [&](const s_player* p) { return p != field.bystander; };

    // Inputs and racers are matched by index. Any racer past the end of inputs gets no inputs this
    // frame.
    for (size_t i = 0; i < racers.size() && i < inputs.size(); ++i) {
        if (!inputs[i]) continue;
        s_player* p = racers[i];
        // Finished racers still go through s_player_set_inputs, so their per-frame sound requests
        // and jump edges are cleared as usual.
        s_player_set_inputs(p, p->finished ? finished_input() : *inputs[i]);
    }
    if (g_game.course) s_course_update_scene_graph(g_game.course);

    // All collision nodes are switched on first. Each racer then switches its own off after
    // moving, so racers later in the list no longer collide with it this frame.
    for (s_player* p : racers)
        if (taking_part(p)) s_player_set_collisions_enabled(p, true);
    for (s_player* p : racers) {
        if (!taking_part(p)) continue;
        s_player_update(p, dt);
        s_player_set_collisions_enabled(p, false);
    }
    for (s_player* p : racers) {
        if (!taking_part(p)) continue;
        s_player_update_place(p, racers);
        if (g_game.course) s_course_update_timestamps(g_game.course, g_game.game_time, p->position.z, p->velocity.z);
    }

    std::vector<s_player*> judged = calls.judged ? calls.judged() : std::vector<s_player*>{};
    for (s_player* p : judged) s_player_check_finish(p);
    // Every judged racer is asked every frame, so each one's end sequence starts on time.
    bool over = !judged.empty();
    // s_player_check_game_over comes first in the && so every judged racer is still checked after
    // over turns false. With one racer ended and one not, over goes true and then false.
    for (s_player* p : judged) over = s_player_check_game_over(p) && over;

    for (s_player* p : racers) s_player_update_anim(p);
    if (calls.present) calls.present();

    // game_time only moves here, so finish times are stamped with the frame's start time.
    g_game.game_time += dt;
    g_game.animation_time += dt;
    for (s_player* p : racers)
        if (taking_part(p)) s_player_update_statistics(p, dt);
    return over;
}
