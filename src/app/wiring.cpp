#include "app/wiring.h"

#include "anim/hooks.h"
#include "anim/s_action.h"
#include "anim/s_event.h"
#include "audio/mixer.h"
#include "audio/s_action_sound.h"
#include "collision/hooks.h"
#include "collision/s_collidable.h"
#include "collision/s_collision_response.h"
#include "collision/s_octree_node.h"
#include "config/current_race.h"
#include "config/game_config.h"
#include "config/game_state.h"
#include "config/hooks.h"
#include "core/clock.h"
#include "core/hooks.h"
#include "course/course_render.h"
#include "course/fog.h"
#include "course/hooks.h"
#include "course/s_course.h"
#include "course/s_heightmap.h"
#include "objsys/s_script.h"
#include "physics/hooks.h"
#include "physics/phys_sim.h"
#include "physics/s_player.h"
#include "platform/hooks.h"
#include "platform/joystick.h"
#include "platform/winsys.h"
#include "race/part_sys.h"
#include "race/track_marks.h"
#include "race/view.h"
#include "render/hooks.h"
#include "render/scene_pass.h"
#include "scene/gl_caps.h"
#include "scene/gl_state.h"
#include "scene/hooks.h"
#include "scene/s_cache.h"
#include "scene/s_model.h"
#include "scene/s_sgnode.h"
#include "scene/s_texture.h"
#include "scene/screenshot.h"
#include "scene/stencil_probe.h"
#include "scene/texture_bindings.h"
#include "scene/viewfrustum.h"
#include "screens/loading.h"
#include "screens/s_splash_screen.h"
#include "ui/hooks.h"
#include "ui/ui_mgr.h"

#include <string>
#include <utility>

// One function a folder, bottom layer first: each fills every slot of its
// folder's hooks struct and installs it with one <folder>_set_hooks call.
namespace {

// The loaded course's heightmap, or null while no course surface exists.
s_heightmap* course_surface()
{
    s_course* course = s_course_get_fixed();
    if (!course || !s_course_has_surface(course)) return nullptr;
    return s_course_get_heightmap(course);
}

s_collidable* as_collidable(s_object* obj) { return dynamic_cast<s_collidable*>(obj); }

void install_core_hooks()
{
    core_hooks hooks;
    hooks.warning_level = [] { return getparam_warning_level(); };
    hooks.fatal_exit = [](int status) { winsys_exit(status); };
    core_set_hooks(std::move(hooks));
}

void install_config_hooks()
{
    config_hooks hooks;
    // A missing icon texture is no error: the cup is shown without its icon.
    hooks.bind_icon = [](const char* binding, const char* texture) { bind_texture(binding, texture); };
    config_set_hooks(std::move(hooks));
}

void install_platform_hooks()
{
    platform_hooks hooks;
    // The OpenGL steps of every new video mode that need only the context itself.
    hooks.context_check_stencil = determine_if_have_hw_accel_stencil_buffer;
    hooks.context_delete_textures = s_texture_delete_all_textures;
    hooks.context_reset_gl_state = reset_gl_state;
    hooks.context_init_extensions = init_opengl_extensions;
    hooks.context_reload_textures = s_texture_reload_all;
    hooks.context_rebuild_display_lists = s_model_recreate_all_display_lists;
    // The caches' display lists died with the old context: forget them, then empty every node's slots.
    hooks.context_clear_node_caches = [] {
        s_shadow_cache_context_lost();
        s_sgnode_clear_all_caches();
    };
    hooks.event_queues = s_event_handle_all_queues;
    hooks.before_swap = take_requested_screenshot;
    hooks.reshape = reshape;
    hooks.fog_clip_distance = adjust_fog_for_new_clip_distance;
    // Pointer capture keeps the pointer where the interface last saw it, in window pixels (y up).
    hooks.capture_pointer = [](int* x, int* y) {
        int ux = 0, uy = 0;
        ui_get_mouse_position(&ux, &uy);
        ui_coords_to_screen_coords(ux, uy, x, y);
    };
    hooks.loading_text = set_loading_text;
    hooks.joystick_start = sdl_joystick_start;
    hooks.joystick_open = sdl_joystick_open;
    platform_set_hooks(std::move(hooks));
}

void install_scene_hooks()
{
    scene_hooks hooks;
    // Scene-graph nodes: the terrain, the course, the view and the editor.
    hooks.terrain_height = [](float x, float z, float* height) {
        s_heightmap* hm = course_surface();
        if (!hm) return false;
        *height = s_heightmap_get_height(hm, x, z);
        return true;
    };
    hooks.terrain_normal = [](float x, float z, vector* normal) {
        s_heightmap* hm = course_surface();
        if (!hm) return false;
        *normal = s_heightmap_get_normal(hm, x, z);
        return true;
    };
    hooks.course_width = [](float* width) {
        s_heightmap* hm = course_surface();
        if (!hm) return false;
        float length = 0;
        s_heightmap_get_dimensions(hm, width, &length);
        return true;
    };
    hooks.shadow_length = [] {
        s_course* course = s_course_get_fixed();
        return course ? course->shadow_length : 0.0f;
    };
    hooks.eye_point = [](point* eye) {
        const scene_view* view = get_scene_view();
        if (!view) return false;
        *eye = view->view_pos;
        return true;
    };
    hooks.editor_active = [] { return g_game.mode == EDITOR; };
    // How scene nodes reach their collidables and responses.
    hooks.collidable_create_bv = [](s_object* c, const matrix& world) {
        return s_collidable_create_bounding_volume(as_collidable(c), world, nullptr, nullptr);
    };
    hooks.collidable_collide = [](s_object* c, const sphere& s, const matrix& world, s_object** cache,
                                  sgnode_contact* contact) {
        return s_collidable_collide(as_collidable(c), world, s.centre, s.radius, cache, contact);
    };
    hooks.collidable_friction = [](s_object* c, const sgnode_contact&) {
        s_collidable* collidable = as_collidable(c);
        return collidable ? s_collidable_get_friction_coeff(collidable) : 0.0f;
    };
    hooks.collidable_collides_with_camera = [](s_object* c) { return s_collidable_blocks_camera(as_collidable(c)); };
    hooks.collidable_camera_collide = [](s_object* c, const ray& r, const matrix& world, s_object** cache,
                                         float* distance) {
        return s_collidable_camera_collide(as_collidable(c), world, r, cache, distance);
    };
    hooks.collidable_draw = [](s_object* c) { s_collidable_draw(as_collidable(c)); };
    hooks.perform_response = [](s_object* response, s_sgnode* node, const sgnode_contact& contact, float friction,
                                s_player* player, bool* delete_node) {
        s_collision_response_perform(response, node, contact, friction, s_collision_get_current_dt(), player,
                                     delete_node);
    };
    hooks.before_collision_delete = [](s_sgnode* node) { s_octree_node_remove(node); };

    // 3D-object templates and instances: the view, the course light, the octree, the clock.
    hooks.far_corner_distance_sq = [](float* distance_sq) {
        if (!view_frustum_is_set_up()) return false;
        *distance_sq = static_cast<float>(get_squared_distance_to_frustum_corner());
        return true;
    };
    hooks.view_matrix = [](matrix* view) {
        const scene_view* v = get_scene_view();
        if (!v) return false;
        *view = v->view_mat;
        return true;
    };
    hooks.camera_to_world = [](matrix* camera_to_world) {
        const scene_view* v = get_scene_view();
        if (!v) return false;
        *camera_to_world = v->inv_view_mat;
        return true;
    };
    hooks.light_direction = [](vector* towards_light) {
        s_course* course = s_course_get_fixed();
        if (!course || !s_course_is_loaded(course)) return false;
        *towards_light = s_course_get_shadow_light_direction(course);
        return normalize_vector(towards_light) > 0;
    };
    hooks.insert_into_octree = [](s_sgnode* node) { s_octree_node_insert(g_game.octree, node); };
    hooks.real_time = get_monotonic_time;

    // Drawing: the scene pass's frustum and the course's fog.
    hooks.clip_to_frustum = clip_aabb_to_view_frustum;
    hooks.fog_setup = setup_fog;
    hooks.fog_disable = disable_fog;
    hooks.fog_needs_reinit = fog_needs_reinit;
    scene_set_hooks(std::move(hooks));
}

void install_anim_hooks()
{
    anim_hooks hooks;
    hooks.real_time = s_event_process_real_time;
    anim_set_hooks(std::move(hooks));
}

void install_course_hooks()
{
    course_hooks hooks;
    hooks.octree_set_bounds = [](point centre, float half_size) {
        if (!g_game.octree) return;
        s_octree_node_set_middle(g_game.octree, centre);
        s_octree_node_set_half_size(g_game.octree, half_size);
    };
    hooks.octree_flush = [] { s_octree_node_flush(g_game.octree); };
    hooks.release_players = [] {
        for (s_player** held : {&g_game.local_player, &g_game.second_player})
            if (*held) s_object_decr_ref_count(std::exchange(*held, nullptr));
    };
    // A course reset drops the racers' characters before flushing them.
    hooks.unload_characters = [] {
        if (!g_game.players) return;
        for (s_object* obj : s_container_get_children(g_game.players))
            if (auto* p = dynamic_cast<s_player*>(obj)) s_player_unload_character(p);
    };
    // Only a selected player races: tests and tools that load courses without one get no racer.
    hooks.create_players = [] {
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
    // Snow spray and track marks: made by the physics step and the racing frame, cleared by the course reset.
    hooks.reset_surface_effects = [] {
        clear_particles();
        reset_particles();
        clear_all_track_marks();
    };
    hooks.fog_frustum_planes = [](fog_frustum_planes* out) {
        if (!view_frustum_is_set_up()) return false;
        get_far_clip_plane(&out->far_plane);
        get_left_clip_plane(&out->left);
        get_right_clip_plane(&out->right);
        get_bottom_clip_plane(&out->bottom);
        return true;
    };
    course_set_hooks(std::move(hooks));
}

// What collision responses need from the racers and the 3D sound.
void install_collision_hooks()
{
    collision_hooks hooks;
    hooks.as_player = [](s_object* obj) { return dynamic_cast<s_player*>(obj); };
    hooks.player_object = [](s_player* player) -> s_object* { return player; };
    hooks.velocity = [](s_player* player) { return player->velocity; };
    hooks.add_herring = [](s_player* player, int count) { player->herring += count; };
    hooks.spring_force = [](s_player* player, float depth, vector rel_velocity, vector normal) {
        return s_player_calc_spring_force(player, depth, rel_velocity, normal);
    };
    hooks.add_collision_force = s_player_add_player_collision_force;
    hooks.accum_rebound_force = s_player_accum_rebound_force;
    // A collision's 3D sound: the action started, its instance placed at the contact.
    hooks.play_sound_at = [](s_object* action, point where) {
        auto* a = dynamic_cast<s_action*>(action);
        s_action_inst* inst = nullptr;
        if (!a || !s_action_start(a, &inst) || !inst) return;
        // The instance may already be over (a sound that could not play); only a live 3D one is placed.
        auto* sound = dynamic_cast<s_action_sound3d_inst*>(inst);
        if (sound && !s_action_inst_is_over(inst)) s_action_sound3d_inst_set_position(sound, where);
    };
    collision_set_hooks(std::move(hooks));
}

// Racers, their track marks and the snow spray are drawn by the scene pass.
void install_render_hooks()
{
    render_hooks hooks;
    hooks.draw_racer = s_player_draw;
    hooks.draw_racer_reflection = s_player_draw_reflection;
    hooks.draw_racer_shadow_volume = s_player_draw_shadow_volume;
    hooks.draw_track_marks = s_player_draw_track_marks;
    hooks.draw_particles = draw_particles;
    // A spectator's own racer is not drawn.
    hooks.is_local_player = [](s_player* racer) { return racer == g_game.local_player; };
    render_set_hooks(std::move(hooks));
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

// The racers' cameras, scoring, snow spray and track marks.
void install_physics_hooks()
{
    physics_hooks hooks;
    hooks.reinit_camera = [](s_player* player) { player->view.view_initialised = false; };
    hooks.set_view_mode = set_view_mode;
    hooks.update_score = [](s_player* p) {
        p->score = race_score(g_game.current_race.par_time, p->finish_time, p->herring, p->total_trick_bonus);
    };
    hooks.requirements_met = [](s_player* p) { return was_current_race_won(finish_of(p)); };
    hooks.cup_complete = is_current_cup_complete;
    hooks.last_race_of_cup = is_current_race_last_race_in_cup;
    hooks.offer_high_score = [](s_player* p) { offer_current_high_score(finish_of(p)); };
    hooks.beat_best_results = [](s_player* p) { return current_player_beat_best(p->score); };
    hooks.generate_particles = s_player_generate_particles;
    hooks.add_track_mark = s_player_add_track_mark;
    hooks.break_track_marks = s_player_break_track_marks;
    physics_set_hooks(std::move(hooks));
}

void install_ui_hooks()
{
    ui_hooks hooks;
    hooks.loading_done = [] { return g_game.splash_screen_mode && g_game.splash_screen_mode->done; };
    // Falling snow in a race takes the colour the course gives its particles.
    hooks.snow_colour = get_particle_colour;
    ui_set_hooks(std::move(hooks));
}

} // namespace

void install_program_hooks()
{
    install_core_hooks();
    install_config_hooks();
    install_platform_hooks();
    install_scene_hooks();
    install_anim_hooks();
    // The audio layer is given its device, not hooks: the mixer it plays through.
    set_audio_mixer(make_sdl_audio_mixer());
    install_course_hooks();
    install_collision_hooks();
    install_render_hooks();
    install_physics_hooks();
    install_ui_hooks();
}
