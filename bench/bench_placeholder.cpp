// Benchmarks of the engine's hot paths live beside this file, one file per subsystem.
#include <benchmark/benchmark.h>
