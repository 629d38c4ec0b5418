/*
 * Keeps a copy, g_current, of the fixed-function OpenGL state and sends only the differences when
 * the renderer switches between 44 prebuilt state records (g_sets) or changes single fields
 * through the tgl* wrappers. init_gl_states fills the table. set_gl_options picks an entry,
 * optionally turned into a shadowed-only variant, and set_gl_state compares it field by field
 * against g_current, issuing every call while g_initialised is false. reset_gl_state clears that
 * flag and the known active unit, so the next set pushes the full record again. State changes are
 * counted in g_calls, and fog and combiner setup depend on scene hooks and on the capability
 * queries of gl_caps.
 */
#include "scene/gl_state.h"

#include "core/debug.h"
#include "scene/hooks.h"
#include "core/error_util.h"

#include <GL/glext.h>
#include <GL/glu.h>

#include <algorithm>
#include <array>

namespace {

// Bit i of gl_state_t::caps stands for entry i: apply_caps and the tgl wrappers shift by the
// index, so the gls cap bits must follow this order.
constexpr GLenum k_cap_enum[gls::num_caps] = {
    GL_DEPTH_TEST, GL_CULL_FACE, GL_LIGHTING, GL_NORMALIZE,
    GL_ALPHA_TEST, GL_BLEND,     GL_STENCIL_TEST, GL_COLOR_MATERIAL};
// The same index-to-bit rule for the per-unit bits; the cube-map entry is gated by
// unit_bit_applies.
constexpr GLenum k_unit_enum[gls::num_unit_bits] = {
    GL_TEXTURE_2D, GL_TEXTURE_1D, GL_TEXTURE_CUBE_MAP_ARB,
    GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R};
// Indexed like gen_mode: 0 is S, 1 is T, 2 is R.
constexpr GLenum k_gen_coord[3] = {GL_S, GL_T, GL_R};

std::array<gl_state_t, NUM_GL_STATE_SETS> g_sets;
// What was last sent to OpenGL; it is meaningful for diffing only while g_initialised is true.
gl_state_t g_current;
bool g_initialised = false;
// The set last chosen through set_gl_options, also when it was sent in its shadowed-only form.
gl_set g_mode = gl_set::none;
bool g_shadowed_only = false;
// The unit OpenGL has active, trusted only while g_active_unit_known is true; without
// multitexturing it stays 0.
int g_active_unit = 0;
bool g_active_unit_known = false;
unsigned long g_calls = 0;
// Constant colours for the diffuse combiners. Changes reach OpenGL only the next time
// combiners_diffuse runs.
GLfloat g_bump_ambient[4] = {0, 0, 0, 1};
GLfloat g_bump_diffuse[4] = {1, 1, 1, 1};

// ---- counted OpenGL calls ---------------------------------------------------

void gl_switch(GLenum cap, bool on)
{
    ++g_calls;
    if (on)
        glEnable(cap);
    else
        glDisable(cap);
}

// A fog_setup hook, when set, replaces the plain glEnable(GL_FOG).
void fog_setup()
{
    ++g_calls;
    if (const auto& setup = scene_get_hooks().fog_setup)
        setup();
    else
        glEnable(GL_FOG);
}

void fog_disable()
{
    ++g_calls;
    if (const auto& disable = scene_get_hooks().fog_disable)
        disable();
    else
        glDisable(GL_FOG);
}

// Without a hook, fog never needs re-initialising.
bool fog_needs_reinit()
{
    const auto& needs_reinit = scene_get_hooks().fog_needs_reinit;
    return needs_reinit && needs_reinit();
}

// A no-op without multitexturing. Otherwise the call is skipped when the wanted unit is known to
// be active already, and unit n becomes GL_TEXTURE0_ARB + n.
void select_unit(int unit)
{
    if (!have_multitexture()) return;
    if (g_active_unit_known && g_active_unit == unit) return;
    ++g_calls;
    gl_procs().glActiveTextureARB(GL_TEXTURE0_ARB + unit);
    g_active_unit = unit;
    g_active_unit_known = true;
}

// Linear search of the tracked list; -1 means the tracked record does not cover that capability.
int cap_index(GLenum cap)
{
    for (int i = 0; i < gls::num_caps; ++i)
        if (k_cap_enum[i] == cap) return i;
    return -1;
}

int unit_bit_index(GLenum cap)
{
    for (int i = 0; i < gls::num_unit_bits; ++i)
        if (k_unit_enum[i] == cap) return i;
    return -1;
}

// The cube-map target does not exist without the extension; the bit is kept in
// the record but never reaches OpenGL.
bool unit_bit_applies(unsigned bit) { return bit != gls::tex_cube || have_texture_cube_map_ext(); }

// ---- register combiners -----------------------------------------------------

void combiner_rgb_dot(const gl_entry_points& p, GLenum stage, GLenum a, GLenum b)
{
    // Both RGB inputs are expanded from [0,1] to [-1,1], and the GL_TRUE dot flag writes A·B into
    // spare0.rgb.
    p.glCombinerInputNV(stage, GL_RGB, GL_VARIABLE_A_NV, a, GL_EXPAND_NORMAL_NV, GL_RGB);
    p.glCombinerInputNV(stage, GL_RGB, GL_VARIABLE_B_NV, b, GL_EXPAND_NORMAL_NV, GL_RGB);
    p.glCombinerOutputNV(stage, GL_RGB, GL_SPARE0_NV, GL_DISCARD_NV, GL_DISCARD_NV, GL_NONE,
                         GL_NONE, GL_TRUE, GL_FALSE, GL_FALSE);
}

void final_combiner_zero_abc(const gl_entry_points& p)
{
    // Final combiner output is A*B + (1-A)*C + D, so zeroing C leaves A*B + D for each caller.
    p.glFinalCombinerInputNV(GL_VARIABLE_C_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
}

// Diffuse: s * (diffuse * max(N.L, 0) * decal alpha) + ambient, where s is the
// light's height above the surface scaled up, so the surface shadows itself.
void combiners_diffuse(const gl_entry_points& p)
{
    // Two general stages: stage 0 gives the dot product and the height term, and stage 1 clamps
    // and masks them.
    p.glCombinerParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 2);
    p.glCombinerParameterfvNV(GL_CONSTANT_COLOR0_NV, g_bump_ambient);
    p.glCombinerParameterfvNV(GL_CONSTANT_COLOR1_NV, g_bump_diffuse);
    combiner_rgb_dot(p, GL_COMBINER0_NV, GL_TEXTURE0_ARB, GL_TEXTURE1_ARB);
    // 2 * expand(L.z) as A*B + C*D with B = D = 1, then scaled by four.
    p.glCombinerInputNV(GL_COMBINER0_NV, GL_ALPHA, GL_VARIABLE_A_NV, GL_TEXTURE1_ARB,
                        GL_EXPAND_NORMAL_NV, GL_BLUE);
    p.glCombinerInputNV(GL_COMBINER0_NV, GL_ALPHA, GL_VARIABLE_B_NV, GL_ZERO,
                        GL_UNSIGNED_INVERT_NV, GL_ALPHA);
    p.glCombinerInputNV(GL_COMBINER0_NV, GL_ALPHA, GL_VARIABLE_C_NV, GL_TEXTURE1_ARB,
                        GL_EXPAND_NORMAL_NV, GL_BLUE);
    p.glCombinerInputNV(GL_COMBINER0_NV, GL_ALPHA, GL_VARIABLE_D_NV, GL_ZERO,
                        GL_UNSIGNED_INVERT_NV, GL_ALPHA);
    p.glCombinerOutputNV(GL_COMBINER0_NV, GL_ALPHA, GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE0_NV,
                         GL_SCALE_BY_FOUR_NV, GL_NONE, GL_FALSE, GL_FALSE, GL_FALSE);
    // spare0.rgb read unsigned clamps a negative N.L to 0, and texture 0's alpha masks it.
    p.glCombinerInputNV(GL_COMBINER1_NV, GL_RGB, GL_VARIABLE_A_NV, GL_SPARE0_NV,
                        GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    p.glCombinerInputNV(GL_COMBINER1_NV, GL_RGB, GL_VARIABLE_B_NV, GL_TEXTURE0_ARB,
                        GL_UNSIGNED_IDENTITY_NV, GL_ALPHA);
    p.glCombinerOutputNV(GL_COMBINER1_NV, GL_RGB, GL_SPARE0_NV, GL_DISCARD_NV, GL_DISCARD_NV,
                         GL_NONE, GL_NONE, GL_FALSE, GL_FALSE, GL_FALSE);
    // E*F is diffuse times the masked dot, and A is the height term s, so A*B + D gives the
    // formula above.
    p.glFinalCombinerInputNV(GL_VARIABLE_E_NV, GL_CONSTANT_COLOR1_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    p.glFinalCombinerInputNV(GL_VARIABLE_F_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    p.glFinalCombinerInputNV(GL_VARIABLE_A_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA);
    p.glFinalCombinerInputNV(GL_VARIABLE_B_NV, GL_E_TIMES_F_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    final_combiner_zero_abc(p);
    p.glFinalCombinerInputNV(GL_VARIABLE_D_NV, GL_CONSTANT_COLOR0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    p.glFinalCombinerInputNV(GL_VARIABLE_G_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA);
}

// Specular: h = N.H, kept only where the half-angle is above the surface, then
// raised to the 8th power by two squarings (max(h,0)*h, then (..)^2 squared).
void combiners_specular(const gl_entry_points& p)
{
    // Stage 0 keeps the stored blue of texture 1 unexpanded in spare0.alpha, so 0.5 or more means
    // the half-angle points above the surface.
    p.glCombinerParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 2);
    combiner_rgb_dot(p, GL_COMBINER0_NV, GL_TEXTURE0_ARB, GL_TEXTURE1_ARB);
    p.glCombinerInputNV(GL_COMBINER0_NV, GL_ALPHA, GL_VARIABLE_A_NV, GL_TEXTURE1_ARB,
                        GL_UNSIGNED_IDENTITY_NV, GL_BLUE);
    p.glCombinerInputNV(GL_COMBINER0_NV, GL_ALPHA, GL_VARIABLE_B_NV, GL_ZERO,
                        GL_UNSIGNED_INVERT_NV, GL_ALPHA);
    p.glCombinerOutputNV(GL_COMBINER0_NV, GL_ALPHA, GL_SPARE0_NV, GL_DISCARD_NV, GL_DISCARD_NV,
                         GL_NONE, GL_NONE, GL_FALSE, GL_FALSE, GL_FALSE);
    // AB when spare0.alpha >= 0.5 (the mux), else CD = 0.
    p.glCombinerInputNV(GL_COMBINER1_NV, GL_RGB, GL_VARIABLE_A_NV, GL_SPARE0_NV,
                        GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    // A unsigned times B signed gives max(h,0)*h, which is h² for positive h.
    p.glCombinerInputNV(GL_COMBINER1_NV, GL_RGB, GL_VARIABLE_B_NV, GL_SPARE0_NV,
                        GL_SIGNED_IDENTITY_NV, GL_RGB);
    p.glCombinerInputNV(GL_COMBINER1_NV, GL_RGB, GL_VARIABLE_C_NV, GL_ZERO,
                        GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    p.glCombinerInputNV(GL_COMBINER1_NV, GL_RGB, GL_VARIABLE_D_NV, GL_ZERO,
                        GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    p.glCombinerOutputNV(GL_COMBINER1_NV, GL_RGB, GL_DISCARD_NV, GL_DISCARD_NV, GL_SPARE0_NV,
                         GL_NONE, GL_NONE, GL_FALSE, GL_FALSE, GL_TRUE);
    // E*F squares again and A*B squares once more: h = 0.9 gives 0.81, then 0.656, then about
    // 0.43.
    p.glFinalCombinerInputNV(GL_VARIABLE_E_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    p.glFinalCombinerInputNV(GL_VARIABLE_F_NV, GL_SPARE0_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    p.glFinalCombinerInputNV(GL_VARIABLE_A_NV, GL_E_TIMES_F_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    p.glFinalCombinerInputNV(GL_VARIABLE_B_NV, GL_E_TIMES_F_NV, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    final_combiner_zero_abc(p);
    p.glFinalCombinerInputNV(GL_VARIABLE_D_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    // The output alpha is zero; set 38 blends with destination alpha instead.
    p.glFinalCombinerInputNV(GL_VARIABLE_G_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_ALPHA);
}

// Fog: colour = fog colour, alpha = 1 - fog factor, blended over the object.
void combiners_fog(const gl_entry_points& p)
{
    // The single general stage discards everything, so only the final combiner's inputs matter.
    p.glCombinerParameteriNV(GL_NUM_GENERAL_COMBINERS_NV, 1);
    p.glCombinerOutputNV(GL_COMBINER0_NV, GL_RGB, GL_DISCARD_NV, GL_DISCARD_NV, GL_DISCARD_NV,
                         GL_NONE, GL_NONE, GL_FALSE, GL_FALSE, GL_FALSE);
    p.glCombinerOutputNV(GL_COMBINER0_NV, GL_ALPHA, GL_DISCARD_NV, GL_DISCARD_NV, GL_DISCARD_NV,
                         GL_NONE, GL_NONE, GL_FALSE, GL_FALSE, GL_FALSE);
    // With A = B = C = 0, only D, the fog colour, reaches the output colour.
    p.glFinalCombinerInputNV(GL_VARIABLE_A_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    p.glFinalCombinerInputNV(GL_VARIABLE_B_NV, GL_ZERO, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    final_combiner_zero_abc(p);
    p.glFinalCombinerInputNV(GL_VARIABLE_D_NV, GL_FOG, GL_UNSIGNED_IDENTITY_NV, GL_RGB);
    p.glFinalCombinerInputNV(GL_VARIABLE_G_NV, GL_FOG, GL_UNSIGNED_INVERT_NV, GL_ALPHA);
}

// Setup 0 disables combiners, 1 and 2 load diffuse, 3 specular, and any other value fog. The whole
// program counts as one call.
void apply_combiners(int setup)
{
    const gl_entry_points& p = gl_procs();
    ++g_calls;
    if (setup == 0) {
        glDisable(GL_REGISTER_COMBINERS_NV);
        return;
    }
    glEnable(GL_REGISTER_COMBINERS_NV);
    if (setup == 1 || setup == 2)
        combiners_diffuse(p);
    else if (setup == 3)
        combiners_specular(p);
    else
        combiners_fog(p);
}

// ---- applying a record ------------------------------------------------------

void apply_caps(const gl_state_t& s, bool all)
{
    // Without hardware stencil the stencil bit is never sent either way, though g_current still
    // records the requested bit.
    for (int i = 0; i < gls::num_caps; ++i) {
        const unsigned bit = 1u << i;
        if (bit == gls::stencil_test && !have_hw_accel_stencil_buffer()) continue;
        const bool want = s.caps & bit;
        if (all || want != bool(g_current.caps & bit)) gl_switch(k_cap_enum[i], want);
    }
}

// Selects the unit before any per-unit call, so every call lands on unit u.
void apply_unit(int u, const gl_texunit_state& want, bool all)
{
    const gl_texunit_state& have = g_current.unit[u];
    if (!all && want == have) return;
    select_unit(u);
    for (int i = 0; i < gls::num_unit_bits; ++i) {
        const unsigned bit = 1u << i;
        if (!unit_bit_applies(bit)) continue;
        const bool on = want.bits & bit;
        if (all || on != bool(have.bits & bit)) gl_switch(k_unit_enum[i], on);
    }
    // Gen modes are sent for all three coordinates, whether or not generation is enabled.
    for (int c = 0; c < 3; ++c) {
        if (!all && want.gen_mode[c] == have.gen_mode[c]) continue;
        ++g_calls;
        glTexGeni(k_gen_coord[c], GL_TEXTURE_GEN_MODE, static_cast<GLint>(want.gen_mode[c]));
    }
    if (all || want.env_mode != have.env_mode) {
        ++g_calls;
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<GLint>(want.env_mode));
    }
}

// When the fog flag is unchanged but on, a hook may still ask for setup to run again.
void apply_fog(const gl_state_t& s, bool all)
{
    if (all || s.fog != g_current.fog) {
        if (s.fog)
            fog_setup();
        else
            fog_disable();
    } else if (s.fog && fog_needs_reinit()) {
        fog_setup();
    }
}

// The helpers diff against g_current, which set_gl_state only overwrites after all of them have
// run.
void apply_fixed_fields(const gl_state_t& s, bool all)
{
    const gl_state_t& c = g_current;
    apply_caps(s, all);
    if (all || s.cull_face != c.cull_face) { ++g_calls; glCullFace(s.cull_face); }
    if (all || s.depth_mask != c.depth_mask) { ++g_calls; glDepthMask(s.depth_mask ? GL_TRUE : GL_FALSE); }
    if (all || s.shade_model != c.shade_model) { ++g_calls; glShadeModel(s.shade_model); }
    if (all || s.depth_func != c.depth_func) { ++g_calls; glDepthFunc(s.depth_func); }
    if (all || s.blend_src != c.blend_src || s.blend_dst != c.blend_dst) {
        ++g_calls;
        glBlendFunc(s.blend_src, s.blend_dst);
    }
    apply_fog(s, all);
}

// The stencil write mask follows the operations: all ones when one of them
// writes, none when all keep. A mask that cannot write lets a software
// renderer test depth and stencil before shading even under an alpha test,
// so the shadowed pass shades only the pixels it draws.
GLuint g_stencil_writemask = ~0u;

// For example, ops KEEP, KEEP, INCR give all ones, and KEEP for all three gives 0. The mask is
// tracked apart from g_current because it is derived.
void apply_stencil_writemask(GLenum fail, GLenum depth_fail, GLenum depth_pass, bool all)
{
    GLuint want = (fail == GL_KEEP && depth_fail == GL_KEEP && depth_pass == GL_KEEP) ? 0u : ~0u;
    if (!all && want == g_stencil_writemask) return;
    ++g_calls;
    glStencilMask(want);
    g_stencil_writemask = want;
}

// Runs after set_gl_state has selected unit 0 again.
void apply_late_fields(const gl_state_t& s, bool all)
{
    const gl_state_t& c = g_current;
    if (all || s.alpha_func != c.alpha_func || s.alpha_ref != c.alpha_ref) {
        ++g_calls;
        glAlphaFunc(s.alpha_func, s.alpha_ref);
    }
    if (all || s.stencil_func != c.stencil_func || s.stencil_ref != c.stencil_ref
        || s.stencil_mask != c.stencil_mask) {
        ++g_calls;
        glStencilFunc(s.stencil_func, s.stencil_ref, s.stencil_mask);
    }
    if (all || s.stencil_fail != c.stencil_fail || s.stencil_zfail != c.stencil_zfail
        || s.stencil_zpass != c.stencil_zpass) {
        ++g_calls;
        glStencilOp(s.stencil_fail, s.stencil_zfail, s.stencil_zpass);
    }
    apply_stencil_writemask(s.stencil_fail, s.stencil_zfail, s.stencil_zpass, all);
    // Without bump-map support, the combiners field is recorded but never sent.
    if (have_bump_map_support() && (all || s.combiners != c.combiners)) apply_combiners(s.combiners);
}

// ---- the 44 sets --------------------------------------------------------------

struct set_builder {
    // Starts from gl_state_t's defaults, and each call ORs in bits, so chained calls add up.
    gl_state_t s;
    set_builder& on(unsigned bits) { s.caps |= bits; return *this; }
    set_builder& depth(GLenum f) { s.caps |= gls::depth_test; s.depth_func = f; return *this; }
    set_builder& no_depth_write() { s.depth_mask = false; return *this; }
    set_builder& cull() { s.caps |= gls::cull_face; s.cull_face = GL_BACK; return *this; }
    set_builder& cull_front() { s.caps |= gls::cull_face; s.cull_face = GL_FRONT; return *this; }
    set_builder& blend(GLenum src = GL_SRC_ALPHA, GLenum dst = GL_ONE_MINUS_SRC_ALPHA)
    {
        s.caps |= gls::blend;
        s.blend_src = src;
        s.blend_dst = dst;
        return *this;
    }
    set_builder& stencil(GLenum f, GLint ref, GLuint mask)
    {
        s.caps |= gls::stencil_test;
        s.stencil_func = f;
        s.stencil_ref = ref;
        s.stencil_mask = mask;
        return *this;
    }
    set_builder& stencil_ops(GLenum fail, GLenum zfail, GLenum zpass)
    {
        s.stencil_fail = fail;
        s.stencil_zfail = zfail;
        s.stencil_zpass = zpass;
        return *this;
    }
    set_builder& fog() { s.fog = true; return *this; }
    set_builder& tex(int u, unsigned bits) { s.unit[u].bits |= bits; return *this; }
    set_builder& gen_modes(int u, GLenum st, GLenum r)
    {
        s.unit[u].gen_mode[0] = st;
        s.unit[u].gen_mode[1] = st;
        s.unit[u].gen_mode[2] = r;
        return *this;
    }
    set_builder& env(int u, GLenum mode) { s.unit[u].env_mode = mode; return *this; }
    set_builder& alpha(GLenum f, GLfloat ref) { s.caps |= gls::alpha_test; s.alpha_func = f; s.alpha_ref = ref; return *this; }
    set_builder& combiners(int n) { s.combiners = n; return *this; }
};

// The lit sets draw only where no shadow face was counted (the whole frame before the volumes).
gl_state_t lit_pass(gl_state_t s, int combiners = -1)
{
    // Only the stencil test is changed; ops stay as they were, and combiners change only when one
    // is given.
    s.caps |= gls::stencil_test;
    s.stencil_func = GL_EQUAL;
    s.stencil_ref = 0;
    // With mask 0x7f, bit 7 is ignored: set 11's reference 128 masks to 0, so it passes where the
    // count is 0 and REPLACE writes 128 into bit 7, which the lit passes then ignore.
    s.stencil_mask = 0x7f;
    if (combiners >= 0) s.combiners = combiners;
    return s;
}

constexpr unsigned LIGHT_NORM = gls::lighting | gls::normalize;
constexpr unsigned GEN_ST = gls::gen_s | gls::gen_t;
constexpr unsigned GEN_STR = GEN_ST | gls::gen_r;
constexpr GLuint ALL_ONES = ~0u;

void build_overlay_and_terrain_sets(std::array<gl_state_t, NUM_GL_STATE_SETS>& t)
{
    t[0] = set_builder().blend().tex(0, gls::tex_2d).s;
    t[1] = set_builder().blend().tex(0, gls::tex_2d | GEN_ST).s;
    // Copies by value; later changes to t[1] or t[0] would not reach t[2] or t[3].
    t[2] = t[1];
    t[3] = t[0];
    // The stencil test is on but always passes, so lit_pass only has to change the function to
    // EQUAL 0.
    t[4] = set_builder().depth(GL_LEQUAL).cull().on(gls::lighting).blend()
               .stencil(GL_ALWAYS, 0, ALL_ONES).on(gls::color_material).fog()
               .tex(0, gls::tex_2d | GEN_ST).tex(1, GEN_ST).env(1, GL_COMBINE_ARB).s;
    t[5] = lit_pass(t[4]);
    t[6] = set_builder().depth(GL_LEQUAL).cull().on(gls::lighting).stencil(GL_EQUAL, 0, 0x7f)
               .on(gls::color_material).fog().tex(0, gls::tex_2d | GEN_ST).s;
    t[7] = set_builder().depth(GL_LEQUAL).cull().stencil(GL_EQUAL, 0, 0x7f)
               .on(gls::color_material).tex(0, gls::tex_2d | GEN_ST).s;
    t[8] = set_builder().depth(GL_LEQUAL).cull().blend().stencil(GL_EQUAL, 0, 0x7f)
               .on(gls::color_material).fog().s;
}

void build_object_sets(std::array<gl_state_t, NUM_GL_STATE_SETS>& t)
{
    t[9] = set_builder().depth(GL_LEQUAL).cull().on(LIGHT_NORM).alpha(GL_GEQUAL, 0.5f).fog()
               .tex(0, gls::tex_2d).s;
    t[10] = lit_pass(t[9]);
    t[11] = set_builder().depth(GL_LESS).cull_front().on(LIGHT_NORM).alpha(GL_GEQUAL, 0.5f)
                .stencil(GL_EQUAL, 128, 0x7f).stencil_ops(GL_KEEP, GL_KEEP, GL_REPLACE).fog()
                .tex(0, gls::tex_2d).s;
    t[12] = set_builder().depth(GL_LESS).on(LIGHT_NORM).alpha(GL_GEQUAL, 0.5f).fog()
                .tex(0, gls::tex_2d).s;
    t[13] = set_builder().depth(GL_LESS).on(gls::normalize).alpha(GL_GEQUAL, 0.5f).blend().fog()
                .tex(0, gls::tex_2d).s;
    t[14] = set_builder().no_depth_write().fog().tex(0, gls::tex_2d).s;
    t[15] = set_builder().depth(GL_LESS).blend().fog().s;
    t[16] = set_builder().depth(GL_LEQUAL).no_depth_write().on(gls::lighting).blend().fog()
                .tex(0, gls::tex_2d).s;
    t[17] = lit_pass(t[16]);
    t[18] = set_builder().depth(GL_LESS).cull().s;
    t[19] = set_builder().depth(GL_LESS).cull().blend().s;
    t[20] = set_builder().depth(GL_LESS).on(LIGHT_NORM).blend().on(gls::color_material).fog().s;
    t[21] = set_builder().depth(GL_LEQUAL).cull_front().on(LIGHT_NORM).alpha(GL_GEQUAL, 0.5f)
                .blend(GL_SRC_ALPHA, GL_ONE).s;
    t[22] = set_builder().depth(GL_EQUAL).cull().on(LIGHT_NORM).alpha(GL_GEQUAL, 0.5f)
                .blend(GL_SRC_ALPHA, GL_ONE).stencil(GL_EQUAL, 0, 0x7f).s;
    t[23] = set_builder().depth(GL_EQUAL).cull().on(LIGHT_NORM).blend().fog()
                .tex(0, gls::tex_2d | GEN_ST).gen_modes(0, GL_SPHERE_MAP, GL_OBJECT_LINEAR)
                .env(1, GL_COMBINE_ARB).s;
    t[24] = lit_pass(t[23]);
}

void build_shadow_and_envmap_sets(std::array<gl_state_t, NUM_GL_STATE_SETS>& t)
{
    // Without depth(), the depth test is off, so sets 25 and 26 count every rasterised front and
    // back face alike.
    t[25] = set_builder().no_depth_write().cull_front().stencil(GL_ALWAYS, 0, ALL_ONES)
                .stencil_ops(GL_KEEP, GL_INCR, GL_INCR).s;
    t[26] = set_builder().no_depth_write().cull().stencil(GL_ALWAYS, 0, ALL_ONES)
                .stencil_ops(GL_KEEP, GL_DECR, GL_DECR).s;
    // With depth LEQUAL, faces count only where they pass depth, increments for front faces and
    // decrements for back faces.
    t[27] = set_builder().depth(GL_LEQUAL).no_depth_write().cull().stencil(GL_ALWAYS, 0, ALL_ONES)
                .stencil_ops(GL_KEEP, GL_KEEP, GL_INCR).s;
    t[28] = set_builder().depth(GL_LEQUAL).no_depth_write().cull_front()
                .stencil(GL_ALWAYS, 0, ALL_ONES).stencil_ops(GL_KEEP, GL_KEEP, GL_DECR).s;
    // Blends only over pixels whose low seven stencil bits are non-zero, that is, where the
    // counting sets left a count.
    t[29] = set_builder().no_depth_write().blend().stencil(GL_NOTEQUAL, 0, 0x7f).s;
    t[30] = set_builder().depth(GL_EQUAL).cull().on(LIGHT_NORM).blend().fog()
                .tex(0, gls::tex_cube | GEN_STR).gen_modes(0, GL_REFLECTION_MAP_ARB, GL_REFLECTION_MAP_ARB)
                .env(1, GL_COMBINE_ARB).s;
    t[31] = lit_pass(t[30]);
    t[32] = set_builder().depth(GL_LEQUAL).cull().on(LIGHT_NORM).blend()
                .stencil(GL_ALWAYS, 0, ALL_ONES).on(gls::color_material).fog()
                .tex(0, gls::tex_cube | GEN_STR).gen_modes(0, GL_REFLECTION_MAP_ARB, GL_REFLECTION_MAP_ARB)
                .tex(1, GEN_ST).env(1, GL_COMBINE_ARB).s;
    // Kept as designed: the lit-pass variant also drops normalisation.
    t[33] = lit_pass(t[32]);
    t[33].caps &= ~gls::normalize;
}

void build_bump_sets(std::array<gl_state_t, NUM_GL_STATE_SETS>& t)
{
    t[34] = set_builder().depth(GL_LEQUAL).cull().tex(0, gls::tex_2d).s;
    t[35] = lit_pass(t[34]);
    // (DST_COLOR, ZERO) multiplies the framebuffer by the diffuse combiner output.
    t[36] = set_builder().depth(GL_EQUAL).cull().blend(GL_DST_COLOR, GL_ZERO).tex(0, gls::tex_2d)
                .tex(1, gls::tex_cube).combiners(1).s;
    // Because 2 differs from set 36's 1, moving between the two sets re-sends the diffuse setup,
    // which reloads g_bump_ambient and g_bump_diffuse.
    t[37] = lit_pass(t[36], 2);
    // Adds the specular result weighted by the framebuffer's alpha.
    t[38] = set_builder().depth(GL_EQUAL).cull().blend(GL_DST_ALPHA, GL_ONE).tex(0, gls::tex_2d)
                .tex(1, gls::tex_cube).combiners(3).s;
    t[39] = lit_pass(t[38]);
    t[40] = set_builder().depth(GL_EQUAL).cull().blend().fog().combiners(4).s;
    t[41] = lit_pass(t[40]);
    t[42] = set_builder().depth(GL_LEQUAL).on(LIGHT_NORM).alpha(GL_GREATER, 0.0f).blend().fog()
                .tex(0, gls::tex_2d).s;
    t[43] = lit_pass(t[42]);
}

// Shared pattern of the single-field wrappers: before the first set everything
// goes straight to OpenGL; afterwards only real changes do, and the record follows.
template <typename Apply>
void tracked_change(bool differs, Apply&& apply)
{
    // Before the first set_gl_state, equal values are still sent; the record is updated either
    // way, and the first set_gl_state then overwrites it.
    if (g_initialised && !differs) return;
    ++g_calls;
    apply();
}

} // namespace

// Must run before set_gl_options; each lit_pass copy reads an index filled earlier in the same
// builder.
void init_gl_states()
{
    build_overlay_and_terrain_sets(g_sets);
    build_object_sets(g_sets);
    build_shadow_and_envmap_sets(g_sets);
    build_bump_sets(g_sets);
}

const gl_state_t& gl_state_set(gl_set set)
{
    // Out-of-range values clamp to the nearest index (50 gives 43, -1 gives 0), unlike
    // set_gl_options, which warns and does nothing.
    return g_sets[static_cast<size_t>(std::clamp(static_cast<int>(set), 0, NUM_GL_STATE_SETS - 1))];
}

// g_current is kept but no longer trusted; the next set_gl_state sends every field.
void reset_gl_state()
{
    g_initialised = false;
    g_active_unit_known = false;
}

void set_gl_state(const gl_state_t& state)
{
    const bool all = !g_initialised;
    apply_fixed_fields(state, all);
    // A tgl caller may have left unit 1 active.
    if (have_multitexture()) select_unit(0);
    apply_unit(0, state.unit[0], all);
    if (have_multitexture()) {
        apply_unit(1, state.unit[1], all);
        // Returns to unit 0, so the late fields and later callers start from a known unit.
        select_unit(0);
    }
    apply_late_fields(state, all);
    g_current = state;
    g_initialised = true;
}

void set_gl_options(gl_set set)
{
    int n = static_cast<int>(set);
    if (n < 0 || n >= NUM_GL_STATE_SETS) {
        print_warning(10, "Invalid OpenGL state set %d", n);
        return;
    }
    // The stencil test becomes NOTEQUAL 0 with all ops KEEP, so the set draws only where a shadow
    // count remains and the write mask becomes 0.
    if (g_shadowed_only) {
        gl_state_t s = g_sets[static_cast<size_t>(n)];
        s.caps |= gls::stencil_test;
        s.stencil_func = GL_NOTEQUAL;
        s.stencil_ref = 0;
        s.stencil_mask = 0x7f;
        s.stencil_fail = s.stencil_zfail = s.stencil_zpass = GL_KEEP;
        set_gl_state(s);
    } else {
        set_gl_state(g_sets[static_cast<size_t>(n)]);
    }
    g_mode = set;
}

void set_gl_shadowed_only(bool on) { g_shadowed_only = on; }
bool gl_shadowed_only() { return g_shadowed_only; }

gl_set get_gl_options_mode() { return g_mode; }
// Copies the record even before initialisation, when it may not match OpenGL.
void get_gl_state(gl_state_t& out) { out = g_current; }
bool gl_state_is_initialised() { return g_initialised; }
unsigned long gl_state_call_count() { return g_calls; }

namespace {

void tgl_switch(GLenum capability, bool on)
{
    // After initialisation, enabling the stencil test is ignored without hardware stencil;
    // disabling still goes through.
    if (capability == GL_STENCIL_TEST && on && !have_hw_accel_stencil_buffer() && g_initialised)
        return;
    // Before initialisation, calls pass straight to OpenGL and the record is not touched.
    if (!g_initialised) {
        gl_switch(capability, on);
        return;
    }
    if (capability == GL_FOG) {
        if (g_current.fog == on) return;
        g_current.fog = on;
        on ? fog_setup() : fog_disable();
        return;
    }
    if (int i = cap_index(capability); i >= 0) {
        const unsigned bit = 1u << i;
        if (bool(g_current.caps & bit) == on) return;
        // XOR only flips the bit, since the check above showed it differs.
        g_current.caps ^= bit;
        gl_switch(capability, on);
        return;
    }
    if (int i = unit_bit_index(capability); i >= 0) {
        const unsigned bit = 1u << i;
        unsigned& bits = g_current.unit[g_active_unit].bits;
        if (bool(bits & bit) == on) return;
        bits ^= bit;
        // The cube-map bit is recorded but reaches OpenGL only when the extension exists.
        if (unit_bit_applies(bit)) gl_switch(capability, on);
        return;
    }
    // Capabilities outside the record are sent on every call.
    gl_switch(capability, on);
}

} // namespace

void tglEnable(GLenum capability) { tgl_switch(capability, true); }
void tglDisable(GLenum capability) { tgl_switch(capability, false); }

GLboolean tglIsEnabled(GLenum capability)
{
    // After initialisation, answers come from the record, so an untracked capability reads
    // GL_FALSE, and a stencil test the record holds on reads true even where it was never sent.
    if (!g_initialised) return glIsEnabled(capability);
    if (capability == GL_FOG) return g_current.fog;
    if (int i = cap_index(capability); i >= 0) return (g_current.caps >> i) & 1u;
    if (int i = unit_bit_index(capability); i >= 0)
        return (g_current.unit[g_active_unit].bits >> i) & 1u;
    return GL_FALSE;
}

void tglTexGenMode(GLenum coordinate, GLenum mode)
{
    // Only S and T are accepted here; R changes only through full records.
    if (coordinate != GL_S && coordinate != GL_T) {
        print_warning(10, "Invalid GLenum value");
        return;
    }
    GLenum& field = g_current.unit[g_active_unit].gen_mode[coordinate == GL_S ? 0 : 1];
    tracked_change(field != mode, [&] {
        field = mode;
        glTexGeni(coordinate, GL_TEXTURE_GEN_MODE, static_cast<GLint>(mode));
    });
}

void tglStencilFunc(GLenum function, GLint reference, GLuint mask)
{
    gl_state_t& c = g_current;
    tracked_change(c.stencil_func != function || c.stencil_ref != reference || c.stencil_mask != mask,
                   [&] {
                       c.stencil_func = function;
                       c.stencil_ref = reference;
                       c.stencil_mask = mask;
                       glStencilFunc(function, reference, mask);
                   });
}

void tglGetStencilFunc(GLenum* function, GLint* reference, GLuint* mask)
{
    // Null pointers are skipped; the values come from the record, not from OpenGL.
    if (function) *function = g_current.stencil_func;
    if (reference) *reference = g_current.stencil_ref;
    if (mask) *mask = g_current.stencil_mask;
}

void tglStencilOp(GLenum fail, GLenum depth_fail, GLenum depth_pass)
{
    gl_state_t& c = g_current;
    tracked_change(c.stencil_fail != fail || c.stencil_zfail != depth_fail || c.stencil_zpass != depth_pass,
                   [&] {
                       c.stencil_fail = fail;
                       c.stencil_zfail = depth_fail;
                       c.stencil_zpass = depth_pass;
                       glStencilOp(fail, depth_fail, depth_pass);
                   });
    // Before initialisation this passes all = true, so the mask is always sent.
    apply_stencil_writemask(fail, depth_fail, depth_pass, !g_initialised);
}

// glClear obeys the write masks, so they are opened for the clear. Stencil opens when unknown or
// not all ones, and depth when unknown or depth writes are off. For example, in set 25 a
// depth-and-stencil clear opens only depth.
void tglClear(GLbitfield buffers)
{
    bool stencil = (buffers & GL_STENCIL_BUFFER_BIT) && (!g_initialised || g_stencil_writemask != ~0u);
    bool depth = (buffers & GL_DEPTH_BUFFER_BIT) && (!g_initialised || !g_current.depth_mask);
    if (stencil) glStencilMask(~0u);
    if (depth) glDepthMask(GL_TRUE);
    glClear(buffers);
    // Restored only after initialisation; before it, both masks are left open.
    if (stencil && g_initialised) glStencilMask(g_stencil_writemask);
    // Depth was opened only when the record had writes off, so false is the value to restore.
    if (depth && g_initialised) glDepthMask(GL_FALSE);
}

void tglSwapCulledFace()
{
    if (!g_initialised) {
        // Nothing is known about the culled face yet, so ask OpenGL which one to swap.
        GLint face = GL_BACK;
        glGetIntegerv(GL_CULL_FACE_MODE, &face);
        ++g_calls;
        glCullFace(face == GL_FRONT ? GL_BACK : GL_FRONT);
        return;
    }
    tglCullFace(g_current.cull_face == GL_FRONT ? GL_BACK : GL_FRONT);
}

void tglCullFace(GLenum face)
{
    tracked_change(g_current.cull_face != face, [&] {
        g_current.cull_face = face;
        glCullFace(face);
    });
}

void tglDepthMask(bool write)
{
    tracked_change(g_current.depth_mask != write, [&] {
        g_current.depth_mask = write;
        glDepthMask(write ? GL_TRUE : GL_FALSE);
    });
}

void tglDepthFunc(GLenum function)
{
    tracked_change(g_current.depth_func != function, [&] {
        g_current.depth_func = function;
        glDepthFunc(function);
    });
}

void tglBlendFunc(GLenum source, GLenum destination)
{
    gl_state_t& c = g_current;
    tracked_change(c.blend_src != source || c.blend_dst != destination, [&] {
        c.blend_src = source;
        c.blend_dst = destination;
        glBlendFunc(source, destination);
    });
}

void tglAlphaFunc(GLenum function, GLfloat reference)
{
    gl_state_t& c = g_current;
    tracked_change(c.alpha_func != function || c.alpha_ref != reference, [&] {
        c.alpha_func = function;
        c.alpha_ref = reference;
        glAlphaFunc(function, reference);
    });
}

void tglShadeModel(GLenum model)
{
    tracked_change(g_current.shade_model != model, [&] {
        g_current.shade_model = model;
        glShadeModel(model);
    });
}

void tglTexEnvMode(GLenum mode)
{
    // Changes the active unit's entry, so callers select the unit first with tglActiveTexture.
    GLenum& field = g_current.unit[g_active_unit].env_mode;
    tracked_change(field != mode, [&] {
        field = mode;
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<GLint>(mode));
    });
}

void tglActiveTexture(GLenum unit)
{
    if (unit != GL_TEXTURE0_ARB && unit != GL_TEXTURE1_ARB) {
        print_warning(10, "Invalid GLenum value");
        return;
    }
    // Without multitexturing, a valid unit is accepted but ignored, and the active unit stays 0.
    if (!have_multitexture()) return;
    select_unit(static_cast<int>(unit - GL_TEXTURE0_ARB));
}

// Returns the cached unit, which after reset_gl_state may not match OpenGL until the next
// select_unit.
int tglGetActiveTextureUnit() { return g_active_unit; }

// Copies four floats each; the new colours take effect the next time combiners_diffuse runs.
void set_bump_map_lighting(const GLfloat ambient[4], const GLfloat diffuse[4])
{
    copy_to_glfloat_array(g_bump_ambient, ambient, 4);
    copy_to_glfloat_array(g_bump_diffuse, diffuse, 4);
}


void copy_to_glfloat_array(GLfloat* destination, const GLfloat* source, int count)
{
    for (int i = 0; i < count; ++i) destination[i] = source[i];
}

// Stops at count or at the end of the list: with count 4 and values {1, 2}, only two entries are
// written and the rest are left untouched.
void init_glfloat_array(int count, GLfloat* destination, std::initializer_list<double> values)
{
    int i = 0;
    for (double v : values) {
        if (i >= count) break;
        destination[i++] = static_cast<GLfloat>(v);
    }
}
