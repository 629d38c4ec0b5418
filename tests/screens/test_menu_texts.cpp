// Every text of the front-door screens, in each of the five languages, fits
// the button, list box or column that shows it, measured with the game's own
// font metrics at the sizes of the bundled font bindings.
#include "config/game_config.h"
#include "config/language.h"
#include "screens/menu_frame.h"
#include "ui/tex_font_metrics.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <memory>
#include <string>
#include <vector>

namespace {

// A font binding as the data scripts make it: the family's metrics file and the size.
struct font_size {
    std::string family;
    int size = 0;
};

// The bindings of the bundled "tcl/fonts.tcl": its table of "binding family size colour" rows.
std::map<std::string, font_size> bundled_bindings()
{
    std::ifstream in(std::string(ZELVARO_DATA_DIR) + "/tcl/fonts.tcl");
    std::map<std::string, font_size> out;
    std::string line;
    std::regex row(R"(^\s*(\w+)\s+(sans\w*)\s+(\d+)\s+\w+\s*$)");
    std::smatch m;
    while (std::getline(in, line))
        if (std::regex_match(line, m, row)) out[m[1]] = {m[2], std::stoi(m[3])};
    return out;
}

// The room a list box of this width leaves its text: the arrows take 36
// units, the frame 4 and the padding 8 on the left.
int list_text_room(int width) { return width - 36 - 2 * 4 - 8; }

struct text_room {
    const char* place;
    const char* binding;
    int room;  // interface units
    std::vector<int> messages;
};

class MenuTexts : public ::testing::Test {
protected:
    static void SetUpTestSuite() { init_game_configuration(); }
    static void TearDownTestSuite()
    {
        setparam_language("english");
        set_language();
    }

    // The text's width in interface units; -1 without the binding or its metrics.
    int width_of(const char* binding, const std::string& text)
    {
        static const std::map<std::string, font_size> bindings = bundled_bindings();
        auto b = bindings.find(binding);
        if (b == bindings.end()) return -1;
        const font_size& f = b->second;
        auto& m = metrics_[f.family];
        if (!m) m = load_tex_font_metrics((std::string(ZELVARO_DATA_DIR) + "/fonts/" + f.family + "_hi.tfm").c_str());
        if (!m) return -1;
        int w = 0;
        get_tex_font_string_bbox(*m, text, &w, nullptr, nullptr);
        return int(float(w) * float(f.size) / float(m->max_ascent));
    }

    std::map<std::string, std::unique_ptr<tex_font_metrics>> metrics_;
};

TEST_F(MenuTexts, EveryLabelFitsItsPlaceInEveryLanguage)
{
    const std::vector<text_room> rooms = {
        {"main menu button (300)", "button_label", 300 - 8, {2, 98, 3, 4, 5, 6, 7}},
        {"button (150)", "button_label", 150 - 6, {14, 15}},
        {"new player's button (180)", "button_label", 180 - 6, {54, 55}},
        {"small button (190)", "small_button_label", 190 - 6, {10, 11}},
        // Labels stand above their fields, left of the character box.
        {"player panel label", "configure_menu_label", 440 - 150 - 10, {9, 12, 13}},
        {"difficulty list (140)", "configure_listbox_item", list_text_room(140), {95, 96, 97}},
        {"player list (170): the made player", "configure_listbox_item", list_text_room(170), {35}},
        {"screen title", "ui_title", 600, {8, 10, 99, 100}},
        {"event selection title", "menu_label", 600, {16}},
        {"event and cup labels", "event_and_cup_label", 408, {17, 18}},
        {"cup status", "cup_status", 600, {19, 20, 21}},
    };
    for (int l = 0; l < NUM_LANGUAGES; ++l) {
        setparam_language(language_names[l]);
        set_language();
        for (const text_room& r : rooms)
            for (int message : r.messages) {
                const std::string text = get_language_string(message);
                const int width = width_of(r.binding, text);
                ASSERT_GE(width, 0) << "no binding or metrics for " << r.binding;
                EXPECT_LE(width, r.room) << language_names[l] << ", " << r.place << ": \"" << text << "\" is " << width
                                         << " units wide";
            }
    }
}

TEST_F(MenuTexts, GermanGetsTheWidePanel)
{
    setparam_language("german");
    set_language();
    const menu_panel german = player_panel();
    setparam_language("English");  // any case selects the language, and the panel with it
    set_language();
    const menu_panel english = player_panel();
    EXPECT_EQ(german.width, 485);
    EXPECT_EQ(english.width, 440);
    EXPECT_EQ(english.left - german.left, 22);
    setparam_language("GERMAN");
    set_language();
    EXPECT_EQ(player_panel().width, 485) << "the language index decides, not the parameter's spelling";
}

}  // namespace
