/*
 * Holds the one core_hooks record; setting it replaces every slot at once.
 */
#include "core/hooks.h"

#include <utility>

namespace {
core_hooks g_hooks;
}

void core_set_hooks(core_hooks hooks) { g_hooks = std::move(hooks); }

const core_hooks& core_get_hooks() { return g_hooks; }
