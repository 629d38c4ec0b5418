// The intro (INTRO): the racers stand at the start for three seconds of
// animation time while the camera looks on from above the player, the start
// beep sounds, then the race begins (RACING). No key skips it; "=" takes a
// screenshot.
//
// The intro places every racer (in spectator mode all but the local player)
// at the course's start positions: the nodes under ":start_points" in turn,
// repeated when there are fewer than racers, or without any a row across the
// course's start point, sunk into the snow by the terrain's compaction depth.
#pragma once

#include <vector>

class s_player;

// Installs the mode and its key binding.
void intro_register();

// Places the racers at the start positions, warning as it goes; skip (may be null) is not moved.
void place_racers_at_start(const std::vector<s_player*>& racers, const s_player* skip);
