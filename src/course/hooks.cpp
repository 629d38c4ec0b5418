/*
 * Stores the one set of course hooks, replaced whole on each install.
 */
#include "course/hooks.h"

#include <utility>

namespace {
course_hooks g_hooks;
}

void course_set_hooks(course_hooks hooks) { g_hooks = std::move(hooks); }

const course_hooks& course_get_hooks() { return g_hooks; }
