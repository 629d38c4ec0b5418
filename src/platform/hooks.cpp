/*
 * Keeps one platform_hooks value; setting replaces all slots at once.
 */
#include "platform/hooks.h"

#include <utility>

namespace {
platform_hooks g_hooks;
}

void platform_set_hooks(platform_hooks hooks) { g_hooks = std::move(hooks); }

const platform_hooks& platform_get_hooks() { return g_hooks; }
