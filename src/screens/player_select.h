// Player selection (PLAYER_SELECT, and PLAYER2_SELECT for the second player
// of a head-to-head game; one implementation).
//
// The player, the character and, in event play, the difficulty are chosen;
// a character box shows the selected character turning. Continue stores the
// choice in the game state (player_name/character_name or the player2_
// members, difficulty) and the player's saved information, then leads on
// (event selection, race selection or the second player's selection); Back
// and Escape go back. Entry from the main menu forgets the chosen players;
// coming back from NEW_PLAYER keeps them (with the new name selected). A side
// whose list of saved players is empty gets a player made for it, so the list
// is never empty while a valid name can be made.
#pragma once

// Installs both modes and their key bindings.
void player_select_register();
