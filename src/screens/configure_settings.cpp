/*
 * Runs the graphics, video and audio settings screens as game modes. Each screen keeps its widgets
 * in one file-scope struct and has four parts. Init builds the widgets from the stored parameters
 * and registers term with menu_release_at_exit. A frame draws the title and labels inside the
 * shared menu frame. A key handler forwards to the shared settings buttons, built around the
 * screen's store function. Term resets the struct before leave_screen. The store functions write
 * the widgets' values back as parameters. Only store_video can refuse: it returns false and sets a
 * status message.
 */
#include "screens/configure_settings.h"

#include "config/game_config.h"
#include "config/language.h"
#include "platform/game_mode.h"
#include "platform/keyboard.h"
#include "platform/winsys.h"
#include "scene/gl_caps.h"
#include "screens/configure_frame.h"
#include "screens/configure_rules.h"
#include "screens/menu_frame.h"
#include "ui/checkbox.h"
#include "ui/listbox.h"
#include "ui/slider.h"
#include "ui/ui_mgr.h"

#include <GL/gl.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int k_box_size = 30;

// Every check box is 30 square, shown immediately, and named through menu_name_widget.
std::unique_ptr<checkbox_t> shown_checkbox(float x, float y, bool value, const char* name)
{
    auto cb = checkbox_create(x, y, k_box_size, k_box_size);
    checkbox_set_current_value(cb.get(), value);
    checkbox_set_visible(cb.get(), true);
    menu_name_widget(cb.get(), name);
    return cb;
}

std::unique_ptr<slider_t> shown_slider(float x, float y, int value, int max, const char* name)
{
    // Sliders range from 0 to max. A move only marks the interface dirty, because the value is
    // read back only when storing.
    auto s = slider_create(x, y, 200, 20, value, 0, max);
    slider_set_item_change_event_cb(s.get(), [](slider_t*, void*) { ui_set_dirty(); }, nullptr);
    slider_set_visible(s.get(), true);
    menu_name_widget(s.get(), name);
    return s;
}

void leave_screen()
{
    // Each term first drops its own widget pointers; this then clears the widgets and leaves the
    // menu.
    clear_widgets();
    menu_leave();
}

void settings_frame(void (*draw_texts)())
{
    menu_begin_frame(false);
    draw_texts();
    menu_end_frame();
}

// ---- Graphics ----

struct graphics_screen {
    // Indexed by graphics_box, parallel to k_graphics_rows, k_graphics_labels and
    // k_graphics_names.
    std::array<std::unique_ptr<checkbox_t>, k_graphics_boxes> boxes;
    std::unique_ptr<slider_t> detail;
    settings_buttons buttons;
};
graphics_screen g_graphics;

// These are y offsets from the base line, 35 apart and topmost first; the detail slider sits
// lower, at 60.
constexpr int k_graphics_rows[k_graphics_boxes] = {305, 270, 235, 200, 165, 130, 95};
constexpr int k_graphics_labels[k_graphics_boxes] = {47, 48, 49, 50, 51, 52, 53};
constexpr const char* k_graphics_names[k_graphics_boxes] = {"fog", "ui snow", "reflections", "shadows",
                                                             "player shadows", "transitions", "bump mapping"};

// Reads the parameters fresh on each call, so store_graphics falls back on the values stored at
// that moment for disabled boxes.
graphics_options stored_graphics()
{
    graphics_options o;
    o.disable_fog = getparam_disable_fog();
    o.ui_snow = getparam_ui_snow();
    o.draw_reflections = getparam_draw_reflections();
    o.draw_shadows = getparam_draw_shadows();
    o.draw_player_shadows = getparam_draw_player_shadows();
    o.textured_transitions = getparam_use_textured_terrain_transitions();
    o.bump_mapping = getparam_bump_mapping();
    return o;
}

bool store_graphics()
{
    std::array<box_state, k_graphics_boxes> boxes;
    for (int i = 0; i < k_graphics_boxes; ++i)
        boxes[size_t(i)] = {checkbox_get_current_value(g_graphics.boxes[size_t(i)].get()),
                            g_graphics.boxes[size_t(i)]->enabled};
    const graphics_options o = graphics_options_to_store(boxes, stored_graphics());
    setparam_disable_fog(o.disable_fog);
    setparam_ui_snow(o.ui_snow);
    setparam_draw_reflections(o.draw_reflections);
    setparam_draw_shadows(o.draw_shadows);
    setparam_draw_player_shadows(o.draw_player_shadows);
    setparam_use_textured_terrain_transitions(o.textured_transitions);
    setparam_bump_mapping(o.bump_mapping);
    // The detail slider is stored regardless of the boxes, and storing graphics cannot fail.
    setparam_low_detail_distance(slider_get_value(g_graphics.detail.get()));
    return true;
}

void graphics_term();

void graphics_init()
{
    menu_install_input();
    menu_release_at_exit(graphics_term);
    g_graphics.buttons = configure_settings_buttons(store_graphics);
    const graphics_caps caps{have_hw_accel_stencil_buffer(), have_multitexture(), have_bump_map_support()};
    const auto states = graphics_box_states(stored_graphics(), caps);
    const int b = configure_base_line();
    const float x = float(get_ui_x_resolution() / 2 + k_graphics_box_x);
    for (int i = 0; i < k_graphics_boxes; ++i) {
        auto& box = g_graphics.boxes[size_t(i)];
        box = shown_checkbox(x, float(b + k_graphics_rows[i]), states[size_t(i)].checked, k_graphics_names[i]);
        // Each box is created with its checked value first and then possibly disabled;
        // graphics_box_states has already unchecked every disallowed box.
        checkbox_set_enabled(box.get(), states[size_t(i)].enabled);
    }
    // Player shadows can only be drawn when shadows are.
    checkbox_set_item_change_event_cb(
        g_graphics.boxes[size_t(graphics_box::shadows)].get(),
        [](checkbox_t* shadows, void*) {
            // Toggling shadows only enables or disables player shadows and leaves its check mark.
            // store_graphics ignores that check mark while the box is disabled.
            checkbox_set_enabled(g_graphics.boxes[size_t(graphics_box::player_shadows)].get(),
                                 checkbox_get_current_value(shadows));
            ui_set_dirty();
        },
        nullptr);
    g_graphics.detail =
        shown_slider(float(get_ui_x_resolution() / 2 + k_graphics_slider_x), float(b + 60), getparam_low_detail_distance(), 10, "detail");
    init_widget_focus();
}

void graphics_texts()
{
    const int w = get_ui_x_resolution();
    configure_draw_title(46, w / 2);
    // The labels reuse the box rows, so each label lines up with its box.
    for (int i = 0; i < k_graphics_boxes; ++i) configure_draw_label(k_graphics_labels[i], w / 2 + k_graphics_label_x, k_graphics_rows[i]);
    configure_draw_label(103, w / 2 + k_graphics_label_x, 60);  // "Detail:"
}

void graphics_term()
{
    // Assigning a fresh struct destroys every widget and the button set before leave_screen runs.
    g_graphics = {};
    leave_screen();
}

int graphics_key(int key, bool special, bool release, int x, int y)
{
    configure_settings_key(g_graphics.buttons, key, special, release, x, y);
    return 0;
}

// ---- Audio ----

struct audio_screen {
    std::unique_ptr<checkbox_t> sound, music;
    std::unique_ptr<slider_t> sound_volume, music_volume;
    settings_buttons buttons;
};
audio_screen g_audio;

// Recomputed on each call from the current language and interface width; init and audio_texts both
// use it, so the labels and widgets stay in one column.
screen_column audio_layout() { return audio_column(getparam_language(), get_ui_x_resolution()); }

// A volume slider is shown only while its switch is on.
void show_volumes()
{
    slider_set_visible(g_audio.sound_volume.get(), checkbox_get_current_value(g_audio.sound.get()));
    slider_set_visible(g_audio.music_volume.get(), checkbox_get_current_value(g_audio.music.get()));
    ui_set_dirty();
}

bool store_audio()
{
    setparam_sound_enabled(checkbox_get_current_value(g_audio.sound.get()));
    setparam_music_enabled(checkbox_get_current_value(g_audio.music.get()));
    setparam_sound_volume(slider_get_value(g_audio.sound_volume.get()));
    setparam_music_volume(slider_get_value(g_audio.music_volume.get()));
    return true;
}

void audio_term();

void audio_init()
{
    menu_install_input();
    menu_release_at_exit(audio_term);
    g_audio.buttons = configure_settings_buttons(store_audio);
    const screen_column c = audio_layout();
    const int b = configure_base_line();
    // Widgets stand 200 left of the column's right end. At 640 wide, the English column spans 130
    // to 510, so x = 310.
    const float x = float(c.left + c.width - 200);
    g_audio.sound = shown_checkbox(x, float(b + 250), getparam_sound_enabled(), "sound effects");
    g_audio.music = shown_checkbox(x, float(b + 210), getparam_music_enabled(), "music");
    // Either switch re-evaluates both sliders.
    for (checkbox_t* cb : {g_audio.sound.get(), g_audio.music.get()})
        checkbox_set_item_change_event_cb(cb, [](checkbox_t*, void*) { show_volumes(); }, nullptr);
    // Volumes run from 0 to 127. store_audio stores a hidden slider's value too.
    g_audio.sound_volume = shown_slider(x, float(b + 170), getparam_sound_volume(), 127, "sound volume");
    g_audio.music_volume = shown_slider(x, float(b + 130), getparam_music_volume(), 127, "music volume");
    // Applied once at entry, so a switch stored off hides its slider from the start.
    show_volumes();
    init_widget_focus();
}

void audio_texts()
{
    const screen_column c = audio_layout();
    configure_draw_title(61, c.left + c.width / 2);
    configure_draw_label(62, c.left, 250);
    configure_draw_label(63, c.left, 210);
    configure_draw_label(64, c.left, 170);
    configure_draw_label(65, c.left, 130);
}

void audio_term()
{
    g_audio = {};
    leave_screen();
}

int audio_key(int key, bool special, bool release, int x, int y)
{
    configure_settings_key(g_audio.buttons, key, special, release, x, y);
    return 0;
}

// ---- Video ----

struct video_screen {
    std::unique_ptr<listbox_t> resolutions, depths;
    std::unique_ptr<checkbox_t> fullscreen;
    settings_buttons buttons;
    std::vector<resolution_item> resolution_list;
    std::vector<depth_item> depth_list;
    // -1 means no message; any other value is a language string id drawn below the widgets.
    int status_message = -1;
};
video_screen g_video;

std::string gl_renderer()
{
    const auto* s = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // glGetString may return null; that becomes an empty name instead of constructing a string
    // from null.
    return s ? s : "";
}

bool store_video()
{
    // List positions map back through the saved item lists to the table index and bpp_mode. This
    // is needed because the resolution list runs largest first and the depth list may lack "32".
    const int res_index = g_video.resolution_list[size_t(listbox_get_current_item(g_video.resolutions.get()))].index;
    const int bpp = g_video.depth_list[size_t(listbox_get_current_item(g_video.depths.get()))].bpp_mode;
    const resolution r = resolution_of_index(res_index);
    const bool full = checkbox_get_current_value(g_video.fullscreen.get());
    // Nothing is stored unless the mode switch succeeds; on failure the old parameters remain and
    // false is returned.
    if (!winsys_try_video_mode_change(bpp, r.width, r.height, full)) {
        g_video.status_message = 104;  // "Video mode change unsuccessful"
        ui_set_dirty();
        return false;
    }
    setparam_x_resolution(r.width);
    setparam_y_resolution(r.height);
    setparam_bpp_mode(bpp);
    setparam_fullscreen(full);
    return true;
}

void video_term();

void video_init()
{
    menu_install_input();
    menu_release_at_exit(video_term);
    // Cleared on each entry, because video_term leaves a failed attempt's message in place.
    g_video.status_message = -1;
    g_video.buttons = configure_settings_buttons(store_video);
    const int b = configure_base_line();
    const float x = float(get_ui_x_resolution() / 2 + k_video_widget_x);

    g_video.resolution_list = resolution_items();
    std::vector<std::string> texts;
    int selected = 0;
    for (size_t i = 0; i < g_video.resolution_list.size(); ++i) {
        texts.push_back(g_video.resolution_list[i].text);
        // Compares table indices, not widths, so a stored width of 1000 selects 1024x768. Every
        // width yields an index from 0 to 5, so exactly one item matches.
        if (g_video.resolution_list[i].index == resolution_index(getparam_x_resolution())) selected = int(i);
    }
    g_video.resolutions = listbox_create(x, float(b + 230), k_video_list_width, 30, "configure_listbox_item", int(texts.size()),
                                         listbox_default_list_elem_to_string_func(texts));
    listbox_set_current_item(g_video.resolutions.get(), selected);

    g_video.depth_list = depth_items(gl_renderer());
    texts.clear();
    for (const depth_item& d : g_video.depth_list) texts.push_back(d.text);
    g_video.depths = listbox_create(x, float(b + 190), k_video_list_width, 30, "configure_listbox_item", int(texts.size()),
                                    listbox_default_list_elem_to_string_func(texts));
    // A stored depth missing from the list selects the first item.
    listbox_set_current_item(g_video.depths.get(), depth_index(g_video.depth_list, getparam_bpp_mode()));
    for (listbox_t* lb : {g_video.resolutions.get(), g_video.depths.get()}) {
        listbox_set_item_change_event_cb(lb, [](listbox_t*, void*) { ui_set_dirty(); }, nullptr);
        listbox_set_visible(lb, true);
    }
    menu_name_widget(g_video.resolutions.get(), "resolution");
    menu_name_widget(g_video.depths.get(), "bits per pixel");
    g_video.fullscreen = shown_checkbox(x, float(b + 150), getparam_fullscreen(), "full screen");
    init_widget_focus();
}

void video_texts()
{
    const int w = get_ui_x_resolution();
    configure_draw_title(56, w / 2);
    configure_draw_label(57, w / 2 + k_video_label_x, 230);
    configure_draw_label(58, w / 2 + k_video_label_x, 190);
    configure_draw_label(59, w / 2 + k_video_label_x, 150);
    if (g_video.status_message >= 0) configure_draw_centred_label(get_language_string(g_video.status_message), w / 2, 90);
}

void video_term()
{
    // Unlike the other terms, only the widgets and buttons are reset; the item lists and status
    // message stay until the next init overwrites them.
    g_video.resolutions.reset();
    g_video.depths.reset();
    g_video.fullscreen.reset();
    g_video.buttons = {};
    leave_screen();
}

int video_key(int key, bool special, bool release, int x, int y)
{
    configure_settings_key(g_video.buttons, key, special, release, x, y);
    return 0;
}

}  // namespace

void configure_settings_register()
{
    // Each mode gets its init, a per-frame lambda that ignores its float argument, and its term.
    // Its key handler goes on the default binding.
    register_loop_funcs(
        CONFIGURE_GRAPHICS, graphics_init, [](float) { settings_frame(graphics_texts); }, graphics_term);
    add_keymap_entry(CONFIGURE_GRAPHICS, BINDING_DEFAULT, nullptr, nullptr, graphics_key);
    register_loop_funcs(
        CONFIGURE_VIDEO, video_init, [](float) { settings_frame(video_texts); }, video_term);
    add_keymap_entry(CONFIGURE_VIDEO, BINDING_DEFAULT, nullptr, nullptr, video_key);
    register_loop_funcs(
        CONFIGURE_AUDIO, audio_init, [](float) { settings_frame(audio_texts); }, audio_term);
    add_keymap_entry(CONFIGURE_AUDIO, BINDING_DEFAULT, nullptr, nullptr, audio_key);
}
