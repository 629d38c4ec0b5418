/*
 * Provides the pieces shared by the menu screens: input routing, the start and end of each frame,
 * text drawn through font bindings, label buttons, the click sound, key helpers and widget names.
 * The name map is the only state. menu_name_widget fills it, menu_focused_widget_name reads it for
 * the active widget, and menu_leave empties it together with the manager's widget list.
 */
#include "screens/menu_frame.h"

#include "anim/s_action.h"
#include "audio/audio.h"
#include "config/game_config.h"
#include "config/language.h"
#include "core/error_util.h"
#include "objsys/s_script.h"
#include "platform/game_mode.h"
#include "platform/keyboard.h"
#include "platform/s_mode.h"
#include "platform/winsys.h"
#include "render/scene_pass.h"
#include "scene/gl_state.h"
#include "scene/screenshot.h"
#include "ui/fonts.h"
#include "ui/ui_mgr.h"

#include <GL/gl.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <set>

namespace {

std::map<const ui_widget*, std::string> g_widget_names;

const font_binding* find_font(const char* binding)
{
    const font_binding* font = nullptr;
    if (get_font_binding(binding, &font)) return font;
    print_warning(10, "Couldn't get font for binding %s", binding);
    return nullptr;
}

}  // namespace

void menu_install_input()
{
    install_plain_mode_callbacks();
    winsys_set_mouse_func(ui_event_mouse_func);
    winsys_set_motion_func(ui_event_motion_func);
    winsys_set_passive_motion_func(ui_event_motion_func);
}

// The handler is bound to BINDING_DEFAULT, so every key of the mode reaches menu_screen_key with
// this screen's escape. It always returns 0.
void menu_register_screen(int mode, void (*init)(), void (*loop)(float), void (*term)(), void (*escape)())
{
    register_loop_funcs(mode, init, loop, term);
    menu_release_at_exit(term);
    add_keymap_entry(mode, BINDING_DEFAULT, nullptr, nullptr,
                     [escape](int key, bool special, bool release, int x, int y) {
                         menu_screen_key(key, special, release, x, y, escape);
                         return 0;
                     });
}

// The static set turns a repeat registration of the same function into a no-op, so std::atexit is
// called at most once per function.
void menu_release_at_exit(void (*release)())
{
    // Registered at start-up, after the manager's tables were made (static
    // initialisation), so exit runs it before their destructors.
    static std::set<void (*)()> registered;
    if (registered.insert(release).second) std::atexit(release);
}

void menu_begin_frame(bool with_title)
{
    check_gl_error();
    update_audio();
    clear_rendering_context();
    set_gl_options(gl_set::overlay);
    ui_setup_display();
    // The menu snow (ui_snow) is drawn here by its own module.
    ui_draw_menu_decorations(with_title);
}

void menu_end_frame()
{
    ui_draw();
    reshape(getparam_x_resolution(), getparam_y_resolution());
    winsys_swap_buffers();
}

void menu_draw_text(const char* binding, const std::string& text, int x, int y)
{
    const font_binding* font = find_font(binding);
    if (!font) return;
    set_gl_options(gl_set::overlay);
    bind_font_texture(font);
    glPushMatrix();
    glTranslatef(float(x), float(y), 0);
    draw_string(font, text);
    glPopMatrix();
}

// The binding is looked up without a warning, so a missing binding gives width 0 and
// menu_draw_centred_text warns only once.
int menu_text_width(const char* binding, const std::string& text)
{
    const font_binding* font = nullptr;
    if (!get_font_binding(binding, &font)) return 0;
    int width = 0;
    get_font_metrics(font, text, &width, nullptr, nullptr);
    return width;
}

void menu_draw_centred_text(const char* binding, const std::string& text, int y)
{
    // For example, an 800-unit-wide interface and 200-unit-wide text give x = 400 - 100 = 300.
    menu_draw_text(binding, text, get_ui_x_resolution() / 2 - menu_text_width(binding, text) / 2, y);
}

menu_panel player_panel()
{
    const bool wide = get_current_language() == LANGUAGE_GERMAN;
    // On an 800-unit-wide interface this gives left 180 and width 440, or left 158 and width 485
    // in German, keeping the centre near 400.
    return {get_ui_x_resolution() / 2 - 220 - (wide ? 22 : 0), wide ? 485 : 440};
}

std::unique_ptr<button_t> menu_button(float x, float y, float width, float height, const char* font, int message,
                                      std::function<void()> action)
{
    // The family name is copied so the "_hilit" and "_disabled" bindings can be built from it. The
    // action is moved into the click callback, which ignores the button and user-data arguments.
    const std::string family = font;
    const char* label = get_language_string(message);
    auto b = button_create(x, y, width, height, font, label);
    button_set_hilit_font_binding(b.get(), (family + "_hilit").c_str());
    button_set_disabled_font_binding(b.get(), (family + "_disabled").c_str());
    button_set_click_event_cb(
        b.get(), [action = std::move(action)](button_t*, void*) { action(); }, nullptr);
    button_set_visible(b.get(), true);
    menu_name_widget(b.get(), label);
    return b;
}

void menu_click_sound()
{
    s_object* obj = nullptr;
    if (!s_script_lookup_object(":actions:sounds:menu_click", &obj)) return;
    // Nothing plays when the object is missing or is not an action.
    if (auto* action = dynamic_cast<s_action*>(obj)) s_action_start(action, nullptr);
}

bool menu_common_key(int key, bool special, bool release)
{
    if (release || special || key != '=') return false;
    request_screenshot();
    return true;
}

void menu_screen_key(int key, bool special, bool release, int x, int y, void (*escape)())
{
    // An Escape press runs escape and is not passed to the widgets, but an Escape release falls
    // through to them like any other key. A redisplay is requested for every event, presses and
    // releases alike.
    if (!release && !special && key == 27) escape();
    else if (!menu_common_key(key, special, release)) ui_event_key_func(key, special, release, x, y);
    winsys_post_redisplay();
}

int menu_lower_key(int key, bool special)
{
    // Special keys and values outside 0..255 are returned unchanged, which keeps std::tolower
    // within the range it accepts.
    if (special || key < 0 || key > 255) return key;
    return std::tolower(key);
}

void menu_name_widget(const ui_widget* widget, const std::string& name) { g_widget_names[widget] = name; }

std::string menu_focused_widget_name()
{
    // With no active widget, or one that was never named, the lookup misses and an empty name is
    // returned.
    auto it = g_widget_names.find(get_active_widget());
    return it == g_widget_names.end() ? std::string() : it->second;
}

void menu_leave()
{
    clear_widgets();
    g_widget_names.clear();
}
