// The fixed object hierarchy: one ordered table, one row per object.
#include "config/game_state.h"
#include "collision/s_collidable.h"
#include "collision/s_collision_accum.h"
#include "collision/s_octree_node.h"
#include "scene/s_model_obj.h"
#include "physics/s_character_server.h"
#include "anim/s_event.h"
#include "platform/s_mode.h"
#include "platform/s_render_server.h"
#include "screens/s_splash_screen.h"
#include "editor/s_editor.h"
#include "app/startup.h"
#include "audio/s_listener.h"
#include "objsys/s_container.h"
#include "objsys/s_script.h"
#include "course/s_course.h"
#include "course/s_object3d_palette.h"
#include "course/s_terrain.h"
#include "scene/s_sgnode.h"
#include "scene/s_texture_cube.h"

#include <string>

namespace {

using class_getter = s_class* (*)();
using store_func = void (*)(s_object* obj);

// Writes the new object into the g_game member named by Member. The static_cast relies on the
// row's class getter creating a T, so a row's class and its store type must agree.
template <class T, T* game_data_t::*Member>
void store(s_object* obj)
{
    g_game.*Member = static_cast<T*>(obj);
}

// Mode rows store the handle as store does, then hand the object to s_mode_register.
template <class T, T* game_data_t::*Member>
void store_mode(s_object* obj)
{
    store<T, Member>(obj);
    s_mode_register(static_cast<T*>(obj));
}

// One fixed object: its colon-separated path, the getter of its class, and the function that keeps
// its handle in g_game.
struct fixed_object_row {
    const char* path;  // null for an object without name and parent
    class_getter cls;
    store_func store;  // null for containers that are only parents
};

// Rows are created in table order, so each parent row must come before its children, as ':servers'
// comes before ':servers:character' and ':actions' before ':actions:sounds'. A row whose parent is
// missing, or is not a container, ends the game.
const fixed_object_row k_fixed_objects[] = {
    {":servers", s_container_get_class, nullptr},
    {":servers:character", s_character_server_get_class,
     store<s_character_server, &game_data_t::character_server>},
    {":servers:render", s_render_server_get_class, store<s_render_server, &game_data_t::render_server>},
    {":modes", s_container_get_class, nullptr},
    {":modes:editor", s_editor_get_class, store_mode<s_editor, &game_data_t::editor_mode>},
    {":modes:splash_screen", s_splash_screen_get_class, store_mode<s_splash_screen, &game_data_t::splash_screen_mode>},
    {":scene", s_sgnode_get_class, store<s_sgnode, &game_data_t::scene>},
    {":trophy", s_sgnode_get_class, store<s_sgnode, &game_data_t::trophy>},
    {":reset_points", s_sgnode_get_class, store<s_sgnode, &game_data_t::reset_points>},
    {":start_points", s_sgnode_get_class, store<s_sgnode, &game_data_t::start_points>},
    {":octree", s_octree_node_get_class, store<s_octree_node, &game_data_t::octree>},
    {":models", s_container_get_class, store<s_container, &game_data_t::models>},
    {":objects", s_container_get_class, store<s_container, &game_data_t::objects>},
    {":terrains", s_container_get_class, store<s_container, &game_data_t::terrains>},
    {":textures", s_container_get_class, store<s_container, &game_data_t::textures>},
    {":textures:nml_cube_map", s_texture_cube_nml_get_class, store<s_texture_cube_nml, &game_data_t::nml_cube_map>},
    {":sounds", s_container_get_class, store<s_container, &game_data_t::sounds>},
    {":music", s_container_get_class, store<s_container, &game_data_t::music>},
    {":actions", s_container_get_class, store<s_container, &game_data_t::actions>},
    {":actions:sounds", s_container_get_class, store<s_container, &game_data_t::action_sounds>},
    {":music_actions", s_container_get_class, store<s_container, &game_data_t::music_actions>},
    {":actions:animations", s_container_get_class, store<s_container, &game_data_t::action_animations>},
    {":anim", s_container_get_class, store<s_container, &game_data_t::anim>},
    {":collidables", s_container_get_class, store<s_container, &game_data_t::collidables>},
    {":collision_responses", s_container_get_class, store<s_container, &game_data_t::collision_responses>},
    {":events", s_container_get_class, store<s_container, &game_data_t::events>},
    {":players", s_container_get_class, store<s_container, &game_data_t::players>},
    {":characters", s_container_get_class, store<s_container, &game_data_t::characters>},
    {":display_characters", s_container_get_class, store<s_container, &game_data_t::display_characters>},
    {":ai_resources", s_container_get_class, store<s_container, &game_data_t::ai_resources>},
    {":ai_resources:ai_target_model", s_model_obj_get_class, store<s_model_obj, &game_data_t::ai_target_model>},
    {":ai_resources:ai_target_collidable", s_collidable_halfplane_get_class,
     store<s_collidable_halfplane, &game_data_t::ai_target_collidable>},
    {":ai_targets", s_sgnode_get_class, store<s_sgnode, &game_data_t::ai_targets>},
    {":course", s_course_get_class, store<s_course, &game_data_t::course>},
    {":palette", s_object3d_palette_get_class, store<s_object3d_palette, &game_data_t::palette>},
    {":terrain_palette", s_terrain_palette_get_class, store<s_terrain_palette, &game_data_t::terrain_palette>},
    {nullptr, s_collision_accum_get_class, store<s_collision_accum, &game_data_t::collision_accum>},
};

// Splits the path at its last colon into a parent path and a name, looks up the parent container,
// and creates the object in it with one extra reference. For example, ':textures:nml_cube_map'
// gives the parent ':textures' and the name 'nml_cube_map', while ':course' has its colon at 0, so
// its parent is the root ':'.
s_object* create_fixed_object(const fixed_object_row& row)
{
    // The row without a path is created with neither parent nor name; only its reference and its
    // g_game slot hold it.
    if (!row.path) {
        s_object* obj = s_script_objnew(nullptr, nullptr, row.cls());
        s_object_incr_ref_count(obj);
        return obj;
    }
    std::string path = row.path;
    std::string::size_type cut = path.rfind(':');
    std::string parent_path = cut == 0 ? ":" : path.substr(0, cut);
    std::string name = path.substr(cut + 1);
    s_object* parent = nullptr;
    // Fatal when the parent path resolves to nothing or to an object that is not a container.
    if (!s_script_lookup_object(parent_path.c_str(), &parent) || !parent || !parent->as_container())
        handle_error(1, "cannot create %s: no container %s", row.path, parent_path.c_str());
    s_object* obj = s_script_objnew(parent->as_container(), name.c_str(), row.cls());
    // A null result is fatal and is reported as a taken name.
    if (!obj) handle_error(1, "cannot create %s: the name is taken", row.path);
    s_object_incr_ref_count(obj);
    return obj;
}

} // namespace

// Creates the table's rows in order, then one event queue per clock and the 3D-sound listener,
// both outside the named tree. Each object holds one reference and keeps its handle in g_game, and
// any failed creation ends the game.
void initialize_object_hierarchy()
{
    for (const fixed_object_row& row : k_fixed_objects) {
        s_object* obj = create_fixed_object(row);
        // Rows without a store function are parents only; their objects stay reachable by their
        // path.
        if (row.store) row.store(obj);
    }
    // The event queues live outside the named tree, one per clock.
    for (int clock = 0; clock < k_num_clocks; ++clock) {
        auto* q = s_script_objnew_as<s_event_queue>(nullptr, nullptr, s_event_queue_get_class());
        if (!q) handle_error(1, "cannot create the event queue of clock %d", clock);
        s_object_incr_ref_count(q);
        // Queue number clock, from 0 to k_num_clocks - 1, is tied to that clock and kept in the
        // same slot of g_game.event_queues.
        s_event_queue_set_clock(q, clock);
        g_game.event_queues[clock] = q;
    }
    auto* listener = s_script_objnew_as<s_listener>(nullptr, nullptr, s_listener_get_class());
    if (!listener) handle_error(1, "cannot create the 3D-sound listener");
    s_object_incr_ref_count(listener);
    g_game.listener = listener;
    // The listener is initialised only after its handle is stored in g_game.
    s_listener_initialize(listener);
}
