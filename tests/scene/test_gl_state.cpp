// The state-set manager against a real OpenGL context (Mesa's software renderer on Xvfb).
#include "core/debug.h"
#include "config/game_config.h"
#include "scene/gl_caps.h"
#include "scene/stencil_probe.h"
#include "scene/gl_state.h"
#include "platform/winsys.h"
#include "support/test_gl_context.h"

#include <gtest/gtest.h>

#include <GL/glext.h>

#include <string>

namespace {

// Bit i of the record's caps field stands for k_caps[i], so this order must match the manager's
// bit order: expect_gl_matches_record tests (1u << i) against glIsEnabled(k_caps[i]). For example,
// bit 6 is GL_STENCIL_TEST.
const GLenum k_caps[gls::num_caps] = {GL_DEPTH_TEST, GL_CULL_FACE, GL_LIGHTING,     GL_NORMALIZE,
                                      GL_ALPHA_TEST, GL_BLEND,     GL_STENCIL_TEST, GL_COLOR_MATERIAL};
// Per-unit bits are read the same way: bit 2 is the cube map and bits 3 to 5 are S, T and R
// generation.
const GLenum k_unit_caps[gls::num_unit_bits] = {GL_TEXTURE_2D,    GL_TEXTURE_1D,    GL_TEXTURE_CUBE_MAP_ARB,
                                                GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R};

GLint get_int(GLenum name)
{
    // Starts at 0, so a query that writes nothing reads as 0.
    GLint v = 0;
    glGetIntegerv(name, &v);
    return v;
}

class GlState : public testing::Test {
protected:
    void SetUp() override
    {
        // Skips rather than fails when no context can be made, and reports SDL's reason.
        if (!zv_test::ensure_gl_context()) GTEST_SKIP() << "no OpenGL context: " << SDL_GetError();
        // Clears every forced-off capability from value 0 through register_combiners. This stops a
        // test that forces capabilities off from leaking into the next one.
        for (int c = 0; c <= int(gl_capability::register_combiners); ++c)
            force_gl_capability_off(static_cast<gl_capability>(c), false);
        setparam_disable_stencil_buffer(false);
        init_opengl_extensions();
        gl_capabilities caps = gl_caps();
        // Forcing stencil on means the stencil sets really enable GL_STENCIL_TEST, so the
        // transition checks cover it.
        caps.hw_stencil = true;  // llvmpipe has 8 stencil bits; the timing is tested apart
        set_gl_capabilities(caps);
        // The manager is initialised and reset only after the capabilities are final, so each
        // test's first selection starts from a reset record.
        init_gl_states();
        reset_gl_state();
    }
    void TearDown() override
    {
        for (int c = 0; c <= int(gl_capability::register_combiners); ++c)
            force_gl_capability_off(static_cast<gl_capability>(c), false);
        // The error queue can hold several flags, so it is drained until empty. Otherwise an error
        // left by one test, such as the invalid enum below, would fail the next test's glGetError
        // checks.
        while (glGetError() != GL_NO_ERROR) {}
    }

    // Compares the manager's record with what OpenGL reports; the stencil-test and
    // cube-map bits reach OpenGL only with their capability, unit 1 only with multitexturing.
    static void expect_gl_matches_record(const std::string& where)
    {
        SCOPED_TRACE(where);
        gl_state_t r;
        get_gl_state(r);
        for (int i = 0; i < gls::num_caps; ++i) {
            bool want = r.caps & (1u << i);
            // Without a hardware stencil buffer, the manager keeps stencil testing off even when
            // the record asks for it.
            if (k_caps[i] == GL_STENCIL_TEST && !have_hw_accel_stencil_buffer()) want = false;
            EXPECT_EQ(bool(glIsEnabled(k_caps[i])), want) << "capability " << i;
        }
        EXPECT_EQ(get_int(GL_CULL_FACE_MODE), GLint(r.cull_face));
        GLboolean mask = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
        EXPECT_EQ(bool(mask), r.depth_mask);
        EXPECT_EQ(get_int(GL_SHADE_MODEL), GLint(r.shade_model));
        EXPECT_EQ(get_int(GL_DEPTH_FUNC), GLint(r.depth_func));
        EXPECT_EQ(get_int(GL_BLEND_SRC), GLint(r.blend_src));
        EXPECT_EQ(get_int(GL_BLEND_DST), GLint(r.blend_dst));
        EXPECT_EQ(bool(glIsEnabled(GL_FOG)), r.fog);
        GLfloat ref = 0;
        glGetFloatv(GL_ALPHA_TEST_REF, &ref);
        EXPECT_EQ(get_int(GL_ALPHA_TEST_FUNC), GLint(r.alpha_func));
        EXPECT_FLOAT_EQ(ref, r.alpha_ref);
        EXPECT_EQ(get_int(GL_STENCIL_FUNC), GLint(r.stencil_func));
        EXPECT_EQ(get_int(GL_STENCIL_REF), r.stencil_ref);
        // Only the low 8 bits are compared, matching an 8-bit stencil buffer; 0x7f and 0xffffff7f
        // compare equal.
        EXPECT_EQ(GLuint(get_int(GL_STENCIL_VALUE_MASK)) & 0xff, r.stencil_mask & 0xff);
        EXPECT_EQ(get_int(GL_STENCIL_FAIL), GLint(r.stencil_fail));
        EXPECT_EQ(get_int(GL_STENCIL_PASS_DEPTH_FAIL), GLint(r.stencil_zfail));
        EXPECT_EQ(get_int(GL_STENCIL_PASS_DEPTH_PASS), GLint(r.stencil_zpass));
        // Stencil writes are masked off whenever no operation writes.
        bool writes = r.stencil_fail != GL_KEEP || r.stencil_zfail != GL_KEEP || r.stencil_zpass != GL_KEEP;
        // With sky_box-style ops all GL_KEEP the expected mask is 0. With a GL_REPLACE on depth
        // pass it is 0xff.
        EXPECT_EQ(GLuint(get_int(GL_STENCIL_WRITEMASK)) & 0xff, writes ? 0xffu : 0u);
        // Without multitexturing only unit 0 exists, and r.unit[1] is never checked.
        const int units = have_multitexture() ? 2 : 1;
        if (have_multitexture()) {
            EXPECT_EQ(get_int(GL_ACTIVE_TEXTURE_ARB), GLint(GL_TEXTURE0_ARB + tglGetActiveTextureUnit()));
        }
        // Saves the active unit so the switches below can be undone at the end. Otherwise OpenGL's
        // active unit would differ from the record for the next check.
        const int active = tglGetActiveTextureUnit();
        for (int u = 0; u < units; ++u) {
            // Selects unit u directly, so glIsEnabled, glGetTexGeniv and glGetTexEnviv read that
            // unit's state.
            if (have_multitexture()) gl_procs().glActiveTextureARB(GL_TEXTURE0_ARB + u);
            const gl_texunit_state& t = r.unit[u];
            for (int i = 0; i < gls::num_unit_bits; ++i) {
                bool want = t.bits & (1u << i);
                if (k_unit_caps[i] == GL_TEXTURE_CUBE_MAP_ARB && !have_texture_cube_map_ext()) want = false;
                EXPECT_EQ(bool(glIsEnabled(k_unit_caps[i])), want) << "unit " << u << " bit " << i;
            }
            const GLenum coords[3] = {GL_S, GL_T, GL_R};
            for (int c = 0; c < 3; ++c) {
                GLint mode = 0;
                glGetTexGeniv(coords[c], GL_TEXTURE_GEN_MODE, &mode);
                EXPECT_EQ(mode, GLint(t.gen_mode[c])) << "unit " << u << " coordinate " << c;
            }
            GLint env = 0;
            glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &env);
            EXPECT_EQ(env, GLint(t.env_mode)) << "unit " << u;
        }
        if (have_multitexture()) gl_procs().glActiveTextureARB(GL_TEXTURE0_ARB + active);
        // Any query above that used an enum this context rejects shows up here.
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }

    // Direct changes as drawing code makes them between two selections.
    static void meddle_through_wrappers()
    {
        // Each call goes through a wrapper that must update the record. The calls end with unit 1
        // active, so the next selection must also restore the active unit.
        tglDepthMask(true);
        tglEnable(GL_BLEND);
        tglDisable(GL_CULL_FACE);
        tglBlendFunc(GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA);
        // A reference of 128 with mask 0x7f checks that the full reference and mask survive in the
        // record.
        tglStencilFunc(GL_EQUAL, 128, 0x7f);
        // GL_REPLACE on depth pass makes the operations write, so the write-mask check then
        // expects 0xff.
        tglStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
        tglSwapCulledFace();
        tglAlphaFunc(GL_GREATER, 0.25f);
        tglDepthFunc(GL_ALWAYS);
        tglShadeModel(GL_FLAT);
        tglEnable(GL_FOG);
        tglTexGenMode(GL_S, GL_SPHERE_MAP);
        tglActiveTexture(GL_TEXTURE1_ARB);
        // These four changes land on unit 1, the unit that tglActiveTexture just selected.
        tglEnable(GL_TEXTURE_2D);
        tglEnable(GL_TEXTURE_GEN_T);
        tglTexEnvMode(GL_REPLACE);
        tglTexGenMode(GL_T, GL_EYE_LINEAR);
    }

    static void run_all_transitions(bool with_wrappers)
    {
        // Covers every ordered pair, including i == j: NUM_GL_STATE_SETS squared transitions. Each
        // pair first selects i, so set j is always applied from a known starting set.
        for (int i = 0; i < NUM_GL_STATE_SETS; ++i) {
            for (int j = 0; j < NUM_GL_STATE_SETS; ++j) {
                set_gl_options(gl_set(i));
                if (with_wrappers) {
                    meddle_through_wrappers();
                    expect_gl_matches_record("after wrappers on set " + std::to_string(i));
                }
                set_gl_options(gl_set(j));
                gl_state_t r;
                get_gl_state(r);
                // The record must equal set j's definition exactly. Afterwards OpenGL must equal
                // the record.
                ASSERT_TRUE(r == gl_state_set(gl_set(j))) << i << " -> " << j;
                expect_gl_matches_record(std::to_string(i) + " -> " + std::to_string(j));
                // Stops at the first failing pair. HasFailure also sees the non-fatal EXPECT
                // failures raised inside expect_gl_matches_record.
                if (HasFailure()) return;
            }
        }
    }
};

TEST_F(GlState, SoftwareRendererCapabilities)
{
    // What llvmpipe offers: the multitexture, cube map and array extensions, but not the
    // vendor-specific combiner, array-range or bump-map paths.
    EXPECT_TRUE(have_texture_cube_map_ext());
    EXPECT_TRUE(have_multitexture());
    EXPECT_TRUE(have_texture_edge_clamp_ext());
    EXPECT_TRUE(have_separate_specular_color_ext());
    EXPECT_TRUE(have_compiled_vertex_arrays());
    EXPECT_FALSE(have_register_combiners());
    EXPECT_FALSE(have_vertex_array_range());
    EXPECT_FALSE(have_bump_map_support());
    EXPECT_TRUE(is_gl_extension_supported("GL_ARB_multitexture"));
    // A prefix of a real extension name must not match, so lookup compares whole names.
    EXPECT_FALSE(is_gl_extension_supported("GL_ARB_multi"));
    EXPECT_FALSE(is_gl_extension_supported("GL_NV_register_combiners"));
}

TEST_F(GlState, EveryTransitionLeavesTheRecordedState) { run_all_transitions(false); }

TEST_F(GlState, EveryTransitionAfterWrapperChangesLeavesTheRecordedState) { run_all_transitions(true); }

TEST_F(GlState, TransitionsWithCapabilitiesForcedOff)
{
    // No stencil buffer: sets asking for stencil testing must leave it off.
    force_gl_capability_off(gl_capability::hw_stencil, true);
    // Stencil and cube maps are forced off together, so one pass over the transitions checks both
    // refusals.
    force_gl_capability_off(gl_capability::cube_map, true);
    // As in a new context, which is the only time capabilities change.
    glDisable(GL_STENCIL_TEST);
    // Unit 0 is handled last, so it is left as the active unit.
    for (GLenum unit : {GL_TEXTURE1_ARB, GL_TEXTURE0_ARB}) {
        gl_procs().glActiveTextureARB(unit);
        glDisable(GL_TEXTURE_CUBE_MAP_ARB);
    }
    // Resets the record after the raw changes above. The manager then cannot assume anything it
    // applied earlier.
    reset_gl_state();
    run_all_transitions(true);
    // Even an explicit tglEnable after selecting these sets must not turn stencil testing on. The
    // cube map must stay off too.
    for (gl_set n :
         {gl_set::terrain_lit, gl_set::objects_lit, gl_set::shadow_inside_back, gl_set::terrain_cube_envmap_lit}) {
        set_gl_options(n);
        tglEnable(GL_STENCIL_TEST);
        EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST)) << int(n);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_CUBE_MAP_ARB)) << int(n);
    }
    // Multitexturing goes off on top of stencil and cube maps, so the checks then cover unit 0
    // only.
    force_gl_capability_off(gl_capability::multitexture, true);
    reset_gl_state();
    run_all_transitions(true);
}

TEST_F(GlState, SelectingOnlyChangesWhatDiffers)
{
    // Every field once after a reset: 8 capabilities, cull face, depth mask, shade model,
    // depth function, blend function, fog, alpha, stencil function, operations and write
    // mask, and per unit 6 bits, 3 generation modes and the environment, plus unit 0, 1, 0
    // selections.
    const unsigned long full = 8 + 5 + 1 + 4 + 2 * (6 + 3 + 1) + 3;
    unsigned long before = gl_state_call_count();
    set_gl_options(gl_set::objects);
    EXPECT_EQ(gl_state_call_count() - before, full);
    EXPECT_EQ(get_gl_options_mode(), gl_set::objects);

    before = gl_state_call_count();
    set_gl_options(gl_set::objects);
    // Selecting the current set again issues no OpenGL calls at all.
    EXPECT_EQ(gl_state_call_count() - before, 0u);

    // 9 -> 10 differs only in stencil testing and the stencil function.
    glDisable(GL_LIGHTING);  // behind the manager's back, to see that it is not touched
    before = gl_state_call_count();
    set_gl_options(gl_set::objects_lit);
    // The two calls are enabling GL_STENCIL_TEST and setting the stencil function.
    EXPECT_EQ(gl_state_call_count() - before, 2u);
    // Lighting stays off because the record says it is already on in both sets, so the manager
    // never re-sends it.
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_STENCIL_TEST));

    reset_gl_state();
    before = gl_state_call_count();
    set_gl_options(gl_set::objects_lit);
    // After a reset nothing is known, so all 41 calls are made again, and this puts lighting back
    // on.
    EXPECT_EQ(gl_state_call_count() - before, full);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
}

TEST_F(GlState, DepthWritesRestoredThroughTheWrapperAreSwitchedOffAgain)
{
    // The clear turns depth writes on between the sky (set 14) and the track marks (16).
    set_gl_options(gl_set::sky_box);
    // Going through the wrapper records depth writes as on. The next set therefore sees a
    // difference and switches them off.
    tglDepthMask(true);
    set_gl_options(gl_set::track_marks);
    GLboolean mask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_FALSE(mask);
}

TEST_F(GlState, ClearsReachBuffersWhoseWritesTheSetMasks)
{
    // The sky box writes neither depth nor stencil; a frame's clear must still reset both.
    set_gl_options(gl_set::sky_box);
    glClearStencil(5);
    glClearDepth(0.25);
    tglClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    GLubyte stencil = 0;
    GLfloat depth = 0;
    glReadPixels(0, 0, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &stencil);
    glReadPixels(0, 0, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_EQ(stencil, 5);
    EXPECT_NEAR(depth, 0.25f, 1e-4f);
    expect_gl_matches_record("after the clear");
    // Puts the clear values back to OpenGL's defaults for the second half.
    glClearStencil(0);
    glClearDepth(1.0);

    // Before any set is applied the clear reaches the buffers too.
    reset_gl_state();
    // Masks both buffers off behind the manager's back. The clear must still write 0 stencil and
    // 1.0 depth.
    glStencilMask(0);
    glDepthMask(GL_FALSE);
    tglClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glReadPixels(0, 0, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &stencil);
    glReadPixels(0, 0, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_EQ(stencil, 0);
    EXPECT_NEAR(depth, 1.0f, 1e-4f);
    // A set selected after that clear must still match OpenGL fully.
    set_gl_options(gl_set::shadow_front);
    expect_gl_matches_record("a set after the clear");
}

TEST_F(GlState, WrapperAnswersAndRefusals)
{
    set_gl_options(gl_set::overlay);
    glEnable(GL_POLYGON_OFFSET_FILL);
    EXPECT_FALSE(tglIsEnabled(GL_POLYGON_OFFSET_FILL));  // untracked reads as disabled
    glDisable(GL_POLYGON_OFFSET_FILL);
    EXPECT_TRUE(tglIsEnabled(GL_BLEND));
    EXPECT_TRUE(tglIsEnabled(GL_TEXTURE_2D));
    tglActiveTexture(GL_TEXTURE1_ARB);
    EXPECT_FALSE(tglIsEnabled(GL_TEXTURE_2D));  // per active unit
    tglActiveTexture(GL_TEXTURE0_ARB);

    gl_state_t before;
    get_gl_state(before);
    // Call count taken before the refused call, to prove it made no OpenGL call.
    const unsigned long calls = gl_state_call_count();
    testing::internal::CaptureStderr();
    // OpenGL does not allow sphere mapping for the R coordinate. The wrapper prints an error and
    // changes neither the record nor OpenGL.
    tglTexGenMode(GL_R, GL_SPHERE_MAP);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Invalid GLenum value"), std::string::npos);
    gl_state_t after;
    get_gl_state(after);
    EXPECT_TRUE(before == after);
    EXPECT_EQ(gl_state_call_count(), calls);
    GLint mode = 0;
    glGetTexGeniv(GL_R, GL_TEXTURE_GEN_MODE, &mode);
    EXPECT_EQ(mode, GL_OBJECT_LINEAR);

    GLenum func = 0;
    GLint ref = -1;
    GLuint mask = 0;
    tglStencilFunc(GL_NOTEQUAL, 3, 0x0f);
    // Reads the stencil function back from the record rather than from OpenGL.
    tglGetStencilFunc(&func, &ref, &mask);
    EXPECT_EQ(func, GLenum(GL_NOTEQUAL));
    EXPECT_EQ(ref, 3);
    EXPECT_EQ(mask, 0x0fu);
    tglSwapCulledFace();
    // Swapping turns the set's culled face into GL_FRONT.
    EXPECT_EQ(get_int(GL_CULL_FACE_MODE), GL_FRONT);
}

TEST_F(GlState, StencilMeasurementDecidesAndLeavesStencilOff)
{
    // With the stencil buffer disabled by the parameter, the measurement decides there is no
    // hardware stencil.
    setparam_disable_stencil_buffer(true);
    determine_if_have_hw_accel_stencil_buffer();
    EXPECT_FALSE(have_hw_accel_stencil_buffer());

    setparam_disable_stencil_buffer(false);
    // A real measurement sets OpenGL state directly. Afterwards stencil testing must be off and
    // the manager uninitialised, so the next selection applies every field.
    determine_if_have_hw_accel_stencil_buffer();
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    EXPECT_FALSE(gl_state_is_initialised());  // the measurement's raw changes are forgotten
    // Whatever llvmpipe's rates are, the manager keeps GL consistent with the decision.
    run_all_transitions(false);
}

TEST_F(GlState, CheckGlErrorReportsOnlyInGlInfoMode)
{
    glEnable(0x7fff);  // GL_INVALID_ENUM
    // check_gl_error returns 0 in both modes, and outside the debug mode it leaves the flag
    // queued.
    EXPECT_EQ(check_gl_error(), 0);
    EXPECT_EQ(glGetError(), GLenum(GL_INVALID_ENUM));  // checks nothing outside the debug mode

    // The debug mode is switched back off before the expectations, so a failing check cannot leak
    // it into later tests.
    debug_mode_set_active(DEBUG_GL_INFO, true);
    glEnable(0x7fff);
    testing::internal::CaptureStderr();
    EXPECT_EQ(check_gl_error(), 0);
    std::string err = testing::internal::GetCapturedStderr();
    debug_mode_set_active(DEBUG_GL_INFO, false);
    EXPECT_NE(err.find("OpenGL error 0x0500"), std::string::npos) << err;
    // In the debug mode the check consumes the error flag.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GlState, InformationReport)
{
    testing::internal::CaptureStderr();
    print_gl_info();
    std::string err = testing::internal::GetCapturedStderr();
    for (const char* line :
         {"  vendor: ", "  renderer: ", "  version: ", "  extensions:\n", "    GL_ARB_multitexture\n",
          "  maximum lights: 8\n", "  double buffering: 1\n", "  stencil bits: 8\n"})
        EXPECT_NE(err.find(line), std::string::npos) << line;
    // The report ends with a blank line.
    EXPECT_EQ(err.substr(err.size() - 2), "\n\n");
}

TEST_F(GlState, FirstStartDefaultsLeaveSoftwareRendererOptionsAlone)
{
    setparam_draw_shadows(true);
    setparam_use_cva(true);
    // On a first start the system defaults must not switch off shadows or compiled vertex arrays
    // on this renderer.
    init_system_gl_config();
    EXPECT_TRUE(getparam_draw_shadows());
    EXPECT_TRUE(getparam_use_cva());
}

}  // namespace
