// Object system: creation and deletion, property access through the Tcl
// commands, and path lookup as the tree grows.
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include "config/game_config.h"
#include "objsys/s_class.h"
#include "objsys/s_script.h"
#include "objsys/s_test_classes.h"

#include <string>

namespace {

Tcl_Interp* interp() { return bench_interp(); }

// Deletes any object an earlier run left under the name, then creates a new container under the
// root. name + 1 drops the leading ':' because the container is named relative to the root.
s_container* fresh_container(const char* name)
{
    // Called first so the interpreter and object system exist before the lookup.
    interp();
    s_object* old = nullptr;
    if (s_script_lookup_object(name, &old) && old) s_script_objdel(old);
    return s_script_objnew_as<s_container>(s_script_get_root(), name + 1, s_container_get_class());
}

void BM_CreateDelete100k(benchmark::State& state)
{
    s_container* c = fresh_container(":bench_cd");
    std::vector<std::string> names;
    // Names are built before the timed loop, so string building is not measured.
    for (int i = 0; i < 100000; ++i) names.push_back("o" + std::to_string(i));
    for (auto _ : state) {
        for (const std::string& n : names) s_script_objnew(c, n.c_str(), s_int_test_get_class());
        // Flushing deletes all 100,000 children, so the next pass can reuse the same names.
        benchmark::DoNotOptimize(s_container_flush(c));
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_CreateDelete100k)->Unit(benchmark::kMillisecond);

void run_script(benchmark::State& state, const char* script)
{
    // The script is held in one reference-counted Tcl object across all iterations, so Tcl can
    // reuse its compiled form instead of reparsing each time; the reference is released after the
    // loop.
    Tcl_Obj* code = Tcl_NewStringObj(script, -1);
    Tcl_IncrRefCount(code);
    for (auto _ : state)
        if (Tcl_EvalObjEx(interp(), code, 0) != TCL_OK) state.SkipWithError(Tcl_GetStringResult(interp()));
    Tcl_DecrRefCount(code);
    state.SetItemsProcessed(state.iterations());
}

void BM_Property(benchmark::State& state, const char* script)
{
    // The property scripts address i (an int test object) and s (a string test object) inside
    // :bench_p.
    s_container* c = fresh_container(":bench_p");
    s_script_objnew(c, "i", s_int_test_get_class());
    s_script_objnew(c, "s", s_string_test_get_class());
    run_script(state, script);
}
BENCHMARK_CAPTURE(BM_Property, objget_scalar, "objget :bench_p:i intval2_rw");
BENCHMARK_CAPTURE(BM_Property, objset_scalar, "objset :bench_p:i -intval2_rw 17");
BENCHMARK_CAPTURE(BM_Property, objget_string, "objget :bench_p:s stringval2_rw");
BENCHMARK_CAPTURE(BM_Property, objset_string, "objset :bench_p:s -stringval2_rw {some text}");

// Path lookup with state.range(0) objects in the tree: stays flat as it grows.
void BM_PathLookup(benchmark::State& state)
{
    s_container* c = fresh_container(":bench_l");
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) s_script_objnew(c, ("o" + std::to_string(i)).c_str(), s_container_get_class());
    // The middle object is the one looked up: o500 for 1,000 objects.
    const std::string path = ":bench_l:o" + std::to_string(n / 2);
    s_object* found = nullptr;
    for (auto _ : state) benchmark::DoNotOptimize(s_script_lookup_object(path.c_str(), &found));
    state.SetItemsProcessed(state.iterations());
    // Removes the n children after timing, so the next argument starts from an empty container.
    s_container_flush(c);
}
BENCHMARK(BM_PathLookup)->Arg(1000)->Arg(100000);

} // namespace
