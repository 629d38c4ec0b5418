// Capability detection, the stencil decision and the per-driver defaults, without OpenGL.
#include "core/debug.h"
#include "config/game_config.h"
#include "scene/gl_caps.h"
#include "scene/stencil_probe.h"
#include "scene/gl_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Checks that an extension name counts only when it appears as a whole space-separated word of the
// list, whether at its start, middle or end.
TEST(GlExtensionList, MatchesWholeWordsOnly)
{
    const char* list = "GL_ARB_texture_cube_map_array GL_ARB_multitexture GL_EXT_fog_coord";
    struct Case {
        const char* list;
        const char* name;
        bool expected;
    };
    // In the next-to-last case the name first matches as a prefix of the longer first word, so the
    // search must go on past that hit to find the whole-word match later in the list.
    const Case cases[] = {
        {list, "GL_ARB_multitexture", true},
        {list, "GL_ARB_texture_cube_map_array", true},  // first word
        {list, "GL_EXT_fog_coord", true},  // last word
        {list, "GL_ARB_texture_cube_map", false},  // prefix of a listed name
        {list, "GL_ARB_multi", false},
        {list, "ARB_multitexture", false},  // tail of a listed name
        {list, "GL_EXT_fog", false},
        {list, "", false},
        {list, "GL_ARB_multitexture GL_EXT_fog_coord", false},  // a space inside
        {"GL_ARB_texture_cube_map_array GL_ARB_texture_cube_map", "GL_ARB_texture_cube_map", true},
        {"", "GL_ARB_multitexture", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gl_extension_list_has(c.list, c.name), c.expected) << c.list << " / " << c.name;
}

// Like Mesa and glvnd: every name resolves to something, unless listed as missing.
struct FakeLookup {
    // Names for which the lookup returns null; every other name resolves.
    std::set<std::string> missing;
    // When set, each requested name is appended, so a test can check which procedures detection
    // asked for.
    std::vector<std::string>* asked = nullptr;
    void* operator()(const char* name) const
    {
        if (asked) asked->push_back(name);
        // One static byte gives every found name the same non-null address; detection only tells
        // null from non-null.
        static char stub;
        return missing.count(name) ? nullptr : &stub;
    }
};

// Lists every extension the detection tests look for, so with a lookup that finds every name, each
// group switches on.
const char* k_full =
    "GL_ARB_multitexture GL_EXT_texture_env_combine GL_ARB_texture_cube_map "
    "GL_EXT_compiled_vertex_array GL_NV_vertex_array_range GL_NV_register_combiners "
    "GL_EXT_separate_specular_color GL_SGIS_texture_edge_clamp";

TEST(GlExtensionDetection, EverythingListedAndFound)
{
    // Two texture units are enough for multitexturing, and so for the bump-map group.
    gl_capabilities c = detect_gl_extensions(k_full, 2, FakeLookup{});
    EXPECT_TRUE(c.cube_map);
    EXPECT_TRUE(c.edge_clamp);
    EXPECT_TRUE(c.separate_specular);
    EXPECT_TRUE(c.bump_map);
    EXPECT_NE(c.procs.glLockArraysEXT, nullptr);
    EXPECT_NE(c.procs.glActiveTextureARB, nullptr);
    EXPECT_NE(c.procs.glXAllocateMemoryNV, nullptr);
    EXPECT_NE(c.procs.glGetFinalCombinerInputParameterivNV, nullptr);
    EXPECT_FALSE(c.hw_stencil);  // measured, never detected from the string
}

TEST(GlExtensionDetection, UnlistedExtensionsStayAbsentEvenWhenLookupsSucceed)
{
    // The llvmpipe situation: no NV extensions listed, stubs for every name.
    const char* mesa =
        "GL_ARB_multitexture GL_EXT_texture_env_combine GL_ARB_texture_cube_map "
        "GL_EXT_compiled_vertex_array GL_EXT_separate_specular_color "
        "GL_SGIS_texture_edge_clamp";
    std::vector<std::string> asked;
    FakeLookup lookup;
    lookup.asked = &asked;
    gl_capabilities c = detect_gl_extensions(mesa, 8, lookup);
    EXPECT_EQ(c.procs.glVertexArrayRangeNV, nullptr);
    EXPECT_EQ(c.procs.glXAllocateMemoryNV, nullptr);
    EXPECT_EQ(c.procs.glCombinerInputNV, nullptr);
    EXPECT_FALSE(c.bump_map);
    EXPECT_TRUE(c.cube_map);
    EXPECT_NE(c.procs.glActiveTextureARB, nullptr);
    // Detection must not even query procedures of an extension absent from the list; the recorded
    // names are checked for the vendor prefix.
    for (const std::string& name : asked) EXPECT_EQ(name.find("NV"), std::string::npos) << name;

    // A stub for glLockArraysEXT proves nothing without the extension in the list.
    c = detect_gl_extensions("GL_ARB_multitexture", 2, FakeLookup{});
    // Lock and unlock stay null together.
    EXPECT_EQ(c.procs.glLockArraysEXT, nullptr);
    EXPECT_EQ(c.procs.glUnlockArraysEXT, nullptr);
}

TEST(GlExtensionDetection, PartialOrInsufficientSupportClearsTheGroup)
{
    // One missing combiner procedure clears the whole combiner group, not just its own pointer,
    // and bump mapping goes with it.
    FakeLookup one_combiner_missing;
    one_combiner_missing.missing = {"glGetCombinerOutputParameterfvNV"};
    gl_capabilities c = detect_gl_extensions(k_full, 2, one_combiner_missing);
    EXPECT_EQ(c.procs.glCombinerInputNV, nullptr);
    EXPECT_EQ(c.procs.glCombinerParameterivNV, nullptr);
    EXPECT_FALSE(c.bump_map);

    FakeLookup no_free;
    // A missing free procedure also clears the allocate and array-range pointers: the group is
    // kept only when it is complete.
    no_free.missing = {"glXFreeMemoryNV"};
    c = detect_gl_extensions(k_full, 2, no_free);
    EXPECT_EQ(c.procs.glVertexArrayRangeNV, nullptr);
    EXPECT_EQ(c.procs.glXAllocateMemoryNV, nullptr);

    c = detect_gl_extensions(k_full, 1, FakeLookup{});  // one texture unit: no multitexturing
    EXPECT_EQ(c.procs.glActiveTextureARB, nullptr);
    EXPECT_FALSE(c.bump_map);

    FakeLookup no_unlock;
    // Lock without unlock is cleared too, so the pair is always present or absent together.
    no_unlock.missing = {"glUnlockArraysEXT"};
    c = detect_gl_extensions(k_full, 2, no_unlock);
    EXPECT_EQ(c.procs.glLockArraysEXT, nullptr);
}

TEST(GlExtensionDetection, ReportsInGlExtDebugMode)
{
    // The debug mode is on only around the detection call, with stderr captured; switching it off
    // before the checks means a failed expectation cannot leave it active for later tests.
    debug_mode_set_active(DEBUG_GL_EXT, true);
    testing::internal::CaptureStderr();
    detect_gl_extensions("GL_ARB_texture_cube_map", 1, FakeLookup{});
    std::string err = testing::internal::GetCapturedStderr();
    debug_mode_set_active(DEBUG_GL_EXT, false);
    EXPECT_NE(err.find("GL_EXT_texture_cube_map extensionsupported"), std::string::npos) << err;
    EXPECT_NE(err.find("GL_EXT_compiled_vertex_array extension NOT supported"), std::string::npos);
    EXPECT_NE(err.find("GL_EXT_texture_edge_clamp extension NOT supported"), std::string::npos);
}

TEST(GlCapabilities, ForcedOffCapabilitiesReadAsAbsentAndBumpFollows)
{
    // Sets the process-wide capability record that the have_ queries read.
    set_gl_capabilities(detect_gl_extensions(k_full, 2, FakeLookup{}));
    ASSERT_TRUE(have_bump_map_support());
    // Forcing multitexture off also turns bump-map support off, while unrelated capabilities such
    // as cube maps stay on.
    force_gl_capability_off(gl_capability::multitexture, true);
    EXPECT_FALSE(have_multitexture());
    EXPECT_FALSE(have_bump_map_support());
    EXPECT_TRUE(have_texture_cube_map_ext());
    // Still off after a new record arrives, until released.
    set_gl_capabilities(detect_gl_extensions(k_full, 2, FakeLookup{}));
    // The force outlives a new record until it is released.
    EXPECT_FALSE(have_multitexture());
    force_gl_capability_off(gl_capability::multitexture, false);
    set_gl_capabilities(detect_gl_extensions(k_full, 2, FakeLookup{}));
    EXPECT_TRUE(have_multitexture());
    // Clears the global record so that later tests start without capabilities.
    set_gl_capabilities(gl_capabilities{});
}

// Each case gives frames per second with and without stencil. The expected results pin a floor
// near ten with stencil (9 fails, 10 passes) and a limit on the slowdown (10 against 100 passes,
// 10 against 200 fails); zero rates read as no hardware.
TEST(StencilDecision, RatesTable)
{
    struct Case {
        double on, off;
        bool hardware;
    };
    const Case cases[] = {
        {0.5, 1e10, false}, {9, 9, false},     {10, 50, true}, {10, 100, true},
        {10, 200, false},   {1000, 900, true}, {0, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stencil_rates_mean_hardware({c.on, c.off}), c.hardware) << c.on << " " << c.off;
}

TEST(StencilDecision, MeasurementDoublesAndRemeasuresWithTheLargerCount)
{
    // Without stencil one frame is measurable; with stencil it takes 8 frames, so the
    // rate without stencil must be measured again with 8 frames.
    std::vector<std::pair<bool, int>> calls;
    // Returns seconds for the given frame count. With stencil and fewer than 8 frames it reports
    // 0, which gives no usable time, so the frame count is raised until a time comes back.
    auto timer = [&](bool on, int frames) {
        calls.push_back({on, frames});
        if (on && frames < 8) return 0.0;
        return frames * (on ? 0.01 : 0.001);
    };
    stencil_rates r = measure_stencil_rates(timer);
    // At 8 frames, stencil takes 0.08 s, giving 100 frames per second; without stencil, 0.008 s
    // gives 1000.
    EXPECT_DOUBLE_EQ(r.rate_on, 100.0);
    EXPECT_DOUBLE_EQ(r.rate_off, 1000.0);
    ASSERT_GE(calls.size(), 2u);
    // The last two calls measure without stencil at 8 frames, then with stencil at 8, so both
    // rates rest on the same count.
    EXPECT_EQ(calls[calls.size() - 2], std::make_pair(false, 8));
    EXPECT_EQ(calls.back(), std::make_pair(true, 8));
}

TEST(StencilDecision, SlowStencilShortcutsAndStuckTimerEnds)
{
    // Half a frame per second with stencil: the rate without is taken as 1e10.
    stencil_rates r = measure_stencil_rates([](bool on, int frames) { return frames * (on ? 2.0 : 0.01); });
    // One frame with stencil takes 2 s, which is 0.5 frames per second; the rate without stencil
    // is not measured but set to 1e10, which fails the decision.
    EXPECT_DOUBLE_EQ(r.rate_on, 0.5);
    EXPECT_DOUBLE_EQ(r.rate_off, 1e10);
    EXPECT_FALSE(stencil_rates_mean_hardware(r));

    // A timer that never advances must not loop forever.
    r = measure_stencil_rates([](bool, int) { return 0.0; });
    // Even with no time passing, the loop ends and the rate comes out very large.
    EXPECT_GT(r.rate_on, 1e6);
}

TEST(DriverDefaults, TableByRendererAndVendor)
{
    struct Case {
        const char* renderer;
        const char* vendor;
        // A value of -1 means the driver has no default, and it leaves the option unchanged, as
        // the next test checks; any other value is the one applied.
        int offset, shadows, no_stencil, fullscreen, bpp, cva;
    };
    const Case cases[] = {
        {"Radeon 8500 DDR", "ATI Technologies Inc.", 10, -1, -1, -1, -1, -1},
        {"Radeon 7000", "ATI Technologies Inc.", 10, 0, -1, -1, -1, -1},
        {"GeForce 256/AGP", "NVIDIA Corporation", -1, 0, -1, -1, -1, 0},
        {"RIVA TNT2/AGP", "NVIDIA Corporation", -1, 0, -1, -1, -1, 0},
        {"GeForce4 Ti 4600", "NVIDIA Corporation", -1, -1, -1, -1, -1, 0},
        {"Matrox G400", "Matrox Graphics Inc.", -1, 0, -1, -1, -1, -1},
        {"Voodoo3", "3Dfx Interactive Inc.", -1, 0, 1, 1, 1, -1},
        {"llvmpipe (LLVM 15.0.6, 256 bits)", "Mesa", -1, -1, -1, -1, -1, -1},
        {nullptr, nullptr, -1, -1, -1, -1, -1, -1},
    };
    for (const Case& c : cases) {
        gl_driver_defaults d = gl_driver_defaults_for(c.renderer, c.vendor);
        SCOPED_TRACE(c.renderer ? c.renderer : "(null)");
        // Only the software renderer checked after the loop is refused.
        EXPECT_FALSE(d.refused_software_renderer);
        EXPECT_EQ(d.shadow_polygon_offset, c.offset);
        EXPECT_EQ(d.draw_shadows, c.shadows);
        EXPECT_EQ(d.disable_stencil_buffer, c.no_stencil);
        EXPECT_EQ(d.fullscreen, c.fullscreen);
        EXPECT_EQ(d.bpp_mode, c.bpp);
        EXPECT_EQ(d.use_cva, c.cva);
    }
    EXPECT_TRUE(gl_driver_defaults_for("GDI Generic", "Microsoft Corporation").refused_software_renderer);
}

TEST(DriverDefaults, AppliedToTheOptions)
{
    setparam_draw_shadows(true);
    setparam_use_cva(true);
    setparam_disable_stencil_buffer(false);
    setparam_fullscreen(false);
    setparam_bpp_mode(2);
    // For this renderer, applying the defaults turns shadows off, disables stencil, and forces
    // full screen and bpp mode 1, while the -1 for compiled vertex arrays leaves that option as it
    // was set.
    apply_gl_driver_defaults(gl_driver_defaults_for("Voodoo3", "3Dfx Interactive Inc."));
    EXPECT_FALSE(getparam_draw_shadows());
    EXPECT_TRUE(getparam_disable_stencil_buffer());
    EXPECT_TRUE(getparam_fullscreen());
    EXPECT_EQ(getparam_bpp_mode(), 1);
    // Disabling the stencil buffer also makes the hardware-stencil query report false.
    EXPECT_FALSE(have_hw_accel_stencil_buffer());
    EXPECT_TRUE(getparam_use_cva());

    setparam_draw_shadows(true);
    setparam_disable_stencil_buffer(false);
    setparam_fullscreen(false);
    setparam_bpp_mode(2);
    // Every field here is -1, so none of the options set above should change.
    apply_gl_driver_defaults(gl_driver_defaults_for("llvmpipe (LLVM 15.0.6, 256 bits)", "Mesa"));
    EXPECT_TRUE(getparam_draw_shadows());
    EXPECT_FALSE(getparam_disable_stencil_buffer());
    EXPECT_FALSE(getparam_fullscreen());
    EXPECT_EQ(getparam_bpp_mode(), 2);
    // The polygon offset keeps whatever value it already held, because -1 does not overwrite it.
    EXPECT_EQ(getparam_shadow_polygon_offset(), 500);
}

TEST(DriverDefaultsDeathTest, SoftwareRendererRefusalExitsWithFailure)
{
    // Re-executed so the child cannot run this process's exit handlers (the X server).
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child must exit with code 1, and its stderr must match the refused renderer's name.
    EXPECT_EXIT(apply_gl_driver_defaults(gl_driver_defaults_for("GDI Generic", "Microsoft Corporation")),
                testing::ExitedWithCode(1), "GDI Generic");
}

TEST(GlFloatArrays, FillFromDoublesAndIntegerLiterals)
{
    GLfloat a[4] = {9, 9, 9, 9};
    // Only the first three elements are written from the list; a[3] keeps 9, which shows the count
    // bounds the write.
    init_glfloat_array(3, a, {1, 0.5, -2});
    EXPECT_EQ(a[0], 1.0f);
    EXPECT_EQ(a[1], 0.5f);
    EXPECT_EQ(a[2], -2.0f);
    EXPECT_EQ(a[3], 9.0f);
    GLfloat b[4] = {};
    // Copies all four floats, so b must match a byte for byte.
    copy_to_glfloat_array(b, a, 4);
    EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);
}

}  // namespace
