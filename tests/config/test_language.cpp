// The interface texts: every message in every language, Latin-1 bytes only,
// short enough for the widgets that show them, and the selection by name.
#include "config/game_config.h"
#include "config/language.h"
#include "config/save.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The longest text, in characters, that the screens have room for, message by
// message. The screens' geometry sets them: a 300-wide menu button holds about
// 22 characters of its font, a 150-wide button 12, a small 150-wide button 18,
// a 140-wide list box 10; titles are centred on a 640-unit screen; label
// columns are as wide as their screen leaves them (graphics 255 units, video
// 180, audio 180 and 280 for German, controls and joysticks 270 and 315 outside
// English). English, the narrowest layout, is held to the same limits.
int limit_of(int message, int language)
{
    switch (message) {
    case 0: return 34;                                   // loading title
    case 1: return 12;                                   // "Loading <character>"
    case 2: case 3: case 4: case 5: case 6: case 7:      // main-menu buttons
    case 41: case 42: case 43: case 44: case 45: case 85: case 98: return 22;
    case 14: case 15: case 31: case 54: case 55: return 12;  // 150-wide buttons
    case 10: case 11: return 18;                         // small buttons (10 is also a title)
    case 8: case 16: case 22: case 40: case 46: case 56: case 61: case 66: case 86: case 99: case 100:
        return 32;                                       // screen titles
    case 9: case 12: case 13:                            // player-selection labels
        return language == LANGUAGE_GERMAN ? 15 : 12;
    case 17: case 18: case 24: case 25: case 26: case 32: return 12;  // short labels
    case 19: case 20: case 21: return 38;                // cup status
    case 23: case 27: case 28: case 29: case 30: return 38;  // race requirements headline
    case 33: return 14;                                  // column title
    case 34: case 35: case 36: case 37: case 38: case 39: return 10;  // high-score columns
    case 47: case 48: case 49: case 50: case 51: case 52: case 53: case 103: return 22;  // graphics labels
    case 57: case 58: case 59: return 18;                // video labels
    case 60: case 95: case 96: case 97: return 10;       // list-box items
    case 62: case 63: case 64: case 65:                  // audio labels
        return language == LANGUAGE_GERMAN ? 26 : 18;
    case 67: case 68: case 69: case 70: case 71: case 72: case 73: case 74: case 75:
        return language == LANGUAGE_ENGLISH ? 16 : 22;   // controls labels
    case 76: return 18;                                  // "Race Over" in its large font
    case 77: case 78: case 79: return 16;                // race statistics labels
    case 80: case 81: case 82: case 83: case 84: case 104: return 36;  // result lines, video status
    case 87: case 88: case 89: case 90: case 91: case 92: case 93: case 94:
        return language == LANGUAGE_ENGLISH ? 20 : 24;   // joystick labels
    case 101: case 102: return 12;
    case 105: return 28;
    }
    return -1;
}

TEST(Language, EveryMessageExistsInEveryLanguageAndFitsItsPlace)
{
    for (int l = 0; l < NUM_LANGUAGES; ++l) {
        for (int k = 0; k < NUM_MESSAGES; ++k) {
            SCOPED_TRACE(std::string(language_names[l]) + " message " + std::to_string(k));
            const char* text = language_strings[l][k];
            ASSERT_NE(text, nullptr);
            EXPECT_GT(std::strlen(text), 0u);
            ASSERT_GT(limit_of(k, l), 0) << "no limit for this message";
            EXPECT_LE(static_cast<int>(std::strlen(text)), limit_of(k, l)) << text;
        }
    }
}

// Latin-1 bytes only: printable ASCII or the Latin-1 letters and signs (0xA0..0xFF),
// never the two-byte form a UTF-8 editor would have written.
TEST(Language, TextsAreLatin1NotUtf8)
{
    for (int l = 0; l < NUM_LANGUAGES; ++l) {
        for (int k = 0; k < NUM_MESSAGES; ++k) {
            const auto* t = reinterpret_cast<const unsigned char*>(language_strings[l][k]);
            SCOPED_TRACE(std::string(language_names[l]) + " message " + std::to_string(k));
            for (std::size_t i = 0; t[i]; ++i) {
                EXPECT_TRUE((t[i] >= 0x20 && t[i] < 0x7f) || t[i] >= 0xa0) << "byte " << int(t[i]);
                bool utf8_pair = t[i] >= 0xc2 && t[i] <= 0xf4 && t[i + 1] >= 0x80 && t[i + 1] <= 0xbf;
                EXPECT_FALSE(utf8_pair) << "UTF-8 sequence at byte " << i;
            }
        }
    }
    EXPECT_STREQ(language_strings[LANGUAGE_FRENCH][3], "Entra\xEEnement");
    EXPECT_STREQ(language_strings[LANGUAGE_GERMAN][14], "Zur\xFC" "ck");
    EXPECT_STREQ(language_strings[LANGUAGE_SPANISH][31], "\xA1" "A correr!");
}

TEST(Language, KnownTexts)
{
    struct Row { int language; int message; const char* text; } rows[] = {
        {LANGUAGE_ENGLISH, 0, "Loading, Please Wait..."}, {LANGUAGE_ENGLISH, 7, "Quit"},
        {LANGUAGE_ENGLISH, 95, "easy"}, {LANGUAGE_ENGLISH, 96, "normal"}, {LANGUAGE_ENGLISH, 97, "hard"},
        {LANGUAGE_ENGLISH, 105, "Speed Mode Enabled!"}, {LANGUAGE_FRENCH, 7, "Quitter"},
        {LANGUAGE_ITALIAN, 7, "Esci"}, {LANGUAGE_GERMAN, 7, "Beenden"}, {LANGUAGE_SPANISH, 7, "Salir"},
    };
    for (const Row& r : rows) EXPECT_STREQ(language_strings[r.language][r.message], r.text) << r.message;
}

// Message 35 is the name player selection gives the first player: it must be a
// name the text box could have produced and the saved games accept.
TEST(Language, DefaultPlayerNameIsLettersAndDigits)
{
    for (int l = 0; l < NUM_LANGUAGES; ++l) {
        std::string name = language_strings[l][35];
        SCOPED_TRACE(name);
        EXPECT_LE(name.size(), 10u);
        for (char c : name) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << c;
        EXPECT_EQ(player_name_problem(name), nullptr);
    }
}

TEST(Language, SelectionByNameIgnoresCaseAndFallsBackToEnglish)
{
    struct Row { const char* name; language_t want; bool warns; } rows[] = {
        {"german", LANGUAGE_GERMAN, false}, {"German", LANGUAGE_GERMAN, false}, {"FRENCH", LANGUAGE_FRENCH, false},
        {"spanish", LANGUAGE_SPANISH, false}, {"klingon", LANGUAGE_ENGLISH, true}, {"", LANGUAGE_ENGLISH, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        setparam_language("italian");
        set_language();
        setparam_language(r.name);
        ::testing::internal::CaptureStderr();
        set_language();
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(get_current_language(), r.want);
        EXPECT_EQ(err, r.warns ? std::string("%%% zelvaro warning: Unknown language ") + r.name + "\n" : "");
        EXPECT_STREQ(get_language_string(7), language_strings[r.want][7]);
    }
    EXPECT_STREQ(get_language_string(NUM_MESSAGES), "");
    EXPECT_STREQ(get_language_string(-1), "");
    init_game_configuration();
    set_language();
}

} // namespace
