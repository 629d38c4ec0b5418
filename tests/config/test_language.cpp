// The interface texts: every message in every language, Latin-1 bytes only,
// short enough for the widgets that show them, and the selection by name.
#include "config/game_config.h"
#include "config/language.h"
#include "config/save.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The longest text, in characters, that the screens have room for. The
// screens' geometry sets them: a 300-wide menu button holds about 22
// characters of its font, a 150-wide button 12, a small 150-wide button 18, a
// 140-wide list box 10; titles are centred on a 640-unit screen; label columns
// are as wide as their screen leaves them (graphics 255 units, video 180, audio
// 180 and 280 for German, controls and joysticks 270 and 315 outside English).
struct limit_group {
    const char* place;
    int limit;
    int german;  // the limit in German where its panel is wider, else 0
    int english;  // the limit in English where the other languages get a wider panel, else 0
    std::vector<int> messages;
};

const limit_group k_limits[] = {
    {"loading title", 34, 0, 0, {0}},
    {"\"Loading <character>\"", 12, 0, 0, {1}},
    {"menu buttons", 22, 0, 0, {2, 3, 4, 5, 6, 7, 41, 42, 43, 44, 45, 85, 98}},
    {"150-wide buttons", 12, 0, 0, {14, 15, 31, 54, 55}},
    {"small buttons", 18, 0, 0, {10, 11}},
    {"screen titles", 32, 0, 0, {8, 16, 22, 40, 46, 56, 61, 66, 86, 99, 100}},
    {"player-selection labels", 12, 15, 0, {9, 12, 13}},
    {"short labels", 12, 0, 0, {17, 18, 24, 25, 26, 32}},
    {"cup status", 38, 0, 0, {19, 20, 21}},
    {"race requirements headline", 38, 0, 0, {23, 27, 28, 29, 30}},
    {"difficulty column", 14, 0, 0, {33}},
    {"high-score columns", 10, 0, 0, {34, 35, 36, 37, 38, 39}},
    {"graphics labels", 22, 0, 0, {47, 48, 49, 50, 51, 52, 53, 103}},
    {"video labels", 18, 0, 0, {57, 58, 59}},
    {"list-box items", 10, 0, 0, {60, 95, 96, 97}},
    {"audio labels", 18, 26, 0, {62, 63, 64, 65}},
    {"controls labels", 22, 0, 16, {67, 68, 69, 70, 71, 72, 73, 74, 75}},
    {"\"Race Over\" in its large font", 18, 0, 0, {76}},
    {"race statistics labels", 16, 0, 0, {77, 78, 79}},
    {"result lines and video status", 36, 0, 0, {80, 81, 82, 83, 84, 104}},
    {"joystick labels", 24, 0, 20, {87, 88, 89, 90, 91, 92, 93, 94}},
    {"player labels", 12, 0, 0, {101, 102}},
    {"speed-mode notice", 28, 0, 0, {105}},
    {"\"Paused\" in the large font", 18, 0, 0, {106}},
    {"the replay viewer's title line and the ghost's gap", 16, 0, 0, {116, 117}},
    {"credits headings and production line", 40, 0, 0, {107, 108, 109, 110, 111, 112, 113, 114, 115}},
};

// The limit of a message in a language, and the place it is shown; -1 when no group has it.
int limit_of(int message, int language, const char** place)
{
    for (const limit_group& g : k_limits) {
        if (std::find(g.messages.begin(), g.messages.end(), message) == g.messages.end()) continue;
        *place = g.place;
        if (language == LANGUAGE_GERMAN && g.german) return g.german;
        if (language == LANGUAGE_ENGLISH && g.english) return g.english;
        return g.limit;
    }
    return -1;
}

TEST(Language, EveryMessageExistsInEveryLanguageAndFitsItsPlace)
{
    for (int k = 0; k < NUM_MESSAGES; ++k) {
        int groups = 0;
        for (const limit_group& g : k_limits) groups += std::count(g.messages.begin(), g.messages.end(), k);
        EXPECT_EQ(groups, 1) << "message " << k << " must have exactly one place";
    }
    for (int l = 0; l < NUM_LANGUAGES; ++l) {
        for (int k = 0; k < NUM_MESSAGES; ++k) {
            SCOPED_TRACE(std::string(language_names[l]) + " message " + std::to_string(k));
            const char* text = language_strings[l][k];
            ASSERT_NE(text, nullptr);
            EXPECT_GT(std::strlen(text), 0u);
            const char* place = "";
            int limit = limit_of(k, l, &place);
            ASSERT_GT(limit, 0) << "no limit for this message";
            EXPECT_LE(static_cast<int>(std::strlen(text)), limit) << text << " (" << place << ")";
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
    EXPECT_STREQ(language_strings[LANGUAGE_GERMAN][14],
                 "Zur\xFC"
                 "ck");
    EXPECT_STREQ(language_strings[LANGUAGE_SPANISH][31],
                 "\xA1"
                 "A correr!");
}

TEST(Language, KnownTexts)
{
    struct Row {
        int language;
        int message;
        const char* text;
    } rows[] = {
        {LANGUAGE_ENGLISH, 0, "Loading, Please Wait..."},
        {LANGUAGE_ENGLISH, 7, "Quit"},
        {LANGUAGE_ENGLISH, 95, "easy"},
        {LANGUAGE_ENGLISH, 96, "normal"},
        {LANGUAGE_ENGLISH, 97, "hard"},
        {LANGUAGE_ENGLISH, 105, "Speed Mode Enabled!"},
        {LANGUAGE_ENGLISH, MSG_PAUSED, "Paused"},
        {LANGUAGE_FRENCH, MSG_PAUSED, "En pause"},
        {LANGUAGE_FRENCH, 7, "Quitter"},
        {LANGUAGE_ITALIAN, 7, "Esci"},
        {LANGUAGE_GERMAN, 7, "Beenden"},
        {LANGUAGE_SPANISH, 7, "Salir"},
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
    struct Row {
        const char* name;
        language_t want;
        bool warns;
    } rows[] = {
        {"german", LANGUAGE_GERMAN, false},   {"German", LANGUAGE_GERMAN, false},  {"FRENCH", LANGUAGE_FRENCH, false},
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

}  // namespace
