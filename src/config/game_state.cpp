/*
 * Defines the one global g_game record; its members start at their default initialisers.
 */
#include "config/game_state.h"

game_data_t g_game;
