#include "core/version.h"

// The build passes the project's version; a build without it still names one.
#ifndef ZELVARO_VERSION
#define ZELVARO_VERSION "1.1"
#endif

const char* game_version_text() { return "Zelvaro " ZELVARO_VERSION " DEMO"; }
