/*
 * Keeps the one collision_hooks value: setting replaces it wholesale, getting reads it.
 */
#include "collision/hooks.h"

#include <utility>

namespace {
collision_hooks g_hooks;
}

void collision_set_hooks(collision_hooks hooks) { g_hooks = std::move(hooks); }

const collision_hooks& collision_get_hooks() { return g_hooks; }
