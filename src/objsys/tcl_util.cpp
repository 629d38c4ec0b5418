/*
 * Parses a Tcl list into a fixed number of floats or ints. Both public functions hand get_tuple a
 * per-element converter. get_tuple splits the list, converts each element in order and frees the
 * split array, and on any failure it appends a single "Expected a tuple" line to the interpreter's
 * result.
 */
#include "objsys/tcl_util.h"

#include <string>

namespace {
template <class T, class Convert>
bool get_tuple(Tcl_Interp* interp, const char* text, T* out, int count, const char* kind, Convert convert)
{
    int argc = 0;
    const char** argv = nullptr;
    // A null interpreter keeps Tcl's own split error out of the result, and a list with the wrong
    // length fails without any element being converted.
    bool ok = Tcl_SplitList(nullptr, text, &argc, &argv) == TCL_OK && argc == count;
    for (int i = 0; ok && i < count; ++i) ok = convert(interp, argv[i], &out[i]);
    if (argv) Tcl_Free(reinterpret_cast<char*>(argv));
    if (ok) return true;
    // With count 3 and kind "integers" the text is "Expected a tuple of 3 integers.\n".
    std::string msg = "Expected a tuple of " + std::to_string(count) + " " + kind + ".\n";
    Tcl_AppendResult(interp, msg.c_str(), static_cast<char*>(nullptr));
    return false;
}
}

bool get_tcl_tuple(Tcl_Interp* interp, const char* text, float* out, int count)
{
    return get_tuple(interp, text, out, count, "doubles", [](Tcl_Interp*, const char* s, float* v) {
        double d = 0;
        // Parsed as a double and then narrowed to float.
        if (Tcl_GetDouble(nullptr, s, &d) != TCL_OK) return false;
        *v = static_cast<float>(d);
        return true;
    });
}

bool get_tcl_int_tuple(Tcl_Interp* interp, const char* text, int* out, int count)
{
    return get_tuple(interp, text, out, count, "integers", [](Tcl_Interp*, const char* s, int* v) {
        return Tcl_GetInt(nullptr, s, v) == TCL_OK;
    });
}
