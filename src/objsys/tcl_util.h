// Fixed-size number tuples from Tcl lists ("1 2 3" → three numbers).
//
// Both helpers return true on success; on failure they append (never set)
// "Expected a tuple of <n> doubles.\n" or "... integers.\n" to the
// interpreter's result.
#pragma once

#include <tcl.h>

// Splits text into exactly count floating-point numbers (stored as float).
bool get_tcl_tuple(Tcl_Interp* interp, const char* text, float* out, int count);
// Splits text into exactly count integers.
bool get_tcl_int_tuple(Tcl_Interp* interp, const char* text, int* out, int count);
