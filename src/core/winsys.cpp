#include "core/winsys.h"

#include <cstdlib>

namespace {
winsys_atexit_func_t g_atexit_func = nullptr;
bool g_exiting = false;
}

void winsys_atexit(winsys_atexit_func_t func) { g_atexit_func = func; }

void winsys_exit(int status)
{
    // A fatal error raised by the handler itself lands here again: skip it then.
    if (!g_exiting) {
        g_exiting = true;
        if (g_atexit_func) g_atexit_func();
    }
    std::exit(status);
}
