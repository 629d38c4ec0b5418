// The front-door screens' decisions without a window: the main menu's layout
// and choices, which players are listed and preselected, what a selection
// stores, the new player's name rules, and which cup is offered and may be
// entered.
#include "config/game_logic.h"
#include "platform/game_mode.h"
#include "platform/input_string.h"
#include "screens/menu_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using strings = std::vector<std::string>;

// With height 480 the band runs from 62 to 322. Buttons stack downward from its top, and the gap
// is the band's spare room spread over the six gaps, at least 1.
TEST(MainMenu, SevenButtonsStackFromTheTopOfTheBandWithTheSmallestGap)
{
    // 480 high: b = 62; seven 40-unit buttons need 280 > 260, so the gap is 1.
    const std::vector<int> forty(7, 40);
    // The tops step down by 41, which is the 40-unit height plus the 1-unit gap; the first top is
    // 62 + 260 = 322.
    const std::vector<int> tops = {322, 281, 240, 199, 158, 117, 76};
    std::vector<int> bottoms = main_menu_button_bottoms(480, forty);
    ASSERT_EQ(bottoms.size(), 7u);
    // Adding the height to each bottom must give the expected top, so bottoms are listed in entry
    // order from the top down.
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(bottoms[i] + 40, tops[i]) << i;
    // Smaller buttons share the band's spare room: (260 - 7 * 20) / 6 = 20.
    std::vector<int> small = main_menu_button_bottoms(480, std::vector<int>(7, 20));
    // 322 - 20 = 302. The next button sits one 20-unit height plus one 20-unit gap lower.
    EXPECT_EQ(small[0], 302);
    EXPECT_EQ(small[1], 302 - 40);
    // The split-screen height 240: b = min(-34, -148) keeps the stack on the same rule.
    EXPECT_EQ(main_menu_button_bottoms(240, forty)[0], -148 + 260 - 40);
}

TEST(MainMenu, EntriesInScreenOrderWithTheirKeysAndModes)
{
    struct row {
        int message;
        char key;
        int mode;
    };
    // Message numbers are language strings, and a key of 0 means no shortcut. The second entry has
    // none, and the last entry leads to no mode (-1).
    const row want[] = {{2, 'e', PLAYER_SELECT},
                        {98, 0, PLAYER_SELECT},
                        {3, 'p', PLAYER_SELECT},
                        {4, 'h', HIGH_SCORES},
                        {5, 'o', CONFIGURE},
                        {6, 'c', CREDITS},
                        {7, 'q', -1}};
    const auto& entries = main_menu_entries();
    ASSERT_EQ(entries.size(), 7u);
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(entries[i].message, want[i].message) << i;
        EXPECT_EQ(entries[i].shortcut, want[i].key) << i;
        EXPECT_EQ(entries[i].mode, want[i].mode) << i;
    }
}

TEST(MainMenu, ChoicesSetThePlayFlags)
{
    struct choice_case {
        main_menu_choice choice;
        bool practicing, head_to_head, event_cleared;
    };
    const choice_case cases[] = {
        {main_menu_choice::enter_event, false, false, true},
        {main_menu_choice::practice, true, false, false},
        {main_menu_choice::head_to_head, true, true, false},
    };
    for (const choice_case& c : cases) {
        game_data_t game;
        // The flags start as the opposite of the expected values, so each must be written by
        // apply_main_menu_choice rather than kept from the default.
        game.practicing = !c.practicing;
        game.head_to_head = !c.head_to_head;
        // Event and cup names are seeded so the test can see that only entering an event clears
        // both.
        game.current_event = "Herring Run";
        game.current_cup = "Canadian Cup";
        apply_main_menu_choice(c.choice, game);
        EXPECT_EQ(game.practicing, c.practicing) << int(c.choice);
        EXPECT_EQ(game.head_to_head, c.head_to_head) << int(c.choice);
        EXPECT_EQ(game.current_event.empty(), c.event_cleared) << int(c.choice);
        EXPECT_EQ(game.current_cup.empty(), c.event_cleared) << int(c.choice);
    }
}

TEST(MainMenu, QuickRaceWaitsForAPlayerAndACharacter)
{
    game_data_t game;
    EXPECT_FALSE(quick_race_allowed(game)) << "right after start-up";
    game.character_name = "zib";  // the splash screen's default character alone is not enough
    EXPECT_FALSE(quick_race_allowed(game));
    game.player_name = "ski";
    EXPECT_TRUE(quick_race_allowed(game));
    // Clearing the character after the player is set disables quick race again, so both names are
    // required.
    game.character_name.clear();
    EXPECT_FALSE(quick_race_allowed(game));
}

TEST(PlayerSelection, ListedPlayersAndThePlayerMadeForAnEmptyList)
{
    struct list_case {
        const char* name;
        strings saved;
        bool second;
        std::string first;
        strings listed;
        std::string create;  // what an empty list makes (checked only then)
    };
    // Names sort by byte value, so "Bo" comes before "ann". The second side drops the first
    // player. When nothing is left, the made name appends "-2", or strips a "-2" unless that would
    // leave an empty name.
    const list_case cases[] = {
        {"no players", {}, false, "", {}, "Player"},
        {"sorted for a stable order", {"zed", "ann", "Bo"}, false, "", {"Bo", "ann", "zed"}, ""},
        {"the second side leaves out the first player", {"ski", "bob"}, true, "ski", {"bob"}, ""},
        {"second side with only ski saved", {"ski"}, true, "ski", {}, "ski-2"},
        {"first player ski-2 gives ski", {"ski-2"}, true, "ski-2", {}, "ski"},
        {"a bare -2 is not cut to nothing", {"-2"}, true, "-2", {}, "-2-2"},
    };
    for (const list_case& c : cases) {
        strings listed = selectable_players(c.saved, c.second, c.first);
        EXPECT_EQ(listed, c.listed) << c.name;
        // The created name is only checked when the list is empty.
        if (listed.empty()) EXPECT_EQ(player_to_create(c.second, c.first, "Player"), c.create) << c.name;
    }
}

TEST(PlayerSelection, PreselectionFallsBackToTheFirstEntryAndForgetsTheStoredName)
{
    struct preselect_case {
        strings names;
        std::string stored;
        int index;
        std::string stored_after;
    };
    // A stored name that is listed gives its index. One that is missing falls back to entry 0 and
    // clears the stored name, and an empty list gives -1 and also clears it.
    const preselect_case cases[] = {
        {{"ann", "bob"}, "bob", 1, "bob"},
        {{"ann", "bob"}, "gone", 0, ""},
        {{"ann", "bob"}, "", 0, ""},
        {{}, "bob", -1, ""},
    };
    for (const preselect_case& c : cases) {
        // The stored name is copied because preselect_index may clear it through its reference.
        std::string stored = c.stored;
        EXPECT_EQ(preselect_index(c.names, stored), c.index) << c.stored;
        EXPECT_EQ(stored, c.stored_after) << c.stored;
    }
}

TEST(PlayerSelection, ButtonsNeedPlayers)
{
    // Deleting needs at least two players and continuing needs at least one.
    EXPECT_FALSE(delete_player_enabled(0));
    EXPECT_FALSE(delete_player_enabled(1)) << "the only player cannot be deleted";
    EXPECT_TRUE(delete_player_enabled(2));
    EXPECT_FALSE(player_continue_enabled(0));
    EXPECT_TRUE(player_continue_enabled(1));
}

TEST(PlayerSelection, StoredDifficultyPerKindOfPlay)
{
    // Event play saves the chosen level; practice and head-to-head race at 2 and keep the saved one.
    EXPECT_EQ(difficulty_to_store(true, 0, true, 2).game, 0);
    // Event play stores the chosen 0 over the saved 2.
    EXPECT_EQ(difficulty_to_store(true, 0, true, 2).saved, 0);
    EXPECT_EQ(difficulty_to_store(false, 0, true, 0).game, 2);
    EXPECT_EQ(difficulty_to_store(false, 0, true, 0).saved, 0);
    // These arguments match the line above except the third, which is false; the saved level then
    // becomes 1.
    EXPECT_EQ(difficulty_to_store(false, 0, false, 0).saved, 1) << "a player without saved information";
}

TEST(PlayerSelection, ContinueAndBackLeadOnPerKindOfPlay)
{
    game_data_t event, practice, h2h;
    practice.practicing = true;
    // Head-to-head is always set together with practicing, so the test does the same.
    h2h.practicing = h2h.head_to_head = true;
    EXPECT_TRUE(is_event_play(event));
    EXPECT_FALSE(is_event_play(practice));
    EXPECT_FALSE(is_event_play(h2h));
    EXPECT_EQ(player_select_continue_mode(event, false), EVENT_SELECT);
    EXPECT_EQ(player_select_continue_mode(practice, false), RACE_SELECT);
    // The first side of a head-to-head goes on to select the second player, and the second side
    // goes on to race selection.
    EXPECT_EQ(player_select_continue_mode(h2h, false), PLAYER2_SELECT);
    EXPECT_EQ(player_select_continue_mode(h2h, true), RACE_SELECT);
    // Back leads to game type selection from the first side and to the first player's selection
    // from the second side.
    EXPECT_EQ(player_select_back_mode(false), GAME_TYPE_SELECT);
    EXPECT_EQ(player_select_back_mode(true), PLAYER_SELECT);
}

// Types keys into a name box the way the new-player screen filters them.
std::string type_name(const std::vector<std::pair<int, bool>>& keys)
{
    // The box holds at most k_new_player_max_length characters, so further keys are dropped.
    auto s = input_string_new(k_new_player_max_length);
    // Keys the filter rejects never reach the box.
    for (auto [key, special] : keys)
        if (new_player_accepts_key(key, special)) input_string_key_cb(s.get(), key, special, false);
    return input_string_get(s.get());
}

TEST(NewPlayer, OnlyLettersAndDigitsAtMostTen)
{
    EXPECT_EQ(type_name({{'a', false}, {'!', false}, {'b', false}, {' ', false}, {'1', false}}), "ab1");
    // Key 8 (Backspace) removes the 'b', leaving "Ac".
    EXPECT_EQ(type_name({{'A', false}, {'b', false}, {8, false}, {'c', false}}), "Ac") << "Backspace edits";
    // Punctuation and '-' are all rejected, so nothing is typed.
    EXPECT_EQ(type_name({{'.', false}, {'.', false}, {'/', false}, {':', false}, {'-', false}}), "");
    std::vector<std::pair<int, bool>> many(12, {'x', false});
    // Twelve typed x's keep only ten.
    EXPECT_EQ(type_name(many), std::string(10, 'x'));
    // A key with the special flag set, here 276, is never accepted.
    EXPECT_FALSE(new_player_accepts_key(276, true)) << "special keys are not typed";
    EXPECT_FALSE(new_player_accept_enabled(""));
    EXPECT_TRUE(new_player_accept_enabled("a"));
}

event_data_t event_of(int cups)
{
    event_data_t e;
    e.name = "Herring Run";
    for (int i = 0; i < cups; ++i) e.cups.push_back(cup_data_t{"cup" + std::to_string(i), {}});
    return e;
}

// Returns progress whose last completed cup in "Herring Run" is cup at the given difficulty; a
// null cup leaves the progress empty.
player_progress completed(const char* cup, int difficulty = 1)
{
    player_progress p;
    if (cup) p.set_last_completed_cup("Herring Run", difficulty, cup);
    return p;
}

// Cups up to the last completed one are won, the following one is next and the rest are locked.
// The preselection is the next cup, or the last cup once all are won.
TEST(EventSelection, CupPreselectionStatusAndContinue)
{
    const event_data_t event = event_of(3);
    struct cup_case {
        const char* name;
        const char* last_completed;
        int preselected;
        std::vector<cup_state> states;
    };
    using S = cup_state;
    // An unknown saved name behaves as if nothing were completed, so cup 0 is next and
    // preselected.
    const cup_case cases[] = {
        {"nothing completed", nullptr, 0, {S::next, S::locked, S::locked}},
        {"cup 0 completed", "cup0", 1, {S::won, S::next, S::locked}},
        {"cup 1 completed", "cup1", 2, {S::won, S::won, S::next}},
        {"the last cup completed", "cup2", 2, {S::won, S::won, S::won}},
        {"an unknown saved cup counts as none", "nosuch", 0, {S::next, S::locked, S::locked}},
    };
    for (const cup_case& c : cases) {
        const player_progress progress = completed(c.last_completed);
        // Difficulty 1 matches the default that completed() records at, so these cases count their
        // progress.
        EXPECT_EQ(preselected_cup(event, progress, 1), c.preselected) << c.name;
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(get_cup_state(event, event.cups[i], progress, 1), c.states[i]) << c.name << " cup " << i;
    }
    // Progress at another difficulty does not count.
    EXPECT_EQ(preselected_cup(event, completed("cup1", 0), 1), 0);
    // With no cups there is nothing to preselect, so the index is -1.
    EXPECT_EQ(preselected_cup(event_of(0), completed(nullptr), 1), -1) << "an event without cups";

    EXPECT_TRUE(cup_continue_enabled(S::won));
    EXPECT_TRUE(cup_continue_enabled(S::next));
    EXPECT_FALSE(cup_continue_enabled(S::locked));
    // The status texts are message numbers: 19 for next, 20 for won, 21 for locked.
    EXPECT_EQ(cup_status_message(S::won), 20);
    EXPECT_EQ(cup_status_message(S::next), 19);
    EXPECT_EQ(cup_status_message(S::locked), 21);
}

// Any previous mode other than race selection resets the cursor to 0.
TEST(EventSelection, TheEventCursorIsKeptOnlyComingBackFromRaceSelection)
{
    EXPECT_EQ(event_cursor_on_entry(RACE_SELECT, 2, 3), 2u);
    EXPECT_EQ(event_cursor_on_entry(PLAYER_SELECT, 2, 3), 0u);
    EXPECT_EQ(event_cursor_on_entry(GAME_TYPE_SELECT, 2, 3), 0u);
    // A cursor of 3 with only 3 events (indices 0 to 2) is out of range and falls back to 0.
    EXPECT_EQ(event_cursor_on_entry(RACE_SELECT, 3, 3), 0u) << "a cursor beyond the list";
    EXPECT_EQ(event_cursor_on_entry(RACE_SELECT, 0, 0), 0u) << "an empty catalogue";
}

// enter_cup copies the event and cup names into the game and resets the lives.
TEST(EventSelection, EnteringACupSetsTheNamesAndFourLives)
{
    const event_data_t event = event_of(2);
    game_data_t game;
    // Lives start at 0 so the expected 4 can only come from enter_cup.
    game.lives = 0;
    enter_cup(game, event, event.cups[1]);
    EXPECT_EQ(game.current_event, "Herring Run");
    EXPECT_EQ(game.current_cup, "cup1");
    EXPECT_EQ(game.lives, 4);
}

}  // namespace
