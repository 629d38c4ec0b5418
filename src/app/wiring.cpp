#include "app/wiring.h"
#include "anim/s_event.h"
#include "core/clock.h"

#include "audio/mixer.h"
#include "audio/s_action_sound.h"
#include "anim/s_action.h"
#include "collision/s_collidable.h"
#include "collision/s_collision_response.h"
#include "collision/s_octree_node.h"
#include "config/course_mgr.h"
#include "config/current_race.h"
#include "config/game_config.h"
#include "config/game_state.h"
#include "core/error_util.h"
#include "course/course_render.h"
#include "course/fog.h"
#include "course/quadtree.h"
#include "course/s_course.h"
#include "course/s_heightmap.h"
#include "editor/s_editor.h"
#include "physics/phys_sim.h"
#include "physics/s_player.h"
#include "race/part_sys.h"
#include "race/track_marks.h"
#include "race/view.h"
#include "platform/fps.h"
#include "platform/game_mode.h"
#include "platform/joystick.h"
#include "platform/s_mode.h"
#include "platform/s_render_server.h"
#include "platform/winsys.h"
#include "render/scene_pass.h"
#include "scene/gl_caps.h"
#include "scene/stencil_probe.h"
#include "scene/gl_state.h"
#include "scene/s_bounding_volume.h"
#include "scene/s_cache.h"
#include "scene/s_model.h"
#include "scene/s_object3d.h"
#include "scene/s_sgnode.h"
#include "scene/s_texture.h"
#include "scene/screenshot.h"
#include "scene/texture_bindings.h"
#include "scene/viewfrustum.h"
#include "screens/loading.h"
#include "screens/s_splash_screen.h"
#include "ui/ui_mgr.h"
#include "ui/ui_snow.h"
#include "objsys/s_script.h"

#include <string>
#include <utility>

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

s_collidable* as_collidable(s_object* obj) { return dynamic_cast<s_collidable*>(obj); }

// How scene nodes reach their collidables and responses.
void add_collision_hooks(sgnode_environment& env)
{
    env.collidable_create_bv = [](s_object* c, const matrix& world) {
        return s_collidable_create_bounding_volume(as_collidable(c), world, nullptr, nullptr);
    };
    env.collidable_collide = [](s_object* c, const sphere& s, const matrix& world, s_object** cache,
                                sgnode_contact* contact) {
        return s_collidable_collide(as_collidable(c), world, s.centre, s.radius, cache, contact);
    };
    env.collidable_friction = [](s_object* c, const sgnode_contact&) {
        s_collidable* collidable = as_collidable(c);
        return collidable ? s_collidable_get_friction_coeff(collidable) : 0.0f;
    };
    env.collidable_collides_with_camera = [](s_object* c) { return s_collidable_blocks_camera(as_collidable(c)); };
    env.collidable_camera_collide = [](s_object* c, const ray& r, const matrix& world, s_object** cache,
                                       float* distance) {
        return s_collidable_camera_collide(as_collidable(c), world, r, cache, distance);
    };
    env.collidable_draw = [](s_object* c) { s_collidable_draw(as_collidable(c)); };
    env.perform_response = [](s_object* response, s_sgnode* node, const sgnode_contact& contact, float friction,
                              s_player* player, bool* delete_node) {
        s_collision_response_perform(response, node, contact, friction, s_collision_get_current_dt(), player,
                                     delete_node);
    };
    env.before_collision_delete = [](s_sgnode* node) { s_octree_node_remove(node); };
}

// What collision responses need from the racers.
// A collision's 3D sound: the action started, its instance placed at the contact.
void install_collision_sound_hooks()
{
    collision_sound_hooks hooks;
    hooks.play_at = [](s_object* action, point where) {
        auto* a = dynamic_cast<s_action*>(action);
        s_action_inst* inst = nullptr;
        if (!a || !s_action_start(a, &inst) || !inst) return;
        // The instance may already be over (a sound that could not play); only a live 3D one is placed.
        auto* sound = dynamic_cast<s_action_sound3d_inst*>(inst);
        if (sound && !s_action_inst_is_over(inst)) s_action_sound3d_inst_set_position(sound, where);
    };
    s_collision_set_sound_hooks(std::move(hooks));
}

void install_collision_racer_hooks()
{
    collision_racer_hooks hooks;
    hooks.as_player = [](s_object* obj) { return dynamic_cast<s_player*>(obj); };
    hooks.player_object = [](s_player* player) -> s_object* { return player; };
    hooks.velocity = [](s_player* player) { return player->velocity; };
    hooks.add_herring = [](s_player* player, int count) { player->herring += count; };
    hooks.spring_force = [](s_player* player, float depth, vector rel_velocity, vector normal) {
        return s_player_calc_spring_force(player, depth, rel_velocity, normal);
    };
    hooks.add_collision_force = s_player_add_player_collision_force;
    hooks.accum_rebound_force = s_player_accum_rebound_force;
    s_collision_set_racer_hooks(std::move(hooks));
}

void install_octree_hooks()
{
    course_octree_hooks hooks;
    hooks.set_bounds = [](point centre, float half_size) {
        if (!g_game.octree) return;
        s_octree_node_set_middle(g_game.octree, centre);
        s_octree_node_set_half_size(g_game.octree, half_size);
    };
    hooks.flush = [] { s_octree_node_flush(g_game.octree); };
    s_course_set_octree_hooks(std::move(hooks));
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
    add_collision_hooks(env);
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
    env.insert_into_octree = [](s_sgnode* node) { s_octree_node_insert(g_game.octree, node); };
    env.editor_camera = s_editor_camera;
    s_object3d_set_environment(std::move(env));
}

void install_event_clocks()
{
    s_event_set_real_time_source(s_event_process_real_time);
    winsys_set_event_queues_func(s_event_handle_all_queues);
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
    // The caches' display lists died with the old context: forget them, then empty every node's slots.
    winsys_set_context_hook(winsys_context_step::clear_node_caches, [] {
        s_shadow_cache_context_lost();
        s_sgnode_clear_all_caches();
    });
}

void install_interface_hooks()
{
    ui_set_loading_done_source([] { return g_game.splash_screen_mode && g_game.splash_screen_mode->done; });
    // Pointer capture keeps the pointer where the interface last saw it, in window pixels (y up).
    set_capture_pointer_source([](int* x, int* y) {
        int ux = 0, uy = 0;
        ui_get_mouse_position(&ux, &uy);
        ui_coords_to_screen_coords(ux, uy, x, y);
    });
}

// Racers are drawn by the scene pass; a course reset drops their characters first.
void install_racer_hooks()
{
    scene_pass_hooks draw = get_scene_pass_hooks();
    draw.draw_racer = s_player_draw;
    draw.draw_racer_reflection = s_player_draw_reflection;
    draw.draw_racer_shadow_volume = s_player_draw_shadow_volume;
    set_scene_pass_hooks(std::move(draw));
    s_course_set_unload_characters_hook([] {
        if (!g_game.players) return;
        for (s_object* obj : s_container_get_children(g_game.players))
            if (auto* p = dynamic_cast<s_player*>(obj)) s_player_unload_character(p);
    });
}

// Snow spray and track marks: made by the physics step and the racing frame,
// drawn by the scene pass, cleared by the course reset.
void install_surface_effect_hooks()
{
    player_race_hooks& hooks = s_player_get_race_hooks();
    hooks.generate_particles = s_player_generate_particles;
    hooks.add_track_mark = s_player_add_track_mark;
    hooks.break_track_marks = s_player_break_track_marks;
    scene_pass_hooks draw = get_scene_pass_hooks();
    draw.draw_particles = draw_particles;
    draw.draw_track_marks = s_player_draw_track_marks;
    set_scene_pass_hooks(std::move(draw));
    s_course_set_reset_surface_effects_hook([] {
        clear_particles();
        reset_particles();
        clear_all_track_marks();
    });
}

void install_catalogue_hooks()
{
    // A missing icon texture is no error: the cup is shown without its icon.
    course_mgr_set_icon_binder([](const char* binding, const char* texture) { bind_texture(binding, texture); });
}

// The racers' cameras, and the human racers a course load creates.
void install_race_hooks()
{
    player_race_hooks& hooks = s_player_get_race_hooks();
    hooks.reinit_camera = [](s_player* player) { player->view.view_initialised = false; };
    hooks.set_view_mode = set_view_mode;

    course_player_hooks players;
    players.release_players = [] {
        for (s_player** held : {&g_game.local_player, &g_game.second_player})
            if (*held) s_object_decr_ref_count(std::exchange(*held, nullptr));
    };
    // Only a selected player races: tests and tools that load courses without one get no racer.
    players.create_players = [] {
        if (g_game.player_name.empty() || !g_game.players) return;
        auto create = [](const std::string& name, const std::string& character) -> s_player* {
            auto* p = dynamic_cast<s_player*>(s_script_objnew(g_game.players, name.c_str(), s_player_get_class()));
            if (!p) return nullptr;
            s_object_incr_ref_count(p);
            p->load_character(character);
            return p;
        };
        g_game.local_player = create(g_game.player_name, g_game.character_name);
        if (!g_game.head_to_head || g_game.player2_name.empty()) return;
        std::string second = g_game.player2_name;
        if (s_script_lookup_object((":players:" + second).c_str(), nullptr)) second += "_2";
        g_game.second_player = create(second, g_game.player2_character_name);
    };
    s_course_set_player_hooks(std::move(players));
    s_render_server_set_loading_text_hook(set_loading_text);
    // A spectator's own racer is not drawn.
    scene_pass_hooks draw = get_scene_pass_hooks();
    draw.is_local_player = [](s_player* racer) { return racer == g_game.local_player; };
    set_scene_pass_hooks(std::move(draw));
}

// How a racer's finish is judged and recorded: score, outcome, cup and high scores.
race_finish finish_of(const s_player* p)
{
    race_finish finish;
    finish.aborted = g_game.race_aborted;
    finish.time = p->finish_time;
    finish.herring = p->herring;
    finish.score = p->score;
    finish.place = p->place;
    return finish;
}

void install_scoring_hooks()
{
    player_race_hooks& hooks = s_player_get_race_hooks();
    hooks.update_score = [](s_player* p) {
        p->score = race_score(g_game.current_race.par_time, p->finish_time, p->herring, p->total_trick_bonus);
    };
    hooks.requirements_met = [](s_player* p) { return was_current_race_won(finish_of(p)); };
    hooks.cup_complete = is_current_cup_complete;
    hooks.last_race_of_cup = is_current_race_last_race_in_cup;
    hooks.offer_high_score = [](s_player* p) { offer_current_high_score(finish_of(p)); };
    hooks.beat_best_results = [](s_player* p) { return current_player_beat_best(p->score); };
}

// Falling snow in a race takes the colour the course gives its particles.
void install_snow_hooks()
{
    ui_snow_set_particle_colour_source(get_particle_colour);
}

} // namespace

void install_program_hooks()
{
    install_diagnostics();
    set_audio_mixer(make_sdl_audio_mixer());
    set_joystick_source_hooks(sdl_joystick_source());
    install_catalogue_hooks();
    install_scene_graph_environment();
    install_object3d_environment();
    install_octree_hooks();
    install_collision_racer_hooks();
    install_collision_sound_hooks();
    install_event_clocks();
    install_drawing_hooks();
    install_interface_hooks();
    install_racer_hooks();
    install_race_hooks();
    install_scoring_hooks();
    install_surface_effect_hooks();
    install_snow_hooks();
}
