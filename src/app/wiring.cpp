#include "app/wiring.h"
#include "core/clock.h"

#include "config/course_mgr.h"
#include "config/game_config.h"
#include "config/game_state.h"
#include "core/error_util.h"
#include "course/course_render.h"
#include "course/fog.h"
#include "course/quadtree.h"
#include "course/s_course.h"
#include "course/s_heightmap.h"
#include "platform/fps.h"
#include "platform/game_mode.h"
#include "platform/s_mode.h"
#include "platform/winsys.h"
#include "render/scene_pass.h"
#include "scene/gl_caps.h"
#include "scene/gl_state.h"
#include "scene/s_bounding_volume.h"
#include "scene/s_model.h"
#include "scene/s_object3d.h"
#include "scene/s_sgnode.h"
#include "scene/s_texture.h"
#include "scene/screenshot.h"
#include "scene/texture_bindings.h"
#include "scene/viewfrustum.h"

namespace {

// The loaded course's heightmap, or null while no course surface exists.
s_heightmap* course_surface()
{
    s_course* course = s_course_get_fixed();
    if (!course || !s_course_has_surface(course)) return nullptr;
    return s_course_get_heightmap(course);
}

bool fog_planes(fog_frustum_planes* out)
{
    if (!view_frustum_is_set_up()) return false;
    get_far_clip_plane(&out->far_plane);
    get_left_clip_plane(&out->left);
    get_right_clip_plane(&out->right);
    get_bottom_clip_plane(&out->bottom);
    return true;
}

void install_diagnostics()
{
    set_warning_level_source([] { return getparam_warning_level(); });
    set_fatal_exit_action([](int status) { winsys_exit(status); });
}

void install_scene_graph_environment()
{
    sgnode_environment env;
    env.terrain_height = [](float x, float z, float* height) {
        s_heightmap* hm = course_surface();
        if (!hm) return false;
        *height = s_heightmap_get_height(hm, x, z);
        return true;
    };
    env.terrain_normal = [](float x, float z, vector* normal) {
        s_heightmap* hm = course_surface();
        if (!hm) return false;
        *normal = s_heightmap_get_normal(hm, x, z);
        return true;
    };
    env.course_width = [](float* width) {
        s_heightmap* hm = course_surface();
        if (!hm) return false;
        float length = 0;
        s_heightmap_get_dimensions(hm, width, &length);
        return true;
    };
    env.shadow_length = [] {
        s_course* course = s_course_get_fixed();
        return course ? course->shadow_length : 0.0f;
    };
    env.eye_point = [](point* eye) {
        const scene_view* view = get_scene_view();
        if (!view) return false;
        *eye = view->view_pos;
        return true;
    };
    env.editor_active = [] { return g_game.mode == EDITOR; };
    s_sgnode_set_environment(std::move(env));
}

void install_object3d_environment()
{
    object3d_environment env;
    env.far_corner_distance_sq = [](float* distance_sq) {
        if (!view_frustum_is_set_up()) return false;
        *distance_sq = static_cast<float>(get_squared_distance_to_frustum_corner());
        return true;
    };
    env.view_matrix = [](matrix* view) {
        const scene_view* v = get_scene_view();
        if (!v) return false;
        *view = v->view_mat;
        return true;
    };
    env.camera_to_world = [](matrix* camera_to_world) {
        const scene_view* v = get_scene_view();
        if (!v) return false;
        *camera_to_world = v->inv_view_mat;
        return true;
    };
    env.light_direction = [](vector* towards_light) {
        s_course* course = s_course_get_fixed();
        if (!course || !s_course_is_loaded(course)) return false;
        *towards_light = s_course_get_shadow_light_direction(course);
        return normalize_vector(towards_light) > 0;
    };
    env.real_time = get_monotonic_time;
    s_object3d_set_environment(std::move(env));
}

void install_drawing_hooks()
{
    s_mode_set_reshape_func(reshape);
    set_gl_reshape_hook(reshape);
    s_bounding_volume_set_frustum_clip(view_frustum_clip);
    course_quadtree_set_frustum_clip(view_frustum_clip);
    set_fog_plane_frustum_source(fog_planes);
    gl_fog_hooks fog;
    fog.setup = setup_fog;
    fog.disable = disable_fog;
    fog.needs_reinit = fog_needs_reinit;
    set_gl_fog_hooks(fog);
    set_fog_clip_distance_hook(adjust_fog_for_new_clip_distance);
    winsys_set_before_swap_hook(take_requested_screenshot);
    // The OpenGL steps of every new video mode that need only the context itself.
    winsys_set_context_hook(winsys_context_step::check_stencil, determine_if_have_hw_accel_stencil_buffer);
    winsys_set_context_hook(winsys_context_step::reset_gl_state, reset_gl_state);
    winsys_set_context_hook(winsys_context_step::init_extensions, init_opengl_extensions);
    winsys_set_context_hook(winsys_context_step::delete_textures, s_texture_delete_all_textures);
    winsys_set_context_hook(winsys_context_step::reload_textures, s_texture_reload_all);
    winsys_set_context_hook(winsys_context_step::rebuild_display_lists, s_model_recreate_all_display_lists);
}

void install_catalogue_hooks()
{
    // A missing icon texture is no error: the cup is shown without its icon.
    course_mgr_set_icon_binder([](const char* binding, const char* texture) { bind_texture(binding, texture); });
}

} // namespace

void install_program_hooks()
{
    install_diagnostics();
    install_catalogue_hooks();
    install_scene_graph_environment();
    install_object3d_environment();
    install_drawing_hooks();
}
