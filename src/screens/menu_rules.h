// The decisions of the front-door screens (main menu, player selection, new
// player, event and cup selection), kept apart from their widgets and drawing
// so they can be checked without a window.
//
// Everything here is a pure function of its arguments or changes only the
// game-state record it is handed; the screens call these and show the result.
// Mode numbers are those of platform/game_mode.h.
#pragma once

#include "config/course_mgr.h"
#include "config/game_state.h"
#include "config/progress.h"

#include <string>
#include <vector>

// ---- Main menu ----

// The main menu's choices, top to bottom.
enum class main_menu_choice { enter_event, head_to_head, practice, high_scores, configure, credits, quit };

struct main_menu_entry {
    main_menu_choice choice;
    int message;  // language-table message of the label
    char shortcut;  // lower-case key, 0 when none
    int mode;  // the mode the choice leads to; -1 for quit
};

// The seven entries in screen order.
const std::vector<main_menu_entry>& main_menu_entries();

// The lower edges (interface units) of buttons of these heights stacked
// downwards with equal gaps (at least 1) in the band above b = min(0.4 h - 130,
// h - 388), topmost first, for an interface height h.
std::vector<int> main_menu_button_bottoms(int ui_height, const std::vector<int>& heights);

// Sets the play flags (and clears the event and cup for event play) the choice
// asks for before it leads on; other choices change nothing.
void apply_main_menu_choice(main_menu_choice choice, game_data_t& game);

// Whether the "d" key may start a practice race with the current players:
// only once a player and a character have been chosen.
bool quick_race_allowed(const game_data_t& game);

// ---- Player selection ----

// The players listed for one side: every saved name, without the first
// player's when choosing the second.
std::vector<std::string> selectable_players(const std::vector<std::string>& saved, bool second_player,
                                            const std::string& first_player);

// The player made when a side's list is empty: for the second player the first
// player's name without a trailing "-2" (when longer than 2) or with "-2"
// added; for the first player default_name (the translated "Player").
std::string player_to_create(bool second_player, const std::string& first_player, const std::string& default_name);

// The index of stored in names, or 0 when it is not listed, in which case
// stored is cleared; -1 (stored cleared) for an empty list.
int preselect_index(const std::vector<std::string>& names, std::string& stored);

// "Delete Player" needs a second player to fall back on; Continue needs one.
bool delete_player_enabled(std::size_t players);
bool player_continue_enabled(std::size_t players);

// What storing a selection writes: the game's difficulty and the player's saved one.
struct stored_difficulty {
    int game = 1;
    int saved = 1;
};
// Event play takes the selected level for both; practice and head-to-head
// race at 2 and keep the player's saved level (1 for a player without one).
stored_difficulty difficulty_to_store(bool event_play, int selected_level, bool has_saved_info, int saved_level);

// Event play is neither practice nor head-to-head.
bool is_event_play(const game_data_t& game);

// Where Continue leads: the second player's selection after the first in
// head-to-head play, race selection in practice and after the second player,
// event selection in event play.
int player_select_continue_mode(const game_data_t& game, bool second_player);
// Where Back (or Escape) leads.
int player_select_back_mode(bool second_player);

// ---- New player ----

// The longest name the new-player box takes.
constexpr int k_new_player_max_length = 10;

// Keys the name box takes: ASCII letters, digits, Backspace (8) and Delete (127).
bool new_player_accepts_key(int key, bool special);

// Accept needs a name.
bool new_player_accept_enabled(const std::string& text);

// ---- Event and cup selection ----

// The event cursor on entry: kept when coming back from race selection (and
// still valid), else the first event; 0 for an empty catalogue.
std::size_t event_cursor_on_entry(int previous_mode, std::size_t cursor, std::size_t events);

// The cup to preselect: the one after the last completed cup, that cup itself
// when it is the event's last, the first when none is complete; -1 when the
// event has no cups.
int preselected_cup(const event_data_t& event, const player_progress& progress, int difficulty);

enum class cup_state { won, next, locked };

// Won (complete), next (the first incomplete cup) or locked.
cup_state get_cup_state(const event_data_t& event, const cup_data_t& cup, const player_progress& progress,
                        int difficulty);

// Only a won cup or the next one may be entered.
bool cup_continue_enabled(cup_state state);

// The language-table message of the status line for the state.
int cup_status_message(cup_state state);

// What Continue sets before race selection: the names and a fresh set of lives.
void enter_cup(game_data_t& game, const event_data_t& event, const cup_data_t& cup);
