/*
 * Keeps the single ui_hooks copy that ui_set_hooks replaces wholesale.
 */
#include "ui/hooks.h"

#include <utility>

namespace {
ui_hooks g_hooks;
}

void ui_set_hooks(ui_hooks hooks) { g_hooks = std::move(hooks); }

const ui_hooks& ui_get_hooks() { return g_hooks; }
