// The widget screen of zelvaro-shot: one of every widget kind on the menu
// background, drawn with the loaded game's pictures and fonts, the character
// box showing the player's character (Zib unless the game names another).
#pragma once

// Builds the screen, drags the character box by turn degrees through the mouse
// dispatch, and draws it into the back buffer of a width x height window.
void draw_widget_screen(int width, int height, float turn);
