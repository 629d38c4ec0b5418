// The intro (INTRO): the racers stand at the start for three seconds of
// animation time while the camera looks on from above the player, the start
// beep sounds, then the race begins (RACING). No key skips it; "=" takes a
// screenshot.
//
// The intro places every racer (in spectator mode all but the local player)
// at the course's start positions (place_racers_at_start, race/racing.h).
#pragma once

#include "race/racing.h"

// Installs the mode and its key binding.
void intro_register();
