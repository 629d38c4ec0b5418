// The controls screen (CONFIGURE_CONTROLS): the keyboard bindings of both
// players, nine rows of two key boxes.
//
// One key serves one binding: when a box takes a key, every other box showing
// it is cleared, and the key leaves the screenshot, previous-racer and
// next-racer keys. Those three are working copies on the screen like the
// boxes, stored only by Accept, so Cancel leaves the options file as it was.
// On entry duplicates among the stored bindings are cleared the same way (the
// earlier binding keeps the key). Accept stores each box's key name, so a
// binding of several keys keeps only its first.
#pragma once

// Installs the mode and its key binding.
void configure_controls_register();
