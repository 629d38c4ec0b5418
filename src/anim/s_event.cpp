/*
 * Implements the event clocks, the event kinds and the per-clock queues, and registers them as
 * script classes. A queue is a binary min-heap whose entries start at position 1. Enqueue sifts a
 * new entry up from the end; pop moves the last entry to the root and restore sifts it down. Each
 * entry holds one reference on its event, which pop hands back. handle_pending_events keeps its
 * own reference across the handler and afterwards deletes an event nobody holds.
 * s_event_register_class must run before the end-action and callback registrations, because they
 * use g_event_class as their base.
 */
#include "anim/s_event.h"
#include "anim/hooks.h"

#include "anim/s_action.h"
#include "config/game_state.h"
#include "core/clock.h"
#include "core/error_util.h"
#include "objsys/s_class.h"
#include "objsys/s_script.h"

#include <new>
#include <strings.h>
#include <utility>

namespace {

s_class* g_event_class = nullptr;
s_class* g_end_action_class = nullptr;
s_class* g_callback_class = nullptr;
s_class* g_queue_class = nullptr;


// Indexed by clock number, matching the cases of s_event_get_current_time; both name lookup and
// the script clock property go through this table.
const char* const k_clock_names[k_num_clocks] = {"real time", "game time", "animation time"};

// Sizes storage for capacity entries plus the unused slot 0, so positions run 1..capacity;
// shrink_to_fit asks for memory back when the queue shrinks.
void resize_storage(s_event_queue* q, int capacity)
{
    try {
        q->entries.resize(static_cast<std::size_t>(capacity) + 1);
        q->entries.shrink_to_fit();
    } catch (const std::bad_alloc&) {
        zv_out_of_memory();
    }
    q->capacity = capacity;
}

// Restores the heap below position a; among equal keys the parent stays and the left child wins.
void restore(s_event_queue* q, int a)
{
    for (;;) {
        int smallest = a;
        // The children of position a sit at 2a and 2a+1 because positions start at 1, and only
        // children within count are compared.
        int l = 2 * a, r = 2 * a + 1;
        if (l <= q->count && q->entries[l].key < q->entries[a].key) smallest = l;
        if (r <= q->count && q->entries[r].key < q->entries[smallest].key) smallest = r;
        if (smallest == a) return;
        std::swap(q->entries[a], q->entries[smallest]);
        a = smallest;
    }
}

// Deletes the event when nothing holds it any more.
void delete_if_unheld(s_event* ev)
{
    if (s_object_can_delete(ev)) s_script_objdel(ev);
}

// The time a script gave, checked against the event's clock. A script passing
// back a reading it got as a single-precision scalar means "now".
bool set_time_checked(s_event& ev, float t)
{
    // The comparison is in double precision. A later time is stored as given; an earlier one is
    // accepted only when it equals now rounded to float.
    double now = s_event_get_current_time(ev.clock);
    if (double(t) < now) {
        // Example: now = 100.0000001 rounds to the float 100.0, so a script that writes back 100.0
        // is moved to exactly now instead of failing.
        if (t != static_cast<float>(now)) {
            s_script_set_error_msg("cannot make an event occur in the past");
            return false;
        }
        s_event_set_time(&ev, now);
        return true;
    }
    s_event_set_time(&ev, t);
    return true;
}

} // namespace

// ---- clocks ----

double s_event_process_real_time()
{
    // The static is set on the first call, so that call returns 0 and later calls count from it.
    static const double origin = get_monotonic_time();
    return get_monotonic_time() - origin;
}


double s_event_get_current_time(int clock)
{
    switch (clock) {
    case 0: {
        // When a real_time hook is installed, it replaces the process clock for clock 0.
        const auto& real_time = anim_get_hooks().real_time;
        return real_time ? real_time() : s_event_process_real_time();
    }
    case 1: return g_game.game_time;
    case 2: return g_game.animation_time;
    default: return 0;
    }
}

int s_event_clock_from_name(const char* name)
{
    // The match ignores case, so 'Game Time' selects clock 1.
    for (int i = 0; i < k_num_clocks; ++i)
        if (strcasecmp(name, k_clock_names[i]) == 0) return i;
    return -1;
}

const char* s_event_clock_name(int clock) { return clock >= 0 && clock < k_num_clocks ? k_clock_names[clock] : ""; }

// ---- events ----

void s_event::on_create()
{
    s_object::on_create();
    // This reads clock 0 before any clock is chosen. An event moved to another clock keeps this
    // real-time reading until its time is set again.
    time = s_event_get_current_time(0);
}

void s_event_set_clock(s_event* ev, int clock) { ev->clock = clock; }
int s_event_get_clock(const s_event* ev) { return ev->clock; }
void s_event_set_time(s_event* ev, double t) { ev->time = t; }
double s_event_get_time(const s_event* ev) { return ev->time; }

void s_event_set_time_relative(s_event* ev, double seconds)
{
    // Seconds are not checked here; the script method rejects negative values before calling this.
    ev->time = s_event_get_current_time(ev->clock) + seconds;
}

bool s_event_enqueue(s_event* ev)
{
    // The event's clock picks the queue. An out-of-range clock or a queue slot that is still null
    // gives false without touching the event.
    if (ev->clock < 0 || ev->clock >= k_num_clocks || !g_game.event_queues[ev->clock]) return false;
    s_event_queue_enqueue(g_game.event_queues[ev->clock], ev);
    return true;
}

void s_event_handle_event(s_event* ev)
{
    // enabled is not cleared, so handling the event again runs the hook again; end-action events
    // guard against this by clearing their instance.
    if (ev->enabled) ev->handle_event_hook();
}

void s_event_disable(s_event* ev)
{
    if (!ev->enabled) return;
    ev->enabled = false;
    ev->disable_hook();
}

bool s_event_is_enabled(const s_event* ev) { return ev->enabled; }

void s_event_end_action_set_action_inst(s_event_end_action* ev, s_action_inst* inst)
{
    // The new instance is referenced before the old one is released, so setting the same instance
    // again never lets its count drop to zero in between.
    s_object_incr_ref_count(inst);
    s_action_inst* old = std::exchange(ev->action_inst, inst);
    if (old) s_object_decr_ref_count(old);
}

s_action_inst* s_event_end_action_get_action_inst(const s_event_end_action* ev) { return ev->action_inst; }

void s_event_end_action::handle_event_hook()
{
    // The instance is taken out first, so a second handling or a later disable finds nothing and
    // does not end it twice.
    s_action_inst* inst = std::exchange(action_inst, nullptr);
    if (!inst) return;
    s_object_decr_ref_count(inst);
    s_action_inst_end(inst);
}

void s_event_end_action::disable_hook()
{
    // Disabling releases the instance without ending it.
    if (s_action_inst* inst = std::exchange(action_inst, nullptr)) s_object_decr_ref_count(inst);
}

void s_event_end_action::on_destroy()
{
    if (s_action_inst* inst = std::exchange(action_inst, nullptr)) s_object_decr_ref_count(inst);
    s_event::on_destroy();
}

void s_event_callback_set_callback(s_event_callback* ev, s_event_callback_fn fn, void* first, void* second)
{
    ev->callback = fn;
    ev->first = first;
    ev->second = second;
}

void s_event_callback::handle_event_hook()
{
    if (callback) callback(first, second);
}

// ---- queues ----

void s_event_queue::on_destroy()
{
    s_event_queue_remove_all_events(this);
    s_object::on_destroy();
}

void s_event_queue_set_clock(s_event_queue* q, int clock) { q->clock = clock; }
int s_event_queue_get_clock(const s_event_queue* q) { return q->clock; }
int s_event_queue_num_elems(const s_event_queue* q) { return q->count; }

void s_event_queue_enqueue(s_event_queue* q, s_event* ev)
{
    double key = ev->time;
    // Capacity grows 0, 15, 31, 63 and so on, always one less than a power of two, and only when
    // every slot is full.
    if (q->count == q->capacity) resize_storage(q, q->capacity == 0 ? 15 : 2 * q->capacity + 1);
    // The hole starts at the new last position, and parents with a larger key move down into it. A
    // parent with an equal key stays above, so a new entry never climbs past an entry with the
    // same key.
    int i = ++q->count;
    while (i >= 2 && q->entries[i / 2].key > key) {
        q->entries[i] = q->entries[i / 2];
        i /= 2;
    }
    q->entries[i] = {ev, key};
    s_object_incr_ref_count(ev);
}

s_event* s_event_queue_pop(s_event_queue* q, double* key)
{
    if (q->count == 0) return nullptr;
    if (key) *key = q->entries[1].key;
    s_event* ev = q->entries[1].event;
    // The last entry fills the root, and its old slot is reset so no stale event pointer remains
    // past count.
    q->entries[1] = q->entries[q->count];
    q->entries[q->count] = {};
    --q->count;
    restore(q, 1);
    // Storage halves once fewer than a quarter of the slots are used, but never drops below 15.
    // For example, capacity 63 with count 14 goes to 31.
    if (q->count < q->capacity / 4 && q->capacity > 15) resize_storage(q, q->capacity / 2);
    s_object_decr_ref_count(ev);
    return ev;
}

s_event* s_event_queue_peek(const s_event_queue* q, double* key)
{
    if (q->count == 0) return nullptr;
    if (key) *key = q->entries[1].key;
    return q->entries[1].event;
}

bool s_event_queue_is_event_pending(const s_event_queue* q)
{
    // This uses the queue's own clock, not the clock stored in its events.
    return q->count > 0 && q->entries[1].key <= s_event_get_current_time(q->clock);
}

void s_event_queue_handle_pending_events(s_event_queue* q)
{
    // Because now is read once, entries a handler adds with keys up to this reading are still
    // handled in this call; later ones wait for the next pass.
    const double now = s_event_get_current_time(q->clock);
    // Handlers may enqueue, or run this loop again (a redraw while loading):
    // nothing is kept across a handler call but the event itself.
    while (q->count > 0 && q->entries[1].key <= now) {
        s_event* ev = s_event_queue_pop(q, nullptr);
        // The extra reference keeps the event counted as held for the whole handler call.
        // Afterwards it is deleted only if nothing, including a queue it was enqueued on again,
        // still holds it.
        s_object_incr_ref_count(ev);
        s_event_handle_event(ev);
        s_object_decr_ref_count(ev);
        delete_if_unheld(ev);
    }
}

void s_event_queue_remove_all_events(s_event_queue* q)
{
    std::vector<s_event_queue::entry> old;
    // The storage is swapped out and the queue reset before any event is released, so code that
    // runs while an event is deleted sees an empty queue rather than half-released entries.
    old.swap(q->entries);
    int count = q->count;
    q->count = 0;
    q->capacity = 0;
    for (int i = 1; i <= count; ++i) {
        s_object_decr_ref_count(old[i].event);
        delete_if_unheld(old[i].event);
    }
}

void s_event_handle_all_queues()
{
    for (s_event_queue* q : g_game.event_queues)
        if (q) s_event_queue_handle_pending_events(q);
}

void s_event_remove_game_and_animation_events()
{
    for (int clock : {1, 2})
        if (s_event_queue* q = g_game.event_queues[clock]) s_event_queue_remove_all_events(q);
}

// ---- classes ----

s_class* s_event_get_class() { return g_event_class; }
s_class* s_event_end_action_get_class() { return g_end_action_class; }
s_class* s_event_callback_get_class() { return g_callback_class; }
s_class* s_event_queue_get_class() { return g_queue_class; }

void s_event_queue_register_class()
{
    g_queue_class = s_class_def<s_event_queue>("s_event_queue", "queue for s_event objects", s_object_get_class())
                        .register_class();
}

void s_event_register_class()
{
    // The time getter narrows the value to float, which is why set_time_checked accepts a reading
    // written back after it rounded below now.
    g_event_class =
        s_class_def<s_event>("s_event",
                             "Virtual base class for events that can be scheduled to occur at some point in the future",
                             s_object_get_class())
            .property<s_type::scalar>("time", "time at which event should occur", s_access::rw,
                                      [](s_event& e) { return static_cast<float>(e.time); }, set_time_checked)
            .property<s_type::string>(
                "clock",
                "clock that should be used for this event.  Must be one of 'real time', 'game time', or 'animation "
                "time'",
                s_access::rw, [](s_event& e) { return std::string(s_event_clock_name(e.clock)); },
                [](s_event& e, const std::string& name) {
                    // An unknown name leaves the clock unchanged and fails the objset.
                    int clock = s_event_clock_from_name(name.c_str());
                    if (clock < 0) {
                        s_script_set_error_msg("No such clock type '%s'", name.c_str());
                        return false;
                    }
                    s_event_set_clock(&e, clock);
                    return true;
                })
            .property<s_type::boolean>("enabled", "True iff this event is enabled.", s_access::r,
                                       [](s_event& e) { return e.enabled; }, nullptr)
            .property<s_type::scalar>("current_time", "The current time, using the clock assigned to this event",
                                      s_access::r,
                                      [](s_event& e) { return static_cast<float>(s_event_get_current_time(e.clock)); },
                                      nullptr)
            .method("handle_event",
                    "Unless this event is not enabled, this method performs whatever actions are necessary to handle "
                    "this event",
                    "", {},
                    [](s_event& e, s_cmd&) {
                        s_event_handle_event(&e);
                        return true;
                    })
            .method("disable", "disables this event", "", {},
                    [](s_event& e, s_cmd&) {
                        s_event_disable(&e);
                        return true;
                    })
            .method("set_time_relative", "sets the time for this event relative to the current time", "",
                    {{s_type::scalar, 1, "seconds from now"}},
                    [](s_event& e, s_cmd& cmd) {
                        // Zero is allowed and makes the event due now on its clock; negative
                        // values fail with the same message the time property uses.
                        float seconds = s_cmd_get_scalar(cmd, 0);
                        if (seconds < 0) {
                            s_script_set_error_msg("cannot make an event occur in the past");
                            return false;
                        }
                        s_event_set_time_relative(&e, seconds);
                        return true;
                    })
            .method("enqueue", "adds this event to the event queue", "", {},
                    [](s_event& e, s_cmd&) {
                        if (s_event_enqueue(&e)) return true;
                        s_script_set_error_msg("no event queue for clock '%s'", s_event_clock_name(e.clock));
                        return false;
                    })
            .register_class();
}

// g_event_class must already be set, since it is the base class here.
void s_event_end_action_register_class()
{
    g_end_action_class =
        s_class_def<s_event_end_action>("s_event_end_action", "event that will end an action", g_event_class)
            .property<s_type::object>("action_inst", "Write only action inst property", s_access::w, nullptr,
                                      [](s_event_end_action& e, s_object* const& obj) {
                                          // A null object passes the cast check and clears the
                                          // stored instance; any other object that is not an
                                          // instance is refused.
                                          auto* inst = dynamic_cast<s_action_inst*>(obj);
                                          if (obj && !inst) {
                                              s_script_set_error_msg("'%s' is not an s_action_inst",
                                                                     s_object_get_name(obj));
                                              return false;
                                          }
                                          s_event_end_action_set_action_inst(&e, inst);
                                          return true;
                                      })
            .register_class();
}

void s_event_callback_register_class()
{
    g_callback_class = s_class_def<s_event_callback>("s_event_callback",
                                                     "Event that calls a callback function when triggered",
                                                     g_event_class)
                           .register_class();
}
