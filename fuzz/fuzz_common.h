// What every fuzz target shares: a quiet, abort-on-fatal diagnostics set-up
// and a check that turns a broken promise of a reader into a crash report.
//
// Warnings are switched off (printing them for every input would slow the run
// to a crawl, and a warning is an expected answer to bad input); a fatal error
// aborts, so libFuzzer keeps the input and the sanitizer prints the stack.
#pragma once

#include "core/error_util.h"
#include "core/hooks.h"

#include <cstdio>
#include <cstdlib>

// Installs the fuzzing diagnostics; call from LLVMFuzzerInitialize.
inline void zv_fuzz_init()
{
    core_set_hooks({.warning_level = [] { return 0; }, .fatal_exit = [](int) { std::abort(); }});
}

// Aborts with the failed condition when a reader breaks its contract.
#define ZV_FUZZ_CHECK(cond)                                                             \
    do {                                                                                \
        if (!(cond)) {                                                                  \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                               \
        }                                                                               \
    } while (0)
