/*
 * Keeps one process-wide set of racer hooks; every slot stays empty until physics_set_hooks runs.
 */
#include "physics/hooks.h"

#include <utility>

namespace {
physics_hooks g_hooks;
}

void physics_set_hooks(physics_hooks hooks) { g_hooks = std::move(hooks); }

const physics_hooks& physics_get_hooks() { return g_hooks; }
