// Fonts and font bindings: how every text of the game is drawn and measured.
//
// A font is a metrics file (ui/tex_font_metrics.h) paired with a texture of
// ":textures" holding its glyph atlas; the font table owns the metrics and
// holds one reference on the texture, so scripts cannot delete a texture a
// font draws from. A font binding names a font together with a size (the
// height in interface units the font's maximum ascent is scaled to) and a
// colour; drawing code knows only binding names ("button_label",
// "loading_subtext", ...). The data scripts make both through zib_load_font
// and zib_bind_font.
//
// Loading a font under a name that exists replaces its metrics and texture in
// place, so its bindings follow. A font that bindings use is never deleted:
// del_font refuses it and flush_fonts skips it. Binding pointers handed out by
// get_font_binding stay valid until that binding is rebound or unbound; take
// them afresh each frame.
//
// Drawing: bind_font_texture, then draw_string or draw_character, inside a
// state set with 2D texturing and blending (gl_set::overlay); they leave the
// model-view matrix advanced by the drawn width in interface units.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <tcl.h>

class s_texture;
struct tex_font_metrics;

struct font_entry {
    std::unique_ptr<tex_font_metrics> metrics;
    s_texture* texture = nullptr;  // one reference held
    int binding_count = 0;
};

struct font_binding {
    font_entry* font = nullptr;
    int size = 0;
    float colour[4] = {1, 1, 1, 1};
};

// Creates the font and binding tables (empty); later calls change nothing.
void init_fonts();

// Loads the metrics file as font name, drawing from the texture texture_name of ":textures"; true on success.
bool load_font(const char* name, const char* file, const char* texture_name);
// Deletes the font unless bindings use it (warns and returns false then, as when it does not exist).
bool del_font(const char* name);
// The font of that name, or null.
font_entry* get_font(const char* name);
// Binds binding to font_name with size and colour (replacing an existing binding); false
// when the font does not exist or its ascent is not positive.
bool bind_font(const char* binding, const char* font_name, int size, float r, float g, float b, float a);
// Removes the binding; false when it does not exist.
bool unbind_font(const char* binding);
// The binding of that name, if any.
bool get_font_binding(const char* binding, const font_binding** out);
// Deletes every font no binding uses.
void flush_fonts();

// Binds the texture of the binding's font.
void bind_font_texture(const font_binding* binding);
// Draws text at the current position in the binding's size and colour; moves on by its width.
void draw_string(const font_binding* binding, std::string_view text);
// Draws one character as draw_string does.
void draw_character(const font_binding* binding, unsigned char ch);
// Width of text and the font's maximum ascent and descent, in interface units (truncated).
void get_font_metrics(const font_binding* binding, std::string_view text, int* width, int* ascent, int* descent);

// Creates the commands zib_load_font and zib_bind_font.
void register_font_callbacks(Tcl_Interp* interp);

// Removes every binding and font (releasing the texture references); for tests.
void reset_fonts();
