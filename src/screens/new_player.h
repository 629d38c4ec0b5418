// New player (NEW_PLAYER): a name of at most 10 letters and digits.
//
// The name box takes only letters, digits, Backspace and Delete, so a typed
// name is always a valid player (and file) name. Accept (enabled while the
// name is not empty) adds the player (an existing name is not added twice),
// makes it the selected player of the player selection it came from, and
// returns there; Cancel and Escape return without adding anything.
#pragma once

// Installs the mode and its key binding.
void new_player_register();
