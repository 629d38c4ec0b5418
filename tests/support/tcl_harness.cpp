#include "support/tcl_harness.h"

#include "app/class_table.h"
#include "objsys/s_script.h"
#include "support/test_env.h"

#include <cstdlib>

namespace zv_test {

Tcl_Interp* objsys_interp()
{
    static Tcl_Interp* interp = [] {
        // What a test's game objects write (replays of finished races, say) stays in a private home.
        static TempDir home;
        if (!std::getenv("ZELVARO_HOME")) setenv("ZELVARO_HOME", home.path().c_str(), 1);
        Tcl_FindExecutable(nullptr);
        Tcl_Interp* ip = Tcl_CreateInterp();
        s_script_init(ip, register_all_classes, ZELVARO_TEST_FIXTURES "/objsys/data_ok");
        return ip;
    }();
    return interp;
}

TclResult eval(const std::string& script)
{
    Tcl_Interp* interp = objsys_interp();
    int rc = Tcl_EvalEx(interp, script.c_str(), -1, TCL_EVAL_GLOBAL);
    return {rc == TCL_OK, Tcl_GetStringResult(interp)};
}

std::string name_table_problem() { return s_script_verify_name_table(); }

}  // namespace zv_test
