#include "bench_support.h"

#include "app/class_table.h"
#include "app/startup.h"
#include "app/wiring.h"
#include "config/game_state.h"
#include "objsys/s_script.h"

#include <ctime>

Tcl_Interp* bench_interp()
{
    static Tcl_Interp* ip = [] {
        Tcl_FindExecutable(nullptr);
        Tcl_Interp* i = Tcl_CreateInterp();
        s_script_init(i, register_all_classes, ZELVARO_DATA_DIR);
        return i;
    }();
    return ip;
}

void bench_fixed_objects()
{
    static bool ready = [] {
        g_game.tcl_interp = bench_interp();
        if (!g_game.course) initialize_object_hierarchy();
        install_program_hooks();
        return true;
    }();
    (void)ready;
}

double bench_thread_seconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}
