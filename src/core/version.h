// The game's version as the build states it: one string shared by `--version`,
// the window title and the main menu, so they never disagree.
#pragma once

// "Zelvaro <project version> DEMO", e.g. "Zelvaro 1.1 DEMO".
const char* game_version_text();
