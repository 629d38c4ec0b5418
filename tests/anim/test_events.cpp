// Timed events and their queues, driven by hand: game and animation time are
// set in g_game, real time through the injected clock; nothing sleeps.
#include "anim/anim_fixture.h"
#include "anim/s_action.h"
#include "course/s_course.h"
#include "objsys/s_class.h"
#include "objsys/s_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using anim_test::ok;

// Clock indices as these tests use them: 0 is real time (driven by anim_test::g_now), 1 is game
// time and 2 is animation time (both set in g_game).
s_event_queue* queue(int clock) { return g_game.event_queues[clock]; }

// An unnamed event that records its handling in log under a label.
struct recorder {
    // Labels appended in the order the queue handled their events.
    std::vector<std::string> log;
};

// Passed as the callback's first pointer, so each event knows which recorder to write to and under
// what name.
struct labelled {
    recorder* rec;
    std::string label;
};

// The second pointer is ignored, so make_callback's default null is enough.
void record(void* first, void* second)
{
    auto* l = static_cast<labelled*>(first);
    l->rec->log.push_back(l->label);
}

// The event is created with no parent and no name; fn later receives first and second unchanged.
s_event_callback* make_callback(s_event_callback_fn fn, void* first, void* second = nullptr)
{
    auto* ev = s_script_objnew_as<s_event_callback>(nullptr, nullptr, s_event_callback_get_class());
    s_event_callback_set_callback(ev, fn, first, second);
    return ev;
}

TEST(EventQueue, PopOrderFollowsTheHeapRulesIncludingTies)
{
    anim_test::ensure_world();
    struct order_case {
        std::vector<double> keys;  // enqueued in this order, labelled A, B, C, ...
        std::string expected;
    };
    // Each string is the handling order for the keys enqueued as A, B, C and so on. For {1, 1,
    // 0.5}, C has the smallest key and pops first, then A, then B. With three equal keys, B comes
    // out last even though it arrived second.
    const order_case cases[] = {
        {{1.0, 1.0, 0.5}, "CAB"},
        {{1.0, 1.0, 1.0}, "ACB"},  // equal keys: the heap, not arrival, decides
        {{3, 1, 2, 5, 4}, "BCAED"},
        {{2, 2, 1, 2}, "CDAB"},
    };
    // The queue is made on its own rather than taken from g_game. It is put on the game clock so
    // that g_game.game_time decides what is due.
    s_event_queue* q = s_script_objnew_as<s_event_queue>(nullptr, nullptr, s_event_queue_get_class());
    s_event_queue_set_clock(q, 1);
    for (const order_case& c : cases) {
        recorder rec;
        // Sized before the loop so no push_back reallocates; the callbacks keep raw pointers into
        // this vector.
        std::vector<labelled> labels(c.keys.size());
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
            labels[i] = {&rec, std::string(1, char('A' + i))};
            s_event_callback* ev = make_callback(record, &labels[i]);
            s_event_set_time(ev, c.keys[i]);
            s_event_queue_enqueue(q, ev);
        }
        // 100 is past every key, so one handling pass drains the whole queue in pop order.
        g_game.game_time = 100;
        s_event_queue_handle_pending_events(q);
        std::string got;
        for (const auto& s : rec.log) got += s;
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(s_event_queue_num_elems(q), 0);
    }
    // g_game is shared by every test, so the clock goes back to 0.
    g_game.game_time = 0;
    s_script_objdel(q);
}

TEST(EventQueue, CapacityGrowsByDoublingPlusOneAndShrinksByHalves)
{
    anim_test::ensure_world();
    s_event_queue* q = s_script_objnew_as<s_event_queue>(nullptr, nullptr, s_event_queue_get_class());
    // A fresh queue has no storage until the first enqueue.
    EXPECT_EQ(q->capacity, 0);
    std::vector<s_event*> events;
    for (int i = 0; i < 16; ++i) {
        s_event* ev = s_script_objnew_as<s_event>(nullptr, nullptr, s_event_get_class());
        s_object_incr_ref_count(ev);  // kept by the test so pops never delete
        s_event_set_time(ev, i);
        events.push_back(ev);
        s_event_queue_enqueue(q, ev);
        // The first enqueue grows capacity from 0 to 15. The sixteenth grows it from 15 to 15 * 2
        // + 1 = 31.
        EXPECT_EQ(q->capacity, i < 15 ? 15 : 31) << i;
    }
    // count after each pop → capacity: halves only while above 15 and below a quarter full.
    std::vector<int> caps;
    for (int i = 0; i < 16; ++i) {
        double key = -1;
        // Keys were 0..15, so pops return the events in enqueue order. The key comes back through
        // the out parameter.
        EXPECT_EQ(s_event_queue_pop(q, &key), events[i]);
        EXPECT_EQ(key, i);
        caps.push_back(q->capacity);
    }
    // Count 15..7 stays at 31 (7 is not below 31 / 4), count 6 drops to 15 and stays.
    std::vector<int> expected = {31, 31, 31, 31, 31, 31, 31, 31, 31, 15, 15, 15, 15, 15, 15, 15};
    EXPECT_EQ(caps, expected);
    // An empty queue returns null, and a null key pointer is accepted.
    EXPECT_EQ(s_event_queue_pop(q, nullptr), nullptr);
    for (s_event* ev : events) {
        // After every pop the queue holds no reference, so only the test's own reference is left.
        EXPECT_EQ(s_object_get_ref_count(ev), 1);
        s_object_decr_ref_count(ev);
        s_script_objdel(ev);
    }
    s_script_objdel(q);
}

// runs counts handler calls, limit is where rescheduling stops, delta is added to the animation
// clock, and self is the event that puts itself back.
struct requeue_state {
    int runs = 0;
    int limit = 0;
    double delta = 0;
    s_event_callback* self = nullptr;
};

// From the third run (limit 3) the handler returns without enqueueing, which ends the chain.
void requeue(void* first, void*)
{
    auto* st = static_cast<requeue_state*>(first);
    if (++st->runs >= st->limit) return;
    s_event_set_time(st->self, s_event_get_current_time(2) + st->delta);
    s_event_enqueue(st->self);
}

TEST(EventQueue, AHandlerReenqueuingForNowRunsAgainInTheSamePassButLaterWaits)
{
    anim_test::ensure_world();
    // Clock 2 reads this value through s_event_get_current_time.
    g_game.animation_time = 5;
    for (double delta : {0.0, 0.25}) {
        requeue_state st;
        st.limit = 3;
        st.delta = delta;
        st.self = make_callback(requeue, &st);
        // Held, so that handling does not delete the event between its runs.
        s_object_incr_ref_count(st.self);
        s_event_set_clock(st.self, 2);
        s_event_set_time(st.self, 5);  // equal to the clock: due
        s_event_enqueue(st.self);
        s_event_queue_handle_pending_events(queue(2));
        // With delta 0, each rescheduled time of 5 is still due, so all three runs happen in this
        // one pass. With delta 0.25, the second run waits for 5.25.
        EXPECT_EQ(st.runs, delta == 0 ? 3 : 1) << delta;
        // The clock becomes 5.25. For delta 0.25 the second run becomes due and reschedules for
        // 5.5, which is not yet due.
        g_game.animation_time += 0.25f;
        s_event_queue_handle_pending_events(queue(2));
        EXPECT_EQ(st.runs, delta == 0 ? 3 : 2) << delta;
        // Removes the pending 5.5 entry so the event is not still queued when it is deleted.
        s_event_queue_remove_all_events(queue(2));
        s_object_decr_ref_count(st.self);
        s_script_objdel(st.self);
    }
    g_game.animation_time = 0;
}

TEST(Events, ScriptEventsFireOnEachClockAndUnheldOnesAreDeleted)
{
    anim_test::ensure_world();
    // :events:r sets no clock and fires when g_now reaches 1002.5, so it runs on real time.
    anim_test::g_now = 1000;
    g_game.game_time = 0;
    g_game.animation_time = 0;
    EXPECT_EQ(ok("new s_event :events:r; objset :events:r -time 1002.5; objcall :events:r enqueue"), "");
    EXPECT_EQ(ok("new s_event :events:g; objset :events:g -clock {GAME TIME}; objcall :events:g set_time_relative 1;"
                 "objcall :events:g enqueue"),
              "");
    EXPECT_EQ(ok("new s_event :events:a; objset :events:a -clock {animation time};"
                 "objset :events:a -time [expr {[objget :events:a current_time] + 2}]; objcall :events:a enqueue;"
                 "objget :events:a clock"),
              "animation time");
    // A held event survives handling and can go round again.
    EXPECT_EQ(ok("new s_event :events:h; objcall :events:h incr_ref_count; objset :events:h -clock {game time};"
                 "objset :events:h -time 0; objcall :events:h enqueue; objcall :events:h enqueue"),
              "");
    auto exists = [] {
        return ok("objexists :events:r") + ok("objexists :events:g") + ok("objexists :events:a") +
               ok("objexists :events:h");
    };
    // At game time 0 both queued entries of :events:h are due, but nothing else is.
    s_event_handle_all_queues();
    EXPECT_EQ(exists(), "1111");
    EXPECT_EQ(s_event_queue_num_elems(queue(1)), 1) << "both entries of the held event were due at game time 0";
    // Game time 1 makes :events:g due and real time 1002.5 makes :events:r due. Both are unheld,
    // so handling deletes them.
    g_game.game_time = 1;
    anim_test::g_now = 1002.5;
    s_event_handle_all_queues();
    EXPECT_EQ(exists(), "0011");
    // Animation time 2 reaches the 0 + 2 set for :events:a.
    g_game.animation_time = 2;
    s_event_handle_all_queues();
    EXPECT_EQ(exists(), "0001");
    EXPECT_EQ(ok("objget :events:h enabled"), "1") << "handling does not disable";
    EXPECT_EQ(ok("objcall :events:h decr_ref_count; objdel :events:h; objexists :events:h"), "0");
    g_game.game_time = 0;
    g_game.animation_time = 0;
}

TEST(Events, PropertyAndMethodFailures)
{
    anim_test::ensure_world();
    anim_test::g_now = 500;
    // Game time 10 makes 9.5 a time in the past. It also makes -0.01 from now a time in the past.
    g_game.game_time = 10;
    ok("new s_event :events:p; objset :events:p -clock {game time}");
    struct fail_case {
        const char* script;
        const char* message;
    };
    const fail_case cases[] = {
        {"objset :events:p -clock {wall time}", "No such clock type 'wall time'"},
        {"objset :events:p -time 9.5", "cannot make an event occur in the past"},
        {"objcall :events:p set_time_relative -0.01", "cannot make an event occur in the past"},
        {"new s_event_end_action :events:e; objset :events:e -action_inst :events:p",
         "':events:p' is not an s_action_inst"},
    };
    // Each script must fail, and its message must contain the expected text.
    for (const fail_case& c : cases) {
        zv_test::TclResult r = zv_test::eval(c.script);
        EXPECT_FALSE(r.ok) << c.script;
        EXPECT_NE(r.text.find(c.message), std::string::npos) << c.script << " → " << r.text;
    }
    // The refused clock name left the clock as it was.
    EXPECT_EQ(ok("objget :events:p clock"), "game time");
    // Now and 0 s from now are accepted; so is a time read back from current_time.
    EXPECT_EQ(ok("objset :events:p -time 10; objcall :events:p set_time_relative 0; objget :events:p time"), "10.0");
    anim_test::g_now = 1.7e9 + 0.3;  // epoch-sized readings lose precision as scalars
    EXPECT_EQ(ok("objset :events:p -clock {real time}; objset :events:p -time [objget :events:p current_time]"), "");
    // Exact equality shows that the time set from current_time is stored as the full double
    // reading.
    EXPECT_EQ(s_event_get_time(dynamic_cast<s_event*>([] {
                  s_object* o = nullptr;
                  s_script_lookup_object(":events:p", &o);
                  return o;
              }())),
              1.7e9 + 0.3);
    // :events:e was created by the first command of the last failing case.
    ok("objdel :events:p; objdel :events:e");
    g_game.game_time = 0;
}

// An action whose instances log their begin and end.
struct logged_action_inst : s_action_inst {
    // Both hooks write to one static log shared by all instances, using their basenames.
    void begin_hook() override { log().push_back("begin " + s_object_get_basename(this)); }
    void end_hook() override { log().push_back("end " + s_object_get_basename(this)); }
    static std::vector<std::string>& log()
    {
        static std::vector<std::string> l;
        return l;
    }
};

s_class* logged_inst_class()
{
    // Registered once through the function-local static, as a subclass of s_action_inst.
    static s_class* cls =
        s_class_def<logged_action_inst>("zz_logged_inst_ev", "test", s_action_inst_get_class()).register_class();
    return cls;
}

TEST(Events, EndActionEventsEndTheirInstanceUnlessDisabledAndCourseResetKeepsRealTime)
{
    anim_test::ensure_world();
    anim_test::g_now = 0;
    // Parenting under the root makes the instances reachable by script as :ev_holder:a and so on.
    auto* holder = s_script_objnew_as<s_container>(s_script_get_root(), "ev_holder", s_container_get_class());
    auto make_inst = [&](const char* name) {
        auto* inst = s_script_objnew_as<logged_action_inst>(holder, name, logged_inst_class());
        s_action_inst_begin(inst);
        return inst;
    };
    logged_action_inst::log().clear();
    s_action_inst* a = make_inst("a");
    s_action_inst* b = make_inst("b");
    s_action_inst* c = make_inst("c");
    auto end_event = [](s_action_inst* inst, int clock) {
        auto* ev = s_script_objnew_as<s_event_end_action>(nullptr, nullptr, s_event_end_action_get_class());
        s_event_end_action_set_action_inst(ev, inst);
        s_event_set_clock(ev, clock);
        s_event_set_time(ev, 1);
        s_event_enqueue(ev);
        return ev;
    };
    // a is ended on real time, b on game time and c on animation time, each at time 1.
    end_event(a, 0);
    s_event_end_action* disabled = end_event(b, 1);
    end_event(c, 2);
    s_event_disable(disabled);
    // Before the disable, the event held b. Its disable hook dropped that reference without ending
    // b.
    EXPECT_EQ(s_object_get_ref_count(b), 0) << "the disable hook released the instance at once";
    EXPECT_EQ(s_object_get_ref_count(c), 1);
    // The reset drops c's animation-time event, which lets go of c. Only the real-time event for a
    // is left, in queue 0.
    s_course_reset(g_game.course);
    EXPECT_EQ(s_object_get_ref_count(c), 0) << "the dropped event let go of its instance";
    EXPECT_EQ(s_event_queue_num_elems(queue(0)), 1);
    // Real time 1 makes a's end event due.
    anim_test::g_now = 1;
    s_event_handle_all_queues();
    // Only a was ended; disabling or dropping the events of b and c never called end_hook.
    EXPECT_EQ(logged_action_inst::log(), (std::vector<std::string>{"begin a", "begin b", "begin c", "end a"}));
    EXPECT_EQ(ok("objexists :ev_holder:a"), "0") << "ended and unheld: deleted";
    EXPECT_EQ(ok("objget :ev_holder:b running"), "1");
    // Deleting the holder also removes the remaining instances b and c.
    s_script_objdel(holder);
    logged_action_inst::log().clear();
}

}  // namespace
