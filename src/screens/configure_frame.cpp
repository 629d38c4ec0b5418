/*
 * Holds what the configuration screens share. It places rows on a base line derived from the
 * screen height and positions text using the font's ascent and descent. It builds Cancel and
 * Accept buttons whose actions switch back to CONFIGURE. It also routes Escape to Cancel before
 * passing keys to the interface manager. Accept runs the screen's store callback and writes the
 * options file only when the callback succeeds.
 */
#include "screens/configure_frame.h"

#include "config/game_config.h"
#include "config/language.h"
#include "platform/game_mode.h"
#include "screens/menu_frame.h"
#include "ui/fonts.h"
#include "ui/ui_mgr.h"

namespace {

constexpr int k_button_width = 150;
constexpr int k_button_height = 40;

struct font_extent {
    int ascent = 0;
    int descent = 0;
};

// The extent of the font's tall and deep letters, which every row shares.
font_extent extent(const char* binding)
{
    // When the font binding is missing, the extent stays zero and text is placed as if it had no
    // ascent or descent.
    font_extent e;
    const font_binding* font = nullptr;
    if (get_font_binding(binding, &font)) get_font_metrics(font, "ACgjpqy", nullptr, &e.ascent, &e.descent);
    return e;
}

}  // namespace

int configure_base_line()
{
    const int h = get_ui_y_resolution();
    // At h = 480, 352 < 395, so b = 480 - 438 = 42. At h = 1024, 896 < 667 is false, so b = 512 -
    // 155 = 357.
    return h - 128 < h / 2 + 155 ? h - 438 : h / 2 - 155;
}

void configure_draw_title(int message, int centre_x)
{
    const std::string text = get_language_string(message);
    // The baseline is b + 400 minus the ascent, so the tops of the tallest letters meet b + 400.
    menu_draw_text("ui_title", text, centre_x - menu_text_width("ui_title", text) / 2,
                   configure_base_line() + 400 - extent("ui_title").ascent);
}

void configure_draw_label(int message, int x, int row)
{
    // The baseline is raised by the descent, so descenders rest on the row line rather than below
    // it.
    menu_draw_text("configure_menu_label", get_language_string(message), x,
                   configure_base_line() + extent("configure_menu_label").descent + row);
}

void configure_draw_centred_label(const char* text, int centre_x, int row)
{
    menu_draw_text("configure_menu_label", text, centre_x - menu_text_width("configure_menu_label", text) / 2,
                   configure_base_line() + extent("configure_menu_label").descent + row);
}

settings_buttons configure_settings_buttons(std::function<bool()> store)
{
    settings_buttons b;
    b.cancel = menu_button(150, 42, k_button_width, k_button_height, "button_label", 55, [] {
        menu_click_sound();
        set_game_mode(CONFIGURE);
    });
    // Cancel starts at x 150. Accept starts at 490 - 150 = 340, so its right edge is at 490.
    b.accept = menu_button(490 - k_button_width, 42, k_button_width, k_button_height, "button_label", 54,
                           [store = std::move(store)] {
                               menu_click_sound();
                               if (!store()) return;
                               // The player expects an accepted change to outlive a crash.
                               write_config_file();
                               set_game_mode(CONFIGURE);
                           });
    return b;
}

void configure_settings_key(settings_buttons& buttons, int key, bool special, bool release, int x, int y,
                            bool escape_is_input)
{
    // Only an Escape press that the common menu handler did not consume counts, and only while
    // Cancel exists.
    if (!release && !special && !menu_common_key(key, special, release) && key == 27 && !escape_is_input &&
        buttons.cancel)
        button_simulate_mouse_click(buttons.cancel.get());
    ui_event_key_func(key, special, release, x, y);
    // Changes made by widget callbacks become visible through the dirty check after every key.
    ui_check_dirty();
}
