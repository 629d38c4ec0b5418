/*
 * Implements the front-door menu decisions as small functions over plain values and the game-state
 * record, with no widget or drawing calls. The screens take the main menu table and button layout
 * from here and set the play flags through apply_main_menu_choice. Those flags (practicing,
 * head_to_head) then decide the player-selection route, the stored difficulty and the cup rules.
 */
#include "screens/menu_rules.h"

#include "config/game_logic.h"
#include "platform/game_mode.h"

#include <algorithm>

const std::vector<main_menu_entry>& main_menu_entries()
{
    static const std::vector<main_menu_entry> entries = {
        {main_menu_choice::enter_event, 2, 'e', PLAYER_SELECT},  // "Enter an event"
        {main_menu_choice::head_to_head, 98, 0, PLAYER_SELECT},  // "Head to Head"
        {main_menu_choice::practice, 3, 'p', PLAYER_SELECT},  // "Practice"
        {main_menu_choice::high_scores, 4, 'h', HIGH_SCORES},  // "High Scores"
        {main_menu_choice::configure, 5, 'o', CONFIGURE},  // "Configure"
        {main_menu_choice::credits, 6, 'c', CREDITS},  // "Credits"
        {main_menu_choice::quit, 7, 'q', -1},  // "Quit"
    };
    return entries;
}

// For an interface 600 high and seven buttons 30 high: b = min(240 - 130, 212) = 110, total = 210
// and gap = (260 - 210) / 6 = 8, so the bottoms run 340, 302, 264 and on down by 38. Buttons
// taller than the band together get gap 1 and run below b. A single button divides by 1, not 0.
std::vector<int> main_menu_button_bottoms(int ui_height, const std::vector<int>& heights)
{
    const int band = 260;
    const int b = std::min(int(0.4 * ui_height) - 130, ui_height - 388);
    int total = 0;
    for (int h : heights) total += h;
    const int gaps = std::max(int(heights.size()) - 1, 1);
    const int gap = std::max((band - total) / gaps, 1);
    std::vector<int> bottoms;
    int top = b + band;
    for (int h : heights) {
        bottoms.push_back(top - h);
        top -= h + gap;
    }
    return bottoms;
}

void apply_main_menu_choice(main_menu_choice choice, game_data_t& game)
{
    switch (choice) {
        case main_menu_choice::enter_event:
            game.current_event.clear();
            game.current_cup.clear();
            game.practicing = false;
            game.head_to_head = false;
            break;
        case main_menu_choice::practice:
            game.practicing = true;
            game.head_to_head = false;
            break;
        // Head-to-head also sets practicing, so code that tells the two apart must test
        // head_to_head first, as player_select_continue_mode does.
        case main_menu_choice::head_to_head:
            game.practicing = true;
            game.head_to_head = true;
            break;
        default:
            break;
    }
}

bool quick_race_allowed(const game_data_t& game) { return !game.player_name.empty() && !game.character_name.empty(); }

std::vector<std::string> selectable_players(const std::vector<std::string>& saved, bool second_player,
                                            const std::string& first_player)
{
    std::vector<std::string> names;
    for (const std::string& name : saved)
        if (!second_player || name != first_player) names.push_back(name);
    // Sorted so the list order does not depend on the saved order; duplicates in saved are kept.
    std::sort(names.begin(), names.end());
    return names;
}

std::string player_to_create(bool second_player, const std::string& first_player, const std::string& default_name)
{
    if (!second_player) return default_name;
    const std::string suffix = "-2";
    // For example, "Anna" gives "Anna-2" and "Anna-2" gives "Anna". The name "-2" alone is not
    // longer than the suffix, so it gives "-2-2".
    if (first_player.size() > suffix.size() &&
        first_player.compare(first_player.size() - suffix.size(), suffix.size(), suffix) == 0)
        return first_player.substr(0, first_player.size() - suffix.size());
    return first_player + suffix;
}

int preselect_index(const std::vector<std::string>& names, std::string& stored)
{
    auto it = std::find(names.begin(), names.end(), stored);
    if (it != names.end()) return int(it - names.begin());
    // The caller's stored name is dropped whenever it is not listed, so it never keeps naming a
    // player who is absent from the list.
    stored.clear();
    return names.empty() ? -1 : 0;
}

bool delete_player_enabled(std::size_t players) { return players > 1; }
bool player_continue_enabled(std::size_t players) { return players >= 1; }

stored_difficulty difficulty_to_store(bool event_play, int selected_level, bool has_saved_info, int saved_level)
{
    if (event_play) return {selected_level, selected_level};
    return {2, has_saved_info ? saved_level : 1};
}

bool is_event_play(const game_data_t& game) { return !game.practicing && !game.head_to_head; }

int player_select_continue_mode(const game_data_t& game, bool second_player)
{
    if (game.head_to_head) return second_player ? RACE_SELECT : PLAYER2_SELECT;
    return game.practicing ? RACE_SELECT : EVENT_SELECT;
}

int player_select_back_mode(bool second_player) { return second_player ? PLAYER_SELECT : GAME_TYPE_SELECT; }

bool new_player_accepts_key(int key, bool special)
{
    if (special) return false;
    // Explicit ASCII ranges accept the same keys in every locale, unlike the <cctype> classifiers.
    const bool letter = (key >= 'a' && key <= 'z') || (key >= 'A' && key <= 'Z');
    const bool digit = key >= '0' && key <= '9';
    return letter || digit || key == 8 || key == 127;
}

bool new_player_accept_enabled(const std::string& text) { return !text.empty(); }

std::size_t event_cursor_on_entry(int previous_mode, std::size_t cursor, std::size_t events)
{
    return previous_mode == RACE_SELECT && cursor < events ? cursor : 0;
}

int preselected_cup(const event_data_t& event, const player_progress& progress, int difficulty)
{
    if (event.cups.empty()) return -1;
    const cup_data_t* last = get_last_complete_cup_for_event(event, progress, difficulty);
    if (!last) return 0;
    // The index comes from pointer arithmetic, so the returned cup must lie in event.cups. With
    // four cups, a last completed cup at index 1 preselects 2, and one at index 3 stays at 3.
    const int index = int(last - event.cups.data());
    return std::min(index + 1, int(event.cups.size()) - 1);
}

cup_state get_cup_state(const event_data_t& event, const cup_data_t& cup, const player_progress& progress,
                        int difficulty)
{
    // Completion is tested first, so a won cup is never reported as next.
    if (is_cup_complete(event, cup, progress, difficulty)) return cup_state::won;
    if (is_cup_first_incomplete_cup(event, cup, progress, difficulty)) return cup_state::next;
    return cup_state::locked;
}

bool cup_continue_enabled(cup_state state) { return state != cup_state::locked; }

int cup_status_message(cup_state state)
{
    switch (state) {
        case cup_state::won:
            return 20;  // "You've won this cup!"
        case cup_state::next:
            return 19;  // "You must complete this cup next"
        case cup_state::locked:
            break;
    }
    // Reached for locked and for any value outside the enum.
    return 21;  // "You cannot enter this cup yet"
}

void enter_cup(game_data_t& game, const event_data_t& event, const cup_data_t& cup)
{
    game.current_event = event.name;
    game.current_cup = cup.name;
    game.lives = k_lives_per_cup;
}
