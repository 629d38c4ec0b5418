#include "objsys/tcl_util.h"

#include <string>

int get_tcl_tuple(Tcl_Interp* interp, const char* text, float* out, int count)
{
    int argc = 0;
    const char** argv = nullptr;
    bool ok = Tcl_SplitList(nullptr, text, &argc, &argv) == TCL_OK && argc == count;
    for (int i = 0; ok && i < count; ++i) {
        double d = 0;
        ok = Tcl_GetDouble(nullptr, argv[i], &d) == TCL_OK;
        out[i] = static_cast<float>(d);
    }
    if (argv) Tcl_Free(reinterpret_cast<char*>(argv));
    if (ok) return 0;
    std::string msg = "Expected a tuple of " + std::to_string(count) + " doubles.\n";
    Tcl_AppendResult(interp, msg.c_str(), static_cast<char*>(nullptr));
    return 1;
}
