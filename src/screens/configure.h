// The configuration menu (CONFIGURE) and the pause screen (PAUSED).
//
// The configuration menu has seven stacked buttons: Graphics, Video, Audio,
// Controls, Joysticks, Quit (in a race) or Back, and Resume, shown only while a
// race is in progress. It remembers the mode it was entered from, kept while
// the player visits the settings screens, and leads back there; Quit in a race
// marks the race aborted before returning, so racing ends it. The scene's
// sounds are muted while it is shown. A settings button whose screen does not
// exist in this build is disabled, and so is its key.
//
// The pause screen shows the frozen race with "Paused" in the player's
// language; any key press resumes, releases are ignored, and the previous and
// next racer keys change the viewed racer (not in head-to-head play).
#pragma once

// Installs the configuration menu's mode and its key binding.
void configure_register();
// Installs the pause screen's mode and its key bindings.
void paused_register();
