// Timed events on three clocks, and the queues that hand them out when due.
//
// An s_event carries the moment it is due and the clock that moment is read
// on: 0 "real time" (the monotonic clock, in seconds since the process
// started), 1 "game time" and 2 "animation time" (g_game's clocks). Times are
// doubles throughout. Each clock has one s_event_queue (g_game.event_queues,
// built at start-up); the window loop hands each queue's due events to their
// handlers once per pass, real time first. A queue is a binary min-heap keyed
// by the event's time when it was enqueued, so changing the time later does
// not move it; each entry holds a reference on its event. After handling, an
// event nobody else holds is deleted; an event a script or module holds
// survives and may be enqueued again. Disabling an event keeps it queued but
// makes its handling do nothing.
//
// Scripts use objnew s_event, objset clock/time, objcall enqueue; modules
// create s_event_callback (a C callback) and s_event_end_action (ends an
// action instance) events.
#pragma once

#include "objsys/s_object.h"

#include <vector>

class s_action_inst;

inline constexpr int k_num_clocks = 3;

class s_event : public s_object {
public:
    void on_create() override;

    // What happens when the event is handled.
    virtual void handle_event_hook() {}
    // What happens when the event is disabled.
    virtual void disable_hook() {}

    double time = 0;
    int clock = 0;
    bool enabled = true;
};

class s_event_end_action : public s_event {
public:
    void on_destroy() override;
    void handle_event_hook() override;
    void disable_hook() override;

    s_action_inst* action_inst = nullptr;  // referenced while stored
};

using s_event_callback_fn = void (*)(void* first, void* second);

class s_event_callback : public s_event {
public:
    void handle_event_hook() override;

    s_event_callback_fn callback = nullptr;
    void* first = nullptr;
    void* second = nullptr;
};

class s_event_queue : public s_object {
public:
    void on_destroy() override;

    struct entry {
        s_event* event = nullptr;
        double key = 0;
    };
    std::vector<entry> entries;  // positions 1..count; size capacity + 1 (0 while empty)
    int capacity = 0;
    int count = 0;
    int clock = 0;
};

// ---- clocks ----
// The clock's reading now; 0 for an unknown clock.
double s_event_get_current_time(int clock);
// Seconds on the monotonic clock since its first reading in this process.
double s_event_process_real_time();
// The clock index of a name (any case), or -1.
int s_event_clock_from_name(const char* name);
const char* s_event_clock_name(int clock);

// ---- events ----
void s_event_set_clock(s_event* ev, int clock);
int s_event_get_clock(const s_event* ev);
// Plain store; no check against the clock.
void s_event_set_time(s_event* ev, double t);
double s_event_get_time(const s_event* ev);
// time = the event's clock now + seconds.
void s_event_set_time_relative(s_event* ev, double seconds);
// Adds the event to its clock's queue; false when that queue does not exist.
bool s_event_enqueue(s_event* ev);
// Runs the handle hook when enabled; the event stays enabled.
void s_event_handle_event(s_event* ev);
// Clears enabled and runs the disable hook, once.
void s_event_disable(s_event* ev);
bool s_event_is_enabled(const s_event* ev);
// Replaces the instance to end (references move with it); null clears it.
void s_event_end_action_set_action_inst(s_event_end_action* ev, s_action_inst* inst);
s_action_inst* s_event_end_action_get_action_inst(const s_event_end_action* ev);
void s_event_callback_set_callback(s_event_callback* ev, s_event_callback_fn fn, void* first, void* second);

// ---- queues ----
void s_event_queue_set_clock(s_event_queue* q, int clock);
int s_event_queue_get_clock(const s_event_queue* q);
int s_event_queue_num_elems(const s_event_queue* q);
// Adds an entry keyed by the event's time now, taking a reference.
void s_event_queue_enqueue(s_event_queue* q, s_event* ev);
// Removes the earliest entry and gives back its reference (the event is not
// deleted); null when empty. key (optional) receives its key.
s_event* s_event_queue_pop(s_event_queue* q, double* key);
// The earliest event without removing it; null when empty.
s_event* s_event_queue_peek(const s_event_queue* q, double* key);
// True when the earliest entry is due on the queue's clock.
bool s_event_queue_is_event_pending(const s_event_queue* q);
// Handles every entry due at the clock's reading taken once on entry, earliest first.
void s_event_queue_handle_pending_events(s_event_queue* q);
// Drops every entry unhandled, deleting events nobody else holds.
void s_event_queue_remove_all_events(s_event_queue* q);
// Handles the due events of g_game's real-time, game-time and animation-time queues, in that order.
void s_event_handle_all_queues();
// Empties the game-time and animation-time queues (course reset); real time is left alone.
void s_event_remove_game_and_animation_events();

s_class* s_event_get_class();
s_class* s_event_end_action_get_class();
s_class* s_event_callback_get_class();
s_class* s_event_queue_get_class();
void s_event_queue_register_class();
void s_event_register_class();
void s_event_end_action_register_class();
void s_event_callback_register_class();
