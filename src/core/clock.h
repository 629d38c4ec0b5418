// The process's one monotonic clock: frame times, frame-rate measurement and
// real-time events all read it, so a change of the system time never reaches them.
#pragma once

// Seconds on the monotonic clock (an arbitrary but fixed origin).
double get_monotonic_time();
