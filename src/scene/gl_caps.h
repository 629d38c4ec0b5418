// OpenGL capabilities: extension detection, the record of the hardware-stencil
// decision, per-driver defaults and the driver report.
//
// This module owns the one record of what the current OpenGL context can do.
// The window system refreshes it after every video-mode change (the stencil
// decision first, by the probe of stencil_probe.h, then extension
// detection); everything else only reads it through the have_* queries and
// gl_procs(). An entry point is null whenever its extension is unusable, so
// callers test the pointer (or the query) and never the extension string
// themselves. Tests can force any capability off
// to reach both sides of a capability branch.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <functional>
#include <string>

using zv_glXAllocateMemoryNV_t = void* (*)(GLsizei size, GLfloat readfreq, GLfloat writefreq,
                                           GLfloat priority);
using zv_glXFreeMemoryNV_t = void (*)(void* pointer);

// Entry points looked up for the extensions the renderer uses; null when absent.
struct gl_entry_points {
    PFNGLLOCKARRAYSEXTPROC glLockArraysEXT = nullptr;
    PFNGLUNLOCKARRAYSEXTPROC glUnlockArraysEXT = nullptr;

    PFNGLACTIVETEXTUREARBPROC glActiveTextureARB = nullptr;
    PFNGLCLIENTACTIVETEXTUREARBPROC glClientActiveTextureARB = nullptr;
    PFNGLMULTITEXCOORD4FARBPROC glMultiTexCoord4fARB = nullptr;

    PFNGLFLUSHVERTEXARRAYRANGENVPROC glFlushVertexArrayRangeNV = nullptr;
    PFNGLVERTEXARRAYRANGENVPROC glVertexArrayRangeNV = nullptr;
    zv_glXAllocateMemoryNV_t glXAllocateMemoryNV = nullptr;
    zv_glXFreeMemoryNV_t glXFreeMemoryNV = nullptr;

    PFNGLCOMBINERPARAMETERIVNVPROC glCombinerParameterivNV = nullptr;
    PFNGLCOMBINERPARAMETERFVNVPROC glCombinerParameterfvNV = nullptr;
    PFNGLCOMBINERPARAMETERINVPROC glCombinerParameteriNV = nullptr;
    PFNGLCOMBINERINPUTNVPROC glCombinerInputNV = nullptr;
    PFNGLCOMBINEROUTPUTNVPROC glCombinerOutputNV = nullptr;
    PFNGLFINALCOMBINERINPUTNVPROC glFinalCombinerInputNV = nullptr;
    PFNGLGETCOMBINERINPUTPARAMETERFVNVPROC glGetCombinerInputParameterfvNV = nullptr;
    PFNGLGETCOMBINERINPUTPARAMETERIVNVPROC glGetCombinerInputParameterivNV = nullptr;
    PFNGLGETCOMBINEROUTPUTPARAMETERFVNVPROC glGetCombinerOutputParameterfvNV = nullptr;
    PFNGLGETCOMBINEROUTPUTPARAMETERIVNVPROC glGetCombinerOutputParameterivNV = nullptr;
    PFNGLGETFINALCOMBINERINPUTPARAMETERFVNVPROC glGetFinalCombinerInputParameterfvNV = nullptr;
    PFNGLGETFINALCOMBINERINPUTPARAMETERIVNVPROC glGetFinalCombinerInputParameterivNV = nullptr;
};

// What the context offers, as decided by detection (hardware stencil by measurement).
struct gl_capabilities {
    bool hw_stencil = false;
    bool cube_map = false;
    bool edge_clamp = false;
    bool separate_specular = false;
    bool bump_map = false;
    gl_entry_points procs;
};

// Capabilities a test can force off.
enum class gl_capability {
    hw_stencil,
    cube_map,
    edge_clamp,
    separate_specular,
    multitexture,
    compiled_vertex_arrays,
    vertex_array_range,
    register_combiners,
};

// Looks up an OpenGL entry point by name; null when unknown.
using gl_proc_lookup_t = std::function<void*(const char* name)>;

// True when name is a whole space-separated word of the extension list; false for "" or a name with a space.
bool gl_extension_list_has(const char* extensions, const char* name);

// is_gl_extension_supported over the current context's extension string.
bool is_gl_extension_supported(const char* name);

// Decides every extension capability (not hw_stencil) from an extension string, the number
// of texture units and a procedure lookup; prints the "gl_ext" debug lines.
gl_capabilities detect_gl_extensions(const char* extensions, int texture_units,
                                     const gl_proc_lookup_t& lookup);

// Detects the extensions of the current context (after every video-mode change).
void init_opengl_extensions();

// The current capability record.
const gl_capabilities& gl_caps();
// The looked-up entry points (null members where unavailable).
const gl_entry_points& gl_procs();

bool have_hw_accel_stencil_buffer();
bool have_texture_cube_map_ext();
bool have_texture_edge_clamp_ext();
bool have_separate_specular_color_ext();
bool have_bump_map_support();
// True when the multitexture entry points were found.
bool have_multitexture();
// True when compiled vertex arrays can be used.
bool have_compiled_vertex_arrays();
// True when the vertex-array-range entry points and allocator were found.
bool have_vertex_array_range();
// True when the register-combiner entry points were found.
bool have_register_combiners();

// Records the stencil probe's decision (stencil_probe.h); a forced-off stencil stays off.
void set_hw_accel_stencil_buffer(bool fast);

// Test switch: while forced off a capability reads as absent, also across later detections.
void force_gl_capability_off(gl_capability capability, bool off);
// Replaces the capability record wholesale (tests); forced-off capabilities stay off.
void set_gl_capabilities(const gl_capabilities& caps);

// ---- per-driver defaults ---------------------------------------------------

// Option changes one driver needs on the first start; fields left at -1 change nothing.
struct gl_driver_defaults {
    bool refused_software_renderer = false;  // "GDI Generic": the game cannot run on it
    int shadow_polygon_offset = -1;
    int draw_shadows = -1;
    int disable_stencil_buffer = -1;
    int fullscreen = -1;
    int bpp_mode = -1;
    int use_cva = -1;
};

// The defaults for a driver, from its renderer and vendor strings (null reads as "").
gl_driver_defaults gl_driver_defaults_for(const char* renderer, const char* vendor);

// Writes the changes into the options (and drops hardware stencil when the stencil buffer is disabled).
void apply_gl_driver_defaults(const gl_driver_defaults& defaults);

// First start only: applies the defaults for the current context's driver.
void init_system_gl_config();

// Prints the driver report (vendor, renderer, version, extensions, limits) on standard error.
void print_gl_info();
