#include "bench_support.h"

#include "game/game_config.h"
#include "objsys/s_script.h"

Tcl_Interp* bench_interp()
{
    static Tcl_Interp* ip = [] {
        Tcl_FindExecutable(nullptr);
        Tcl_Interp* i = Tcl_CreateInterp();
        setparam_data_dir(ZELVARO_DATA_DIR);
        s_script_init(i);
        return i;
    }();
    return ip;
}
