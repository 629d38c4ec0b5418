// The animation hot paths: every animated channel is evaluated once a frame
// (a character has a few dozen), and the event queues take and hand out
// events every pass. Budget for comparison: a 60 Hz frame is 16.7 ms.
#include "anim/anim_curve_file.h"
#include "anim/s_event.h"
#include "bench_support.h"
#include "objsys/s_script.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

anim_curve bench_curve(bool weighted)
{
    std::string text = std::string("animVersion 1.1;\ntimeUnit film;\nangularUnit deg;\n"
                                   "anim rotate.rotateX rotateX joint 0 0 0;\nanimData {\n weighted ") +
                       (weighted ? "1" : "0") +
                       ";\n postInfinity cycle;\n keys {\n"
                       "  0 0 spline spline 1 1 0;\n  6 30 fixed fixed 1 1 0 20 0.7 -10 0.4;\n"
                       "  12 -15 clamped clamped 1 1 0;\n  18 5 flat flat 1 1 0;\n  24 0 spline spline 1 1 0;\n }\n}\n";
    anim_read_result r = engineAnimReadCurves(text.data(), text.size(), "bench.anim");
    return (*r.channels)[0].curve;
}

// One channel evaluated at frame times, as a playing binding is.
void BM_CurveEvaluateFrames(benchmark::State& state)
{
    anim_curve c = bench_curve(state.range(0) != 0);
    float t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(engineAnimEvaluate(&c, t));
        t += 1.0f / 60;
        if (t > 10) t = 0;
    }
    state.SetLabel(state.range(0) ? "weighted (Bezier)" : "unweighted (Hermite)");
}
BENCHMARK(BM_CurveEvaluateFrames)->Arg(0)->Arg(1);

// Reading a character-sized curve file: 60 channels of 48 keys.
void BM_ReadCurveFile(benchmark::State& state)
{
    std::string text = "animVersion 1.1;\ntimeUnit film;\nangularUnit deg;\n";
    for (int ch = 0; ch < 60; ++ch) {
        text += "anim rotate.rotateX rotateX joint" + std::to_string(ch) + " 0 0 0;\nanimData {\n weighted 0;\n keys {\n";
        for (int k = 0; k < 48; ++k) text += "  " + std::to_string(k) + " " + std::to_string(k % 7) + " spline spline 1 1 0;\n";
        text += " }\n}\n";
    }
    for (auto _ : state) benchmark::DoNotOptimize(engineAnimReadCurves(text.data(), text.size(), "bench.anim"));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ReadCurveFile);

// N held events enqueued at random times, then all handled in one pass.
void BM_EventQueueFillAndHandle(benchmark::State& state)
{
    bench_interp();
    auto* q = s_script_objnew_as<s_event_queue>(nullptr, nullptr, s_event_queue_get_class());
    s_event_queue_set_clock(q, 2);
    std::vector<s_event*> events;
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> when(0, 100);
    for (int i = 0; i < state.range(0); ++i) {
        auto* ev = s_script_objnew_as<s_event>(nullptr, nullptr, s_event_get_class());
        s_object_incr_ref_count(ev);
        events.push_back(ev);
    }
    for (auto _ : state) {
        for (s_event* ev : events) {
            s_event_set_time(ev, when(rng));
            s_event_queue_enqueue(q, ev);
        }
        s_event_queue_handle_pending_events(q);  // animation time is 0: nothing due, nothing handled
        while (s_event_queue_pop(q, nullptr)) {
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
    for (s_event* ev : events) {
        s_object_decr_ref_count(ev);
        s_script_objdel(ev);
    }
    s_script_objdel(q);
}
BENCHMARK(BM_EventQueueFillAndHandle)->Arg(100)->Arg(10000);

} // namespace
