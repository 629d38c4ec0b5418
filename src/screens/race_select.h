// Race selection (RACE_SELECT): the races of the current cup, or in practice
// the open courses, with the selected race's description, preview,
// requirements or best result, the lives left in the cup and, in practice or
// for a complete cup, the conditions, wind and snow buttons; Start ("Race!")
// leads to the loading screen.
//
// Every return from a race passes through here: on entry from the intro, the
// results or the cup won screen the finished race is applied to results,
// lives and progress (race_select_rules.h decides), and on every entry the
// options, saved games and high scores are written (each file replaced
// atomically). The cursor and the attempt at the cup (lives, last race won)
// survive leaving the mode so that the return from a race continues in the
// same cup; entering from any other mode starts the cup afresh.
#pragma once

// Registers the mode, its keys and the joystick's paddle buttons.
void race_select_register();
