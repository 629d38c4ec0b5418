// The program's one ordered table of scriptable classes.
//
// The object system is handed register_all_classes at start-up and runs it
// once, before it builds ":classes"; no class registers itself anywhere else.
#pragma once

// Registers every class of the game, each after its ancestor.
void register_all_classes();
