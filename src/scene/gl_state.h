// The OpenGL state-set manager.
//
// All drawing switches fixed-function OpenGL state through here: 44 numbered
// state sets, each a complete record of the state that matters, of which
// set_gl_options applies only what differs from the record last applied. The
// manager owns that record, so every change of a tracked piece of state
// (capabilities, cull face, depth mask and function, shade model, blend
// function, fog, texture and generation bits and modes of two units, active
// texture unit, alpha function, stencil function and operations) must go
// through the tgl* wrappers below, never through raw OpenGL calls; a raw call
// would leave the record stale and a later set would skip a needed change.
// The stencil write mask follows the operations (closed while all keep), so
// depth and stencil clears go through tglClear.
// After a new OpenGL context the window system calls reset_gl_state so the next
// selection applies every field. Untracked state (lights, polygon offset,
// matrices, ...) stays the caller's business.
#pragma once

#include "scene/gl_caps.h"

#include <GL/gl.h>

#include <cstdint>
#include <initializer_list>

// Capability bits of a state record, in apply order.
namespace gls {
constexpr unsigned depth_test = 1u << 0;
constexpr unsigned cull_face = 1u << 1;
constexpr unsigned lighting = 1u << 2;
constexpr unsigned normalize = 1u << 3;
constexpr unsigned alpha_test = 1u << 4;
constexpr unsigned blend = 1u << 5;
constexpr unsigned stencil_test = 1u << 6;
constexpr unsigned color_material = 1u << 7;
constexpr int num_caps = 8;

// Texture-unit bits.
constexpr unsigned tex_2d = 1u << 0;
constexpr unsigned tex_1d = 1u << 1;
constexpr unsigned tex_cube = 1u << 2;
constexpr unsigned gen_s = 1u << 3;
constexpr unsigned gen_t = 1u << 4;
constexpr unsigned gen_r = 1u << 5;
constexpr int num_unit_bits = 6;
}

// The state of one texture unit.
struct gl_texunit_state {
    unsigned bits = 0;
    GLenum gen_mode[3] = {GL_OBJECT_LINEAR, GL_OBJECT_LINEAR, GL_OBJECT_LINEAR};  // s, t, r
    GLenum env_mode = GL_MODULATE;
    bool operator==(const gl_texunit_state&) const = default;
};

// One complete state record; defaults are those of a field no set names.
struct gl_state_t {
    unsigned caps = 0;
    GLenum cull_face = GL_BACK;
    bool depth_mask = true;
    GLenum shade_model = GL_SMOOTH;
    GLenum depth_func = GL_LESS;
    GLenum blend_src = GL_SRC_ALPHA;
    GLenum blend_dst = GL_ONE_MINUS_SRC_ALPHA;
    bool fog = false;
    gl_texunit_state unit[2];
    GLenum alpha_func = GL_GEQUAL;
    GLfloat alpha_ref = 0.5f;
    GLenum stencil_func = GL_ALWAYS;
    GLint stencil_ref = 0;
    GLuint stencil_mask = ~0u;
    GLenum stencil_fail = GL_KEEP;
    GLenum stencil_zfail = GL_KEEP;
    GLenum stencil_zpass = GL_KEEP;
    int combiners = 0;  // register-combiner set-up 0 (off) to 4
    bool operator==(const gl_state_t&) const = default;
};

constexpr int NUM_GL_STATE_SETS = 44;

// The 44 state sets by use. The numbers are fixed; every "_lit" set is the
// one after its unlit twin, for the fully lit pass of a frame with shadows.
enum class gl_set : int {
    none = -1,  // no set selected yet
    overlay = 0,
    speed_gauge = 1,
    course_map = 2,
    hud = 3,
    terrain = 4,
    terrain_lit = 5,
    terrain_contours = 6,
    terrain_picking = 7,
    terrain_wireframe = 8,
    objects = 9,
    objects_lit = 10,
    reflections = 11,
    billboards = 12,
    particles = 13,
    sky_box = 14,
    fog_band = 15,
    track_marks = 16,
    track_marks_lit = 17,
    editor_picking = 18,
    debug_lines = 19,
    debug_solids = 20,
    unused_21 = 21,
    specular_add = 22,
    sphere_envmap = 23,
    sphere_envmap_lit = 24,
    shadow_inside_back = 25,
    shadow_inside_front = 26,
    shadow_front = 27,
    shadow_back = 28,
    unused_29 = 29,
    cube_envmap = 30,
    cube_envmap_lit = 31,
    terrain_cube_envmap = 32,
    terrain_cube_envmap_lit = 33,
    bump_decal = 34,
    bump_decal_lit = 35,
    bump_diffuse = 36,
    bump_diffuse_lit = 37,
    bump_specular = 38,
    bump_specular_lit = 39,
    bump_fog = 40,
    bump_fog_lit = 41,
    transparent = 42,
    transparent_lit = 43,
};

// The lit-pass twin of set when lit is true, else set itself.
constexpr gl_set lit_twin(gl_set set, bool lit) { return lit ? static_cast<gl_set>(static_cast<int>(set) + 1) : set; }


// Builds the 44 state sets (start-up; harmless to repeat).
void init_gl_states();
// The state set as built by init_gl_states.
const gl_state_t& gl_state_set(gl_set set);
// Forgets the current record, so the next selection applies every field.
void reset_gl_state();
// Applies a record, calling OpenGL only for fields that differ from the current one.
void set_gl_state(const gl_state_t& state);
// Applies the state set and remembers it; a set outside the 44 is warned about and ignored.
void set_gl_options(gl_set set);
// The set last selected (gl_set::none before any).
gl_set get_gl_options_mode();
// While on, every set selected also draws only where the stencil's low seven
// bits are not 0 (where shadow faces were counted) and leaves the stencil as it
// is: the shadowed pass after the volumes. Takes effect at the next selection.
void set_gl_shadowed_only(bool on);
// True while the shadowed pass is on (see set_gl_shadowed_only).
bool gl_shadowed_only();
// Copies the current record.
void get_gl_state(gl_state_t& out);
// True once a record has been applied since start-up or the last reset.
bool gl_state_is_initialised();
// Number of OpenGL calls the manager has issued so far (for measuring the diffing).
unsigned long gl_state_call_count();

// Tracked enable: records the bit and calls OpenGL only when it changes (texture and
// generation bits for the active unit); untracked capabilities go straight through.
void tglEnable(GLenum capability);
// Tracked disable; see tglEnable.
void tglDisable(GLenum capability);
// The record's answer for tracked capabilities; untracked ones read as disabled once initialised.
GLboolean tglIsEnabled(GLenum capability);
// Sets the generation mode of s or t on the active unit; any other coordinate is warned about.
void tglTexGenMode(GLenum coordinate, GLenum mode);
// Sets the stencil function, reference and mask.
void tglStencilFunc(GLenum function, GLint reference, GLuint mask);
// Reads the stencil function, reference and mask from the record.
void tglGetStencilFunc(GLenum* function, GLint* reference, GLuint* mask);
// Sets the stencil operations.
void tglStencilOp(GLenum fail, GLenum depth_fail, GLenum depth_pass);
// Clears the buffers as glClear, whatever depth and stencil write masks the
// current record implies (the stencil write mask follows the stencil
// operations); use it for every clear of depth or stencil.
void tglClear(GLbitfield buffers);
// Exchanges the culled face (front <-> back).
void tglSwapCulledFace();
// Sets the culled face.
void tglCullFace(GLenum face);
// Turns depth writes on or off.
void tglDepthMask(bool write);
// Sets the depth comparison.
void tglDepthFunc(GLenum function);
// Sets the blend factors.
void tglBlendFunc(GLenum source, GLenum destination);
// Sets the alpha comparison and reference.
void tglAlphaFunc(GLenum function, GLfloat reference);
// Sets the shade model.
void tglShadeModel(GLenum model);
// Sets the texture environment mode of the active unit.
void tglTexEnvMode(GLenum mode);
// Selects the active texture unit (GL_TEXTURE0_ARB or GL_TEXTURE1_ARB); needs multitexturing.
void tglActiveTexture(GLenum unit);
// The active texture unit as an index (0 or 1).
int tglGetActiveTextureUnit();

// Stores the light colours the diffuse combiner set-ups use (4 components each).
void set_bump_map_lighting(const GLfloat ambient[4], const GLfloat diffuse[4]);

// Copies count floats.
void copy_to_glfloat_array(GLfloat* destination, const GLfloat* source, int count);
// Fills the first count floats of destination from the values (converted from double).
void init_glfloat_array(int count, GLfloat* destination, std::initializer_list<double> values);
