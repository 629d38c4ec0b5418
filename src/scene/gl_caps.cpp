/*
 * Decides what the current OpenGL context can do and keeps that decision in one module-wide
 * record, g_caps. detect_gl_extensions builds a fresh record from an extension string, a
 * texture-unit count and a procedure lookup. Each detect_* helper fills a whole group of entry
 * points or leaves that group null. init_opengl_extensions feeds it the live context through SDL
 * and carries over the hardware-stencil flag, which detection never decides. Detection, the
 * stencil setter, the test switches and wholesale replacement each end in apply_forced_off, so the
 * have_* queries read the masked record. The rest derives per-driver option defaults from the
 * renderer and vendor strings and prints a driver report.
 */
#include "scene/gl_caps.h"

#include "core/debug.h"
#include "core/error_util.h"
#include "config/game_config.h"

#include <GL/glu.h>
#include <SDL/SDL.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace {

// The single capability record; it stays at its default all-false, all-null values until
// init_opengl_extensions or set_gl_capabilities fills it.
gl_capabilities g_caps;
// One switch per gl_capability enumerator, indexed by its underlying value; the eight entries
// match the eight enumerators, so a new enumerator needs a larger array.
std::array<bool, 8> g_forced_off{};

bool forced_off(gl_capability c) { return g_forced_off[static_cast<size_t>(c)]; }

// Nulls all twelve combiner entry points. have_register_combiners tests only glCombinerInputNV,
// but clearing the whole group keeps no other combiner pointer alive on its own.
void clear_combiners(gl_entry_points& p)
{
    p.glCombinerParameterivNV = nullptr;
    p.glCombinerParameterfvNV = nullptr;
    p.glCombinerParameteriNV = nullptr;
    p.glCombinerInputNV = nullptr;
    p.glCombinerOutputNV = nullptr;
    p.glFinalCombinerInputNV = nullptr;
    p.glGetCombinerInputParameterfvNV = nullptr;
    p.glGetCombinerInputParameterivNV = nullptr;
    p.glGetCombinerOutputParameterfvNV = nullptr;
    p.glGetCombinerOutputParameterivNV = nullptr;
    p.glGetFinalCombinerInputParameterfvNV = nullptr;
    p.glGetFinalCombinerInputParameterivNV = nullptr;
}

// Flags and pointer groups are only ever cleared here. bump_map is then recomputed from the masked
// values, so a record given to set_gl_capabilities gets its bump_map from cube_map, combiners and
// multitexture, not from its own field.
void apply_forced_off(gl_capabilities& caps)
{
    gl_entry_points& p = caps.procs;
    if (forced_off(gl_capability::hw_stencil)) caps.hw_stencil = false;
    if (forced_off(gl_capability::cube_map)) caps.cube_map = false;
    if (forced_off(gl_capability::edge_clamp)) caps.edge_clamp = false;
    if (forced_off(gl_capability::separate_specular)) caps.separate_specular = false;
    if (forced_off(gl_capability::compiled_vertex_arrays)) {
        p.glLockArraysEXT = nullptr;
        p.glUnlockArraysEXT = nullptr;
    }
    if (forced_off(gl_capability::multitexture)) {
        p.glActiveTextureARB = nullptr;
        p.glClientActiveTextureARB = nullptr;
        p.glMultiTexCoord4fARB = nullptr;
    }
    if (forced_off(gl_capability::vertex_array_range)) {
        p.glFlushVertexArrayRangeNV = nullptr;
        p.glVertexArrayRangeNV = nullptr;
        p.glXAllocateMemoryNV = nullptr;
        p.glXFreeMemoryNV = nullptr;
    }
    if (forced_off(gl_capability::register_combiners)) clear_combiners(p);
    // Bump mapping is built from the other three, so it follows them.
    caps.bump_map = caps.cube_map && p.glCombinerInputNV && p.glActiveTextureARB;
}

// F is deduced from the slot, so each address is cast to that member's own function-pointer type;
// a null lookup leaves the slot null.
template <typename F>
void look_up(const gl_proc_lookup_t& lookup, F& slot, const char* name)
{
    slot = reinterpret_cast<F>(lookup(name));
}

// Unlike the other detectors, this one looks the pointers up before checking the extension list,
// then keeps them only when both exist and the name is listed.
void detect_cva(const char* ext, const gl_proc_lookup_t& lookup, gl_entry_points& p)
{
    look_up(lookup, p.glLockArraysEXT, "glLockArraysEXT");
    look_up(lookup, p.glUnlockArraysEXT, "glUnlockArraysEXT");
    // A lookup alone proves nothing: Mesa and glvnd hand out stubs for any "gl" name.
    if (p.glLockArraysEXT && p.glUnlockArraysEXT
        && gl_extension_list_has(ext, "GL_EXT_compiled_vertex_array")) {
        print_debug(DEBUG_GL_EXT, "GL_EXT_compiled_vertex_array extension supported");
        return;
    }
    print_debug(DEBUG_GL_EXT, "GL_EXT_compiled_vertex_array extension NOT supported");
    // Clearing both keeps have_compiled_vertex_arrays, which tests only glLockArraysEXT, from
    // seeing half a pair.
    p.glLockArraysEXT = nullptr;
    p.glUnlockArraysEXT = nullptr;
}

void detect_multitexture(const char* ext, int units, const gl_proc_lookup_t& lookup,
                         gl_entry_points& p)
{
    // Needs both extension names and at least two units: with units = 1 all three pointers stay
    // null even when both names are listed.
    if (!gl_extension_list_has(ext, "GL_ARB_multitexture")
        || !gl_extension_list_has(ext, "GL_EXT_texture_env_combine") || units <= 1)
        return;
    look_up(lookup, p.glActiveTextureARB, "glActiveTextureARB");
    look_up(lookup, p.glClientActiveTextureARB, "glClientActiveTextureARB");
    look_up(lookup, p.glMultiTexCoord4fARB, "glMultiTexCoord4fARB");
    if (p.glActiveTextureARB && p.glClientActiveTextureARB && p.glMultiTexCoord4fARB) {
        print_debug(DEBUG_GL_EXT, "GL_EXT_texture_env_combine extension supported");
        return;
    }
    print_debug(DEBUG_GL_EXT, "GL_EXT_texture_env_combine extension NOT supported");
    // Half a set of entry points is no multitexturing at all.
    p.glActiveTextureARB = nullptr;
    p.glClientActiveTextureARB = nullptr;
    p.glMultiTexCoord4fARB = nullptr;
}

void detect_var(const char* ext, const gl_proc_lookup_t& lookup, gl_entry_points& p)
{
    // All four pointers, including the two allocator functions, must resolve; any miss nulls the
    // whole group.
    if (!gl_extension_list_has(ext, "GL_NV_vertex_array_range")) return;
    look_up(lookup, p.glFlushVertexArrayRangeNV, "glFlushVertexArrayRangeNV");
    look_up(lookup, p.glVertexArrayRangeNV, "glVertexArrayRangeNV");
    look_up(lookup, p.glXAllocateMemoryNV, "glXAllocateMemoryNV");
    look_up(lookup, p.glXFreeMemoryNV, "glXFreeMemoryNV");
    if (p.glFlushVertexArrayRangeNV && p.glVertexArrayRangeNV && p.glXAllocateMemoryNV
        && p.glXFreeMemoryNV) {
        print_debug(DEBUG_GL_EXT, "GL_NV_vertex_array_range extension supported");
        return;
    }
    print_debug(DEBUG_GL_EXT, "GL_NV_vertex_array_range extension NOT supported");
    p.glFlushVertexArrayRangeNV = nullptr;
    p.glVertexArrayRangeNV = nullptr;
    p.glXAllocateMemoryNV = nullptr;
    p.glXFreeMemoryNV = nullptr;
}

void detect_combiners(const char* ext, const gl_proc_lookup_t& lookup, gl_entry_points& p)
{
    // All twelve entry points must resolve, otherwise clear_combiners nulls every one of them.
    if (!gl_extension_list_has(ext, "GL_NV_register_combiners")) return;
    look_up(lookup, p.glCombinerParameterivNV, "glCombinerParameterivNV");
    look_up(lookup, p.glCombinerParameterfvNV, "glCombinerParameterfvNV");
    look_up(lookup, p.glCombinerParameteriNV, "glCombinerParameteriNV");
    look_up(lookup, p.glCombinerInputNV, "glCombinerInputNV");
    look_up(lookup, p.glCombinerOutputNV, "glCombinerOutputNV");
    look_up(lookup, p.glFinalCombinerInputNV, "glFinalCombinerInputNV");
    look_up(lookup, p.glGetCombinerInputParameterfvNV, "glGetCombinerInputParameterfvNV");
    look_up(lookup, p.glGetCombinerInputParameterivNV, "glGetCombinerInputParameterivNV");
    look_up(lookup, p.glGetCombinerOutputParameterfvNV, "glGetCombinerOutputParameterfvNV");
    look_up(lookup, p.glGetCombinerOutputParameterivNV, "glGetCombinerOutputParameterivNV");
    look_up(lookup, p.glGetFinalCombinerInputParameterfvNV, "glGetFinalCombinerInputParameterfvNV");
    look_up(lookup, p.glGetFinalCombinerInputParameterivNV, "glGetFinalCombinerInputParameterivNV");
    if (p.glCombinerParameterivNV && p.glCombinerParameterfvNV && p.glCombinerParameteriNV
        && p.glCombinerInputNV && p.glCombinerOutputNV && p.glFinalCombinerInputNV
        && p.glGetCombinerInputParameterfvNV && p.glGetCombinerInputParameterivNV
        && p.glGetCombinerOutputParameterfvNV && p.glGetCombinerOutputParameterivNV
        && p.glGetFinalCombinerInputParameterfvNV && p.glGetFinalCombinerInputParameterivNV) {
        print_debug(DEBUG_GL_EXT, "GL_NV_register_combiners extension supported");
        return;
    }
    clear_combiners(p);
}

// Logs the matching message and passes the flag through, so each assignment and its debug line
// stay one expression.
bool report_flag(bool have, const char* yes, const char* no)
{
    print_debug(DEBUG_GL_EXT, "%s", have ? yes : no);
    return have;
}

// glGetString returns null on error, so null becomes "" and callers can search or print the result
// without a check.
const char* gl_string(GLenum name)
{
    const GLubyte* s = glGetString(name);
    return s ? reinterpret_cast<const char*>(s) : "";
}

// Plain substring search, not a whole-word match: a renderer string "X 256 DDR" contains "X 256".
// A null haystack reads as "".
bool contains(const char* haystack, const char* needle)
{
    return std::strstr(haystack ? haystack : "", needle) != nullptr;
}




} // namespace

// Rejects null, empty and space-containing names. The loop visits each occurrence and accepts one
// bounded by the list's ends or spaces. For list "GL_A_b GL_A" and name "GL_A", the hit at 0 ends
// at '_', the hit at 7 follows a space and ends at '\0', so the result is true.
bool gl_extension_list_has(const char* extensions, const char* name)
{
    if (!extensions || !name || !*name || std::strchr(name, ' ')) return false;
    const size_t len = std::strlen(name);
    // Skipping len characters loses nothing: a name without spaces can have no whole-word match
    // that starts inside an earlier hit.
    for (const char* p = extensions; (p = std::strstr(p, name)) != nullptr; p += len) {
        bool starts = p == extensions || p[-1] == ' ';
        bool ends = p[len] == '\0' || p[len] == ' ';
        if (starts && ends) return true;
    }
    return false;
}

bool is_gl_extension_supported(const char* name)
{
    return gl_extension_list_has(gl_string(GL_EXTENSIONS), name);
}

// A null list reads as "". The record starts from its defaults, so hw_stencil is always false in
// the result. Each detector writes only its own pointer group.
gl_capabilities detect_gl_extensions(const char* extensions, int texture_units,
                                     const gl_proc_lookup_t& lookup)
{
    const char* ext = extensions ? extensions : "";
    gl_capabilities caps;
    detect_cva(ext, lookup, caps.procs);
    // Either the EXT or the ARB name counts as cube-map support.
    caps.cube_map = report_flag(gl_extension_list_has(ext, "GL_EXT_texture_cube_map")
                                    || gl_extension_list_has(ext, "GL_ARB_texture_cube_map"),
                                "GL_EXT_texture_cube_map extensionsupported",
                                "GL_EXT_texture_cube_map extensionNOT supported");
    detect_multitexture(ext, texture_units, lookup, caps.procs);
    detect_var(ext, lookup, caps.procs);
    detect_combiners(ext, lookup, caps.procs);
    caps.separate_specular = report_flag(gl_extension_list_has(ext, "GL_EXT_separate_specular_color"),
                                         "GL_EXT_separate_specular_color extension supported",
                                         "GL_EXT_separate_specular_color extension NOT supported");
    // Either the EXT or the SGIS name counts as edge-clamp support.
    caps.edge_clamp = report_flag(gl_extension_list_has(ext, "GL_EXT_texture_edge_clamp")
                                      || gl_extension_list_has(ext, "GL_SGIS_texture_edge_clamp"),
                                  "GL_EXT_texture_edge_clamp extension supported",
                                  "GL_EXT_texture_edge_clamp extension NOT supported");
    // Computed last because it reads three earlier results: a listed cube map with only one
    // texture unit leaves glActiveTextureARB null, so bump_map is false.
    caps.bump_map = caps.cube_map && caps.procs.glCombinerInputNV && caps.procs.glActiveTextureARB;
    return caps;
}

void init_opengl_extensions()
{
    // Starts at 1 so that, if the query writes nothing, multitexturing is treated as absent.
    GLint units = 1;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
    // Saved because detection returns a record with hw_stencil false; this keeps the stencil
    // probe's decision across re-detection.
    bool stencil = g_caps.hw_stencil;
    // SDL resolves each name; the result must come from a current context for the strings and
    // pointers to match.
    g_caps = detect_gl_extensions(gl_string(GL_EXTENSIONS), units, [](const char* name) {
        return SDL_GL_GetProcAddress(name);
    });
    g_caps.hw_stencil = stencil;
    apply_forced_off(g_caps);
}

// A reference into the live record, so it reflects later detections and test changes.
const gl_capabilities& gl_caps() { return g_caps; }
const gl_entry_points& gl_procs() { return g_caps.procs; }

bool have_hw_accel_stencil_buffer() { return g_caps.hw_stencil; }

void set_hw_accel_stencil_buffer(bool fast)
{
    g_caps.hw_stencil = fast;
    apply_forced_off(g_caps);
}
bool have_texture_cube_map_ext() { return g_caps.cube_map; }
bool have_texture_edge_clamp_ext() { return g_caps.edge_clamp; }
bool have_separate_specular_color_ext() { return g_caps.separate_specular; }
bool have_bump_map_support() { return g_caps.bump_map; }
// Each group is all-or-nothing, so one member stands for its group in these four queries.
bool have_multitexture() { return g_caps.procs.glActiveTextureARB != nullptr; }
bool have_compiled_vertex_arrays() { return g_caps.procs.glLockArraysEXT != nullptr; }
bool have_vertex_array_range() { return g_caps.procs.glVertexArrayRangeNV != nullptr; }
bool have_register_combiners() { return g_caps.procs.glCombinerInputNV != nullptr; }

// Clearing a switch restores nothing, because apply_forced_off only clears; a capability comes
// back only with the next detection or set_gl_capabilities.
void force_gl_capability_off(gl_capability capability, bool off)
{
    g_forced_off[static_cast<size_t>(capability)] = off;
    apply_forced_off(g_caps);
}

void set_gl_capabilities(const gl_capabilities& caps)
{
    g_caps = caps;
    apply_forced_off(g_caps);
}





// The refused software renderer returns at once with only its own fields set. Every other match
// adds to the same record, so one driver can collect several changes.
gl_driver_defaults gl_driver_defaults_for(const char* renderer, const char* vendor)
{
    gl_driver_defaults d;
    if (contains(renderer, "GDI Generic")) {
        d.refused_software_renderer = true;
        d.fullscreen = 1;
        d.bpp_mode = 1;
        return d;
    }
    // One renderer substring sets a shadow polygon offset of 10. It also turns shadows off unless
    // the renderer names a particular model number.
    const bool radeon = contains(renderer, "Radeon");
    if (radeon) d.shadow_polygon_offset = 10;
    if (contains(renderer, "TNT") || contains(renderer, "GeForce 256")
        || (radeon && !contains(renderer, "8500")) || contains(vendor, "Matrox")
        || contains(vendor, "3Dfx"))
        d.draw_shadows = 0;
    // This vendor also matched the shadow test above, so it gets shadows off as well as no
    // stencil, fullscreen and bpp mode 1.
    if (contains(vendor, "3Dfx")) {
        d.disable_stencil_buffer = 1;
        d.fullscreen = 1;
        d.bpp_mode = 1;
    }
    if (contains(vendor, "NVIDIA")) d.use_cva = 0;
    return d;
}

// Fields left at -1 are skipped. Fullscreen and bpp mode are written before the refusal is
// handled, so they are recorded even for a refused renderer.
void apply_gl_driver_defaults(const gl_driver_defaults& d)
{
    if (d.fullscreen >= 0) setparam_fullscreen(d.fullscreen != 0);
    if (d.bpp_mode >= 0) setparam_bpp_mode(d.bpp_mode);
    if (d.refused_software_renderer) {
        message_box("Zelvaro", "This game needs a hardware-accelerated OpenGL driver.");
        // Running on this renderer is refused, so the exit must not report success.
        handle_error(1, "The OpenGL renderer \"GDI Generic\" is not supported");
    }
    if (d.shadow_polygon_offset >= 0) setparam_shadow_polygon_offset(d.shadow_polygon_offset);
    if (d.draw_shadows >= 0) setparam_draw_shadows(d.draw_shadows != 0);
    if (d.disable_stencil_buffer >= 0) {
        setparam_disable_stencil_buffer(d.disable_stencil_buffer != 0);
        if (d.disable_stencil_buffer) {
            // Cleared directly, so have_hw_accel_stencil_buffer reads false at once; only
            // clearing, it needs no apply_forced_off.
            g_caps.hw_stencil = false;
            print_debug(DEBUG_GL_INFO, "3dfx hardware detected; disabling stencil buffer");
        }
    }
    if (d.use_cva >= 0) setparam_use_cva(d.use_cva != 0);
}

void init_system_gl_config()
{
    apply_gl_driver_defaults(gl_driver_defaults_for(gl_string(GL_RENDERER), gl_string(GL_VENDOR)));
}

void print_gl_info()
{
    std::fprintf(stderr, "  vendor: %s\n", gl_string(GL_VENDOR));
    std::fprintf(stderr, "  renderer: %s\n", gl_string(GL_RENDERER));
    std::fprintf(stderr, "  version: %s\n", gl_string(GL_VERSION));
    std::fprintf(stderr, "  extensions:\n");
    // Splits on single spaces: an empty token from a double space is skipped by end > pos, and pos
    // = end + 1 past the last token ends the loop.
    std::string list = gl_string(GL_EXTENSIONS);
    for (size_t pos = 0; pos < list.size();) {
        size_t end = list.find(' ', pos);
        if (end == std::string::npos) end = list.size();
        if (end > pos) std::fprintf(stderr, "    %s\n", list.substr(pos, end - pos).c_str());
        pos = end + 1;
    }
    struct value_row { const char* label; GLenum name; };
    static const value_row integers[] = {
        {"maximum lights", GL_MAX_LIGHTS},
        {"modelview stack depth", GL_MAX_MODELVIEW_STACK_DEPTH},
        {"projection stack depth", GL_MAX_PROJECTION_STACK_DEPTH},
        {"max texture size", GL_MAX_TEXTURE_SIZE},
    };
    static const value_row bits[] = {
        {"red bits", GL_RED_BITS},     {"green bits", GL_GREEN_BITS},
        {"blue bits", GL_BLUE_BITS},   {"alpha bits", GL_ALPHA_BITS},
        {"depth bits", GL_DEPTH_BITS}, {"stencil bits", GL_STENCIL_BITS},
    };
    auto print_int = [](const value_row& row) {
        // Starts at 0, so a query that writes nothing prints 0.
        GLint v = 0;
        glGetIntegerv(row.name, &v);
        std::fprintf(stderr, "  %s: %d\n", row.label, static_cast<int>(v));
    };
    for (const auto& row : integers) print_int(row);
    GLboolean dbl = GL_FALSE;
    glGetBooleanv(GL_DOUBLEBUFFER, &dbl);
    std::fprintf(stderr, "  %s: %d\n", "double buffering", dbl ? 1 : 0);
    for (const auto& row : bits) print_int(row);
    std::fprintf(stderr, "\n");
}
