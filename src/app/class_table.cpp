// The one ordered table of class registrations. Every class comes after its
// ancestor; classes are registered by this table only, never by static
// initialisers (their order across files is unspecified, and the linker drops
// unreferenced objects from the engine library).
#include "app/class_table.h"
#include "ai/s_ai_player.h"
#include "ai/s_aitarget.h"
#include "collision/s_collidable.h"
#include "collision/s_collision_accum.h"
#include "collision/s_collision_response.h"
#include "collision/s_octree_node.h"
#include "anim/s_action.h"
#include "anim/s_anim.h"
#include "anim/s_event.h"
#include "anim/s_sganim.h"
#include "audio/s_action_music.h"
#include "audio/s_action_sound.h"
#include "audio/s_listener.h"
#include "audio/s_music.h"
#include "audio/s_sound.h"
#include "audio/s_sound3dinst.h"
#include "scene/s_bounding_volume.h"
#include "course/s_course.h"
#include "course/s_heightmap.h"
#include "course/s_object3d_palette.h"
#include "course/s_terrain.h"
#include "editor/s_editor.h"
#include "objsys/s_class.h"
#include "objsys/s_test_classes.h"
#include "physics/s_character_server.h"
#include "physics/s_player.h"
#include "platform/s_mode.h"
#include "platform/s_render_server.h"
#include "screens/s_splash_screen.h"
#include "scene/s_sgnode.h"
#include "scene/s_texture.h"
#include "scene/s_texture_bump.h"
#include "scene/s_model.h"
#include "scene/s_model_billboard.h"
#include "scene/s_model_obj.h"
#include "scene/s_object3d.h"
#include "scene/s_object3dinst.h"
#include "scene/s_texture_cube.h"
#include "scene/s_cache.h"

namespace {

using register_fn = void (*)();

// Every class after its ancestor, in the order scripts see under ":classes".
const register_fn k_class_table[] = {
    s_object_register_class,
    s_int_test_register_class,
    s_string_test_register_class,
    s_property_register_class,
    s_container_register_class,
    s_method_register_class,
    s_input_arg_register_class,
    s_class_register_class,
    s_iterator_register_class,
    s_container_iterator_register_class,
    s_sgnode_register_class,
    s_aitarget_register_class,
    s_model_register_class,
    s_model_billboard_register_class,
    s_model_obj_register_class,
    s_model_tree_register_class,
    s_object3d_register_class,
    s_object3dinst_register_class,
    s_sound3dinst_register_class,
    s_collidable_register_class,
    s_collidable_boundary_register_class,
    s_collidable_sphere_register_class,
    s_collidable_herring_register_class,
    s_collidable_obj_register_class,
    s_collidable_halfplane_register_class,
    s_texture_register_class,
    s_texture_bump_register_class,
    s_texture_cube_register_class,
    s_texture_cube_nml_register_class,
    s_object3d_palette_register_class,
    s_bounding_volume_register_class,
    s_bounding_sphere_register_class,
    s_bounding_box_register_class,
    s_mode_register_class,
    s_splash_screen_register_class,
    s_editor_register_class,
    s_terrain_register_class,
    s_terrain_palette_register_class,
    s_anim_register_class,
    s_anim_curve_register_class,
    s_anim_interp_register_class,
    s_sganim_register_class,
    s_octree_node_register_class,
    s_collision_response_register_class,
    s_collision_response_herring_register_class,
    s_collision_response_physics_register_class,
    s_collision_response_script_register_class,
    s_collision_response_player_rebound_register_class,
    s_collision_response_sound3d_register_class,
    s_collision_accum_register_class,
    s_action_register_class,
    s_action_sound_register_class,
    s_action_sound3d_register_class,
    s_action_music_register_class,
    s_action_anim_register_class,
    s_action_inst_register_class,
    s_action_sound_inst_register_class,
    s_action_sound3d_inst_register_class,
    s_action_music_inst_register_class,
    s_action_anim_inst_register_class,
    s_music_register_class,
    s_sound_register_class,
    s_sound3d_register_class,
    s_anim_alias_register_class,
    s_alias_container_register_class,
    s_event_queue_register_class,
    s_event_register_class,
    s_event_end_action_register_class,
    s_event_callback_register_class,
    s_player_register_class,
    s_ai_player_register_class,
    s_ai_server_register_class,
    s_cache_register_class,
    s_vertex_cache_register_class,
    s_shadow_cache_register_class,
    s_render_cache_register_class,
    s_heightmap_register_class,
    s_character_server_register_class,
    s_render_server_register_class,
    s_course_register_class,
    s_sound_buffer_register_class,
    s_sound3d_buffer_register_class,
    s_listener_register_class,
};

} // namespace

// Calls each registration function in k_class_table exactly once, in the order the array lists
// them. Nothing here checks that a class's ancestor comes before it; that holds only because of
// where each entry is written. So a new class needs two things: its header included above and its
// function added to the array after its ancestor's entry. For example, a new collidable kind goes
// somewhere after s_collidable_register_class.
void register_all_classes()
{
    // The range-for goes through the array from first to last with no early exit. Each function
    // takes no arguments and returns nothing, so any outcome of a registration is up to that
    // function itself.
    for (register_fn fn : k_class_table) fn();
}
