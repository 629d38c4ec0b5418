// Fixed-size number tuples from Tcl lists ("1 2 3" → three numbers).
//
// get_tcl_tuple returns 1 on FAILURE and 0 on success; on failure it appends
// (never sets) "Expected a tuple of <n> doubles.\n" to the interpreter's result.
#pragma once

#include <tcl.h>

// Splits text into exactly count floating-point numbers (stored as float).
int get_tcl_tuple(Tcl_Interp* interp, const char* text, float* out, int count);
