// The joystick screen (CONFIGURE_JOYSTICK): which player steers with which
// stick, and the seven buttons of each stick.
//
// A "Player:" row holds one list per stick ("--", "1", "2"); giving both
// sticks the same player moves the other stick to the other player. Seven
// rows of button boxes follow, one box per stick, showing button numbers from
// 1 (empty: no button). A number typed is held to the stick's buttons (beyond
// the last one it becomes the last one; anything but a number empties the
// box), and while a box of a plugged-in stick has the focus, holding a button
// of that stick writes its number there (the highest held button wins). The
// widgets of a stick that is not plugged in are disabled and Accept stores
// nothing from them. Accept stores the players and buttons and writes the
// options file; Cancel and Escape discard the edits.
#pragma once

// Installs the mode and its key binding.
void configure_joystick_register();
