/*
 * Keeps one scene_hooks record, which scene_set_hooks replaces whole and scene_get_hooks reads.
 */
#include "scene/hooks.h"

#include <utility>

namespace {
// Default-constructed, so every slot stays empty until scene_set_hooks runs.
scene_hooks g_hooks;
}

void scene_set_hooks(scene_hooks hooks) { g_hooks = std::move(hooks); }

const scene_hooks& scene_get_hooks() { return g_hooks; }
