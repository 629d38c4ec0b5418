// Mesh models: triangle-strip meshes loaded from ".obj.strip" model files.
//
// An s_model_obj is empty until loaded, through its "filename" property, the
// "load" method or s_model_obj_load. A load parses into a fresh mesh and
// replaces the model's mesh, file name and display list only when the whole
// file is good; a failed load leaves the model as it was and fails again on
// every retry. The model owns its mesh (kept after loading for collision,
// shadow volumes, transparency and bump mapping) and one display list for
// plain drawing. Collision and ray queries take a world cache the calling node
// owns (see scene/model_collide.h). Drawing needs a current OpenGL context; a
// model loaded before there was one makes its display list at its first draw.
#pragma once

#include "scene/model_collide.h"
#include "scene/model_reader.h"
#include "scene/s_model.h"

#include <string>

class s_model_obj : public s_model {
public:
    void on_destroy() override;

    void draw() override;
    void draw_shadow_volume(const matrix& world, vector light_direction, bool cap, s_object** shadow_slot) override;
    float shadow_reach(const matrix& world, vector light_direction, float max_length) override;
    model_bounds get_bounding_volume() override;
    bool supports_bump_mapping() override { return true; }
    void draw_diffuse_bump_map_pass(vector light_direction, s_object** render_slot) override;
    void draw_specular_bump_map_pass(vector light_direction, point eye, s_object** render_slot) override;
    void draw_transparent(point eye, s_object** render_slot) override;
    void draw_towards_light(vector light_direction, s_object** render_slot) override;
    void recreate_display_list() override;

    std::string filename;          // of the loaded file; empty while unloaded
    unsigned display_list = 0;     // 0 = none
    model_mesh mesh;
    bool backface_culling = true;
    unsigned long generation = 0;  // changes with every load and unload
    bool list_pending = false;     // loaded while no OpenGL context was current
};

// Loads the model file at path; true on success (at once when path is already loaded).
bool s_model_obj_load(s_model_obj* model, const std::string& path);
// Frees the mesh, file name and display list.
void s_model_obj_unload(s_model_obj* model);
// The display list (0 when none).
unsigned s_model_obj_get_display_list(const s_model_obj* model);
// The loaded mesh (empty while unloaded).
const model_mesh& s_model_obj_get_mesh(const s_model_obj* model);
// Sphere against the model placed by world: contacts (at most 40) into *result; true on contact.
bool s_model_obj_collide(s_model_obj* model, const matrix& world, point centre, float radius, bool two_sided,
                         model_world_cache* cache, model_contacts* result);
// Ray against the model placed by world: lowers *distance (a ray parameter) to the nearest hit; true on a hit.
bool s_model_obj_camera_collide(s_model_obj* model, const matrix& world, ray r, model_world_cache* cache,
                                float* distance);

s_class* s_model_obj_get_class();
void s_model_obj_register_class();
