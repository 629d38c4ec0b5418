#include "game/game_config.h"

#include <string>

namespace {
std::string g_data_dir = ZELVARO_DATA_DIR;
}

const char* getparam_data_dir() { return g_data_dir.c_str(); }
void setparam_data_dir(const char* value) { g_data_dir = value ? value : ""; }
int getparam_warning_level() { return 100; }
