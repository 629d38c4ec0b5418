/*
 * Prints the version banner on standard error, then ends the process through winsys_exit(0).
 */
#include "core/startup.h"

#include "core/winsys.h"

#include <cstdio>

int zelvaro_main(int argc, char** argv)
{
    std::fprintf(stderr, "Zelvaro 1.1 DEMO\n");
    winsys_exit(0);
}
