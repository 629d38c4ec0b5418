/*
 * Carries out the collision responses of the header and registers their classes with the object
 * system. s_collision_response_perform casts the object and calls the virtual perform with the
 * contact, friction, duration and racer. Racer data, herring counts and sounds are reached only
 * through collision_get_hooks(), and a missing hook makes the step that needs it do nothing. The
 * physics response feeds the global accumulator. The sound response keeps play times per (node,
 * racer) and drops them through a node delete listener. The rebound response splits a spring force
 * between two racers, and collision_dt_scope sets and restores the one global holding the current
 * duration.
 */
#include "collision/s_collision_response.h"
#include "collision/hooks.h"

#include "collision/s_collision_accum.h"
#include "config/game_state.h"
#include "core/error_util.h"
#include "objsys/s_class.h"
#include "objsys/s_script.h"

#include <tcl.h>

namespace {

// Filled by the register functions and returned by the get_class functions; null until
// registration.
s_class* g_response = nullptr;
s_class* g_physics = nullptr;
s_class* g_herring = nullptr;
s_class* g_script = nullptr;
s_class* g_sound3d = nullptr;
s_class* g_rebound = nullptr;

// Only collision_dt_scope writes this, saving the old value first so that nested scopes unwind
// correctly.
float g_current_dt = 0;

// Start time of a new (node, racer) entry, so its first contact passes the delay test.
constexpr float k_never_played = -99999.0f;

// A null racer or a missing hook gives a zero velocity, so approach speed and that racer's share
// of a relative velocity become 0.
vector velocity_of(s_player* p)
{
    const auto& velocity = collision_get_hooks().velocity;
    return p && velocity ? velocity(p) : vector{0, 0, 0};
}

// False without the hook, so the rebound setter then refuses every non-null object.
bool is_racer(s_object* obj)
{
    const auto& as_player = collision_get_hooks().as_player;
    return as_player && as_player(obj);
}

s_object* object_of(s_player* p)
{
    const auto& player_object = collision_get_hooks().player_object;
    return p && player_object ? player_object(p) : nullptr;
}

// Forgets a deleted node's times, so a node made later at its address starts afresh.
void forget_node(s_object* listener, s_sgnode* node)
{
    auto* r = static_cast<s_collision_response_sound3d*>(listener);
    auto& times = r->last_played;
    // Entries are ordered by node first, so one node's entries sit together; erasing from the
    // lower bound while the node matches removes all of them and nothing else.
    for (auto it = times.lower_bound({node, nullptr}); it != times.end() && it->first.first == node;)
        it = times.erase(it);
}

} // namespace


float s_collision_get_current_dt() { return g_current_dt; }
collision_dt_scope::collision_dt_scope(float dt) : previous_(g_current_dt) { g_current_dt = dt; }
collision_dt_scope::~collision_dt_scope() { g_current_dt = previous_; }

// ---- physics ---------------------------------------------------------------------

void s_collision_response_physics::perform(s_sgnode*, const sgnode_contact& contact, float friction, float,
                                           s_player*, bool*)
{
    // dt is unused here; without an accumulator the contact is dropped, and a full accumulator
    // drops it as well.
    if (g_game.collision_accum)
        s_collision_accum_add(g_game.collision_accum, contact.pt, contact.depth, contact.normal, friction);
}

// ---- herring ---------------------------------------------------------------------

void s_collision_response_herring::perform(s_sgnode*, const sgnode_contact&, float, float, s_player* player,
                                           bool* delete_node)
{
    const auto& add_herring = collision_get_hooks().add_herring;
    // Herring are awarded only with a racer and the hook, but the node is deleted in every case.
    if (player && add_herring) add_herring(player, herring_value);
    *delete_node = true;
}

// ---- script ----------------------------------------------------------------------

void s_collision_response_script::perform(s_sgnode* node, const sgnode_contact&, float, float, s_player* player,
                                          bool*)
{
    Tcl_Interp* interp = s_script_get_interp();
    if (!interp) return;
    // The names are appended as list words: a name from a player's file name
    // must not become Tcl code.
    Tcl_Obj* words[2] = {Tcl_NewStringObj(s_object_get_name(node), -1),
                         Tcl_NewStringObj(s_object_get_name(object_of(player)), -1)};
    // The list object quotes each name as one word; only its string form is needed, so it is
    // appended and then released.
    Tcl_Obj* names = Tcl_NewListObj(2, words);
    Tcl_Obj* command = Tcl_NewStringObj(script.c_str(), -1);
    Tcl_AppendToObj(command, " ", 1);
    Tcl_AppendObjToObj(command, names);
    Tcl_DecrRefCount(names);
    // The command is held across the evaluation; the decrement afterwards frees it.
    Tcl_IncrRefCount(command);
    {
        // The node stays alive while its own script runs (the collision code
        // still uses it); scripts delete other nodes freely.
        s_ref<s_sgnode> hold(node);
        // The script may delete this response too; the hold keeps this valid until the evaluation
        // returns.
        s_ref<s_collision_response_script> self(this);
        if (Tcl_EvalObjEx(interp, command, TCL_EVAL_GLOBAL) != TCL_OK) {
            // errorInfo holds the Tcl stack trace and may be unset, hence the empty fallback.
            const char* trace = Tcl_GetVar(interp, "errorInfo", TCL_GLOBAL_ONLY);
            print_warning(10, "Error executing script: %s\n %s", Tcl_GetStringResult(interp), trace ? trace : "");
        }
    }
    Tcl_DecrRefCount(command);
}

// ---- sound -----------------------------------------------------------------------

void s_collision_response_sound3d::on_destroy()
{
    s_sgnode* last = nullptr;
    // Entries of one node are consecutive, so comparing with the previous node removes this
    // listener once per node, matching the single add in perform.
    for (const auto& [key, time] : last_played) {
        if (key.first == last) continue;
        last = key.first;
        s_sgnode_remove_delete_listener(last, this);
    }
    last_played.clear();
    action.reset();
    s_collision_response::on_destroy();
}

void s_collision_response_sound3d::perform(s_sgnode* node, const sgnode_contact& contact, float, float,
                                           s_player* player, bool*)
{
    if (!action) return;
    // Approach speed is the velocity component against the normal. Example: normal (0,1,0) and
    // velocity (0,-5,0) give 5, which plays with min_speed 3; moving away gives a negative value.
    float approach = -dot_product(contact.normal, velocity_of(player));
    if (approach < min_speed) return;
    // With a delay of 0 or less nothing is recorded, so no entry and no delete listener is
    // created.
    if (delay > 0) {
        float now = g_game.game_time;
        auto key = std::make_pair(node, player);
        auto it = last_played.find(key);
        if (it == last_played.end()) {
            // The first entry of a node: follow its deletion.
            auto first = last_played.lower_bound({node, nullptr});
            if (first == last_played.end() || first->first.first != node)
                s_sgnode_add_delete_listener(node, this, forget_node);
            it = last_played.emplace(key, k_never_played).first;
        }
        // Example: delay 0.5 and last play at 10.0: a contact at 10.3 is skipped, one at 10.6
        // plays and stores 10.6. The time changes only on play, so steady contact repeats once per
        // delay.
        if (now - it->second < delay) return;
        it->second = now;
    }
    // Without the hook the time was still stored, so the delay applies even though nothing
    // sounded.
    if (const auto& play_sound_at = collision_get_hooks().play_sound_at) play_sound_at(action.get(), contact.pt);
}

// ---- player rebound --------------------------------------------------------------

void s_collision_response_player_rebound::on_destroy()
{
    player.reset();
    s_collision_response::on_destroy();
}

void s_collision_response_player_rebound::perform(s_sgnode*, const sgnode_contact& contact, float, float dt,
                                                  s_player* colliding, bool*)
{
    const collision_hooks& racers = collision_get_hooks();
    // Each hook used below except the rebound accumulator is required; that one is checked later
    // because only the struck side needs it.
    if (!colliding || !player || !racers.as_player || !racers.spring_force || !racers.add_collision_force) return;
    s_player* struck = racers.as_player(player.get());
    if (!struck) return;
    // rel is the colliding racer's velocity relative to the struck one; the struck side gets rel
    // and the normal reversed.
    vector rel = subtract_vectors(velocity_of(colliding), velocity_of(struck));
    vector fa = racers.spring_force(colliding, contact.depth, rel, contact.normal);
    vector fb = racers.spring_force(struck, contact.depth, scale_vector(-1, rel), scale_vector(-1, contact.normal));
    // f averages the colliding racer's spring force and the opposite of the struck racer's.
    // Example: fa (4,0,0) and fb (-2,0,0) give f (3,0,0); with dt 0.01 the struck racer is handed
    // (-0.03,0,0).
    vector f = scale_vector(0.5f, subtract_vectors(fa, fb));
    racers.add_collision_force(colliding, f);
    // Intermediate integrator stages (dt 0) push only the colliding racer.
    if (dt > 1e-6f && racers.accum_rebound_force) racers.accum_rebound_force(struck, scale_vector(-dt, f), dt);
}

// ---- dispatch and classes --------------------------------------------------------

void s_collision_response_perform(s_object* response, s_sgnode* node, const sgnode_contact& contact, float friction,
                                  float dt, s_player* player, bool* delete_node)
{
    // Objects that are not responses are ignored.
    if (auto* r = dynamic_cast<s_collision_response*>(response))
        r->perform(node, contact, friction, dt, player, delete_node);
}

s_class* s_collision_response_get_class() { return g_response; }
s_class* s_collision_response_physics_get_class() { return g_physics; }
s_class* s_collision_response_herring_get_class() { return g_herring; }
s_class* s_collision_response_script_get_class() { return g_script; }
s_class* s_collision_response_sound3d_get_class() { return g_sound3d; }
s_class* s_collision_response_player_rebound_get_class() { return g_rebound; }

void s_collision_response_register_class()
{
    // The subclasses pass g_response as their parent, so this registration runs before theirs.
    g_response =
        s_class_def<s_collision_response>("s_collision_response", "collision response", s_object_get_class())
            .register_class();
}

void s_collision_response_herring_register_class()
{
    using H = s_collision_response_herring;
    g_herring = s_class_def<H>("s_collision_response_herring", "collision response for herring collection",
                               g_response)
                    .member("herring_value", "number of herring awarded", &H::herring_value)
                    .register_class();
}

void s_collision_response_physics_register_class()
{
    g_physics = s_class_def<s_collision_response_physics>("s_collision_response_physics",
                                                          "physics-based collision response", g_response)
                    .register_class();
}

void s_collision_response_script_register_class()
{
    using S = s_collision_response_script;
    g_script = s_class_def<S>("s_collision_response_script", "collision response for TCL script execution",
                              g_response)
                   .member("script", "TCL script to execute", &S::script)
                   .register_class();
}

void s_collision_response_player_rebound_register_class()
{
    using R = s_collision_response_player_rebound;
    g_rebound =
        s_class_def<R>("s_collision_response_player_rebound", "collision response used to mimick Newton's third law",
                       g_response)
            .property<s_type::object>(
                "player", "player on which rebound force will be applied", s_access::rw,
                [](R& r) { return r.player.get(); },
                [](R& r, s_object* const& obj) {
                    // Null clears the target; a non-racer is refused with a script error and the
                    // field keeps its old value.
                    if (obj && !is_racer(obj)) {
                        s_script_set_error_msg("'%s' is not an s_player", s_object_get_name(obj));
                        return false;
                    }
                    r.player = s_ref<s_object>(obj);
                    return true;
                })
            .register_class();
}

void s_collision_response_sound3d_register_class()
{
    using S = s_collision_response_sound3d;
    g_sound3d =
        s_class_def<S>("s_collision_response_sound3d",
                       "Collision response that plays a sound at the location of the collision", g_response)
            .property<s_type::object>(
                "action", "action used to play the sound", s_access::rw, [](S& s) { return s.action.get(); },
                [](S& s, s_object* const& obj) {
                    // The sound action class is looked up by name at each set; if it is not
                    // registered, every non-null value is refused.
                    s_class* cls = s_script_lookup_class("s_action_sound3d");
                    if (obj && !(cls && s_object_is_a(obj, cls))) {
                        s_script_set_error_msg("%s is not an instance of s_action_sound3d", s_object_get_name(obj));
                        return false;
                    }
                    s.action = s_ref<s_object>(obj);
                    return true;
                })
            .member("delay", "Delay in seconds between repeated playing of the sound for the same sgnode and player",
                    &S::delay)
            .member("min_speed", "Minimum player speed for sound to be triggered", &S::min_speed)
            .register_class();
}
