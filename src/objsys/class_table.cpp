// The one ordered table of class registrations. Every class comes after its
// ancestor; classes are registered by this table only, never by static
// initialisers (their order across files is unspecified, and the linker drops
// unreferenced objects from the engine library).
#include "collision/s_bounding_volume.h"
#include "course/s_course.h"
#include "course/s_heightmap.h"
#include "course/s_object3d_palette.h"
#include "course/s_terrain.h"
#include "objsys/s_class.h"
#include "objsys/s_internal.h"
#include "objsys/s_test_classes.h"
#include "core/s_mode.h"
#include "core/s_render_server.h"
#include "core/s_splash_screen.h"
#include "scene/s_sgnode.h"
#include "scene/s_texture.h"
#include "scene/s_texture_bump.h"
#include "scene/s_model.h"
#include "scene/s_model_billboard.h"
#include "scene/s_model_obj.h"
#include "scene/s_object3d.h"
#include "scene/s_object3dinst.h"
#include "scene/s_texture_cube.h"

namespace {

using register_fn = void (*)();

// The full order, every class after its ancestor (the table below holds those
// built so far, in this order; insert a new class where its name stands):
// s_object, s_int_test, s_string_test, s_property, s_container, s_method,
// s_input_arg, s_class, s_iterator, s_container_iterator, s_sgnode, s_aitarget,
// s_model, s_model_billboard, s_model_obj, s_model_tree, s_object3d,
// s_object3dinst, s_sound3dinst, s_collidable, s_collidable_boundary,
// s_collidable_sphere, s_collidable_herring, s_collidable_obj,
// s_collidable_halfplane, s_texture, s_texture_bump, s_texture_cube,
// s_texture_cube_nml, s_object3d_palette, s_bounding_volume, s_bounding_sphere,
// s_bounding_box, s_mode, s_editor, s_splash_screen, s_terrain,
// s_terrain_palette, s_anim, s_anim_curve, s_anim_interp, s_sganim,
// s_octree_node, s_collision_response, s_collision_response_herring,
// s_collision_response_physics, s_collision_response_script,
// s_collision_response_player_rebound, s_collision_response_sound3d,
// s_collision_accum, s_action, s_action_sound, s_action_sound3d,
// s_action_music, s_action_anim, s_action_inst, s_action_sound_inst,
// s_action_sound3d_inst, s_action_music_inst, s_action_anim_inst, s_music,
// s_sound, s_sound3d, s_anim_alias, s_alias_container, s_event_queue, s_event,
// s_event_end_action, s_event_callback, s_player, s_ai_player, s_ai_server,
// s_cache, s_vertex_cache, s_shadow_cache, s_render_cache, s_heightmap,
// s_character_server, s_render_server, s_course, s_sound_buffer,
// s_sound3d_buffer, s_listener.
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
    s_model_register_class,
    s_model_billboard_register_class,
    s_model_obj_register_class,
    s_model_tree_register_class,
    s_object3d_register_class,
    s_object3dinst_register_class,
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
    s_terrain_register_class,
    s_terrain_palette_register_class,
    s_heightmap_register_class,
    s_render_server_register_class,
    s_course_register_class,
};

} // namespace

void s_class_table_register_all()
{
    for (register_fn fn : k_class_table) fn();
}
