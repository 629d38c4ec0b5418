/*
 * Builds one widget of every kind at fixed menu positions, draws them once over the menu
 * background, then clears them. The order matters: create, make visible, disable and focus, replay
 * a mouse drag on the character box, then reshape, draw, finish and clear. The character box shows
 * a display-only player created in the game's players container.
 */
#include "widget_screen.h"

#include "config/game_state.h"
#include "objsys/s_container.h"
#include "objsys/s_script.h"
#include "physics/s_character_server.h"
#include "physics/s_player.h"
#include "render/scene_pass.h"
#include "ui/button.h"
#include "ui/characterbox.h"
#include "ui/checkbox.h"
#include "ui/keybox.h"
#include "ui/listbox.h"
#include "ui/slider.h"
#include "ui/ssbutton.h"
#include "ui/textarea.h"
#include "ui/textbox.h"

#include <GL/gl.h>

#include <string>

namespace {

// A display-only racer wearing the game's default character.
s_player* preview_player()
{
    // The character comes from the game's chosen name first, then the character server's default,
    // and finally "Zib".
    std::string name = g_game.character_name;
    if (name.empty() && g_game.character_server)
        name = s_character_server_default_character(g_game.character_server);
    if (name.empty()) name = "Zib";
    // A unique child name keeps this player from colliding with one already named "preview".
    std::string child = s_container_create_unique_child_name(g_game.players, "preview");
    auto* p = static_cast<s_player*>(s_script_objnew(g_game.players, child.c_str(), s_player_get_class()));
    p->is_display = true;
    s_player_load_character(p, name);
    return p;
}

}  // namespace

void draw_widget_screen(int width, int height, float turn)
{
    auto title = button_create(170, 420, 300, 40, "menu_label", "Zelvaro");
    auto play = button_create(40, 370, 130, 36, "button_label", "Play");
    button_set_hilit_font_binding(play.get(), "button_label_hilit");
    auto quit = button_create(180, 370, 130, 36, "button_label", "Quit");
    button_set_disabled_font_binding(quit.get(), "button_label_disabled");
    auto check = checkbox_create(40, 320, 36, 36);
    checkbox_set_current_value(check.get(), true);
    auto slider = slider_create(90, 326, 220, 24, 70, 0, 100);
    auto list = listbox_create(40, 260, 270, 44, "listbox_item", 3,
                               listbox_default_list_elem_to_string_func({"Sunny", "Cloudy", "Night"}));
    auto text = textbox_create(40, 205, 270, 40, "listbox_item", "Zib", 12);
    auto key = keybox_create(40, 150, 150, 40, "listbox_item", 'q');
    auto multi = ssbutton_create(210, 150, 40, 40, 2);
    ssbutton_set_state_image(multi.get(), 0, "checkbox_box", 0, 0, 1, 1, {});
    ssbutton_set_state_image(multi.get(), 1, "slider_knob", 0, 0, 1, 1, {});
    auto area = textarea_create(40, 40, 270, 100, "race_description",
                                "A list box, a text box, a key box, a multi-state button, this text area and the "
                                "character box beside them, drawn by the game's widgets.");
    auto chb = characterbox_create(340, 40, 260, 360);
    // All eleven widgets are listed here; any widget left off this list is not drawn.
    for (widget_base* w : std::initializer_list<widget_base*>{title.get(), play.get(), quit.get(), check.get(),
                                                              slider.get(), list.get(), text.get(), key.get(),
                                                              multi.get(), area.get(), chb.get()})
        widget_set_visible(w, true);
    // Disabled only after being made visible, so the Quit button draws with its disabled font
    // binding.
    button_set_enabled(quit.get(), false);
    s_player* player = preview_player();
    characterbox_set_character(chb.get(), player);
    init_widget_focus();
    set_widget_focus(list.get());

    // Two degrees per unit of horizontal drag, as the player turns it.
    widget_mouse_func(1, 1, 470, 200);
    // The drag moves turn/2 units right of x 470. For example, turn 90 ends at 515 and turn -90 at
    // 425; the cast truncates, so turn 3 moves only 1 unit.
    widget_motion_func(470 + static_cast<int>(turn / 2), 200);
    widget_mouse_func(1, 0, 470 + static_cast<int>(turn / 2), 200);
    // Focus is put back on the list after the mouse events, so the drawn screen shows the list
    // focused whatever the drag changed.
    set_widget_focus(list.get());

    reshape(width, height);
    clear_rendering_context();
    ui_setup_display();
    ui_draw_menu_decorations(false);
    draw_widgets();
    // Drawing completes before the widgets are cleared and before the caller reads the back
    // buffer.
    glFinish();
    clear_widgets();
}
