/*
 * Keeps the single render_hooks set that render_set_hooks replaces whole and render_get_hooks
 * reads by reference.
 */
#include "render/hooks.h"

#include <utility>

namespace {
render_hooks g_hooks;
}

// References returned earlier see the new slots, since they point at g_hooks.
void render_set_hooks(render_hooks hooks) { g_hooks = std::move(hooks); }

const render_hooks& render_get_hooks() { return g_hooks; }
