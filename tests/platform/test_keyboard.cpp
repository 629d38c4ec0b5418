// Key names, key strings and the per-mode key tables.
#include "config/game_state.h"
#include "platform/game_mode.h"
#include "config/game_config.h"
#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// For every code from 1 below NUM_KEY_NAMES, the name from character_name must parse back through
// translate_key to the same code, with special set exactly when the code is above 255.
TEST(KeyNames, EveryNameTranslatesBackToItsCode)
{
    for (int c = 1; c < NUM_KEY_NAMES; ++c) {
        key_code_t k;
        ASSERT_TRUE(translate_key(character_name(c), &k)) << c << " " << character_name(c);
        EXPECT_EQ(k.code, c) << character_name(c);
        EXPECT_EQ(k.special, c > 255) << character_name(c);
    }
}

TEST(KeyNames, Spots)
{
    // A code past the table and a negative code both give "unknown" instead of reading outside the
    // table.
    EXPECT_STREQ(character_name(322), "unknown");
    EXPECT_STREQ(character_name(-1), "unknown");
    EXPECT_STREQ(character_name(92), "backslash");
    // Codes that have no word name are written as CHR_ followed by the decimal code, for plain and
    // special codes alike.
    EXPECT_STREQ(character_name(37), "CHR_37");
    EXPECT_STREQ(character_name(123), "CHR_123");
    EXPECT_STREQ(character_name(160), "WORLD_0");
    EXPECT_STREQ(character_name(267), "KP\\");
    EXPECT_STREQ(character_name(296), "f15");
    EXPECT_STREQ(character_name(298), "CHR_298");

    // Each row holds a token, whether translate_key accepts it, and the code and special flag
    // expected when it does.
    struct row_t {
        const char* token;
        bool recognised;
        int code;
        bool special;
    } rows[] = {
        {"KPenter", true, 271, true},   {"left", true, 276, true},   {"Left", true, 276, true},
        {"space", true, 32, false},     {"a", true, 97, false},      {"A", true, 65, false},
        {"%", true, 37, false},         {"CHR_37", true, 37, false}, {"/", true, 47, false},
        {"backslash", true, 92, false}, {"\\", true, 92, false},     {"KP.", true, 266, true},
        {"KP0", true, 256, true},       {"KP+", true, 270, true},    {"left_shift", true, 304, true},
        {"tab", true, 9, false},        {"\xe9", false, 0, false},   {"bogus", false, 0, false},
    };
    for (const row_t& r : rows) {
        key_code_t k;
        ASSERT_EQ(translate_key(r.token, &k), r.recognised) << r.token;
        // For rejected tokens only the result is compared; k is not read.
        if (!r.recognised) continue;
        EXPECT_EQ(k.code, r.code) << r.token;
        EXPECT_EQ(k.special, r.special) << r.token;
    }
}

TEST(KeyStrings, SplitsAndSkipsUnknownTokens)
{
    std::vector<key_code_t> keys;
    // Tokens are split on whitespace and the count of keys is returned; the whitespace-only call
    // below yields 0 and an empty vector, so each call replaces the vector's contents instead of
    // appending.
    EXPECT_EQ(translate_key_string("q w", &keys), 2);
    EXPECT_EQ(keys[0].code, 'q');
    EXPECT_EQ(keys[1].code, 'w');
    EXPECT_EQ(translate_key_string(" \t\r\n", &keys), 0);
    EXPECT_TRUE(keys.empty());

    // An unknown first token is skipped silently, a later one with a warning.
    testing::internal::CaptureStderr();
    // The unknown word is dropped and "q" still counts, so the result is 1; no warning is printed
    // because the unknown token comes first.
    EXPECT_EQ(translate_key_string("bogus q", &keys), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    testing::internal::CaptureStderr();
    // A tab separates tokens as a space does; the warning quotes the unknown token.
    EXPECT_EQ(translate_key_string("q\tbogus", &keys), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "%%% zelvaro warning: Unrecognized key 'bogus'\n");
}

TEST(KeyStrings, EveryDefaultBindingIsOneKnownKey)
{
    // Getters for every key binding of both players and the three shared keys; each default must
    // parse to exactly one known key.
    const char* (*getters[])() = {
        getparam_player1_turn_left_key,   getparam_player1_turn_right_key, getparam_player1_trick_modifier_key,
        getparam_player1_brake_key,       getparam_player1_paddle_key,     getparam_player1_jump_key,
        getparam_player1_change_view_key, getparam_player1_reset_key,      getparam_player1_pause_key,
        getparam_player2_turn_left_key,   getparam_player2_turn_right_key, getparam_player2_trick_modifier_key,
        getparam_player2_brake_key,       getparam_player2_paddle_key,     getparam_player2_jump_key,
        getparam_player2_change_view_key, getparam_player2_reset_key,      getparam_player2_pause_key,
        getparam_screenshot_key,          getparam_prev_player_key,        getparam_next_player_key,
    };
    for (auto get : getters) {
        std::vector<key_code_t> keys;
        EXPECT_EQ(translate_key_string(get(), &keys), 1) << get();
        // Written back under its own name, it reads the same.
        if (keys.size() == 1) {
            std::vector<key_code_t> again;
            translate_key_string(character_name(keys[0].code), &again);
            // ASSERT stops this pass before again[0] is read when the name did not parse.
            ASSERT_EQ(again.size(), 1u);
            EXPECT_EQ(again[0].code, keys[0].code) << get();
        }
    }
}

// Handlers that record which entry received which key.
std::vector<std::string> g_got;
// Logs "who:key", with "^" on release, and returns 0 so each handler can return its result in one
// line.
int record(const char* who, int key, bool release)
{
    g_got.push_back(std::string(who) + ":" + std::to_string(key) + (release ? "^" : ""));
    return 0;
}
// The five handlers differ only in the label they log, so each expectation shows which table entry
// received the key; the trailing ints, 0 and 0 from press, are ignored.
int fixed_a(int key, bool, bool release, int, int) { return record("fixedA", key, release); }
int fixed_b(int key, bool, bool release, int, int) { return record("fixedB", key, release); }
int default_a(int key, bool, bool release, int, int) { return record("defA", key, release); }
int default_b(int key, bool, bool release, int, int) { return record("defB", key, release); }
int configured(int key, bool, bool release, int, int) { return record("conf", key, release); }
// Key string that the configurable entry reads; SetUp restores "x" because a test changes it.
std::string g_configured_key = "x";
// The pointer from c_str stays valid until g_configured_key is next assigned.
const char* configured_key() { return g_configured_key.c_str(); }

class KeyTables : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_keymap();
        reset_mode_table();
        g_got.clear();
        g_configured_key = "x";
        // CONFIGURE is made current before any test adds entries, so CONFIGURE and ALL_MODES
        // entries answer at once.
        enter(CONFIGURE);
    }
    // set_game_mode only requests the mode; main_loop applies it, as the pending-switch check in
    // the second test shows.
    static void enter(int mode)
    {
        set_game_mode(mode);
        main_loop();
    }
    // Sends one press with the pointer at 0,0 and returns only what the handlers logged for that
    // press.
    static std::vector<std::string> press(int key, bool special = false)
    {
        g_got.clear();
        keyboard_handler(key, special, false, 0, 0);
        return g_got;
    }
    using got_t = std::vector<std::string>;
};

TEST_F(KeyTables, FixedBeatsDefaultAndLaterEntriesWin)
{
    // Defaults are added before and after a fixed entry, so the expectations show that a fixed
    // binding wins regardless of order and that the later default is used.
    add_keymap_entry(CONFIGURE, BINDING_DEFAULT, nullptr, nullptr, default_a);
    add_keymap_entry(ALL_MODES, BINDING_FIXED, "q left", nullptr, fixed_a);
    add_keymap_entry(CONFIGURE, BINDING_DEFAULT, nullptr, nullptr, default_b);
    add_keymap_entry(CONFIGURE, BINDING_FIXED, "left", nullptr, fixed_b);
    add_keymap_entry(CREDITS, BINDING_FIXED, "z", nullptr, fixed_b);
    // 'q' is bound only by the ALL_MODES fixed entry, which beats both CONFIGURE defaults.
    EXPECT_EQ(press('q'), (got_t{"fixedA:113"}));
    // 276 ("left") is bound by two fixed entries; fixedB, added later, receives it.
    EXPECT_EQ(press(276, true), (got_t{"fixedB:276"}));
    // 'z' is bound only in CREDITS, so in CONFIGURE it falls to the later default, defB, not defA.
    EXPECT_EQ(press('z'), (got_t{"defB:122"}));
    EXPECT_EQ(press(300, true), (got_t{"defB:300"}));
    // Out-of-table codes are dropped.
    EXPECT_EQ(press(1024, true), got_t{});
    // A non-special code must be below 256: 256 without the special flag reaches nothing, not even
    // a default.
    EXPECT_EQ(press(256, false), got_t{});
    // Releases arrive too.
    g_got.clear();
    // The release of 'q' reaches the same fixed entry with the release flag set.
    keyboard_handler('q', false, true, 0, 0);
    EXPECT_EQ(g_got, (got_t{"fixedA:113^"}));
}

TEST_F(KeyTables, TablesFollowTheModeAndReadConfigurableKeysOnEntry)
{
    std::string editor_name = "editor";
    add_keymap_entry(CONFIGURE, BINDING_CONFIGURABLE, nullptr, configured_key, configured);
    // A handler that carries its object, as mode objects bind theirs.
    add_keymap_entry(EDITOR, BINDING_DEFAULT, nullptr, nullptr, [&editor_name](int key, bool, bool release, int, int) {
        return record(editor_name.c_str(), key, release);
    });
    EXPECT_EQ(press('x'), (got_t{"conf:120"}));

    // Changed while its mode is current: not yet.
    g_configured_key = "y";
    EXPECT_EQ(press('y'), got_t{});
    EXPECT_EQ(press('x'), (got_t{"conf:120"}));

    // Nothing reaches any handler while a switch is pending.
    set_game_mode(EDITOR);
    EXPECT_EQ(press('x'), got_t{});
    main_loop();
    EXPECT_EQ(press('x'), (got_t{"editor:120"}));

    // Entering CONFIGURE again reads the configurable key anew, so 'y' now fires and 'x' reaches
    // nothing, since CONFIGURE has no default.
    enter(CONFIGURE);
    EXPECT_EQ(press('y'), (got_t{"conf:121"}));
    EXPECT_EQ(press('x'), got_t{});
}

TEST_F(KeyTables, KeymapHoldsAThousandEntries)
{
    // add_keymap_entry returns 0 while there is room; 1000 entries fill the map.
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(add_keymap_entry(EDITOR, BINDING_FIXED, "a", nullptr, fixed_a), 0);
    // The 1001st entry is refused with 1 and not stored, so 'a' in CONFIGURE reaches nothing; the
    // 1000 entries belong to EDITOR.
    EXPECT_EQ(add_keymap_entry(CONFIGURE, BINDING_FIXED, "a", nullptr, fixed_b), 1);
    EXPECT_EQ(press('a'), got_t{});
}

}  // namespace
