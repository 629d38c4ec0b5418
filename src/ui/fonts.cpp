/*
 * Keeps the font and binding tables and the script commands that fill them. load_font pairs a
 * named texture with metrics from a file; bind_font points a binding at a font entry and counts it
 * in binding_count, and detach undoes that count on rebind, unbind or reset. del_font and
 * flush_fonts erase only fonts whose count is zero, so bound pointers stay valid. Drawing and
 * measuring both scale font units by size over maximum ascent, so draw_string can advance by the
 * measured width.
 */
#include "ui/fonts.h"

#include "core/debug.h"
#include "core/script_command.h"
#include "objsys/s_object.h"
#include "scene/s_texture.h"
#include "scene/texture_bindings.h"
#include "ui/tex_font_metrics.h"

#include <GL/gl.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>

namespace {

// Ordered maps: nodes never move, so bindings point straight at their font.
// Plain texture pointers: the tables' destructors at process exit must not
// touch the object system.
std::map<std::string, font_entry> g_fonts;
std::map<std::string, font_binding> g_bindings;

// Font units to interface units: size 30 with a maximum ascent of 60 gives 0.5; a non-positive
// ascent gives 0.
float scale_of(const font_binding* b)
{
    const int ascent = b->font->metrics->max_ascent;
    return ascent > 0 ? static_cast<float>(b->size) / static_cast<float>(ascent) : 0.0f;
}

// Taken by reference so the slot is cleared and cannot be released twice.
void release_texture(s_texture*& texture)
{
    if (texture) s_object_decr_ref_count(texture);
    texture = nullptr;
}

// Drops one use of the binding's font.
void detach(font_binding& b)
{
    if (b.font) --b.font->binding_count;
    b.font = nullptr;
}

int zib_load_font_cmd(const script_command& self, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    const char* name = nullptr;
    const char* file = nullptr;
    const char* texture = nullptr;
    // Options are read in pairs from word 1, relying on the command table's odd word count to give
    // each option its value.
    for (int i = 1; i < objc; i += 2) {
        const char* option = Tcl_GetString(objv[i]);
        const char* value = Tcl_GetString(objv[i + 1]);
        if (std::strcmp(option, "-name") == 0) name = value;
        else if (std::strcmp(option, "-file") == 0) file = value;
        else if (std::strcmp(option, "-texture") == 0) texture = value;
        else print_warning(20, "zib_load_font: unrecognized parameter `%s'", option);
    }
    if (!name || !file || !texture) return script_command_misuse(self, interp, objv);
    if (!load_font(name, file, texture)) {
        print_warning(20, "Could not load font %s", file);
        // Failure returns TCL_ERROR with an empty result; the detail goes to the warning log.
        Tcl_ResetResult(interp);
        return TCL_ERROR;
    }
    Tcl_ResetResult(interp);
    return TCL_OK;
}

// A finite number, else false.
bool get_finite(Tcl_Obj* obj, double* out)
{
    // With a null interpreter no error message is left anywhere; NaN and infinities are refused.
    return Tcl_GetDoubleFromObj(nullptr, obj, out) == TCL_OK && std::isfinite(*out);
}

bool parse_colour(Tcl_Obj* list, float colour[4])
{
    int n = 0;
    Tcl_Obj** items = nullptr;
    // Needs exactly four finite numbers; on failure some components may already be written, but
    // the caller then abandons the command.
    if (Tcl_ListObjGetElements(nullptr, list, &n, &items) != TCL_OK || n != 4) return false;
    for (int i = 0; i < 4; ++i) {
        double v = 0;
        if (!get_finite(items[i], &v)) return false;
        colour[i] = static_cast<float>(v);
    }
    return true;
}

int zib_bind_font_cmd(const script_command& self, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[])
{
    const char* binding = nullptr;
    const char* font_name = nullptr;
    // Defaults when -size or -colour are absent: 30 and opaque white.
    int size = 30;
    float colour[4] = {1, 1, 1, 1};
    for (int i = 1; i < objc; i += 2) {
        const char* option = Tcl_GetString(objv[i]);
        Tcl_Obj* value = objv[i + 1];
        if (std::strcmp(option, "-binding") == 0) {
            binding = Tcl_GetString(value);
        } else if (std::strcmp(option, "-font") == 0) {
            font_name = Tcl_GetString(value);
        } else if (std::strcmp(option, "-size") == 0) {
            double v = 0;
            // The size must be finite, at least 0 and below the largest int; a fraction is
            // truncated, so 24.9 gives 24.
            if (!get_finite(value, &v) || v < 0 || v >= static_cast<double>(std::numeric_limits<int>::max()))
                return script_command_misuse(self, interp, objv);
            size = static_cast<int>(v);
        } else if (std::strcmp(option, "-colour") == 0 || std::strcmp(option, "-color") == 0) {
            if (!parse_colour(value, colour)) return script_command_misuse(self, interp, objv);
        } else {
            print_warning(20, "zib_bind_font: unrecognized parameter `%s'", option);
        }
    }
    if (!binding || !font_name) return script_command_misuse(self, interp, objv);
    if (!bind_font(binding, font_name, size, colour[0], colour[1], colour[2], colour[3])) {
        print_warning(20, "Could not bind font %s", binding);
        Tcl_ResetResult(interp);
        return TCL_ERROR;
    }
    Tcl_ResetResult(interp);
    return TCL_OK;
}

// Options come in pairs: an option without its value is a wrong count.
const script_command k_commands[] = {
    {"zib_load_font", 1, -1, word_parity::odd, "\nUsage: zib_load_font -name <name> -file <file> -texture <name> ",
     zib_load_font_cmd, false, true},
    {"zib_bind_font", 1, -1, word_parity::odd,
     "\nUsage: zib_bind_font -binding <name> -font <name> [-size <height>] ", zib_bind_font_cmd, false, true},
};

}  // namespace

// The tables are plain globals that exist before start-up; nothing to create.
void init_fonts() {}

bool load_font(const char* name, const char* file, const char* texture_name)
{
    print_debug(DEBUG_FONT, "Loading font %s from file: %s", name, file);
    s_texture* texture = nullptr;
    if (!get_texture(texture_name, &texture)) {
        print_warning(10, "Texture `%s' does not exist", texture_name);
        return false;
    }
    // Texture and metrics are both obtained before the table is touched, so a failed load leaves
    // any existing font unchanged.
    std::unique_ptr<tex_font_metrics> metrics = load_tex_font_metrics(file);
    if (!metrics) {
        print_warning(10, "couldn't load font file %s", file);
        return false;
    }
    auto it = g_fonts.find(name);
    if (it != g_fonts.end()) print_debug(DEBUG_FONT, "Font %s already exists, deleting...", name);
    // An existing entry is updated in place rather than replaced, so bindings pointing at it
    // follow and its binding_count is kept.
    font_entry& f = it != g_fonts.end() ? it->second : g_fonts[name];
    // Take the new reference before dropping the old one: it may be the same texture.
    s_object_incr_ref_count(texture);
    release_texture(f.texture);
    f.texture = texture;
    f.metrics = std::move(metrics);
    return true;
}

bool del_font(const char* name)
{
    auto it = g_fonts.find(name);
    if (it == g_fonts.end()) return false;
    if (it->second.binding_count > 0) {
        print_warning(10, "Font %s is still bound; not deleting it", name);
        return false;
    }
    release_texture(it->second.texture);
    g_fonts.erase(it);
    return true;
}

font_entry* get_font(const char* name)
{
    auto it = g_fonts.find(name);
    return it == g_fonts.end() ? nullptr : &it->second;
}

bool bind_font(const char* binding, const char* font_name, int size, float r, float g, float b, float a)
{
    print_debug(DEBUG_FONT, "Binding %s to font name: %s", binding, font_name);
    font_entry* f = get_font(font_name);
    if (!f) return false;
    // The scale divides by the ascent.
    if (f->metrics->max_ascent <= 0) {
        print_warning(10, "Font %s has no ascent and cannot be sized", font_name);
        return false;
    }
    // A new name creates an empty binding, whose detach is then a no-op since its font is null.
    font_binding& entry = g_bindings[binding];
    // Rebinding to the same font leaves its count unchanged: one off here, one on below.
    detach(entry);
    entry.font = f;
    ++f->binding_count;
    entry.size = size;
    entry.colour[0] = r;
    entry.colour[1] = g;
    entry.colour[2] = b;
    entry.colour[3] = a;
    return true;
}

bool unbind_font(const char* binding)
{
    auto it = g_bindings.find(binding);
    if (it == g_bindings.end()) return false;
    detach(it->second);
    g_bindings.erase(it);
    return true;
}

bool get_font_binding(const char* binding, const font_binding** out)
{
    auto it = g_bindings.find(binding);
    if (it == g_bindings.end()) return false;
    // out may be null to test only whether the binding exists.
    if (out) *out = &it->second;
    return true;
}

void flush_fonts()
{
    // erase returns the next iterator, so the loop never steps from an erased node.
    for (auto it = g_fonts.begin(); it != g_fonts.end();) {
        if (it->second.binding_count > 0) {
            ++it;
            continue;
        }
        release_texture(it->second.texture);
        it = g_fonts.erase(it);
    }
}

void bind_font_texture(const font_binding* binding) { s_texture_bind(binding->font->texture); }

void draw_string(const font_binding* binding, std::string_view text)
{
    const float scale = scale_of(binding);
    glPushMatrix();
    // The push and pop keep this scale away from the advance applied below.
    glScalef(scale, scale, scale);
    glColor4fv(binding->colour);
    draw_tex_font_string(*binding->font->metrics, text);
    glPopMatrix();
    int width = 0;
    // The advance is the scaled, truncated width, applied after the pop so it is not scaled again:
    // a raw width of 101 at scale 0.5 moves by 50.
    get_font_metrics(binding, text, &width, nullptr, nullptr);
    glTranslatef(static_cast<float>(width), 0, 0);
}

void draw_character(const font_binding* binding, unsigned char ch)
{
    // One byte and no terminator; the view carries the length.
    const char text[1] = {static_cast<char>(ch)};
    draw_string(binding, std::string_view(text, 1));
}

void get_font_metrics(const font_binding* binding, std::string_view text, int* width, int* ascent, int* descent)
{
    int w = 0, asc = 0, desc = 0;
    get_tex_font_string_bbox(*binding->font->metrics, text, &w, &asc, &desc);
    const float scale = scale_of(binding);
    // Each value is scaled, then truncated toward zero.
    if (width) *width = static_cast<int>(static_cast<float>(w) * scale);
    if (ascent) *ascent = static_cast<int>(static_cast<float>(asc) * scale);
    if (descent) *descent = static_cast<int>(static_cast<float>(desc) * scale);
}

void register_font_callbacks(Tcl_Interp* interp)
{
    create_script_commands(interp, k_commands);
}

void reset_fonts()
{
    // Detaching every binding first brings every count to zero, so flush_fonts deletes all fonts.
    for (auto& [name, b] : g_bindings) detach(b);
    g_bindings.clear();
    flush_fonts();
}
