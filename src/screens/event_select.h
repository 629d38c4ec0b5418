// Event and cup selection (EVENT_SELECT), after player selection in event play.
//
// Two list boxes, each with its 44 x 44 icon (the texture bound under the
// event's or cup's name): the events of the catalogue and the selected event's
// cups. The cup cursor starts on the first cup not yet won; a status line says
// whether the cup is won, must be completed next or cannot be entered yet, and
// Continue is enabled only for the first two. Continue (or the paddle button
// of joystick 1 or 2) sets current_event, current_cup and 4 lives and leads to
// race selection; Back and Escape to the main menu. The event cursor is kept
// when coming back from race selection. An empty catalogue shows empty lists
// with Continue disabled.
#pragma once

// Installs the mode, its key binding and its joystick buttons.
void event_select_register();
