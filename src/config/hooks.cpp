/*
 * Holds the configuration hooks in one file-local record; config_set_hooks replaces it whole and
 * config_get_hooks reads it.
 */
#include "config/hooks.h"

#include <utility>

namespace {
config_hooks g_hooks;
}

void config_set_hooks(config_hooks hooks) { g_hooks = std::move(hooks); }

const config_hooks& config_get_hooks() { return g_hooks; }
