// The settings screens reached from the configuration menu: graphics
// (CONFIGURE_GRAPHICS), video (CONFIGURE_VIDEO) and audio (CONFIGURE_AUDIO).
//
// Each shows copies of option values in widgets; Accept stores them and writes
// the options file at once, Cancel and Escape discard them; both return to the
// configuration menu. The video screen first tries the new window mode and, when
// the window system refuses it, stays with "Video mode change unsuccessful" and
// stores nothing.
#pragma once

// Installs the three modes and their key bindings.
void configure_settings_register();
