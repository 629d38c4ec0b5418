// Every text of the front-door screens and of the configuration and pause
// screens, in each of the five languages, fits the button, list box or
// column that shows it, measured with the game's own font metrics at the
// sizes of the bundled font bindings.
#include "config/game_config.h"
#include "config/language.h"
#include "platform/keyboard.h"
#include "screens/configure_rules.h"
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

// The configuration menu, the settings screens and the pause screen. A label
// must end short of the widget beside it (a gap of 8 units); the columns of
// the audio, controls and joystick screens depend on the language.
TEST_F(MenuTexts, EveryConfigurationLabelFitsBesideItsWidgetInEveryLanguage)
{
    const int w = 640, gap = 8;
    for (int l = 0; l < NUM_LANGUAGES; ++l) {
        const std::string language = language_names[l];
        setparam_language(language.c_str());
        set_language();
        const screen_column audio = audio_column(language, w), controls = controls_column(language, w),
                            joysticks = joystick_column(language, w);
        const std::vector<text_room> rooms = {
            {"configuration menu button (300)", "button_label", 300 - 8, {41, 42, 43, 44, 85, 7, 14, 45}},
            {"Cancel and Accept (150)", "button_label", 150 - 6, {54, 55}},
            {"screen title", "ui_title", 600, {40, 46, 56, 61, 66, 86}},
            {"graphics label", "configure_menu_label", k_graphics_box_x - k_graphics_label_x - gap,
             {47, 48, 49, 50, 51, 52, 53}},
            {"graphics detail label", "configure_menu_label", k_graphics_slider_x - k_graphics_label_x - gap, {103}},
            {"video label", "configure_menu_label", k_video_widget_x - k_video_label_x - gap, {57, 58, 59}},
            {"video status", "configure_menu_label", 600, {104}},
            {"audio label", "configure_menu_label", audio.width - 200 - gap, {62, 63, 64, 65}},
            {"controls label", "configure_menu_label", controls_key_box_x(controls, 0) - controls.left - gap,
             {67, 68, 69, 70, 71, 72, 73, 74, 75}},
            {"joystick label", "configure_menu_label", joystick_widget_x(joysticks, 0) - joysticks.left - gap,
             {9, 88, 89, 90, 91, 92, 93, 94}},
            {"pause", "paused", 600, {MSG_PAUSED}},
        };
        for (const text_room& r : rooms)
            for (int message : r.messages) {
                const std::string text = get_language_string(message);
                const int width = width_of(r.binding, text);
                ASSERT_GE(width, 0) << "no binding or metrics for " << r.binding;
                EXPECT_LE(width, r.room) << language << ", " << r.place << ": \"" << text << "\" is " << width
                                         << " units wide";
            }
        for (const screen_column& c : {audio, controls, joysticks}) {
            EXPECT_GE(c.left, 0) << language;
            EXPECT_LE(c.left + c.width, w) << language;
        }
    }
    // Texts that are no messages: the video lists, the joystick lists and
    // button boxes, and the name of every key a key box may show (framed by 4
    // and padded by 8 on each side).
    const std::vector<std::pair<std::string, int>> items = {
        {"1600x1200", list_text_room(k_video_list_width)}, {"desktop", list_text_room(k_video_list_width)},
        {"--", list_text_room(76)}, {"1", list_text_room(76)}, {"2", list_text_room(76)},
        {"16", k_button_box_width - 2 * (4 + 8)}};
    for (const auto& [text, room] : items) EXPECT_LE(width_of("configure_listbox_item", text), room) << text;
    for (int code = 1; code < NUM_KEY_NAMES; ++code) {
        const std::string name = character_name(code);
        EXPECT_LE(width_of("configure_listbox_item", name), k_key_box_width - 2 * (4 + 8)) << "key " << code << ": " << name;
    }
}

}  // namespace
