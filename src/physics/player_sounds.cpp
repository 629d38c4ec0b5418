// The racer's sounds: the seven triggered sounds its step requests, the wind
// while airborne and the sliding loops of the terrains under it.
#include "physics/s_player.h"

#include "anim/s_action.h"
#include "audio/s_action_sound.h"
#include "course/s_heightmap.h"
#include "course/s_terrain.h"
#include "physics/phys_sim.h"

#include <algorithm>
#include <cmath>

namespace {

point where(const s_player* p) { return p->position; }

// Gives a running 3D sound the volume and position (other instances have neither).
void place(s_object* inst, int volume, point at)
{
    auto* sound = dynamic_cast<s_action_sound3d_inst*>(inst);
    // Instances that are not 3D sounds, or that are over, are left alone; the volume is clamped to
    // 0–128.
    if (!sound || s_action_inst_is_over(sound)) return;
    s_action_sound_inst_set_volume(sound, std::clamp(volume, 0, 128));
    s_action_sound3d_inst_set_position(sound, at);
}

// Starts the action at the volume and position, keeping its instance.
void start(s_object* action, s_ref<s_object>* kept, int volume, point at)
{
    auto* a = dynamic_cast<s_action*>(action);
    s_action_inst* inst = nullptr;
    // If the action cannot start or gives no instance, kept is left unchanged.
    if (!a || !s_action_start(a, &inst) || !inst) return;
    *kept = s_ref<s_object>(inst);
    place(inst, volume, at);
}

void update_slot(s_player* p, player_sound_slot& slot)
{
    // When a slot asks for both a start and a stop in the same step, the stop wins.
    if (slot.start_request && slot.stop_request) slot.start_request = false;
    if (slot.start_request) {
        // The old instance ends first, so a slot holds at most one running sound.
        s_player_end_instance(&slot.instance);
        start(slot.action.get(), &slot.instance, slot.volume, where(p));
    } else if (slot.stop_request) {
        s_player_end_instance(&slot.instance);
    } else if (slot.instance) {
        auto* inst = dynamic_cast<s_action_inst*>(slot.instance.get());
        // Finished instances are released; running ones follow the racer's position.
        if (inst && s_action_inst_is_over(inst)) s_player_end_instance(&slot.instance);
        else place(slot.instance.get(), slot.volume, where(p));
    }
}

void update_sliding(s_player* p, const s_surface_weight* under, int count, float speed)
{
    // Three slots, as the heightmap reports at most three terrains.
    std::array<player_sliding_sound, 3> next;
    int next_count = 0;
    const int volume = s_player_sliding_volume(p->turn_fact, p->braking, p->jumping, speed);
    // Loops of terrains no longer under the racer stop; the others carry over in the new order.
    for (int k = 0; k < p->sliding_count; ++k) {
        player_sliding_sound& old = p->sliding[size_t(k)];
        bool still = std::any_of(under, under + count, [&](const s_surface_weight& w) {
            return static_cast<s_object*>(w.terrain) == old.terrain.get();
        });
        if (!still) s_player_end_instance(&old.instance);
    }
    for (int i = 0; i < count; ++i) {
        s_object* terrain = under[i].terrain;
        player_sliding_sound& slot = next[size_t(next_count++)];
        slot.terrain = s_ref<s_object>(terrain);
        for (int k = 0; k < p->sliding_count; ++k)
            if (p->sliding[size_t(k)].terrain.get() == terrain) slot.instance = std::move(p->sliding[size_t(k)].instance);
        if (!slot.instance) {
            // A new loop starts silent; place() then sets its volume.
            start(s_terrain_get_sound_action(under[i].terrain), &slot.instance, 0, where(p));
        }
        // The terrain's weight share of the sliding volume: weight 0.5 of 100 gives 50.
        place(slot.instance.get(), int(under[i].weight * float(volume)), where(p));
    }
    // Every old slot is ended and cleared; instances moved above are already empty.
    for (player_sliding_sound& old : p->sliding) {
        s_player_end_instance(&old.instance);
        old.terrain.reset();
    }
    p->sliding = std::move(next);
    p->sliding_count = next_count;
}

} // namespace

int s_player_airborne_volume(float height, float speed)
{
    // Example: height 2 and speed 30 give 0.5 · 60, so 30; full height weight comes at 4.
    const float v = std::min(std::max(height, 0.0f) * 0.25f, 1.0f) * std::min(2 * speed, 128.0f);
    return v > 0 ? int(v) : 0;  // a non-finite state (recovered later in the step) stays silent
}

int s_player_sliding_volume(float turn_fact, bool braking, bool jumping, float speed)
{
    // Example: turn_fact 0.5, not braking, not jumping gives 72; at speed 10 the volume is 72, and
    // it is capped at 128.
    float base = 64 * std::fabs(turn_fact) + (braking ? 64 : 0) + (jumping ? 104 : 40);
    float v = base * speed * 0.1f;
    if (!(v > 0)) return 0;  // also a non-finite state, recovered later in the step
    return v >= 128 ? 128 : int(v);
}

void s_player_update_sounds(s_player* p, float speed)
{
    for (player_sound_slot& slot : p->sounds) update_slot(p, slot);

    s_surface_weight under[3];
    int count = 0;
    s_heightmap* hm = physics_get_surface();
    // Airborne, or without a heightmap, count stays 0 and the wind sound plays.
    if (!p->airborne && hm) count = s_heightmap_get_surface_type(hm, p->position.x, p->position.z, under);

    if (count == 0) {
        int volume = s_player_airborne_volume(p->height_above_surface, speed);
        if (!p->airborne_instance) start(p->airborne_sound.get(), &p->airborne_instance, volume, where(p));
        else place(p->airborne_instance.get(), volume, where(p));
    } else {
        s_player_end_instance(&p->airborne_instance);
    }
    // A count of 0 ends every sliding loop.
    update_sliding(p, under, count, speed);
}

void s_player_end_sounds(s_player* p)
{
    s_player_end_instance(&p->airborne_instance);
    for (player_sliding_sound& s : p->sliding) {
        s_player_end_instance(&s.instance);
        s.terrain.reset();
    }
    p->sliding_count = 0;
}
