/*
 * Stores the one hooks struct that anim_set_hooks replaces wholesale.
 */
#include "anim/hooks.h"

#include <utility>

namespace {
anim_hooks g_hooks;
}

void anim_set_hooks(anim_hooks hooks) { g_hooks = std::move(hooks); }

const anim_hooks& anim_get_hooks() { return g_hooks; }
